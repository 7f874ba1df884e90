#pragma once

// One API call carried out and printed as the reply flags ask: a single
// call, every page of a list, or a call repeated until a condition holds;
// then --query and --output over what came back.

#include <functional>
#include <ostream>

#include "base/Result.h"
#include "base/World.h"
#include "openapi/Invoker.h"
#include "openapi/ReplyOptions.h"

namespace tarvo::openapi {

// Checks what the options need of the API (--all-pages: a paging style)
// before anything is sent; fails naming the flag.
Status CheckReplyOptions(const ReplyOptions& options, Invoker& invoker);

// A reply with an HTTP error status, as every way of calling reports it: the
// reply re-indented (on err when options are shaped, so that standard output
// holds nothing a script could take for a result; else on out), then the
// error "HTTP status N".
Status ReportErrorReply(const ReplyOptions& options, const Reply& reply, std::ostream& out, std::ostream& err);

// Runs call (the invoker's Call, possibly wrapped) as options say and prints
// the result on out. A reply with an HTTP error status goes to
// ReportErrorReply; an error of --query after the call prints nothing.
// dryRun: one call, the options otherwise ignored.
Status CallAndPrint(const ReplyOptions& options, Invoker& invoker, const std::function<Result<Reply>()>& call,
                    bool dryRun, const World& world, std::ostream& out);

}  // namespace tarvo::openapi
