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

// Runs call (the invoker's Call, possibly wrapped) as options say and prints
// the result on out. A reply with an HTTP error status is printed as it came,
// re-indented, and fails with "HTTP status N"; an error of --query after the
// call prints nothing. dryRun: one call, the options otherwise ignored.
Status CallAndPrint(const ReplyOptions& options, Invoker& invoker, const std::function<Result<Reply>()>& call,
                    bool dryRun, const World& world, std::ostream& out);

}  // namespace tarvo::openapi
