// Waiting on the monotonic clock. Keys typed meanwhile go into the key queue.
#pragma once

namespace rx {

void delay(unsigned ms);

void clock_reset();

}  // namespace rx
