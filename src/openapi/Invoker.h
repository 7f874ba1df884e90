#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/Result.h"
#include "catalogue/Api.h"
#include "catalogue/Product.h"
#include "cli/Context.h"
#include "json/Json.h"
#include "base/World.h"
#include "http/HttpTransport.h"
#include "openapi/CallSettings.h"
#include "openapi/Profile.h"
#include "sdk/Request.h"
#include "sdk/Signature.h"

namespace tarvo::openapi {

// The decoded reply object (nothing when the body was not a JSON object)
// and the HTTP status it came with (0 when nothing was sent).
struct Reply {
  std::optional<json::Value> object;
  int status = 0;
};

// One prepared API call.
class Invoker {
 public:
  virtual ~Invoker() = default;
  virtual Status Prepare(cli::Context& ctx) = 0;
  virtual Result<Reply> Call() = 0;
  virtual sdk::CommonRequest& getRequest() = 0;
  virtual const catalogue::Api& getApi() const = 0;
  // No later call may run past deadline: each gets at most the time left.
  virtual void SetDeadline(std::chrono::system_clock::time_point /*deadline*/) {}
};

// What every call holds: the profile, the request record, the product and the known flags.
class BasicInvoker {
 public:
  BasicInvoker(const CallProfile& p, cli::FlagSet& knownFlags) : profile(&p), flags(&knownFlags) {}
  // Binds the record to the product and the profile's region; fails with a
  // tip when either the region or the product's endpoint host is missing.
  Status Init(cli::Context& ctx, const catalogue::Product& product);

  const CallProfile* profile;
  std::unique_ptr<sdk::CommonRequest> request;
  catalogue::Product product;
  cli::FlagSet* flags;
};

// The one invoker: every API is called in the RPC style.
class RpcInvoker : public Invoker {
 public:
  RpcInvoker(BasicInvoker basic, catalogue::Api api, const World& world, CallSettings settings = {})
      : basic_(std::move(basic)), api_(std::move(api)), world_(&world), settings_(std::move(settings)) {}

  Status Prepare(cli::Context& ctx) override;
  Result<Reply> Call() override;
  sdk::CommonRequest& getRequest() override { return *basic_.request; }
  const catalogue::Api& getApi() const override { return api_; }
  void SetDeadline(std::chrono::system_clock::time_point deadline) override { deadline_ = deadline; }

  // The fixed protocol parameters with the request parameters over them.
  sdk::ParamMap RequestParamMap() const;
  sdk::ParamMap RequestSimpleParamMap() const;

 private:
  Result<Reply> doSigned(const std::string& method);
  Result<Reply> doPostRaw();
  Result<Reply> dumpOnly(const http::Request& request);
  bool dryRun() const;
  Result<Reply> send(http::Request request);

  BasicInvoker basic_;
  catalogue::Api api_;
  const World* world_;
  CallSettings settings_;
  std::optional<std::chrono::system_clock::time_point> deadline_;
};

}  // namespace tarvo::openapi
