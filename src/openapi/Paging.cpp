/*
 * Fetches every page of a paged list API and merges the pages into the first page's reply.
 * PagingPlanOf picks a style from the static PagingStyles table, either by the catalogue's
 * declaration or by the parameters the API takes. FindPagedList locates the list when no list is
 * declared. FetchAllPages then drives a Pager: after each reply, Pager::Next reads the tokens,
 * IsTruncated, PageNumber, PageSize and TotalCount to give the next request's parameters, or none.
 * Each page's items are moved into the first reply or handed to an ItemTaker, and in the
 * page-number style later pages may be requested through a batch and taken in page order.
 */
#include "openapi/Paging.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

#include "base/Strings.h"

namespace tarvo::openapi {
namespace {

using json::Value;
using Path = std::vector<std::string>;

// Prefixed to every error raised in this file, as in "--all-pages: the same NextToken came twice".
constexpr const char* kPrefix = "--all-pages: ";

Error pagingError(const std::string& text) { return Error::Plain(kPrefix + text); }

// Members that describe one page rather than the whole list, besides every
// style's tokens (the request's and the reply's names): the request's own
// size and number echoed back, and the page's item count. The merged reply
// drops them all.
constexpr std::string_view kPageMembers[] = {"PageNumber", "PageSize", "MaxKeys", "MaxResults", "KeyCount"};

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
  // Erases every member with the name, not only the last, so a repeated key disappears entirely.
  std::erase_if(members, [key](const Value::Member& m) { return m.first == key; });
}

void setMember(Value& object, std::string_view key, Value v) {
  // Removing first means the key ends up present once, appended after all other members, whatever
  // position an earlier one had.
  removeMember(object, key);
  object.Members().emplace_back(std::string(key), std::move(v));
}

// Array-valued members of an object by name, a repeated key counted once
// with its last value.
std::vector<std::string> arrayMembers(const Value& object) {
  // Keyed by name, so a later member overwrites an earlier one's flag and names come out sorted;
  // for {"Items":[],"Items":{}} the flag ends false and Items is not returned. The string_view
  // keys point into object, which must outlive the map.
  std::map<std::string_view, bool> isArray;
  for (const Value::Member& m : object.Members()) isArray[m.first] = m.second.kind() == Value::Kind::kArray;
  std::vector<std::string> out;
  for (const auto& [key, array] : isArray) {
    if (array) out.emplace_back(key);
  }
  return out;
}

// Takes the last member of each name at every step; stepping into a non-object or a missing member
// gives null, and an empty path gives reply itself. It only reads, which ValueAt relies on.
Value* at(Value& reply, const Path& path) {
  Value* v = &reply;
  for (const std::string& key : path) {
    if (v->kind() != Value::Kind::kObject) return nullptr;
    v = member(*v, key);
    if (v == nullptr) return nullptr;
  }
  return v;
}

// {"Buckets","Bucket"} gives "Buckets.Bucket", the form used in error messages.
std::string pathText(const Path& path) {
  std::string out;
  for (const std::string& key : path) out += (out.empty() ? "" : ".") + key;
  return out;
}

// "B.C" gives {"B","C"}; without a dot the whole text is one key, and empty pieces are kept, so ""
// gives {""} and "a..b" gives {"a","","b"}.
Path splitPath(const std::string& text) {
  Path out;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    out.push_back(text.substr(start, dot == std::string::npos ? dot : dot - start));
    if (dot == std::string::npos) return out;
    start = dot + 1;
  }
}

// A whole number written in decimal, at least least.
std::optional<int64_t> wholeNumber(const std::string& text, int64_t least) {
  // At most 18 digits keeps n below 10^18, so n * 10 + 9 cannot overflow int64; signs, spaces and
  // empty text are refused, while leading zeros pass ("007" gives 7).
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  // With least 1, "0" is refused; this is how a requested PageNumber of 0 fails before any
  // request.
  return n >= least ? std::optional<int64_t>(n) : std::nullopt;
}

// A count in the reply, given as a JSON number or as decimal text.
std::optional<int64_t> countMember(Value& reply, std::string_view key, int64_t least) {
  const Value* v = member(reply, key);
  if (v == nullptr) return std::nullopt;
  if (v->kind() == Value::Kind::kNumber) {
    const std::optional<int64_t> n = v->AsInt64();
    return n && *n >= least ? n : std::nullopt;
  }
  // Text goes through wholeNumber, so TotalCount "6" counts as 6, but "-1" or "6.0" counts as
  // absent.
  if (v->kind() == Value::Kind::kString) return wholeNumber(v->AsString(), least);
  return std::nullopt;
}

// IsTruncated as a boolean or as its text; nothing when absent or otherwise.
std::optional<bool> truncated(Value& reply) {
  const Value* v = member(reply, "IsTruncated");
  if (v == nullptr) return std::nullopt;
  if (v->kind() == Value::Kind::kBool) return v->AsBool();
  // Only the exact texts "true" and "false" count; any other text or kind leaves IsTruncated
  // unknown, which nextToken treats like absence.
  if (v->kind() == Value::Kind::kString && (v->AsString() == "true" || v->AsString() == "false")) {
    return v->AsString() == "true";
  }
  return std::nullopt;
}

// The token a reply hands on for the next page: absent, null or "" is none.
Result<std::optional<std::string>> token(Value& reply, std::string_view key) {
  const Value* v = member(reply, key);
  // A null or empty-string token ends paging as if absent, but any other non-string kind is an
  // error rather than being ignored.
  if (v == nullptr || v->IsNull()) return std::optional<std::string>();
  if (v->kind() != Value::Kind::kString) return pagingError("the reply's " + std::string(key) + " is not a string");
  if (v->AsString().empty()) return std::optional<std::string>();
  return std::optional<std::string>(v->AsString());
}

// The request parameters for the next page; a parameter without a value is
// left out.
using Position = std::vector<std::pair<std::string_view, std::optional<std::string>>>;

// Decides, page after page, whether there is another and where it is.
class Pager {
 public:
  // Holds style by reference, so it must outlive the Pager; the styles come from the static
  // PagingStyles table.
  explicit Pager(const PagingStyle& style) : style_(style) {}

  // Runs once, before the first request, on the caller's parameters. In a token style it records
  // the starting position so that a reply handing it back counts as a repeat. In the page-number
  // style it checks PageNumber and PageSize and keeps them as the first page and the fallback
  // size.
  Status Start(const sdk::StringMap& params) {
    if (!style_.tokens.empty()) {
      std::string key;
      bool given = false;
      for (const PageToken& t : style_.tokens) {
        auto it = params.find(std::string(t.param));
        given = given || it != params.end();
        // Each value, "" when absent, followed by a NUL, so ("ab","") and ("a","b") give different
        // keys; nextToken builds the same shape.
        key += (it == params.end() ? "" : it->second) + '\0';
      }
      // Only when some token parameter was given; a run from the beginning records nothing.
      if (given) seen_.insert(key);
      return Success();
    }
    if (auto it = params.find("PageNumber"); it != params.end()) {
      auto n = wholeNumber(it->second, 1);
      if (!n) return pagingError("PageNumber \"" + EchoText(it->second) + "\" is not a whole number of 1 or more");
      // first_ stays the starting page for TotalCount arithmetic while asked_ advances with every
      // request.
      first_ = asked_ = *n;
    }
    if (auto it = params.find("PageSize"); it != params.end()) {
      auto n = wholeNumber(it->second, 1);
      if (!n) return pagingError("PageSize \"" + EchoText(it->second) + "\" is not a whole number of 1 or more");
      size_ = *n;
    }
    return Success();
  }

  // page: the reply just received, with count items; gathered: the items of
  // every page so far.
  Result<std::optional<Position>> Next(Value& page, size_t count, size_t gathered) {
    return style_.tokens.empty() ? nextNumber(page, count, gathered) : nextToken(page);
  }

  // The last page number the page's TotalCount implies, in the page-number
  // style; nothing when the page size or the total is unknown.
  std::optional<int64_t> LastPage(Value& page) const {
    if (!style_.tokens.empty()) return std::nullopt;
    const int64_t size = countMember(page, "PageSize", 1).value_or(size_);
    const std::optional<int64_t> total = countMember(page, "TotalCount", 0);
    if (size <= 0 || !total) return std::nullopt;
    // Rounds up: TotalCount 5 with size 2 gives 3, 20 with size 1 gives 20, and TotalCount 0 gives
    // 0.
    return (*total + size - 1) / size;
  }

 private:
  Result<std::optional<Position>> nextNumber(Value& page, size_t count, size_t gathered) {
    // A reply naming another page than asked_ shows PageNumber was not honoured; the run stops
    // rather than merging that page again.
    if (const std::optional<int64_t> number = countMember(page, "PageNumber", 0); number && *number != asked_) {
      return pagingError("asked for page " + std::to_string(asked_) + ", the reply is page " + std::to_string(*number) +
                         "; the server does not page by PageNumber");
    }
    // The reply's PageSize wins over the requested one, since the server may cap it; if both are
    // unknown, size is 0.
    const int64_t size = countMember(page, "PageSize", 1).value_or(size_);
    // An empty page ends the run whatever TotalCount says.
    bool more = count > 0;
    if (const std::optional<int64_t> total = countMember(page, "TotalCount", 0)) {
      // Pages before the starting one count as full: starting at page 2 with size 2 and TotalCount
      // 5, before is 2, so after 2 items 4 < 5 asks on, and after 1 more 5 < 5 stops.
      const int64_t before = (first_ - 1) * size;
      more = more && before + static_cast<int64_t>(gathered) < *total;
    } else {
      // Without TotalCount a short page ends it (size 2, page of 1 item); with size unknown, only
      // an empty page does.
      more = more && (size == 0 || static_cast<int64_t>(count) >= size);
    }
    if (!more) return std::optional<Position>();
    // asked_ advances here, so the next reply is checked against the page now requested.
    return std::optional<Position>(Position{{"PageNumber", std::to_string(++asked_)}});
  }

  Result<std::optional<Position>> nextToken(Value& page) {
    const std::optional<bool> isTruncated = truncated(page);
    // An explicit false ends paging even beside a next token; true or unknown goes on to read the
    // tokens.
    if (isTruncated == false) return std::optional<Position>();
    Position next;
    std::string key;
    for (const PageToken& t : style_.tokens) {
      auto value = token(page, t.reply);
      if (!value.ok()) return value.error();
      key += value->value_or("") + '\0';
      // A token without a value stays in next as none, so FetchAllPages erases that parameter
      // instead of resending the previous page's value.
      next.emplace_back(t.param, std::move(value.value()));
    }
    const std::string_view name = style_.tokens.front().reply;
    // Only the first token decides whether there is a next page; later ones, such as
    // NextVersionIdMarker, may be missing.
    if (!next.front().second) {
      if (isTruncated == true)
        return pagingError("the reply says IsTruncated is true but gives no " + std::string(name));
      return std::optional<Position>();
    }
    if (!seen_.insert(key).second) return pagingError("the same " + std::string(name) + " came twice");
    return std::optional<Position>(std::move(next));
  }

  const PagingStyle& style_;
  std::set<std::string> seen_;  // positions asked for, each token's value followed by a NUL
  // The page the run started from; pages before it are taken as full.
  int64_t first_ = 1;
  // The page number last requested, compared with the reply's PageNumber.
  int64_t asked_ = 1;
  int64_t size_ = 0;  // 0: not known
};

// The list at path of a page as an array: an object is a list of one, null
// or absent an empty list (nullptr).
Result<Value*> listAt(Value& page, const Path& path) {
  Value* v = at(page, path);
  if (v == nullptr || v->IsNull()) return static_cast<Value*>(nullptr);
  if (v->kind() == Value::Kind::kObject) {
    std::vector<Value> one;
    // Changes the page in place: {"Bucket":{"Name":"a"}} becomes {"Bucket":[{"Name":"a"}]}.
    one.push_back(std::move(*v));
    *v = Value::Array(std::move(one));
  }
  if (v->kind() != Value::Kind::kArray) return pagingError(pathText(path) + " in the reply is not a list");
  return v;
}

// The list at path of the merged reply, made empty where it is missing.
Result<std::vector<Value>*> ensureList(Value& reply, const Path& path) {
  Value* v = &reply;
  for (size_t i = 0; i < path.size(); ++i) {
    if (v->kind() != Value::Kind::kObject) return pagingError(pathText(path) + " in the reply is not a list");
    Value* next = member(*v, path[i]);
    // A missing or null step is created, intermediate steps as empty objects and the last as an
    // empty array; setMember appends it, so it is looked up again for its address.
    if (next == nullptr || next->IsNull()) {
      setMember(*v, path[i], i + 1 == path.size() ? Value::Array() : Value::Object());
      next = member(*v, path[i]);
    }
    v = next;
  }
  // An existing member of another kind is reported, not replaced.
  if (v->kind() != Value::Kind::kArray) return pagingError(pathText(path) + " in the reply is not a list");
  return &v->Items();
}

}  // namespace

const std::vector<PagingStyle>& PagingStyles() {
  // Order decides detection: NextToken before PageNumber, and UploadIdMarker before KeyMarker,
  // since both take KeyMarker. Each pair is a request parameter and the reply member it is read
  // from.
  static const std::vector<PagingStyle> styles = {
      {"NextToken", {{"NextToken", "NextToken"}}},
      {"Marker", {{"Marker", "NextMarker"}}},
      {"ContinuationToken", {{"ContinuationToken", "NextContinuationToken"}}},
      {"UploadIdMarker", {{"KeyMarker", "NextKeyMarker"}, {"UploadIdMarker", "NextUploadIdMarker"}}},
      {"KeyMarker", {{"KeyMarker", "NextKeyMarker"}, {"VersionIdMarker", "NextVersionIdMarker"}}},
      {"PageNumber", {}},
  };
  return styles;
}

Result<std::optional<PagingPlan>> PagingPlanOf(const catalogue::Api& api) {
  const auto takes = [&api](std::string_view name) {
    for (const auto& p : api.Parameters) {
      if (p.Name == name) return true;
    }
    return false;
  };
  PagingPlan plan;
  for (const PagingStyle& style : PagingStyles()) {
    const bool declared = !api.Paging.Style.empty();
    // A declared style matches by name only, whatever parameters the API takes.
    bool matches = declared ? style.name == api.Paging.Style : true;
    if (!declared) {
      // Undeclared, a token style needs all of its request parameters and the page-number style
      // needs PageNumber; PageSize alone matches nothing.
      for (const PageToken& t : style.tokens) matches = matches && takes(t.param);
      if (style.tokens.empty()) matches = takes("PageNumber");
    }
    if (matches) {
      plan.style = &style;
      break;
    }
  }
  if (plan.style == nullptr) {
    // An undeclared API that no style fits does not page, which is not an error.
    if (api.Paging.Style.empty()) return std::optional<PagingPlan>();
    return pagingError("the catalogue gives " + api.Name + " the unknown paging style \"" + api.Paging.Style + "\"");
  }
  // An empty set of lists means FetchAllPages finds the list in the first reply.
  for (const std::string& list : api.Paging.Lists) plan.lists.push_back(splitPath(list));
  return std::optional<PagingPlan>(std::move(plan));
}

Result<Path> FindPagedList(const Value& reply) {
  if (reply.kind() != Value::Kind::kObject) return pagingError("the reply is not a JSON object");
  std::vector<Path> found;
  // Top-level arrays first, in name order, then arrays one level down under each object member;
  // deeper arrays are not looked at.
  for (const std::string& key : arrayMembers(reply)) found.push_back({key});
  std::map<std::string_view, const Value*> objects;
  for (const Value::Member& m : reply.Members()) objects[m.first] = &m.second;
  for (const auto& [key, v] : objects) {
    if (v->kind() != Value::Kind::kObject) continue;
    for (const std::string& inner : arrayMembers(*v)) found.push_back({std::string(key), inner});
  }
  // Two or more, at either level, is an error naming all of them rather than a guess.
  if (found.size() <= 1) return found.empty() ? Path() : found[0];
  std::string names;
  for (const Path& path : found) names += (names.empty() ? "" : ", ") + pathText(path);
  return pagingError("the reply holds more than one list (" + names + "); cannot tell which one pages");
}

const Value* ValueAt(const Value& reply, const Path& path) { return at(const_cast<Value&>(reply), path); }

Result<Reply> FetchAllPages(const PagingPlan& plan, sdk::StringMap& params, const std::function<Result<Reply>()>& call,
                            PageFailure* failure, size_t maxRequests, const ItemTaker& takeItems,
                            const PageBatch& batch) {
  Pager pager(*plan.style);
  // Parameters are checked before anything is sent, so PageNumber 0 fails with no request made.
  if (Status st = pager.Start(params); !st.ok()) return st.error();

  Result<Reply> first = call();
  // failure is written only here and at the later call failure, not on paging errors.
  if (!first.ok() || first->status >= 400) {
    *failure = PageFailure{1, 0};
    return first;
  }
  if (!first->object) return pagingError("the reply is not a JSON object");
  // merged is the first reply's own object, changed in place; returning first at the end returns
  // it.
  Value& merged = *first->object;
  std::vector<Path> lists = plan.lists;
  if (lists.empty()) {
    auto found = FindPagedList(merged);
    if (!found.ok()) return found.error();
    if (!found->empty()) lists.push_back(std::move(found.value()));
  }

  size_t count = 0;
  bool anyList = false;
  for (const Path& path : lists) {
    auto list = listAt(merged, path);
    if (!list.ok()) return list.error();
    if (*list == nullptr) continue;
    anyList = true;
    count += (*list)->Items().size();
  }
  // On the first page, count and gathered are equal.
  auto next = pager.Next(merged, count, count);
  if (!next.ok()) return next.error();
  if (!anyList) {
    // Nothing that pages and nothing more: the reply is what a plain call prints.
    if (!next.value()) return first;
    // With declared lists the run goes on, since a list may first appear on a later page and
    // ensureList creates it.
    if (plan.lists.empty()) return pagingError("the reply holds no list to page through");
  }

  // Items are handed on only for a single list; with several lists they are merged as usual.
  const bool handOn = takeItems && lists.size() == 1;
  if (handOn) {
    // ensureList keeps the list's place in the reply even when the first page lacks it; takeItems
    // then gets an empty vector.
    auto items = ensureList(merged, lists[0]);
    if (!items.ok()) return items.error();
    takeItems(lists[0], **items);
    // Swapping with an empty vector releases the storage, which clear would keep.
    std::vector<Value>().swap(**items);
  }
  size_t gathered = count;
  std::optional<Value> lastPage;
  // Pages already asked for, from page number aheadFrom on.
  std::deque<std::function<Result<Reply>()>> ahead;
  int64_t aheadFrom = 0;
  // requests counts calls made so far; the check below allows at most maxRequests calls, and the
  // last of them can still end the run normally.
  for (size_t requests = 1; next.value(); ++requests) {
    if (requests >= maxRequests)
      return pagingError("reached the limit of " + std::to_string(maxRequests) + " requests");
    // A value sets the parameter and none removes it, so a token that a page leaves out is not
    // resent.
    for (auto& [name, value] : *next.value()) {
      if (value) {
        params[std::string(name)] = *value;
      } else {
        params.erase(std::string(name));
      }
    }
    // The page-number position is a single page number.
    const std::optional<int64_t> asked =
        plan.style->tokens.empty() && next.value()->size() == 1 && next.value()->front().second
            ? wholeNumber(*next.value()->front().second, 1)
            : std::nullopt;
    // A batch is planned only when no queued outcome is for this page. The latest page's
    // TotalCount is used, so a total that grows brings a further batch.
    if (asked && (ahead.empty() || aheadFrom != *asked)) {
      ahead.clear();
      std::optional<int64_t> last = lastPage ? pager.LastPage(*lastPage) : pager.LastPage(merged);
      if (batch && last && *last > *asked) {
        // Request numbers stay below maxRequests, as one by one.
        const int64_t room = static_cast<int64_t>(maxRequests - requests);
        const int64_t upTo = std::min({*last, *asked + static_cast<int64_t>(kPagesInFlight) - 1, *asked + room - 1});
        std::vector<sdk::StringMap> pages;
        for (int64_t n = *asked; n <= upTo; ++n) {
          sdk::StringMap page;
          page["PageNumber"] = std::to_string(n);
          pages.push_back(std::move(page));
        }
        // One remaining page goes through call; a batch returning no outcomes leaves ahead empty,
        // so call is used too.
        if (pages.size() > 1) {
          std::vector<std::function<Result<Reply>()>> sent = batch(pages);
          ahead.assign(std::make_move_iterator(sent.begin()), std::make_move_iterator(sent.end()));
          aheadFrom = *asked;
        }
      }
    }
    // Placeholder; both branches below assign r.
    Result<Reply> r = Error::Plain("");
    if (asked && !ahead.empty() && aheadFrom == *asked) {
      // Outcomes are taken one at a time in page order; when the run ends early, the rest of ahead
      // is never called.
      r = ahead.front()();
      ahead.pop_front();
      ++aheadFrom;
    } else {
      ahead.clear();
      r = call();
    }
    if (!r.ok() || r->status >= 400) {
      *failure = PageFailure{requests + 1, gathered};
      return r;
    }
    if (!r->object) return pagingError("request " + std::to_string(requests + 1) + ": the reply is not a JSON object");
    // Kept for its TotalCount and PageSize, read by Next, LastPage and the final TotalCount.
    lastPage = std::move(*r->object);
    count = 0;
    for (const Path& path : lists) {
      auto list = listAt(*lastPage, path);
      if (!list.ok()) return list.error();
      if (*list == nullptr) continue;
      std::vector<Value>& pageItems = (*list)->Items();
      count += pageItems.size();
      if (handOn) {
        takeItems(path, pageItems);
        std::vector<Value>().swap(pageItems);
        continue;
      }
      auto items = ensureList(merged, path);
      if (!items.ok()) return items.error();
      (*items)->insert((*items)->end(), std::make_move_iterator(pageItems.begin()),
                       std::make_move_iterator(pageItems.end()));
      pageItems.clear();
    }
    gathered += count;
    next = pager.Next(*lastPage, count, gathered);
    if (!next.ok()) return next.error();
  }

  // Every style's token names are removed, not only this plan's, so a stray NextToken in a
  // page-number reply goes too.
  for (std::string_view name : kPageMembers) removeMember(merged, name);
  for (const PagingStyle& style : PagingStyles()) {
    for (const PageToken& t : style.tokens) {
      removeMember(merged, t.param);
      removeMember(merged, t.reply);
    }
  }
  // Set only where the first reply had IsTruncated, so no member appears that the service did not
  // send.
  if (member(merged, "IsTruncated") != nullptr) setMember(merged, "IsTruncated", Value::Bool(false));
  if (lastPage) {
    // The latest page's TotalCount replaces the first's, so a list that grew reports its last
    // total; with one page, merged keeps its own.
    if (Value* total = member(*lastPage, "TotalCount")) setMember(merged, "TotalCount", std::move(*total));
  }
  return first;
}

}  // namespace tarvo::openapi
