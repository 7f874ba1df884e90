#include "openapi/Invoker.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/Strings.h"
#include "cli/Errors.h"
#include "cli/Suggestion.h"
#include "http/RetryingClient.h"
#include "http/Trace.h"
#include "http/Url.h"
#include "sdk/DryRun.h"
#include "sdk/SigV4.h"
#include "sdk/Utils.h"

namespace tarvo::openapi {
namespace {

// An example endpoint host of ours, shown in the missing-domain tip.
constexpr const char* kExampleEndpoint = "gux.api.quenbry.example";

constexpr const char* kFlowSource = "Flow-Source";
constexpr const char* kSdkCli = "sdk-cli";
// The parameter by which an API that creates something recognises a
// repeated request.
constexpr const char* kClientToken = "ClientToken";

}  // namespace

std::string NewUuid(const World& world) {
  unsigned char bytes[16];
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(world.random(256));
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4: random
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // the RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0f];
  }
  return text;
}

Status BasicInvoker::Init(const catalogue::Product& p) {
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
    if (Status st = refuseMistypedFlags(*unknown, ctx.Flags()); !st.ok()) return st;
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

bool RpcInvoker::declares(const std::string& name) const {
  if (protocolParams().count(name) > 0) return true;
  if (name == "body" && ToLower(api_.ContentType) == "application/json") return true;
  for (const auto& p : api_.Parameters) {
    // The repeat forms of a parameter: "Tag.1.Key", "InstanceId.2".
    if (name == p.Name || (StartsWith(name, p.Name) && name.size() > p.Name.size() && name[p.Name.size()] == '.')) {
      return true;
    }
  }
  return false;
}

// A slip in one of our own flags would otherwise be sent, signed, as a
// parameter the API ignores: `--dry-run` would really call.
Status RpcInvoker::refuseMistypedFlags(const cli::FlagSet& freeForm, const cli::FlagSet& own) const {
  for (const auto& f : freeForm.Flags()) {
    if (declares(f->Name)) continue;
    std::vector<std::string> lookalikes = cli::LookalikeFlags(f->Name, own);
    if (!lookalikes.empty()) return cli::NewMistypedFlagError(f->Name, std::move(lookalikes));
  }
  return Success();
}

Result<Reply> RpcInvoker::Call() {
  const std::string method = ToUpper(api_.Method);
  std::function<Result<http::Request>(Purpose)> make;
  if (method == "GET|POST" || method == "POST|GET" || method == "GET") {
    make = [this](Purpose purpose) { return signedRequest("GET", purpose); };
  } else if (method == "POST" && ToUpper(api_.ContentType) == "APPLICATION/JSON") {
    make = [this](Purpose purpose) { return jsonRequest(purpose); };
  } else if (method == "POST") {
    make = [this](Purpose purpose) { return signedRequest("POST", purpose); };
  } else {
    return Error::Plain("unsupported method");
  }
  // Fetched credentials are reused until near their expiry: every page and
  // every poll asks again, and only a stale set is fetched anew.
  if (source_ != nullptr) {
    Result<Credentials> fetched = source_->Get(*basic_.profile);
    if (!fetched.ok()) return fetched.error();
    credentials_ = std::move(fetched.value());
  }
  if (dryRun()) {
    Result<http::Request> request = make(Purpose::kDump);
    if (!request.ok()) return request.error();
    return dumpOnly(request.value());
  }
  return send([&make] { return make(Purpose::kWire); });
}

bool RpcInvoker::declaresClientToken() const {
  return std::any_of(api_.Parameters.begin(), api_.Parameters.end(),
                     [](const catalogue::Parameter& p) { return p.Name == kClientToken; });
}

const std::string& RpcInvoker::filledClientToken() {
  if (!filledToken_) filledToken_ = NewUuid(*world_);
  return *filledToken_;
}

sdk::ParamMap RpcInvoker::protocolParams() const {
  return {
      {"Service", basic_.product.Code},
      {"Version", api_.Version},
      {"Action", api_.Name},
      {"Accesskey", credentials_.AccessKeyId},
      {"Region", basic_.profile->RegionId},
      {"Timestamp", sdk::UtcTimestamp(world_->now())},
      {"SignatureVersion", "1.0"},
      {"SignatureMethod", "HMAC-SHA256"},
  };
}

sdk::ParamMap RpcInvoker::RequestParamMap() const {
  const sdk::CommonRequest& req = *basic_.request;
  sdk::ParamMap m = protocolParams();
  if (!credentials_.SecurityToken.empty()) m["SecurityToken"] = credentials_.SecurityToken;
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

// Writes the dry-run dump of request; what a real call would refuse to send
// is refused here too, so the dump never shows a request that cannot exist.
Status dump(std::ostream& out, const http::Request& request) {
  Result<std::string> text = sdk::DumpRequest(request);
  if (!text.ok()) return text.error();
  out.write(text->data(), static_cast<std::streamsize>(text->size()));
  out.flush();
  return Success();
}

}  // namespace

Result<Reply> RpcInvoker::dumpOnly(const http::Request& request) {
  if (Status st = dump(*world_->out, request); !st.ok()) return st.error();
  return Reply{};
}

// The signed GET and the form POST differ only in how they carry the signed
// parameters: in the URL alone, or in the URL and a form body.
Result<http::Request> RpcInvoker::signedRequest(const std::string& method, Purpose purpose,
                                                const sdk::StringMap* over) {
  sdk::ParamMap params = RequestParamMap();
  if (over != nullptr) {
    for (const auto& [k, v] : *over) params[k] = v;
  }
  if (declaresClientToken() && params.find(kClientToken) == params.end()) params[kClientToken] = filledClientToken();
  carriesToken_ = declaresClientToken() && !params[kClientToken].empty();
  const std::string canonical = sdk::GetStringToSign(params);
  const std::string signature = sdk::Sign(canonical, credentials_.AccessKeySecret);
  auto url = http::MakeUrl(basic_.profile->Protocol, basic_.product.Domain, canonical + "&Signature=" + signature);
  if (!url.ok()) return url.error();
  if (purpose == Purpose::kDump) {
    return http::Request{method, url.value(), {{"Content-Type", "application/json"}, {kFlowSource, kSdkCli}}, ""};
  }
  if (method == "GET") {
    return http::Request{"GET", url.value(), {{"Accept", "application/json"}, {kFlowSource, kSdkCli}}, ""};
  }
  params["Signature"] = signature;
  return http::Request{
      method,
      url.value(),
      {{"Accept", "application/json"}, {"Content-Type", "application/x-www-form-urlencoded"}, {kFlowSource, kSdkCli}},
      sdk::GetUrlFormedMap(params)};
}

Result<http::Request> RpcInvoker::jsonRequest(Purpose purpose) {
  const sdk::ParamMap simple = RequestSimpleParamMap();
  auto it = simple.find("body");
  if (it == simple.end() || it->second.empty()) return Error::Plain("--body is empty");
  auto parsed = json::Parse(it->second);
  if (!parsed.ok()) return Error::Plain("--body is not valid JSON: " + parsed.error().text);
  json::Value body = std::move(parsed.value());
  if (body.kind() != json::Value::Kind::kObject) return Error::Plain("--body is not a JSON object");
  body.Set("Version", json::Value::String(api_.Version));
  body.Set("Action", json::Value::String(api_.Name));
  if (declaresClientToken()) {
    const json::Value* given = body.Find(kClientToken);
    if (given == nullptr) body.Set(kClientToken, json::Value::String(filledClientToken()));
    given = body.Find(kClientToken);
    carriesToken_ = !given->IsNull() && !(given->kind() == json::Value::Kind::kString && given->AsString().empty());
  }
  const std::string text = json::WriteCompactSorted(body);

  auto url = http::MakeUrl(basic_.profile->Protocol, basic_.product.Domain, "");
  if (!url.ok()) return url.error();
  auto parsedUrl = http::ParseUrl(url.value());
  if (!parsedUrl.ok()) return parsedUrl.error();
  http::Request request{"POST", url.value(), {{"Content-Type", "application/json"}, {"Accept", "application/json"}}, text};
  if (!credentials_.SecurityToken.empty())
    request.headers.push_back({"X-Amz-Security-Token", credentials_.SecurityToken});
  sdk::SigV4Params sp;
  sp.AccessKeyId = credentials_.AccessKeyId;
  sp.SecretAccessKey = credentials_.AccessKeySecret;
  sp.Region = basic_.profile->RegionId;
  sp.Service = basic_.product.Code;
  sdk::SignV4(sp, world_->now(), "POST", parsedUrl.value(), request.headers, text);
  if (purpose == Purpose::kWire) request.headers.push_back({kFlowSource, kSdkCli});
  return request;
}

namespace {

// Gives each attempt at most the time left before a deadline, so that no
// call, its retries included, outlasts it.
class DeadlineTransport : public http::HttpTransport {
 public:
  DeadlineTransport(http::HttpTransport& inner, std::chrono::system_clock::time_point deadline, const World& world)
      : inner_(inner), deadline_(deadline), world_(world) {}

  Status Prepare(const http::Request& request) override { return inner_.Prepare(request); }
  http::FailureKind LastFailure() const override { return inner_.LastFailure(); }
  void Configure(const http::TransportSettings& settings) override { settings_ = settings; }

  Result<http::Response> Send(const http::Request& request) override {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - world_.now());
    if (left.count() <= 0) return Error::Plain(http::DescribeRequest(request) + ": no time left before the deadline");
    http::TransportSettings capped = settings_;
    capped.connectTimeout = std::min(capped.connectTimeout, left);
    capped.readTimeout = std::min(capped.readTimeout.value_or(left), left);
    inner_.Configure(capped);
    return inner_.Send(request);
  }

 private:
  http::HttpTransport& inner_;
  std::chrono::system_clock::time_point deadline_;
  const World& world_;
  http::TransportSettings settings_;
};

}  // namespace

Result<Reply> RpcInvoker::send(const http::RequestMaker& makeRequest) {
  // One transport for every call of this invoker (the pages of a listing,
  // the polls of a wait): its connection is kept open between them.
  if (transport_ == nullptr) transport_ = newTransport_();
  return send(makeRequest, *transport_, *world_);
}

std::vector<std::function<Result<Reply>()>> RpcInvoker::CallPages(const std::vector<sdk::StringMap>& pages) {
  const std::string method = ToUpper(api_.Method);
  std::string verb;
  if (method == "GET|POST" || method == "POST|GET" || method == "GET") {
    verb = "GET";
  } else if (method == "POST" && ToUpper(api_.ContentType) != "APPLICATION/JSON") {
    verb = "POST";
  }
  if (verb.empty() || dryRun() || pages.empty() || pages.size() > 64) return {};
  // The whole batch signs with one set of credentials, refreshed here before
  // any page goes out; a failed fetch leaves the pages to be called one by
  // one, where it is reported.
  if (source_ != nullptr) {
    Result<Credentials> fetched = source_->Get(*basic_.profile);
    if (!fetched.ok()) return {};
    credentials_ = std::move(fetched.value());
  }
  if (transport_ == nullptr) transport_ = newTransport_();
  while (pool_.size() + 1 < pages.size()) pool_.push_back(newTransport_());

  // What the calls share is taken under one lock: the request record, the
  // random numbers. Each page logs to its own buffer, written out when its
  // outcome is taken, so that the lines come in page order.
  struct Page {
    std::ostringstream log;
    World world;
    std::optional<Result<Reply>> result;
  };
  auto lock = std::make_shared<std::mutex>();
  std::vector<std::shared_ptr<Page>> sent;
  std::vector<std::thread> threads;
  for (size_t i = 0; i < pages.size(); ++i) {
    auto page = std::make_shared<Page>();
    page->world = *world_;
    page->world.err = &page->log;
    page->world.random = [lock, random = world_->random](std::int64_t bound) {
      std::lock_guard<std::mutex> held(*lock);
      return random(bound);
    };
    http::HttpTransport& transport = i == 0 ? *transport_ : *pool_[i - 1];
    const sdk::StringMap* over = &pages[i];
    http::RequestMaker make = [this, lock, verb, over]() -> Result<http::Request> {
      std::lock_guard<std::mutex> held(*lock);
      return signedRequest(verb, Purpose::kWire, over);
    };
    auto run = [this, page, make, &transport] { page->result = send(make, transport, page->world); };
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      run();  // no thread to be had: this page, at least, is not lost
    }
    sent.push_back(std::move(page));
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<std::function<Result<Reply>()>> outcomes;
  for (std::shared_ptr<Page>& page : sent) {
    outcomes.push_back([page, err = world_->err]() -> Result<Reply> {
      const std::string text = page->log.str();
      err->write(text.data(), static_cast<std::streamsize>(text.size()));
      return std::move(*page->result);
    });
  }
  return outcomes;
}

Result<Reply> RpcInvoker::send(const http::RequestMaker& makeRequest, http::HttpTransport& shared, const World& world) {
  http::HttpTransport* transport = &shared;
  std::optional<DeadlineTransport> capped;
  std::optional<http::Trace> trace;
  if (settings_.debug) {
    std::vector<std::string> masks = config::SecretValues(*basic_.profile);
    for (const std::string* s : {&credentials_.AccessKeySecret, &credentials_.SecurityToken}) {
      if (!s->empty()) masks.push_back(*s);
    }
    if (source_ != nullptr) masks.insert(masks.end(), source_->Secrets().begin(), source_->Secrets().end());
    trace.emplace(*world.err, std::move(masks));
  }
  http::TransportSettings transportSettings{settings_.connectTimeout, settings_.readTimeout, nullptr,
                                            settings_.tlsHandshakeTimeout};
  if (deadline_) transport = &capped.emplace(shared, *deadline_, world);
  if (trace) transportSettings.observer = [&trace](const http::HopTrace& hop) { trace->Hop(hop); };
  transport->Configure(transportSettings);
  // Whether the request carries a token is known once one is made.
  Result<http::Request> probe = makeRequest();
  if (!probe.ok()) return probe.error();
  const http::RetryPolicy policy{settings_.maxAttempts, api_.ReadOnly || carriesToken_, deadline_};
  http::RetryingClient client(*transport, *world.err, world, trace ? &*trace : nullptr, policy);
  auto response = client.Do(makeRequest);
  if (!response.ok()) {
    // No attempt can mend the profile: say what to change instead of what
    // the transport saw.
    const std::string& protocol = basic_.profile->Protocol;
    if (ToLower(protocol) != "http" && ToLower(protocol) != "https") {
      const std::string where =
          basic_.flags->Assigned("protocol")
              ? "--protocol " + http::Quote(protocol)
              : "protocol " + http::Quote(protocol) + " of profile " + http::Quote(basic_.profile->Name);
      return Error::Plain(where + ": use https or http");
    }
    Error error = response.error();
    error.text = http::RedactUrls(error.text);
    return error;
  }
  // A document indexes its text with 32-bit offsets; a larger body (the
  // transport caps bodies far below that) is read as a tree.
  if (replyAsText_ && response->body.size() < std::numeric_limits<uint32_t>::max()) {
    auto text = json::Document::Read(std::move(response->body));
    if (text.ok() && text->kind() == json::Value::Kind::kObject) {
      return Reply{std::nullopt, response->status, std::move(text.value())};
    }
  } else if (auto decoded = json::Parse(response->body);
             decoded.ok() && decoded->kind() == json::Value::Kind::kObject) {
    return Reply{std::move(decoded.value()), response->status};
  }
  // A failed call must not pass for success: an error page is not a reply.
  if (response->status < 200 || response->status > 299) {
    return Error::Plain("HTTP status " + std::to_string(response->status) + ": the reply is not a JSON object");
  }
  return Reply{std::nullopt, response->status};
}

}  // namespace tarvo::openapi
