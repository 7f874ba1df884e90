// Paging over a fake service that answers from the request's parameters, as
// a server would: the request record is the only channel between pages.

#include "openapi/Paging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo::openapi {
namespace {

json::Value parse(const std::string& text) {
  auto v = json::Parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? std::move(v.value()) : json::Value();
}

// items 1..total; the reply's text built by page(params, from, to).
struct FakeService {
  int total;
  std::function<std::string(const sdk::StringMap&, int& from, int& to)> pageOf;
  std::vector<sdk::StringMap> seen;
  int failAt = 0;  // the call that gets HTTP 500, 0: none

  std::function<Result<Reply>()> caller(sdk::StringMap& params) {
    return [this, &params]() -> Result<Reply> {
      seen.push_back(params);
      if (failAt == static_cast<int>(seen.size())) return Reply{parse(R"({"Code":"Busy"})"), 500};
      int from = 0, to = 0;
      std::string head = pageOf(params, from, to);
      std::string items;
      for (int i = from; i <= to && i <= total; ++i) items += (items.empty() ? "" : ",") + std::to_string(i);
      std::string text = head;
      text.replace(text.find("ITEMS"), 5, items);
      return Reply{parse(text), 200};
    };
  }
};

std::string itemsOf(const Reply& r, const std::vector<std::string>& path) {
  const json::Value* v = &*r.object;
  for (const auto& key : path) v = v->Find(key);
  return json::WriteCompactReply(*v);
}

int asInt(const sdk::StringMap& m, const char* key, int def) {
  auto it = m.find(key);
  return it == m.end() ? def : std::stoi(it->second);
}

TEST(FetchAllPages, PageNumberStopsOnShortPageOrTotal) {
  struct Case {
    const char* name;
    sdk::StringMap params;
    bool totalInReply;
    int total;
    const char* items;
    std::vector<std::string> pagesSent;  // PageNumber of each request ("" = not sent)
  };
  const Case cases[] = {
      {"short last page", {{"PageSize", "2"}}, false, 5, "[1,2,3,4,5]", {"", "2", "3"}},
      {"exact multiple ends on an empty page", {{"PageSize", "2"}}, false, 4, "[1,2,3,4]", {"", "2", "3"}},
      {"total reached needs no empty page", {{"PageSize", "2"}}, true, 4, "[1,2,3,4]", {"", "2"}},
      {"from the page given", {{"PageSize", "2"}, {"PageNumber", "2"}}, true, 5, "[3,4,5]", {"2", "3"}},
      {"page size from the reply", {}, true, 5, "[1,2,3,4,5]", {"", "2", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service{c.total, [&c](const sdk::StringMap& p, int& from, int& to) {
                          const int size = asInt(p, "PageSize", 2), page = asInt(p, "PageNumber", 1);
                          from = (page - 1) * size + 1;
                          to = page * size;
                          return std::string(R"({"NextToken":"x","PageSize":2,"PageNumber":)") + std::to_string(page) +
                                 (c.totalInReply ? ",\"TotalCount\":" + std::to_string(c.total) : "") +
                                 R"(,"Items":[ITEMS]})";
                        }, {}};
    sdk::StringMap params = c.params;
    auto r = FetchAllPages(PagingStyle::kPageNumber, params, service.caller(params));
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(itemsOf(r.value(), {"Items"}), c.items);
    // The first page's members stay, the token goes.
    EXPECT_EQ(r->object->Find("PageNumber")->NumberText(), c.params.count("PageNumber") ? "2" : "1");
    EXPECT_EQ(r->object->Find("NextToken"), nullptr);
    std::vector<std::string> sent;
    for (const auto& p : service.seen) sent.push_back(p.count("PageNumber") ? p.at("PageNumber") : "");
    EXPECT_EQ(sent, c.pagesSent);
  }
}

TEST(FetchAllPages, TokensAndMarkersAreHandedBack) {
  struct Case {
    PagingStyle style;
    const char* sendName;
    const char* replyName;
  };
  for (const Case& c : {Case{PagingStyle::kNextToken, "NextToken", "NextToken"},
                        Case{PagingStyle::kMarker, "Marker", "NextMarker"}}) {
    SCOPED_TRACE(c.sendName);
    FakeService service{7, [&c](const sdk::StringMap& p, int& from, int& to) {
                          from = p.count(c.sendName) ? std::stoi(p.at(c.sendName).substr(1)) + 1 : 1;
                          to = from + 2;
                          // The last page says so with an empty token.
                          const std::string next = to >= 7 ? "" : "t" + std::to_string(to);
                          return std::string(R"({"Owner":{"Id":"o"},"Box":{"List":[ITEMS]},")") + c.replyName +
                                 R"(":")" + next + R"("})";
                        }, {}};
    sdk::StringMap params;
    auto r = FetchAllPages(c.style, params, service.caller(params));
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(json::WriteCompactReply(*r->object), R"({"Box":{"List":[1,2,3,4,5,6,7]},"Owner":{"Id":"o"}})");
    ASSERT_EQ(service.seen.size(), 3u);
    EXPECT_EQ(service.seen[2].at(c.sendName), "t6");
  }
}

TEST(FetchAllPages, ItemsHandedOnPageByPage) {
  FakeService service{7, [](const sdk::StringMap& p, int& from, int& to) {
                        from = p.count("NextToken") ? std::stoi(p.at("NextToken")) + 1 : 1;
                        to = from + 2;
                        return std::string(R"({"Box":{"List":[ITEMS]},"NextToken":")") +
                               (to >= 7 ? "" : std::to_string(to)) + R"(","N":1})";
                      }, {}};
  sdk::StringMap params;
  std::vector<std::string> pages;
  auto r = FetchAllPages(PagingStyle::kNextToken, params, service.caller(params), kMaxPageRequests,
                         [&pages](const std::vector<std::string>& path, std::vector<json::Value>& items) {
                           EXPECT_EQ(path, (std::vector<std::string>{"Box", "List"}));
                           pages.push_back(json::WriteCompactReply(json::Value::Array(items)));
                         });
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(pages, (std::vector<std::string>{"[1,2,3]", "[4,5,6]", "[7]"}));
  // The reply keeps its place for the list, empty.
  EXPECT_EQ(json::WriteCompactReply(*r->object), R"({"Box":{"List":[]},"N":1})");
  EXPECT_EQ(ValueAt(*r->object, {"Box", "List"}), r->object->Find("Box")->Find("List"));
}

TEST(FetchAllPages, FailuresEndPaging) {
  // A page with an HTTP error comes back as it is.
  FakeService failing{100, [](const sdk::StringMap& p, int& from, int& to) {
                        from = asInt(p, "PageNumber", 1);
                        to = from;
                        return std::string(R"({"L":[ITEMS]})");
                      }, {}};
  failing.failAt = 3;
  sdk::StringMap params{{"PageSize", "1"}};
  auto r = FetchAllPages(PagingStyle::kPageNumber, params, failing.caller(params));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(json::WriteCompactReply(*r->object), R"({"Code":"Busy"})");

  // A service that never ends is stopped.
  FakeService endless{1000000, [](const sdk::StringMap&, int& from, int& to) {
                        from = to = 1;
                        return std::string(R"({"NextToken":"same","L":[ITEMS]})");
                      }, {}};
  sdk::StringMap none;
  auto stopped = FetchAllPages(PagingStyle::kNextToken, none, endless.caller(none), 50);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().text, "--all-pages: stopped after 50 requests; the list has more pages");
  EXPECT_EQ(endless.seen.size(), 50u);

  // A failed call ends it with its error.
  sdk::StringMap p2;
  int calls = 0;
  auto broken = FetchAllPages(PagingStyle::kNextToken, p2, [&]() -> Result<Reply> {
    if (++calls == 2) return Error::Plain("connection refused");
    return Reply{parse(R"({"NextToken":"a","L":[1]})"), 200};
  });
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().text, "connection refused");

  sdk::StringMap bad{{"PageNumber", "0"}};
  auto refused = FetchAllPages(PagingStyle::kPageNumber, bad, [&]() -> Result<Reply> {
    ADD_FAILURE() << "sent";
    return Error::Plain("sent");
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "--all-pages: PageNumber \"0\" is not a whole number of 1 or more");
}

TEST(FindPagedList, DecidingLevel) {
  struct Case {
    const char* reply;
    const char* path;  // joined by "."; or the error text
    bool ok;
  };
  const Case cases[] = {
      {R"({"Total":3,"Items":[],"Meta":{"Tags":[]}})", "Items", true},
      {R"({"Total":3,"Box":{"Items":[1]},"Meta":{"Name":"x"}})", "Box.Items", true},
      {R"({"Items":[],"Items":{"a":1},"Box":{"L":[]}})", "Box.L", true},  // a repeated key: the last one counts
      {R"({"A":[],"B":[],"Box":{"L":[]}})",
       "--all-pages: the reply holds more than one list (A, B); cannot tell which one pages", false},
      {R"({"X":{"A":[]},"Y":{"B":[]}})",
       "--all-pages: the reply holds more than one list (X.A, Y.B); cannot tell which one pages", false},
      {R"({"X":{"A":{"B":[]}},"N":1})", "--all-pages: the reply holds no list to page through", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    auto r = FindPagedList(parse(c.reply));
    ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? "" : r.error().text);
    if (!c.ok) {
      EXPECT_EQ(r.error().text, c.path);
      continue;
    }
    std::string joined;
    for (const auto& k : r.value()) joined += (joined.empty() ? "" : ".") + k;
    EXPECT_EQ(joined, c.path);
  }
}

}  // namespace
}  // namespace tarvo::openapi
