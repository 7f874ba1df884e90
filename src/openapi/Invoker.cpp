#include "openapi/Invoker.h"

#include <algorithm>
#include <string_view>

#include "base/Strings.h"
#include "cli/Errors.h"
#include "sdk/DryRun.h"
#include "sdk/Http.h"
#include "sdk/SigV4.h"
#include "sdk/Utils.h"

namespace tarvo::openapi {
namespace {

// An example endpoint host of ours, shown in the missing-domain tip.
constexpr const char* kExampleEndpoint = "gux.api.quenbry.example";

constexpr const char* kFlowSource = "Flow-Source";
constexpr const char* kSdkCli = "sdk-cli";

}  // namespace

Status BasicInvoker::Init(cli::Context&, const catalogue::Product& p) {
  product = p;
  sdk::baseRequest base = sdk::defaultBaseRequest();
  base.Scheme.clear();
  base.Method = "GET";
  request = sdk::NewCommonRequest(std::move(base));
  request->Product = product.Code;
  const std::string hint = "please use `tarvo help " + product.GetLowerCode() + "` get more information.";
  request->RegionId = profile->RegionId;
  if (request->RegionId.empty()) {
    return Error::WithTip("missing region for product " + product.Code,
                          "Use flag --region <regionId> to assign region, " + hint);
  }
  request->Domain = product.Domain;
  if (request->Domain.empty()) {
    return Error::WithTip("missing domain for product " + product.Code,
                          std::string("Use flag --endpoint ") + kExampleEndpoint + " to assign endpoint, " + hint);
  }
  return Success();
}

Status RpcInvoker::Prepare(cli::Context& ctx) {
  sdk::CommonRequest& req = *basic_.request;
  req.ApiName = api_.Name;
  req.Method = api_.GetMethod();
  req.Scheme = "http";
  cli::FlagSet* unknown = ctx.UnknownFlags();
  if (unknown != nullptr) {
    for (const auto& f : unknown->Flags()) req.QueryParams[f->Name] = f->GetValue().first;
  }
  if (ToLower(api_.Method) == "post" && ToLower(api_.ContentType) == "application/json") return Success();

  auto checker = [&](const std::string& name) -> bool {
    if (name == "Action") return !req.ApiName.empty();
    if (name == "RegionId") return !req.RegionId.empty();
    for (const auto& p : api_.Parameters) {
      if (p.Name == name && (p.Type == "Filter" || p.Type == "Array")) return true;
    }
    return unknown != nullptr && unknown->Assigned(name);
  };
  Status st = api_.CheckRequiredParameters(checker);
  if (!st.ok()) {
    const std::string code = api_.Product ? ToLower(api_.Product->Code) : basic_.product.GetLowerCode();
    return cli::NewErrorWithTip(st.error(),
                                "use `tarvo " + code + " " + api_.Name + " --help` to get more information");
  }
  return Success();
}

Result<Reply> RpcInvoker::Call() {
  const std::string method = ToUpper(api_.Method);
  if (method == "GET|POST" || method == "POST|GET" || method == "GET") return doGet();
  if (method == "POST") {
    if (ToUpper(api_.ContentType) == "APPLICATION/JSON") return doPostRaw();
    return doPostForm();
  }
  return Error::Plain("unsupported method");
}

sdk::ParamMap RpcInvoker::RequestParamMap() const {
  const sdk::CommonRequest& req = *basic_.request;
  sdk::ParamMap m = {
      {"Service", basic_.product.Code},
      {"Version", api_.Version},
      {"Action", api_.Name},
      {"Accesskey", basic_.profile->AccessKeyId},
      {"Region", basic_.profile->RegionId},
      {"Timestamp", sdk::UtcTimestamp(env_->now())},
      {"SignatureVersion", "1.0"},
      {"SignatureMethod", "HMAC-SHA256"},
  };
  for (const auto& [k, v] : req.QueryParams) m[k] = v;
  for (const auto& [k, v] : req.FormParams) m[k] = v;
  return m;
}

sdk::ParamMap RpcInvoker::RequestSimpleParamMap() const {
  sdk::ParamMap m = {{"Version", api_.Version}, {"Action", api_.Name}};
  for (const auto& [k, v] : basic_.request->QueryParams) m[k] = v;
  return m;
}

bool RpcInvoker::dryRun() const { return basic_.flags->Assigned("dryrun"); }

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSchemeChar(char c) {
  return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// s in double quotes with control bytes made visible, so that a message
// naming it stays on one line.
std::string quoted(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

// protocol "://" domain, then "?" and the query when there is one. The
// profile's protocol is the URL's scheme: an empty one leaves the URL without
// a scheme, and one holding anything else than scheme characters would move
// the request elsewhere ("http://other.example/#" names another host). Such a
// URL cannot be built, so the call fails before anything is sent or printed.
Result<std::string> callUrl(const std::string& protocol, const std::string& domain, const std::string& query) {
  const std::string base = protocol + "://" + domain;
  if (protocol.empty()) return Error::Plain("parse " + quoted(base) + ": missing protocol scheme");
  if (!isAlpha(protocol[0]) || !std::all_of(protocol.begin(), protocol.end(), isSchemeChar)) {
    return Error::Plain("parse " + quoted(base) + ": invalid protocol scheme " + quoted(protocol));
  }
  return query.empty() ? base : base + "?" + query;
}

sdk::HeaderList toHeaderList(const std::vector<http::Header>& headers) {
  sdk::HeaderList list;
  for (const auto& h : headers) list.emplace_back(h.name, h.value);
  return list;
}

// Writes the dry-run dump of request. What a real call would refuse to send
// (a header value with a line break, a URL that does not parse) is refused
// here too, so the dump never shows a request that cannot exist.
Status dump(std::ostream& out, const http::Request& request) {
  if (Status valid = http::ValidateRequest(request); !valid.ok()) return valid;
  auto parsed = sdk::ParseUrl(request.url);
  if (!parsed.ok()) return parsed.error();
  const std::string text = sdk::DumpRequest(request.method, parsed.value(), toHeaderList(request.headers), request.body);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  return Success();
}

}  // namespace

Result<Reply> RpcInvoker::doGet() {
  const sdk::ParamMap params = RequestParamMap();
  const std::string canonical = sdk::GetStringToSign(params);
  const std::string signature = sdk::Sign(canonical, basic_.profile->AccessKeySecret);
  auto url = callUrl(basic_.profile->Protocol, basic_.product.Domain, canonical + "&Signature=" + signature);
  if (!url.ok()) return url.error();
  if (dryRun()) {
    Status st = dump(*env_->out, {"GET", url.value(), {{"Content-Type", "application/json"}, {kFlowSource, kSdkCli}}, ""});
    if (!st.ok()) return st.error();
    return Reply{};
  }
  return send(http::Request{"GET", url.value(), {{"Accept", "application/json"}, {kFlowSource, kSdkCli}}, ""});
}

Result<Reply> RpcInvoker::doPostForm() {
  sdk::ParamMap params = RequestParamMap();
  const std::string canonical = sdk::GetStringToSign(params);
  const std::string signature = sdk::Sign(canonical, basic_.profile->AccessKeySecret);
  params["Signature"] = signature;
  auto url = callUrl(basic_.profile->Protocol, basic_.product.Domain, canonical + "&Signature=" + signature);
  if (!url.ok()) return url.error();
  if (dryRun()) {
    Status st = dump(*env_->out, {"POST", url.value(), {{"Content-Type", "application/json"}, {kFlowSource, kSdkCli}}, ""});
    if (!st.ok()) return st.error();
    return Reply{};
  }
  return send(http::Request{"POST",
                            url.value(),
                            {{"Accept", "application/json"},
                             {"Content-Type", "application/x-www-form-urlencoded"},
                             {kFlowSource, kSdkCli}},
                            sdk::GetUrlFormedMap(params)});
}

Result<Reply> RpcInvoker::doPostRaw() {
  const sdk::ParamMap simple = RequestSimpleParamMap();
  auto it = simple.find("body");
  if (it == simple.end() || it->second.empty()) return Error::Plain("--body is empty");
  auto parsed = json::Parse(it->second);
  if (!parsed.ok()) return Error::Plain("--body is not valid JSON: " + parsed.error().text);
  json::Value body = std::move(parsed.value());
  if (body.kind() != json::Value::Kind::kObject) return Error::Plain("--body is not a JSON object");
  body.Set("Version", json::Value::String(api_.Version));
  body.Set("Action", json::Value::String(api_.Name));
  const std::string text = json::WriteCompactSorted(body);

  auto url = callUrl(basic_.profile->Protocol, basic_.product.Domain, "");
  if (!url.ok()) return url.error();
  auto parsedUrl = sdk::ParseUrl(url.value());
  if (!parsedUrl.ok()) return parsedUrl.error();
  sdk::HeaderList headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  sdk::SigV4Params sp;
  sp.AccessKeyId = basic_.profile->AccessKeyId;
  sp.SecretAccessKey = basic_.profile->AccessKeySecret;
  sp.Region = basic_.profile->RegionId;
  sp.Service = basic_.product.Code;
  sdk::SignV4(sp, env_->now(), "POST", parsedUrl.value(), headers, text);
  http::Request request{"POST", url.value(), {}, text};
  for (const auto& [name, value] : headers) request.headers.push_back({name, value});
  if (dryRun()) {
    Status st = dump(*env_->out, request);
    if (!st.ok()) return st.error();
    return Reply{};
  }
  request.headers.push_back({kFlowSource, kSdkCli});
  return send(std::move(request));
}

Result<Reply> RpcInvoker::send(http::Request request) {
  std::unique_ptr<http::HttpTransport> transport = env_->newTransport();
  http::RetryingClient client(*transport, *env_->log, env_->retry);
  auto response = client.Do(request);
  if (!response.ok()) return response.error();
  auto decoded = json::Parse(response->body);
  if (decoded.ok() && decoded->kind() == json::Value::Kind::kObject) {
    return Reply{std::move(decoded.value()), response->status};
  }
  // A failed call must not pass for success: an error page is not a reply.
  if (response->status < 200 || response->status > 299) {
    return Error::Plain("HTTP status " + std::to_string(response->status) + ": the reply is not a JSON object");
  }
  return Reply{std::nullopt, response->status};
}

}  // namespace tarvo::openapi
