#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "base/World.h"
#include "catalogue/Api.h"
#include "catalogue/Product.h"
#include "cli/Context.h"
#include "http/HttpTransport.h"
#include "http/RetryingClient.h"
#include "json/Document.h"
#include "json/Json.h"
#include "openapi/CallSettings.h"
#include "openapi/Credentials.h"
#include "openapi/Profile.h"
#include "sdk/Request.h"
#include "sdk/Signature.h"

namespace tarvo::openapi {

// The decoded reply object (nothing when the body was not a JSON object)
// and the HTTP status it came with (0 when nothing was sent).
struct Reply {
  std::optional<json::Value> object;
  int status = 0;
  // The object as its text, in place of object when the invoker was asked
  // for text: a reply that is only printed needs no tree of values.
  std::optional<json::Document> text = std::nullopt;
};

// A random UUID, version 4, in lower-case hex: 8-4-4-4-12 digits.
std::string NewUuid(const World& world);

// One prepared API call.
class Invoker {
 public:
  virtual ~Invoker() = default;
  virtual Status Prepare(cli::Context& ctx) = 0;
  virtual Result<Reply> Call() = 0;
  virtual sdk::CommonRequest& getRequest() = 0;
  virtual const catalogue::Api& getApi() const = 0;
  // Calls from now on make no further attempt that would start after this
  // moment (a wait's deadline); nothing: no bound.
  virtual void SetDeadline(std::optional<std::chrono::system_clock::time_point>) {}
  // Calls from now on hand back a JSON object reply as text (Reply::text),
  // not as a value.
  virtual void SetReplyAsText(bool) {}
  // Sends one call per entry of pages, each with those parameters set over
  // the request's, all at once, each on a connection of its own and retried
  // on its own; hands back for each a function that gives its outcome and
  // writes, when called, what its attempts logged. Empty: this invoker calls
  // one by one only.
  virtual std::vector<std::function<Result<Reply>()>> CallPages(const std::vector<sdk::StringMap>&) { return {}; }
};

// What every call holds: the profile, the request record, the product and the known flags.
class BasicInvoker {
 public:
  BasicInvoker(const CallProfile& p, cli::FlagSet& knownFlags) : profile(&p), flags(&knownFlags) {}
  // Binds the record to the product and the profile's region; fails with a
  // tip when either the region or the product's endpoint host is missing.
  Status Init(const catalogue::Product& product);

  const CallProfile* profile;
  std::unique_ptr<sdk::CommonRequest> request;
  catalogue::Product product;
  cli::FlagSet* flags;
};

// The one invoker: every API is called in the RPC style.
class RpcInvoker : public Invoker {
 public:
  RpcInvoker(BasicInvoker basic, catalogue::Api api, const World& world, http::TransportFactory newTransport,
             CallSettings settings = {})
      : basic_(std::move(basic)),
        api_(std::move(api)),
        world_(&world),
        newTransport_(std::move(newTransport)),
        settings_(std::move(settings)),
        credentials_{basic_.profile->AccessKeyId,
                     basic_.profile->AccessKeySecret,
                     basic_.profile->Mode == "StsToken" ? basic_.profile->StsToken : std::string(),
                     {}} {}

  // Where each call takes its credentials from; without one, the profile's
  // key pair (and token in StsToken mode) signs.
  void SetCredentialSource(CredentialSource* source) { source_ = source; }

  Status Prepare(cli::Context& ctx) override;
  Result<Reply> Call() override;
  sdk::CommonRequest& getRequest() override { return *basic_.request; }
  const catalogue::Api& getApi() const override { return api_; }
  void SetDeadline(std::optional<std::chrono::system_clock::time_point> deadline) override { deadline_ = deadline; }
  void SetReplyAsText(bool on) override { replyAsText_ = on; }
  std::vector<std::function<Result<Reply>()>> CallPages(const std::vector<sdk::StringMap>& pages) override;

  // The fixed protocol parameters with the request parameters over them.
  sdk::ParamMap RequestParamMap() const;
  sdk::ParamMap RequestSimpleParamMap() const;

 private:
  // The fixed protocol parameters, which a flag of the same name replaces.
  sdk::ParamMap protocolParams() const;
  // Whether a free-form flag of that name is a parameter of the API: one it
  // lists (or a repeat form of one), a protocol parameter, or a JSON body.
  bool declares(const std::string& name) const;
  Status refuseMistypedFlags(const cli::FlagSet& freeForm, const cli::FlagSet& own) const;
  enum class Purpose { kDump, kWire };
  // The request of one attempt, signed now.
  Result<http::Request> signedRequest(const std::string& method, Purpose purpose, const sdk::StringMap* over = nullptr);
  Result<http::Request> jsonRequest(Purpose purpose);
  Result<Reply> dumpOnly(const http::Request& request);
  bool dryRun() const;
  Result<Reply> send(const http::RequestMaker& makeRequest);
  // One call through transport, its log lines and trace to world.err.
  Result<Reply> send(const http::RequestMaker& makeRequest, http::HttpTransport& transport, const World& world);

  bool declaresClientToken() const;
  // The idempotency token this invoker fills in where the user gave none:
  // made once, so every attempt and every repeated call carries the same.
  const std::string& filledClientToken();

  BasicInvoker basic_;
  catalogue::Api api_;
  const World* world_;
  http::TransportFactory newTransport_;
  std::unique_ptr<http::HttpTransport> transport_;
  // The further connections of pages sent at once, kept for the next pages.
  std::vector<std::unique_ptr<http::HttpTransport>> pool_;
  CallSettings settings_;
  std::optional<std::string> filledToken_;
  // Whether the request carries a non-empty ClientToken, as last built.
  std::atomic<bool> carriesToken_ = false;
  std::optional<std::chrono::system_clock::time_point> deadline_;
  CredentialSource* source_ = nullptr;
  bool replyAsText_ = false;
  // What signs the call being made.
  Credentials credentials_;
};

}  // namespace tarvo::openapi
