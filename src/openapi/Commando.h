#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/Result.h"
#include "base/World.h"
#include "catalogue/Repository.h"
#include "cli/Command.h"
#include "openapi/CallSettings.h"
#include "openapi/Credentials.h"
#include "openapi/Invoker.h"
#include "openapi/Library.h"
#include "openapi/Profile.h"

namespace tarvo::openapi {

// Runs one call's Call operation; tests may wrap it.
using CallOperation = std::function<Result<Reply>()>;
using CallHook = std::function<CallOperation(CallOperation)>;
CallHook& hookdo();

// The product dispatcher bound to the root command: `tarvo <product> <ApiName> --Param value`.
class Commando {
 public:
  // Replies and dumps go to world.out, the HTTP client's log lines to
  // world.err; each API call sends through a transport newTransport makes.
  Commando(const World& world, http::TransportFactory newTransport, CallProfile profile, catalogue::Repository repo,
           ProfileLoader loadProfile);

  Status Main(cli::Context& ctx, const cli::Args& args);
  Status Help(cli::Context& ctx, const cli::Args& args);
  std::vector<std::string> Complete(cli::Context& ctx, const cli::Args& args);

  Library& library() { return library_; }

  Status processInvoke(cli::Context& ctx, const std::string& productCode, const std::string& apiName);
  // environmentError: the fault of a TARVO_* variable, returned once the
  // product and the API are found (their own errors come first).
  Result<std::unique_ptr<Invoker>> createInvoker(cli::Context& ctx, const std::string& productCode,
                                                 const std::string& apiOrMethod,
                                                 const std::optional<Error>& environmentError = std::nullopt);
  void printUsage(cli::Context& ctx);

 private:
  CallProfile profile_;
  CallSettings settings_;
  Library library_;
  ProfileLoader loadProfile_;
  const World& world_;
  http::TransportFactory newTransport_;
  Getenv getenv_;  // world's, or one where every variable is unset
  // The credentials of this run's calls, made once so that pages and polls
  // share what it fetched.
  std::unique_ptr<CredentialSource> credentials_;
};

// Re-indents JSON text with tabs and sorted keys; text that does not decode comes back unchanged.
std::string sortJSON(const std::string& content);

}  // namespace tarvo::openapi
