#include "platform/clock.h"

#include "platform/console.h"
#include "platform/host.h"
#include "platform/platform.h"

namespace rx {

namespace {
// How long the last wait ran past its deadline, waking up. The next wait is shorter by that
// much (at most a quarter of it, and at most 1 ms), so that waking late does not add up over
// a sweep of 1 ms steps; the work between two waits still counts in full.
int64_t overslept_ns = 0;
constexpr int64_t kMaxCorrectionNs = 1000000;
}  // namespace

void delay(unsigned ms) {
  Host& h = host();
  const int64_t wait_ns = int64_t(ms) * 1000000;
  const int64_t correction = overslept_ns < wait_ns / 4 ? overslept_ns : wait_ns / 4;
  int64_t deadline = h.now_ns() + wait_ns - correction;
  h.present(screen());
  h.wait_until(deadline);
  int64_t late = h.now_ns() - deadline;
  overslept_ns = late < 0 ? 0 : late > kMaxCorrectionNs ? kMaxCorrectionNs : late;
}

void clock_reset() {
  overslept_ns = 0;
}

}  // namespace rx
