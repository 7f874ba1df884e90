#pragma once

// Gathers every page of a list API into one reply. Each page is an ordinary
// call: the caller's call operation signs and sends it afresh, after the
// paging parameter has been set in the request's parameters.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "catalogue/Api.h"
#include "json/Json.h"
#include "openapi/Invoker.h"
#include "sdk/Request.h"

namespace tarvo::openapi {

enum class PagingStyle {
  kPageNumber,  // PageNumber (and PageSize) in the request; TotalCount in the reply
  kNextToken,   // the reply's NextToken sent back as NextToken
  kMarker,      // the reply's NextMarker sent back as Marker
};

// The style of an API by the parameters it declares; nothing when it does not page.
std::optional<PagingStyle> PagingStyleOf(const catalogue::Api& api);

// The member path of the list that pages: the reply's one array-valued
// member, else the one array one level below ({"Instances"} or
// {"Buckets", "Bucket"}). None, or more than one at the deciding level, is
// an error that names the candidates.
Result<std::vector<std::string>> FindPagedList(const json::Value& reply);

inline constexpr size_t kMaxPageRequests = 10000;

// Calls call until the last page, changing params (the request's parameters)
// between calls, and returns the first page's reply with the items of every
// page in its list, NextToken and NextMarker removed. A page answered with an
// HTTP error status comes back as it is, for the caller to report; a failed
// call ends paging with its error. Needing more than maxRequests calls is an
// error.
//
// With takeItems, each page's items (the first page's included) are handed
// to it as they arrive, in order, instead of being gathered: the reply that
// comes back then holds an empty list, for the caller to fill in.
using ItemTaker = std::function<void(const std::vector<std::string>& path, std::vector<json::Value>& items)>;
Result<Reply> FetchAllPages(PagingStyle style, sdk::StringMap& params, const std::function<Result<Reply>()>& call,
                            size_t maxRequests = kMaxPageRequests, const ItemTaker& takeItems = {});

// The value at the member path in reply (the last member of each name), or
// null.
const json::Value* ValueAt(const json::Value& reply, const std::vector<std::string>& path);

}  // namespace tarvo::openapi
