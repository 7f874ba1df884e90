/*
 * Turns a request record into one of two views, then builds query strings and a text dump from it.
 * TransToJykRequest picks the path-pattern view when PathPattern is set and the RPC view
 * otherwise, copies fields into the base and adds x-jyk headers. BuildQueries delegates to that
 * view, which reads the record through raw pointers. String runs both steps on every call, so
 * changing PathPattern between calls switches the style.
 */
#include "sdk/Request.h"

#include <cassert>

#include "base/Strings.h"
#include "sdk/Utils.h"

namespace tarvo::sdk {

baseRequest defaultBaseRequest() {
  baseRequest r;
  r.Method = "GET";
  return r;
}

// Heap allocation keeps the record at one address, so the pointers its views hold stay valid.
std::unique_ptr<CommonRequest> NewCommonRequest(baseRequest base) {
  return std::make_unique<CommonRequest>(std::move(base));
}

std::string RpcRequest::BuildQueries() {
  base_->queries = "/?" + GetUrlFormedMap(base_->QueryParams);
  return base_->queries;
}

// Each parameter replaces only the first "[name]": "/a/[Id]/b/[Id]" with Id "x y/z" gives "/a/x
// y/z/b/[Id]". Placeholders with no matching parameter stay.
std::string RoaRequest::BuildQueries() {
  std::string path = pathPattern;
  for (const auto& [name, value] : *PathParams_) {
    const std::string placeholder = "[" + name + "]";
    if (size_t at = path.find(placeholder); at != std::string::npos) {
      path.replace(at, placeholder.size(), value);
    }
  }
  std::string query;
  bool first = true;
  for (const auto& [name, value] : base_->QueryParams) {
    // Counted by entries, not by text: an entry that renders empty still
    // gets its separator.
    if (!first) query += '&';
    first = false;
    query += name;
    // An empty value renders bare, so {b:"2", a:""} gives "a&b=2".
    if (!value.empty()) query += "=" + value;
  }
  return base_->QueryParams.empty() ? path : path + "?" + query;
}

// The path-pattern branch leaves the base version unchanged, sets x-jyk-action only for a
// non-empty ApiName and clears the endpoint type. Headers set by an earlier call are never
// removed.
void CommonRequest::TransToJykRequest() {
  if (!PathPattern.empty()) {
    auto view = std::make_unique<RoaRequest>(*this, PathParams);
    product = Product;
    Headers["x-jyk-version"] = Version;
    if (!ApiName.empty()) Headers["x-jyk-action"] = ApiName;
    actionName = ApiName;
    view->pathPattern = PathPattern;
    locationServiceCode = ServiceCode;
    locationEndpointType = "";
    Ontology = std::move(view);
    return;
  }
  auto view = std::make_unique<RpcRequest>(*this);
  product = Product;
  version = Version;
  locationServiceCode = ServiceCode;
  locationEndpointType = EndpointType;
  actionName = ApiName;
  Headers["x-jyk-version"] = Version;
  Headers["x-jyk-action"] = ApiName;
  Ontology = std::move(view);
}

std::string CommonRequest::BuildQueries() {
  assert(Ontology && "TransToJykRequest must run before BuildQueries");
  return Ontology->BuildQueries();
}

std::string CommonRequest::String() {
  TransToJykRequest();
  std::string out = Method + " " + BuildQueries() + " " + ToUpper(Scheme) + "/1.1\n";
  out += "Host: " + Domain + "\n";
  for (const auto& [name, value] : Headers) out += name + ": " + value + "\n";
  out += "\n";
  if (!Content.empty()) {
    out += Content + "\n";
  } else {
    for (const auto& [name, value] : FormParams) out += name + ": " + value + "\n";
  }
  return out;
}

}  // namespace tarvo::sdk
