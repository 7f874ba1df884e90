// Paging over scripted services: each case is the replies a server gives in
// turn, and what tarvo must make of them, including servers that cap pages,
// ignore PageNumber, repeat a token or say they are truncated without saying
// where to go on.

#include "openapi/Paging.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tarvo::openapi {
namespace {

// A literal that does not parse fails the test and gives a default Value, so the remaining checks
// still run.
json::Value parse(const std::string& text) {
  auto v = json::Parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? std::move(v.value()) : json::Value();
}

// An unknown name fails the test and gives null.
const PagingStyle* style(std::string_view name) {
  for (const PagingStyle& s : PagingStyles()) {
    if (s.name == name) return &s;
  }
  ADD_FAILURE() << name;
  return nullptr;
}

// Lists are given already split; an empty set makes FetchAllPages find the list in the first
// reply.
PagingPlan plan(std::string_view name, std::vector<std::vector<std::string>> lists) {
  return PagingPlan{style(name), std::move(lists)};
}

// Answers each call with the next reply of the script, the last one again
// when it runs out: "500 {...}" is a reply with that HTTP status, "!text" a
// call that fails with text. Keeps the parameters of every call.
struct ScriptedService {
  // Must hold at least one reply, since the index is bounded by size minus one.
  std::vector<std::string> replies;
  // A copy of params at each call, in order; its size is also the index of the next reply.
  std::vector<sdk::StringMap> seen;

  std::function<Result<Reply>()> caller(sdk::StringMap& params) {
    // Captures params by reference, so each call sees the parameters as FetchAllPages just changed
    // them; the service and params must outlive the function.
    return [this, &params]() -> Result<Reply> {
      // The last reply repeats: {"L":[1]} alone keeps answering, which the request-limit case
      // relies on.
      const std::string& text = replies[std::min(seen.size(), replies.size() - 1)];
      seen.push_back(params);
      if (text[0] == '!') return Error::Plain(text.substr(1));
      if (text.rfind("500 ", 0) == 0) return Reply{parse(text.substr(4)), 500};
      // A reply without a JSON object, as a service answering with a web page gives.
      if (text == "<html>") return Reply{std::nullopt, 200};
      return Reply{parse(text), 200};
    };
  }

  // The value of param in each call, "" where it was not sent.
  std::vector<std::string> sent(const std::string& param) const {
    std::vector<std::string> out;
    // An erased parameter and one never sent both read as "".
    for (const auto& p : seen) out.push_back(p.count(param) ? p.at(param) : "");
    return out;
  }
};

struct Case {
  const char* name;
  PagingPlan plan;
  sdk::StringMap params;
  std::vector<std::string> replies;
  const char* want;   // the merged reply, compact; or the error text
  const char* param;  // the parameter whose values sent are checked
  // Expected value of param at each call, in call order.
  std::vector<std::string> sent;
};

// Uses a limit of 50 requests. failure must stay unset because every case ends in a merged reply
// or a paging error, neither of which writes it.
void run(const Case& c) {
  SCOPED_TRACE(c.name);
  ScriptedService service{c.replies, {}};
  sdk::StringMap params = c.params;
  PageFailure failure;
  auto r = FetchAllPages(c.plan, params, service.caller(params), &failure, 50);
  EXPECT_EQ(r.ok() ? json::WriteCompactReply(*r->object) : r.error().text, c.want);
  EXPECT_EQ(failure.request, 0u);
  EXPECT_EQ(service.sent(c.param), c.sent);
}

TEST(FetchAllPages, PageNumber) {
  // PageNumber 100 is asked in the capped case but replies say 2, so pages of 2 go on and a page
  // of 1 ends it. With TotalCount 5, the short middle page does not end it, since 2 + 1 < 5.
  const Case cases[] = {
      {"a short page ends it without TotalCount",
       plan("PageNumber", {{"L"}}),
       {{"PageSize", "2"}},
       {R"({"L":[1,2]})", R"({"L":[3]})"},
       R"({"L":[1,2,3]})",
       "PageNumber",
       {"", "2"}},
      {"a page size the server caps is read from the reply",
       plan("PageNumber", {{"L"}}),
       {{"PageSize", "100"}},
       {R"({"PageSize":2,"L":[1,2]})", R"({"PageSize":2,"L":[3,4]})", R"({"PageSize":2,"L":[5]})"},
       R"({"L":[1,2,3,4,5]})",
       "PageNumber",
       {"", "2", "3"}},
      {"with TotalCount a short page does not end it",
       plan("PageNumber", {{"L"}}),
       {{"PageSize", "2"}},
       {R"({"TotalCount":5,"L":[1,2]})", R"({"TotalCount":5,"L":[3]})", R"({"TotalCount":5,"L":[4,5]})"},
       R"({"L":[1,2,3,4,5],"TotalCount":5})",
       "PageNumber",
       {"", "2", "3"}},
      {"a growing list: the latest TotalCount decides and is kept",
       plan("PageNumber", {{"L"}}),
       {{"PageSize", "2"}},
       {R"({"TotalCount":4,"L":[1,2]})", R"({"TotalCount":6,"L":[3,4]})", R"({"TotalCount":"6","L":[5,6]})"},
       R"({"L":[1,2,3,4,5,6],"TotalCount":"6"})",
       "PageNumber",
       {"", "2", "3"}},
      {"an empty page ends it whatever TotalCount says",
       plan("PageNumber", {{"L"}}),
       {},
       {R"({"TotalCount":10,"L":[1,2]})", R"({"TotalCount":10,"L":[]})"},
       R"({"L":[1,2],"TotalCount":10})",
       "PageNumber",
       {"", "2"}},
      {"pages before the one given count as full",
       plan("PageNumber", {{"L"}}),
       {{"PageNumber", "2"}, {"PageSize", "2"}},
       {R"({"PageNumber":2,"TotalCount":5,"L":[3,4]})", R"({"PageNumber":3,"TotalCount":5,"L":[5]})"},
       R"({"L":[3,4,5],"TotalCount":5})",
       "PageNumber",
       {"2", "3"}},
      {"a server that ignores PageNumber",
       plan("PageNumber", {{"L"}}),
       {{"PageSize", "2"}},
       {R"({"PageNumber":1,"TotalCount":9,"L":[1,2]})"},
       "--all-pages: asked for page 2, the reply is page 1; the server does not page by PageNumber",
       "PageNumber",
       {"", "2"}},
      {"the members of one page go",
       plan("PageNumber", {{"L"}}),
       {{"PageSize", "1"}},
       {R"({"PageNumber":1,"PageSize":1,"TotalCount":2,"NextToken":"x","MaxResults":1,"KeyCount":1,"R":"a","L":[1]})",
        R"({"PageNumber":2,"PageSize":1,"TotalCount":2,"R":"b","L":[2]})"},
       R"({"L":[1,2],"R":"a","TotalCount":2})",
       "PageNumber",
       {"", "2"}},
      {"no list and nothing more: the reply as it came",
       plan("PageNumber", {{"Templates", "Template"}}),
       {},
       {R"({"PageNumber":1,"TotalCount":0,"Templates":{"Count":0}})"},
       R"({"PageNumber":1,"Templates":{"Count":0},"TotalCount":0})",
       "PageNumber",
       {""}},
  };
  for (const Case& c : cases) run(c);
}

TEST(FetchAllPages, TokensAndMarkers) {
  // In the KeyMarker case the second reply lacks NextVersionIdMarker, so the third call sends
  // none, shown as "". The starting-token case fails on the first reply because Start recorded
  // "a".
  const Case cases[] = {
      {"NextToken handed back until none",
       plan("NextToken", {{"Users"}}),
       {},
       {R"({"NextToken":"a","Users":[1]})", R"({"NextToken":"b","Users":[2]})", R"({"NextToken":"","Users":[3]})"},
       R"({"Users":[1,2,3]})",
       "NextToken",
       {"", "a", "b"}},
      {"IsTruncated false ends it beside a NextMarker",
       plan("Marker", {{"Buckets", "Bucket"}}),
       {},
       {R"({"IsTruncated":false,"NextMarker":"m","Buckets":{"Bucket":[1]}})"},
       R"({"Buckets":{"Bucket":[1]},"IsTruncated":false})",
       "Marker",
       {""}},
      {"IsTruncated without NextMarker",
       plan("Marker", {{"Buckets", "Bucket"}}),
       {},
       {R"({"IsTruncated":true,"NextMarker":"m","Buckets":{"Bucket":[1]}})",
        R"({"IsTruncated":"true","Buckets":{"Bucket":[2]}})"},
       "--all-pages: the reply says IsTruncated is true but gives no NextMarker",
       "Marker",
       {"", "m"}},
      {"a token that comes back",
       plan("NextToken", {{"L"}}),
       {},
       {R"({"NextToken":"a","L":[1]})", R"({"NextToken":"b","L":[2]})", R"({"NextToken":"a","L":[3]})"},
       "--all-pages: the same NextToken came twice",
       "NextToken",
       {"", "a", "b"}},
      {"the token the run began with comes back",
       plan("NextToken", {{"L"}}),
       {{"NextToken", "a"}},
       {R"({"NextToken":"a","L":[1]})"},
       "--all-pages: the same NextToken came twice",
       "NextToken",
       {"a"}},
      {"an object where the list should be is a list of one",
       plan("Marker", {{"Buckets", "Bucket"}}),
       {},
       {R"({"IsTruncated":true,"NextMarker":"a","Marker":"","MaxKeys":1,"Buckets":{"Bucket":{"Name":"a"}}})",
        R"({"IsTruncated":false,"Marker":"a","Buckets":{"Bucket":[{"Name":"b"}]}})"},
       R"({"Buckets":{"Bucket":[{"Name":"a"},{"Name":"b"}]},"IsTruncated":false})",
       "Marker",
       {"", "a"}},
      {"ContinuationToken: two lists page together, a later one appearing",
       plan("ContinuationToken", {{"Contents"}, {"CommonPrefixes"}}),
       {},
       {R"({"IsTruncated":true,"NextContinuationToken":"c1","KeyCount":1,"MaxKeys":1,"Contents":[1]})",
        R"({"IsTruncated":true,"NextContinuationToken":"c2","ContinuationToken":"c1","CommonPrefixes":[{"P":"a/"}]})",
        R"({"IsTruncated":false,"ContinuationToken":"c2","Contents":[2],"CommonPrefixes":[{"P":"b/"}]})"},
       R"({"CommonPrefixes":[{"P":"a/"},{"P":"b/"}],"Contents":[1,2],"IsTruncated":false})",
       "ContinuationToken",
       {"", "c1", "c2"}},
      {"KeyMarker with VersionIdMarker, which a page may leave out",
       plan("KeyMarker", {{"Versions"}, {"DeleteMarkers"}}),
       {},
       {R"({"IsTruncated":true,"NextKeyMarker":"k1","NextVersionIdMarker":"v1","Versions":[1],"DeleteMarkers":[{"K":"x"}]})",
        R"({"IsTruncated":true,"NextKeyMarker":"k2","Versions":[2]})",
        R"({"IsTruncated":false,"KeyMarker":"k2","Versions":[3]})"},
       R"({"DeleteMarkers":[{"K":"x"}],"IsTruncated":false,"Versions":[1,2,3]})",
       "VersionIdMarker",
       {"", "v1", ""}},
      {"without a declaration: the one list one level down",
       plan("NextToken", {}),
       {},
       {R"({"NextToken":"a","Box":{"List":[1]},"Owner":{"Id":"o"}})", R"({"Box":{"List":[2]},"Owner":{"Id":"o"}})"},
       R"({"Box":{"List":[1,2]},"Owner":{"Id":"o"}})",
       "NextToken",
       {"", "a"}},
      {"without a declaration: a nested list beside another array",
       plan("PageNumber", {}),
       {},
       {R"({"TotalCount":9,"Items":{"Item":[1]},"Tags":[]})"},
       "--all-pages: the reply holds more than one list (Tags, Items.Item); cannot tell which one pages",
       "PageNumber",
       {""}},
      {"without a declaration: no list but more to fetch",
       plan("NextToken", {}),
       {},
       {R"({"NextToken":"a","Count":1})"},
       "--all-pages: the reply holds no list to page through",
       "NextToken",
       {""}},
      {"a reply that is not JSON",
       plan("NextToken", {{"L"}}),
       {},
       {R"({"NextToken":"a","L":[1]})", "<html>"},
       "--all-pages: request 2: the reply is not a JSON object",
       "NextToken",
       {"", "a"}},
      {"the request limit",
       plan("PageNumber", {{"L"}}),
       {},
       {R"({"L":[1]})"},
       "--all-pages: reached the limit of 50 requests",
       "PageSize",
       std::vector<std::string>(50, "")},
  };
  for (const Case& c : cases) run(c);
}

TEST(FetchAllPages, ItemsHandedOnPageByPage) {
  // The last page gives its list as an object, which becomes a list of one before it is handed on.
  ScriptedService service{{R"({"Box":{"List":[1,2,3]},"NextToken":"a","N":1})",
                           R"({"Box":{"List":[4,5,6]},"NextToken":"b"})", R"({"Box":{"List":{"K":7}},"N":2})"},
                          {}};
  sdk::StringMap params;
  std::vector<std::string> pages;
  PageFailure failure;
  // The taker also gets the first page's items; the reply keeps the first page's other members, N
  // 1 not 2.
  auto r =
      FetchAllPages(plan("NextToken", {{"Box", "List"}}), params, service.caller(params), &failure, kMaxPageRequests,
                    [&pages](const std::vector<std::string>& path, std::vector<json::Value>& items) {
                      EXPECT_EQ(path, (std::vector<std::string>{"Box", "List"}));
                      pages.push_back(json::WriteCompactReply(json::Value::Array(items)));
                    });
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(pages, (std::vector<std::string>{"[1,2,3]", "[4,5,6]", R"([{"K":7}])"}));
  // The reply keeps its place for the list, empty.
  EXPECT_EQ(json::WriteCompactReply(*r->object), R"({"Box":{"List":[]},"N":1})");
  // The empty list stays reachable by path, so the caller can fill it in place.
  EXPECT_EQ(ValueAt(*r->object, {"Box", "List"}), r->object->Find("Box")->Find("List"));
}

TEST(FetchAllPages, AFailingPageSaysWhereTheRunStood) {
  struct FailCase {
    const char* name;
    std::vector<std::string> replies;
    int status;  // of the reply that comes back; 0: an error
    // Expected PageFailure::request, counted from 1.
    size_t request;
    // Items gathered before the failing request.
    size_t items;
  };
  // A 500 on the third request after pages of 2 and 1 items gives {3, 3}; a 500 on the first gives
  // {1, 0}.
  const FailCase cases[] = {
      {"HTTP error on the third request",
       {R"({"NextToken":"a","L":[1,2]})", R"({"NextToken":"b","L":[3]})", R"(500 {"Code":"Busy"})"},
       500,
       3,
       3},
      {"HTTP error on the first", {R"(500 {"Code":"Busy"})"}, 500, 1, 0},
      {"a call that fails", {R"({"NextToken":"a","L":[1]})", "!connection refused"}, 0, 2, 1},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedService service{c.replies, {}};
    sdk::StringMap params;
    PageFailure failure;
    auto r = FetchAllPages(plan("NextToken", {{"L"}}), params, service.caller(params), &failure);
    if (c.status == 0) {
      ASSERT_FALSE(r.ok());
      // A failed call comes back with its own text, without the paging prefix.
      EXPECT_EQ(r.error().text, "connection refused");
    } else {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r->status, c.status);
      EXPECT_EQ(json::WriteCompactReply(*r->object), R"({"Code":"Busy"})");
    }
    EXPECT_EQ(failure.request, c.request);
    EXPECT_EQ(failure.items, c.items);
  }

  // PageNumber 0 is refused by the Pager before the caller runs; the callback fails the test if it
  // is reached.
  sdk::StringMap bad{{"PageNumber", "0"}};
  PageFailure failure;
  auto refused = FetchAllPages(
      plan("PageNumber", {{"L"}}), bad,
      [&]() -> Result<Reply> {
        ADD_FAILURE() << "sent";
        return Error::Plain("sent");
      },
      &failure);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "--all-pages: PageNumber \"0\" is not a whole number of 1 or more");
}

TEST(PagingPlanOf, DeclaredElseByParameters) {
  struct PlanCase {
    const char* name;
    std::vector<const char*> params;
    // The catalogue's declaration: style name and dotted list paths; empty means none.
    catalogue::PagingDeclaration declared;
    const char* style;  // "" when it does not page; or the error
    std::vector<std::vector<std::string>> lists;
  };
  // With PageNumber and NextToken both taken, NextToken wins as it comes first in the table;
  // KeyMarker with UploadIdMarker matches the UploadIdMarker style before KeyMarker.
  const PlanCase cases[] = {
      {"declared", {"Marker"}, {"Marker", {"Buckets.Bucket"}}, "Marker", {{"Buckets", "Bucket"}}},
      {"declared over the parameters", {"NextToken"}, {"PageNumber", {"A", "B.C"}}, "PageNumber", {{"A"}, {"B", "C"}}},
      {"NextToken before PageNumber", {"PageNumber", "NextToken"}, {}, "NextToken", {}},
      {"KeyMarker with VersionIdMarker", {"KeyMarker", "VersionIdMarker"}, {}, "KeyMarker", {}},
      {"KeyMarker with UploadIdMarker", {"KeyMarker", "UploadIdMarker"}, {}, "UploadIdMarker", {}},
      {"ContinuationToken", {"ContinuationToken", "MaxKeys"}, {}, "ContinuationToken", {}},
      {"does not page", {"PageSize", "KeyMarker"}, {}, "", {}},
      {"an unknown style",
       {},
       {"Cursor", {"A"}},
       "--all-pages: the catalogue gives A the unknown paging style \"Cursor\"",
       {}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    catalogue::Api api;
    api.Name = "A";
    for (const char* p : c.params) {
      catalogue::Parameter param;
      param.Name = p;
      api.Parameters.push_back(param);
    }
    api.Paging = c.declared;
    auto r = PagingPlanOf(api);
    if (!r.ok()) {
      EXPECT_EQ(r.error().text, c.style);
      continue;
    }
    // A plan that does not page compares as "".
    EXPECT_EQ(r.value() ? std::string(r.value()->style->name) : "", c.style);
    if (r.value()) {
      EXPECT_EQ(r.value()->lists, c.lists);
    }
  }
}

TEST(FindPagedList, BothLevelsTogether) {
  struct ListCase {
    const char* reply;
    const char* want;  // the path joined by "."; or the error text
  };
  // In the third reply the later Items is an object without arrays, so only Box.L is found; X.A.B
  // is two levels down and gives an empty path.
  const ListCase cases[] = {
      {R"({"Total":3,"Items":[],"Meta":{"Name":"x"}})", "Items"},
      {R"({"Total":3,"Box":{"Items":[1]},"Meta":{"Name":"x"}})", "Box.Items"},
      {R"({"Items":[],"Items":{"a":1},"Box":{"L":[]}})", "Box.L"},  // a repeated key: the last one counts
      {R"({"X":{"A":{"B":[]}},"N":1})", ""},
      {R"({"A":[],"Box":{"L":[]}})",
       "--all-pages: the reply holds more than one list (A, Box.L); cannot tell which one pages"},
      {R"({"X":{"A":[]},"Y":{"B":[]}})",
       "--all-pages: the reply holds more than one list (X.A, Y.B); cannot tell which one pages"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.reply);
    auto r = FindPagedList(parse(c.reply));
    std::string got;
    if (r.ok()) {
      // Joins as pathText does, so an empty path gives "".
      for (const auto& k : r.value()) got += (got.empty() ? "" : ".") + k;
    } else {
      got = r.error().text;
    }
    EXPECT_EQ(got, c.want);
  }
}

// A server whose pages are found by PageNumber, "!text" a call that fails,
// asked for through a batch: keeps the page numbers of each batch and of
// each outcome taken.
struct PagedService {
  std::map<std::string, std::string> pages;  // by PageNumber; "" and "1" the first
  // The page numbers each batch asked for, one vector per batch.
  std::vector<std::vector<std::string>> batches;
  // The page number of each outcome taken, by call or from a batch, in order.
  std::vector<std::string> taken;

  Result<Reply> answer(const std::string& number) const {
    // "" stands for the first page, sent before PageNumber is set; a page number without an entry
    // answers an empty list.
    auto it = pages.find(number.empty() ? "1" : number);
    if (it == pages.end()) return Reply{parse(R"({"L":[]})"), 200};
    if (it->second[0] == '!') return Error::Plain(it->second.substr(1));
    return Reply{parse(it->second), 200};
  }
  std::function<Result<Reply>()> caller(sdk::StringMap& params) {
    return [this, &params] {
      // Reads PageNumber as FetchAllPages set it just before this call.
      taken.push_back(params.count("PageNumber") ? params.at("PageNumber") : "");
      return answer(taken.back());
    };
  }
  PageBatch batch() {
    // Records the batch at once but answers a page only when its outcome function runs, so taken
    // shows which queued pages were dropped unread.
    return [this](const std::vector<sdk::StringMap>& asked) {
      batches.emplace_back();
      std::vector<std::function<Result<Reply>()>> out;
      for (const sdk::StringMap& page : asked) {
        const std::string number = page.at("PageNumber");
        batches.back().push_back(number);
        out.push_back([this, number] {
          taken.push_back(number);
          return answer(number);
        });
      }
      return out;
    };
  }
};

// Each page holds its own number as its one item, with PageSize 1; with total 20, LastPage after
// page 1 gives 20.
std::map<std::string, std::string> numberedPages(int count, int total) {
  std::map<std::string, std::string> out;
  for (int n = 1; n <= count; ++n) {
    out[std::to_string(n)] =
        R"({"TotalCount":)" + std::to_string(total) + R"(,"PageSize":1,"L":[)" + std::to_string(n) + "]}";
  }
  return out;
}

TEST(FetchAllPages, PagesAtOnceWhenTotalCountIsKnown) {
  struct BatchCase {
    const char* name;
    std::map<std::string, std::string> pages;
    size_t maxRequests;
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> taken;  // the outcomes taken, in order
    const char* want;                // the merged reply, or the error
    size_t failedRequest;            // PageFailure::request, 0: none
  };
  // Starts from numberedPages and replaces the pages given in over.
  auto pages = [](int count, int total, std::map<std::string, std::string> over = {}) {
    auto out = numberedPages(count, total);
    for (auto& [k, v] : over) out[k] = v;
    return out;
  };
  auto numbers = [](int from, int to) {
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n) out.push_back(std::to_string(n));
    return out;
  };
  // The first page is taken as "", then pages 2 to 20.
  std::vector<std::string> all = {""};
  for (const std::string& n : numbers(2, 20)) all.push_back(n);
  // Twenty pages give batches 2-9, 10-17 and 18-20, eight at most. In the growing case pages 1 and
  // 2 say 4, so the first batch is 2-4; page 3 says 6, and once the queue is empty, 5-6 follow.
  const BatchCase cases[] = {
      {"twenty pages: at most eight at a time, merged in page order",
       pages(20, 20),
       50,
       {numbers(2, 9), numbers(10, 17), numbers(18, 20)},
       all,
       R"({"L":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20],"TotalCount":20})",
       0},
      {"a page that fails: the pages after it are never taken",
       pages(5, 5, {{"3", "!broken"}}),
       50,
       {numbers(2, 5)},
       {"", "2", "3"},
       "broken",
       3},
      {"an empty page ends it: the rest are dropped",
       pages(5, 5, {{"3", R"({"TotalCount":5,"L":[]})"}}),
       50,
       {numbers(2, 5)},
       {"", "2", "3"},
       R"({"L":[1,2],"TotalCount":5})",
       0},
      {"a total that grows: the pages it adds in a batch of their own",
       pages(6, 6, {{"1", numberedPages(1, 4)["1"]}, {"2", numberedPages(2, 4)["2"]}}),
       50,
       {numbers(2, 4), numbers(5, 6)},
       {"", "2", "3", "4", "5", "6"},
       R"({"L":[1,2,3,4,5,6],"TotalCount":6})",
       0},
      {"the request limit holds as one by one",
       pages(20, 20),
       4,
       {numbers(2, 4)},
       {"", "2", "3", "4"},
       "--all-pages: reached the limit of 4 requests",
       0},
      {"a single page left: no batch", pages(2, 2), 50, {}, {"", "2"}, R"({"L":[1,2],"TotalCount":2})", 0},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    PagedService service{c.pages, {}, {}};
    sdk::StringMap params;
    PageFailure failure;
    // The first page and any lone page go through call; the others go through the batch.
    auto r = FetchAllPages(plan("PageNumber", {{"L"}}), params, service.caller(params), &failure, c.maxRequests, {},
                           service.batch());
    EXPECT_EQ(r.ok() ? json::WriteCompactReply(*r->object) : r.error().text, c.want);
    EXPECT_EQ(failure.request, c.failedRequest);
    EXPECT_EQ(service.batches, c.batches);
    EXPECT_EQ(service.taken, c.taken);
  }
}

// Every page-number case gives the same with a batch as one by one.
TEST(FetchAllPages, ABatchChangesNothingOfTheOutcome) {
  // Totals below, at and across the batch size of eight, including a single page.
  for (int total : {1, 2, 3, 9, 17}) {
    SCOPED_TRACE(total);
    PagedService one{numberedPages(total, total), {}, {}};
    PagedService many{numberedPages(total, total), {}, {}};
    sdk::StringMap params1, params2;
    PageFailure failure1, failure2;
    auto a = FetchAllPages(plan("PageNumber", {{"L"}}), params1, one.caller(params1), &failure1, 50);
    auto b = FetchAllPages(plan("PageNumber", {{"L"}}), params2, many.caller(params2), &failure2, 50, {}, many.batch());
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(json::WriteCompactReply(*a->object), json::WriteCompactReply(*b->object));
    // Pages are taken one at a time in page order either way, so the same outcomes come in the
    // same order.
    EXPECT_EQ(one.taken, many.taken);
  }
}

}  // namespace
}  // namespace tarvo::openapi
