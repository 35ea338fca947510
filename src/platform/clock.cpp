#include "platform/clock.h"

#include "platform/console.h"
#include "platform/host.h"

namespace rx {

namespace {
// How long the last wait ran past its deadline, waking up. The next wait is shorter by that
// much, so that waking late does not add up over a sweep of 1 ms steps; the work between two
// waits still counts in full.
int64_t overslept_ns = 0;
constexpr int64_t kMaxCorrectionNs = 1000000;
}  // namespace

void delay(unsigned ms) {
  Host& h = host();
  int64_t deadline = h.now_ns() + int64_t(ms) * 1000000 - overslept_ns;
  h.present(screen());
  h.wait_until(deadline);
  int64_t late = h.now_ns() - deadline;
  overslept_ns = late < 0 ? 0 : late > kMaxCorrectionNs ? kMaxCorrectionNs : late;
}

void clock_reset() {
  overslept_ns = 0;
}

}  // namespace rx
