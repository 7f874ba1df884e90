#pragma once

// The request record of one API call. The invoker fills it and reads it to
// sign and send; it can also turn itself into an RPC-style or path-pattern
// view and render itself as HTTP-like text.

#include <map>
#include <memory>
#include <string>

namespace tarvo::sdk {

// Parameter and header maps; iteration is in byte order of the names.
using StringMap = std::map<std::string, std::string>;

struct baseRequest {
  std::string Scheme;
  std::string Method;
  std::string Domain;
  std::string RegionId;
  std::string product;
  std::string version;
  std::string actionName;
  StringMap QueryParams;
  StringMap Headers;
  StringMap FormParams;
  std::string Content;
  std::string locationServiceCode;
  std::string locationEndpointType;
  std::string queries;  // the last RPC-style query string built
};

// Method "GET", everything else empty.
baseRequest defaultBaseRequest();

// A view of a record in one request style.
class JykRequest {
 public:
  virtual ~JykRequest() = default;
  virtual std::string BuildQueries() = 0;
};

// RPC style: every parameter in the query string.
class RpcRequest : public JykRequest {
 public:
  explicit RpcRequest(baseRequest& base) : base_(&base) {}
  // "/?" and the form-encoded QueryParams; also kept in the record's queries.
  std::string BuildQueries() override;

 private:
  baseRequest* base_;
};

// Path-pattern style: placeholders [name] in the path, the query unescaped.
class RoaRequest : public JykRequest {
 public:
  RoaRequest(baseRequest& base, const StringMap& pathParams) : base_(&base), PathParams_(&pathParams) {}
  // The path with the first "[name]" of each path parameter replaced by its
  // value; then "?" and name or name=value (empty values bare) joined by "&"
  // in byte order, when there are query parameters. Nothing is escaped.
  std::string BuildQueries() override;

  std::string pathPattern;

 private:
  baseRequest* base_;
  const StringMap* PathParams_;
};

// The record. Its views point into it, so it never moves: it is made by
// NewCommonRequest and held by pointer.
struct CommonRequest : baseRequest {
  explicit CommonRequest(baseRequest base) : baseRequest(std::move(base)) {}
  CommonRequest(const CommonRequest&) = delete;
  CommonRequest& operator=(const CommonRequest&) = delete;

  std::string Version;
  std::string ApiName;
  std::string Product;
  std::string ServiceCode;
  std::string EndpointType;
  std::string PathPattern;  // empty: RPC style
  StringMap PathParams;
  std::unique_ptr<JykRequest> Ontology;

  // Makes the view for the record's style, copies the identifying fields into
  // the base, sets the x-jyk-version / x-jyk-action headers, and replaces any
  // earlier view.
  void TransToJykRequest();
  // The view's query string. TransToJykRequest must have run.
  std::string BuildQueries();
  // "METHOD <query> SCHEME/1.1", Host, the headers in byte order, an empty
  // line, then Content or the form parameters; lines end in "\n". Converts
  // the record first.
  std::string String();
};

std::unique_ptr<CommonRequest> NewCommonRequest(baseRequest base);

}  // namespace tarvo::sdk
