#include "platform/clock.h"

#include "platform/console.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/wait_hook.h"

namespace rx {

namespace {
bool anchored = false;  // a schedule runs; until then the next wait or stamp starts one
int64_t point_ns = 0;   // where the schedule stands: the deadline of the last wait
}  // namespace

int64_t schedule_ns() {
  const int64_t now = host().now_ns();
  if (!anchored || now - point_ns > kCatchUpNs) {
    point_ns = now;
    anchored = true;
  }
  return point_ns;
}

void delay(unsigned ms) {
  Host& h = host();
  // Fixed before the screen is shown, so that showing it is taken from the wait too.
  const int64_t deadline = schedule_ns() + int64_t(ms) * 1000000;
  point_ns = deadline;
  h.present(screen());
  run_wait_hook(WaitKind::delay);
  h.wait_until(deadline);
}

void clock_restart() {
  anchored = false;
}

void clock_reset() {
  anchored = false;
  point_ns = 0;
}

}  // namespace rx
