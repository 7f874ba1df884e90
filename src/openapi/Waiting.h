#pragma once

// Repeats a call until a JMESPath expression holds on its reply, waiting
// longer between calls each time, up to a deadline.

#include <chrono>
#include <functional>
#include <ostream>

#include "base/Result.h"
#include "base/World.h"
#include "openapi/Invoker.h"
#include "openapi/ReplyOptions.h"

namespace tarvo::openapi {

// Calls call until options.until is truthy on the reply and returns that
// reply. Waits options.interval seconds before the second call, half as long
// again before each later one up to four times the interval, each wait up to
// 10 % longer at random and none past the deadline; the clock, the sleep and
// the random source are world's. A reply with an HTTP error status comes back
// as it is, for the caller to report; a failed call ends the wait with its
// error, unless the deadline has passed; a reply that is not a JSON object
// ends it at once. progress, when given (a terminal), shows one line that is
// cleared before returning, or by world's onInterrupt should a signal end
// the process. limitCalls, when given, is told the deadline before the
// first call, so that no call outlasts it.
Result<Reply> WaitUntil(const WaitOptions& options, const std::function<Result<Reply>()>& call, const World& world,
                        std::ostream* progress,
                        const std::function<void(std::chrono::system_clock::time_point deadline)>& limitCalls = {});

}  // namespace tarvo::openapi
