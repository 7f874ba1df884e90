#pragma once

// Gathers every page of a list API into one reply. Each page is an ordinary
// call: the caller's call operation signs and sends it afresh, after the
// paging parameters have been set in the request's parameters.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "catalogue/Api.h"
#include "json/Json.h"
#include "openapi/Invoker.h"
#include "sdk/Request.h"

namespace tarvo::openapi {

// A request parameter that takes a reply member of the page before.
struct PageToken {
  std::string_view param;
  std::string_view reply;
};

// One way of paging. With no tokens it is the page-number style.
struct PagingStyle {
  std::string_view name;
  std::vector<PageToken> tokens;
};

// Every style, by name; found by the parameters an API takes in this order.
const std::vector<PagingStyle>& PagingStyles();

// How one API pages: its style and the member paths of the lists that page
// together; no lists: the list is found in the first reply.
struct PagingPlan {
  const PagingStyle* style = nullptr;
  std::vector<std::vector<std::string>> lists;
};

// The plan the API's catalogue file declares, else the style its parameters
// show; nothing when it does not page. A declared style that is unknown is an
// error.
Result<std::optional<PagingPlan>> PagingPlanOf(const catalogue::Api& api);

// The member path of the one list in reply, among the arrays at the top level
// and one level down, all looked at together ({"Instances"} or {"Buckets",
// "Bucket"}); an empty path when there is none. More than one is an error
// that names them.
Result<std::vector<std::string>> FindPagedList(const json::Value& reply);

inline constexpr size_t kMaxPageRequests = 10000;

// Where a run stood when a page failed: the request (counted from 1) and the
// items gathered before it.
struct PageFailure {
  size_t request = 0;
  size_t items = 0;
};

// Calls call until the last page, changing params (the request's parameters)
// between calls, and returns the first page's reply with the items of every
// page in its lists and the members that describe one page removed
// (IsTruncated false, TotalCount the last page's). A reply without any list
// and nothing more to fetch comes back as it came. A page answered with an
// HTTP error status comes back as it is and a failed call with its error,
// both with *failure set. Needing more than maxRequests calls, a token that
// comes back a second time, a page that is not the one asked for and a
// truncated reply that does not say where to go on are errors.
//
// With takeItems, and one list, each page's items (the first page's
// included) are handed to it as they arrive, in order, instead of being
// gathered: the reply that comes back then holds an empty list, for the
// caller to fill in.
//
// With batch, in the page-number style, once a page gives TotalCount (and
// the page size is known), the pages up to the last it implies are asked for
// up to kPagesInFlight at a time through batch, and then taken in page order
// by the same rules: a page the rules do not reach is dropped unread.
using ItemTaker = std::function<void(const std::vector<std::string>& path, std::vector<json::Value>& items)>;
// Sends one call per entry of pages (the parameters it sets over the
// request's) at once, and hands back for each a function that gives its
// outcome, to be called in order; an empty list: it cannot, call one by one.
using PageBatch = std::function<std::vector<std::function<Result<Reply>()>>(const std::vector<sdk::StringMap>& pages)>;
inline constexpr size_t kPagesInFlight = 8;
Result<Reply> FetchAllPages(const PagingPlan& plan, sdk::StringMap& params, const std::function<Result<Reply>()>& call,
                            PageFailure* failure, size_t maxRequests = kMaxPageRequests,
                            const ItemTaker& takeItems = {}, const PageBatch& batch = {});

// The value at the member path in reply (the last member of each name), or
// null.
const json::Value* ValueAt(const json::Value& reply, const std::vector<std::string>& path);

}  // namespace tarvo::openapi
