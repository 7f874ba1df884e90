#include "openapi/Paging.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <string_view>

#include "base/Strings.h"

namespace tarvo::openapi {
namespace {

using json::Value;

constexpr const char* kPrefix = "--all-pages: ";

// The last member named key (the one readers let win), or null.
Value* member(Value& object, std::string_view key) {
  auto& members = object.Members();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

void removeMember(Value& object, std::string_view key) {
  auto& members = object.Members();
  std::erase_if(members, [key](const Value::Member& m) { return m.first == key; });
}

// Array-valued members of an object by name, a repeated key counted once
// with its last value.
std::vector<std::string> arrayMembers(const Value& object) {
  std::map<std::string_view, bool> isArray;
  for (const Value::Member& m : object.Members()) isArray[m.first] = m.second.kind() == Value::Kind::kArray;
  std::vector<std::string> out;
  for (const auto& [key, array] : isArray) {
    if (array) out.emplace_back(key);
  }
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

Value* at(Value& reply, const std::vector<std::string>& path) {
  Value* v = &reply;
  for (const std::string& key : path) {
    if (v->kind() != Value::Kind::kObject) return nullptr;
    v = member(*v, key);
    if (v == nullptr) return nullptr;
  }
  return v;
}

std::string pathText(const std::vector<std::string>& path) {
  std::string out;
  for (const std::string& key : path) out += (out.empty() ? "" : ".") + key;
  return out;
}

// A whole number of 1 or more written in decimal.
std::optional<int64_t> wholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n >= 1 ? std::optional<int64_t>(n) : std::nullopt;
}

// A count in the reply, given as a JSON number or as decimal text.
std::optional<int64_t> countMember(Value& reply, std::string_view key) {
  const Value* v = member(reply, key);
  if (v == nullptr) return std::nullopt;
  if (v->kind() == Value::Kind::kNumber) return v->AsInt64();
  if (v->kind() == Value::Kind::kString) return wholeNumber(v->AsString());
  return std::nullopt;
}

// The token a reply hands on for the next page: absent, null or "" ends the list.
Result<std::optional<std::string>> token(Value& reply, std::string_view key) {
  const Value* v = member(reply, key);
  if (v == nullptr || v->IsNull()) return std::optional<std::string>();
  if (v->kind() != Value::Kind::kString) {
    return Error::Plain(std::string(kPrefix) + "the reply's " + std::string(key) + " is not a string");
  }
  if (v->AsString().empty()) return std::optional<std::string>();
  return std::optional<std::string>(v->AsString());
}

// Where PageNumber paging stands.
struct PageNumbers {
  int64_t page = 1;
  int64_t size = 0;  // 0: not known
};

}  // namespace

std::optional<PagingStyle> PagingStyleOf(const catalogue::Api& api) {
  bool pageNumber = false, nextToken = false, marker = false;
  for (const auto& p : api.Parameters) {
    pageNumber = pageNumber || p.Name == "PageNumber";
    nextToken = nextToken || p.Name == "NextToken";
    marker = marker || p.Name == "Marker";
  }
  if (nextToken) return PagingStyle::kNextToken;
  if (marker) return PagingStyle::kMarker;
  if (pageNumber) return PagingStyle::kPageNumber;
  return std::nullopt;
}

Result<std::vector<std::string>> FindPagedList(const Value& reply) {
  if (reply.kind() != Value::Kind::kObject) return Error::Plain(std::string(kPrefix) + "the reply is not a JSON object");
  std::vector<std::string> top = arrayMembers(reply);
  if (top.size() == 1) return std::vector<std::string>{top[0]};
  if (top.size() > 1) {
    return Error::Plain(std::string(kPrefix) + "the reply holds more than one list (" + joined(top) +
                        "); cannot tell which one pages");
  }
  std::map<std::string_view, const Value*> objects;
  for (const Value::Member& m : reply.Members()) objects[m.first] = &m.second;
  std::vector<std::vector<std::string>> below;
  for (const auto& [key, v] : objects) {
    if (v->kind() != Value::Kind::kObject) continue;
    for (const std::string& inner : arrayMembers(*v)) below.push_back({std::string(key), inner});
  }
  if (below.size() == 1) return below[0];
  if (below.empty()) return Error::Plain(std::string(kPrefix) + "the reply holds no list to page through");
  std::vector<std::string> names;
  for (const auto& path : below) names.push_back(pathText(path));
  return Error::Plain(std::string(kPrefix) + "the reply holds more than one list (" + joined(names) +
                      "); cannot tell which one pages");
}

const Value* ValueAt(const Value& reply, const std::vector<std::string>& path) {
  return at(const_cast<Value&>(reply), path);
}

Result<Reply> FetchAllPages(PagingStyle style, sdk::StringMap& params, const std::function<Result<Reply>()>& call,
                            size_t maxRequests, const ItemTaker& takeItems) {
  PageNumbers numbers;
  if (style == PagingStyle::kPageNumber) {
    if (auto it = params.find("PageNumber"); it != params.end()) {
      auto n = wholeNumber(it->second);
      if (!n)
        return Error::Plain(std::string(kPrefix) + "PageNumber \"" + EchoText(it->second) +
                            "\" is not a whole number of 1 or more");
      numbers.page = *n;
    }
    if (auto it = params.find("PageSize"); it != params.end()) {
      auto n = wholeNumber(it->second);
      if (!n)
        return Error::Plain(std::string(kPrefix) + "PageSize \"" + EchoText(it->second) +
                            "\" is not a whole number of 1 or more");
      numbers.size = *n;
    }
  }

  Result<Reply> first = call();
  if (!first.ok() || first->status >= 400) return first;
  if (!first->object) return Error::Plain(std::string(kPrefix) + "the reply is not a JSON object");
  Value& merged = *first->object;
  auto path = FindPagedList(merged);
  if (!path.ok()) return path.error();
  std::vector<Value>& items = at(merged, path.value())->Items();
  if (style == PagingStyle::kPageNumber && numbers.size == 0) numbers.size = countMember(merged, "PageSize").value_or(0);

  // The page just received: its list length and the reply itself.
  size_t count = items.size();
  // Hands items on when someone takes them, and frees what they held.
  const auto hand = [&](std::vector<Value>& pageItems) {
    if (!takeItems) return;
    takeItems(path.value(), pageItems);
    std::vector<Value>().swap(pageItems);
  };
  hand(items);
  Value lastPage;
  Value* page = &merged;
  for (size_t requests = 1;; ++requests) {
    std::string name;
    std::optional<std::string> next;
    switch (style) {
      case PagingStyle::kPageNumber: {
        const std::optional<int64_t> total = countMember(*page, "TotalCount");
        const bool shortPage = numbers.size > 0 && static_cast<int64_t>(count) < numbers.size;
        const bool reachedTotal = total && numbers.size > 0 && numbers.page * numbers.size >= *total;
        if (count == 0 || shortPage || reachedTotal) break;
        name = "PageNumber";
        next = std::to_string(++numbers.page);
        break;
      }
      case PagingStyle::kNextToken:
      case PagingStyle::kMarker: {
        const bool marker = style == PagingStyle::kMarker;
        auto t = token(*page, marker ? "NextMarker" : "NextToken");
        if (!t.ok()) return t.error();
        name = marker ? "Marker" : "NextToken";
        next = std::move(t.value());
        break;
      }
    }
    if (!next) break;
    if (requests >= maxRequests) {
      return Error::Plain(std::string(kPrefix) + "stopped after " + std::to_string(maxRequests) +
                          " requests; the list has more pages");
    }
    params[name] = *next;
    Result<Reply> r = call();
    if (!r.ok() || r->status >= 400) return r;
    if (!r->object) return Error::Plain(std::string(kPrefix) + "a later page is not a JSON object");
    lastPage = std::move(*r->object);
    page = &lastPage;
    Value* list = at(lastPage, path.value());
    count = 0;
    if (list == nullptr || list->IsNull()) continue;
    if (list->kind() != Value::Kind::kArray) {
      return Error::Plain(std::string(kPrefix) + "in a later page " + pathText(path.value()) + " is not a list");
    }
    count = list->Items().size();
    if (takeItems) {
      hand(list->Items());
      continue;
    }
    items.insert(items.end(), std::make_move_iterator(list->Items().begin()),
                 std::make_move_iterator(list->Items().end()));
    list->Items().clear();
  }
  removeMember(merged, "NextToken");
  removeMember(merged, "NextMarker");
  return first;
}

}  // namespace tarvo::openapi
