#include "openapi/Waiting.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace tarvo::openapi {
namespace {

using Clock = std::chrono::system_clock;
using std::chrono::nanoseconds;

nanoseconds fromSeconds(double s) { return nanoseconds(static_cast<int64_t>(std::llround(s * 1e9))); }

// One line rewritten in place; cleared when the wait ends, whatever its end,
// a signal that ends the process included.
class ProgressLine {
 public:
  ProgressLine(std::ostream* out, const World& world) : out_(out), world_(world) {}
  ~ProgressLine() {
    if (out_ == nullptr || width_ == 0) return;
    *out_ << erasure();
    out_->flush();
    if (world_.onInterrupt) world_.onInterrupt("");
  }
  void Show(nanoseconds elapsed, int attempts) {
    if (out_ == nullptr) return;
    std::string line = "waiting: " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) +
                       " s elapsed, " + std::to_string(attempts) + (attempts == 1 ? " attempt" : " attempts");
    const size_t shown = line.size();
    if (shown < width_) line.append(width_ - shown, ' ');
    width_ = std::max(width_, shown);
    // Ready before the line is shown: a signal may come at any moment.
    if (world_.onInterrupt) world_.onInterrupt(erasure());
    *out_ << '\r' << line;
    out_->flush();
  }

 private:
  std::string erasure() const { return '\r' + std::string(width_, ' ') + '\r'; }

  std::ostream* out_;
  const World& world_;
  size_t width_ = 0;
};

}  // namespace

Result<Reply> WaitUntil(const WaitOptions& options, const std::function<Result<Reply>()>& call, const World& world,
                        std::ostream* progress, const std::function<void(Clock::time_point)>& limitCalls) {
  ProgressLine line(progress, world);
  const Clock::time_point start = world.now();
  const Clock::time_point deadline = start + fromSeconds(options.timeout);
  const auto notReached = [&options] {
    return Error::Plain("--wait-until: " + options.untilText + " not reached after " + options.timeoutText + " s");
  };
  if (limitCalls) limitCalls(deadline);
  double factor = 1;
  for (int attempts = 1;; ++attempts) {
    Result<Reply> r = call();
    // A call cut short by the deadline is the wait's time-out, not a fault.
    if (!r.ok() && world.now() >= deadline) return notReached();
    if (!r.ok() || r->status >= 400) return r;
    if (!r->object) return Error::Plain("--wait-until: the reply is not a JSON object; there is nothing to wait on");
    auto found = jmespath::Search(options.until, *r->object);
    if (!found.ok()) return Error::Plain("--wait-until: " + found.error().text);
    if (jmespath::IsTruthy(found.value())) return r;

    const Clock::time_point now = world.now();
    if (now >= deadline) return notReached();
    line.Show(std::chrono::duration_cast<nanoseconds>(now - start), attempts);
    // Up to 10 % longer at random, so that many waiting clients spread out.
    const double jitter = 1 + static_cast<double>(world.random(1001)) / 10000;
    const nanoseconds wait = fromSeconds(options.interval * factor * jitter);
    const auto left = std::chrono::duration_cast<nanoseconds>(deadline - now);
    // A call with (almost) no time left could only fail: the next one is
    // made only with at least the interval, or a second, still to go.
    const nanoseconds least = std::min(fromSeconds(options.interval), nanoseconds(std::chrono::seconds(1)));
    if (wait + least > left) {
      world.sleep(left);
      return notReached();
    }
    world.sleep(wait);
    factor = std::min(factor * 1.5, 4.0);
  }
}

}  // namespace tarvo::openapi
