#include "openapi/Commando.h"

#include <algorithm>
#include <optional>

#include "base/Strings.h"
#include "cli/Output.h"
#include "i18n/Text.h"
#include "openapi/Errors.h"
#include "openapi/ReplyHandler.h"
#include "openapi/ReplyOptions.h"

namespace tarvo::openapi {

CallHook& hookdo() {
  static CallHook hook = [](CallOperation op) { return op; };
  return hook;
}

Commando::Commando(const World& world, http::TransportFactory newTransport, CallProfile profile,
                   catalogue::Repository repo, ProfileLoader loadProfile)
    : profile_(std::move(profile)),
      library_(*world.out, profile_.Language, std::move(repo)),
      loadProfile_(std::move(loadProfile)),
      world_(world),
      newTransport_(std::move(newTransport)),
      getenv_(world.getenv ? world.getenv : Getenv([](const std::string&) { return std::string(); })) {}

Status Commando::Main(cli::Context& ctx, const cli::Args& args) {
  if (args.empty()) {
    ctx.PrintHelpNotice();
    printUsage(ctx);
    return Success();
  }
  ProfileLoad load = loadProfile_(ctx);
  if (load.profile.ok()) {
    profile_ = std::move(load.profile.value());
  } else if (load.fallback && (args.size() == 1 || KeysOutsideProfile(ctx.Flags(), getenv_))) {
    // A product's help needs no profile, and a call given its key pair
    // needs nothing of the file: neither is locked out by a broken one.
    cli::Error(ctx.Stderr(), load.warning + "\n");
    profile_ = std::move(*load.fallback);
  } else {
    return Error::WithTip(load.profile.error().text, "Configuration failed, use `tarvo configure` to configure it");
  }
  i18n::SetLanguage(profile_.Language);
  if (args.size() == 1) return library_.PrintProductUsage(args[0]);
  if (args.size() == 2) return processInvoke(ctx, args[0], args[1]);
  return Error::WithTip("too many arguments", "Use `tarvo --help` to show usage");
}

Result<std::unique_ptr<Invoker>> Commando::createInvoker(cli::Context& ctx, const std::string& productCode,
                                                         const std::string& apiOrMethod,
                                                         const std::optional<Error>& environmentError) {
  BasicInvoker basic(profile_, ctx.Flags());
  const catalogue::Product* product = library_.GetProduct(productCode);
  if (product == nullptr) return NewInvalidProductError(productCode, library_.Repo());
  auto endpoint = EndpointFor(settings_, product->Code, getenv_);
  std::optional<Error> fault = environmentError;
  if (!fault && !endpoint.ok()) fault = endpoint.error();
  if (fault) {
    // A variable's fault comes after the API's own error, see processInvoke.
    if (!library_.Repo().GetApi(product->Code, apiOrMethod).second) return NewInvalidApiError(apiOrMethod, *product);
    return *fault;
  }
  catalogue::Product target = *product;
  if (!endpoint->empty()) target.Domain = endpoint.value();
  if (Status st = basic.Init(target); !st.ok()) return st.error();
  auto [api, found] = library_.Repo().GetApi(product->Code, apiOrMethod);
  if (!found) return NewInvalidApiError(apiOrMethod, *product);
  auto invoker = std::make_unique<RpcInvoker>(std::move(basic), std::move(api), world_, newTransport_, settings_);
  credentials_ = std::make_unique<CredentialSource>(world_, newTransport_, library_.Repo(), getenv_);
  credentials_->SetCallSettings(settings_);
  invoker->SetCredentialSource(credentials_.get());
  return std::unique_ptr<Invoker>(std::move(invoker));
}

Status Commando::processInvoke(cli::Context& ctx, const std::string& productCode, const std::string& apiName) {
  auto options = ReadReplyOptions(ctx.Flags());
  if (!options.ok()) return options.error();
  // A flag's fault comes at once. A TARVO_* variable's waits until the
  // product and the API are found: a mistyped name gets its own error, with
  // its suggestions and status, whatever the environment holds.
  auto fromFlags = ReadCallSettings(ctx.Flags(), Getenv([](const std::string&) { return std::string(); }));
  if (!fromFlags.ok()) return fromFlags.error();
  settings_ = std::move(fromFlags.value());
  std::optional<Error> environmentError;
  if (Status st = ApplyEnvironmentProfile(profile_, ctx.Flags(), getenv_); !st.ok()) environmentError = st.error();
  if (auto settings = ReadCallSettings(ctx.Flags(), getenv_); settings.ok()) {
    settings_ = std::move(settings.value());
  } else if (!environmentError) {
    environmentError = settings.error();
  }
  auto invoker = createInvoker(ctx, productCode, apiName, environmentError);
  if (!invoker.ok()) return invoker.error();
  if (Status st = invoker.value()->Prepare(ctx); !st.ok()) return st.error();
  if (Status st = CheckReplyOptions(options.value(), *invoker.value()); !st.ok()) return st.error();
  Invoker* inv = invoker.value().get();
  CallOperation call = hookdo()([inv] { return inv->Call(); });
  return CallAndPrint(options.value(), *inv, call, ctx.Flags().Assigned("dryrun"), world_, ctx.Writer());
}

std::string sortJSON(const std::string& content) {
  auto v = json::Parse(content, json::Trailing::kIgnore);
  if (!v.ok()) return content;
  std::string text = json::WriteIndentedSorted(v.value());
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void Commando::printUsage(cli::Context& ctx) {
  cli::Command* cmd = ctx.CurrentCommand();
  cmd->PrintHead(ctx);
  cmd->PrintUsage(ctx);
  cmd->PrintSubCommands(ctx);
  cmd->PrintFlags(ctx);
  cmd->PrintSample(ctx);
  cmd->PrintTail(ctx);
}

Status Commando::Help(cli::Context& ctx, const cli::Args& args) {
  cli::Command* cmd = ctx.CurrentCommand();
  switch (args.size()) {
    case 0:
      cmd->PrintHead(ctx);
      cmd->PrintUsage(ctx);
      cmd->PrintFlags(ctx);
      cmd->PrintSample(ctx);
      library_.PrintProducts();
      cmd->PrintTail(ctx);
      return Success();
    case 1:
      cmd->PrintHead(ctx);
      return library_.PrintProductUsage(args[0]);
    case 2:
      cmd->PrintHead(ctx);
      return library_.PrintApiUsage(args[0], args[1]);
    default:
      return Error::Plain("too many arguments: " + std::to_string(args.size()));
  }
}

namespace {

// Candidates match when their lower-case form starts with the lower-case word.
// Completion tests every API name of a product at each TAB: an ASCII name is
// compared in place, only others are lower-cased into a new string.
bool matches(std::string_view candidate, std::string_view lowerCurrent) {
  for (size_t i = 0; i < lowerCurrent.size(); ++i) {
    if (i == candidate.size()) return false;
    const unsigned char c = static_cast<unsigned char>(candidate[i]);
    if (c >= 0x80) return StartsWith(ToLower(candidate), lowerCurrent);
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    if (lower != lowerCurrent[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> Commando::Complete(cli::Context& ctx, const cli::Args& args) {
  const cli::Completion* completion = ctx.GetCompletion();
  const std::string current = completion != nullptr ? completion->GetCurrent() : std::string();
  const std::string lowerCurrent = ToLower(current);
  std::ostream& w = ctx.Writer();
  if (args.empty()) {
    ctx.CurrentCommand()->ExecuteComplete(ctx, args);
    for (const auto& p : library_.Repo().Products()) {
      const std::string code = p.GetLowerCode();
      if (StartsWith(code, lowerCurrent)) cli::PrintWithColor(w, cli::productListColor, code + "\n");
    }
    return {};
  }
  const catalogue::Product* product = library_.GetProduct(args[0]);
  if (product == nullptr) return {};
  if (product->ApiStyle == "rpc") {
    if (args.size() == 1) {
      for (const auto& name : product->ApiNames) {
        if (matches(name, lowerCurrent)) cli::PrintWithColor(w, cli::apiListColor, name + "\n");
      }
      return {};
    }
    // A name the product does not list has no file to read: asking for it
    // would log the failed read into the user's prompt.
    if (std::find(product->ApiNames.begin(), product->ApiNames.end(), args[1]) == product->ApiNames.end()) return {};
    auto [api, found] = library_.Repo().GetApi(args[0], args[1]);
    if (!found) return {};
    if (api.ContentType == "application/json") {
      cli::Print(w, "--body " + api.Simple + "\n");
      return {};
    }
    api.ForeachParameters([&](const std::string& name, const catalogue::Parameter& p) {
      if (!p.Hidden && matches("--" + name, lowerCurrent)) cli::Print(w, "--" + name + "\n");
    });
    return {};
  }
  if (product->ApiStyle == "restful" && args.size() == 1) {
    for (const char* m : {"GET", "POST", "DELETE", "PUT"}) cli::PrintWithColor(w, cli::apiListColor, std::string(m) + "\n");
  }
  return {};
}

}  // namespace tarvo::openapi
