#include "openapi/ReplyHandler.h"

#include "cli/Output.h"
#include "openapi/Paging.h"
#include "openapi/Waiting.h"

namespace tarvo::openapi {
namespace {

Status printPlain(const Reply& reply, std::ostream& out) {
  const std::string text = reply.object ? json::WriteIndentedSorted(*reply.object) : std::string();
  cli::Print(out, text + "\n");
  // The server's error object is worth showing, but a script must still see
  // that the call failed.
  if (reply.status >= 400) {
    out.flush();  // the reply first, then the error line, also when both go to one pipe
    return Error::Plain("HTTP status " + std::to_string(reply.status));
  }
  return Success();
}

}  // namespace

Status CheckReplyOptions(const ReplyOptions& options, Invoker& invoker) {
  if (options.allPages && !PagingStyleOf(invoker.getApi())) {
    return Error::Plain("--all-pages: " + invoker.getApi().Name +
                        " does not page (it takes no PageNumber, NextToken or Marker)");
  }
  return Success();
}

Status CallAndPrint(const ReplyOptions& options, Invoker& invoker, const std::function<Result<Reply>()>& call,
                    bool dryRun, const World& world, std::ostream& out) {
  Result<Reply> result = Error::Plain("");
  if (dryRun) {
    result = call();
  } else if (options.allPages) {
    result = FetchAllPages(*PagingStyleOf(invoker.getApi()), invoker.getRequest().QueryParams, call);
  } else if (options.wait) {
    const bool terminal = world.errIsTerminal && world.errIsTerminal();
    result = WaitUntil(*options.wait, call, world, terminal ? world.err : nullptr);
  } else {
    result = call();
  }
  if (!result.ok()) return result.error();
  Reply& reply = result.value();
  if (dryRun || reply.status >= 400 || (!options.query && options.format == output::Format::kJson)) {
    return printPlain(reply, out);
  }
  json::Value value = reply.object ? std::move(*reply.object) : json::Value();
  reply.object.reset();
  if (options.query) {
    auto picked = jmespath::Search(*options.query, std::move(value));
    if (!picked.ok()) return Error::Plain("--query: " + picked.error().text);
    value = std::move(picked.value());
  }
  cli::Print(out, output::Render(value, options.format));
  return Success();
}

}  // namespace tarvo::openapi
