#include "platform/clock.h"

#include "platform/console.h"
#include "platform/host.h"

namespace rx {

void delay(unsigned ms) {
  Host& h = host();
  int64_t deadline = h.now_ns() + int64_t(ms) * 1000000;
  h.present(screen());
  h.wait_until(deadline);
}

}  // namespace rx
