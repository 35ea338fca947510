// Waiting on the monotonic clock. Keys typed meanwhile go into the key queue. Measured from
// the call, a wait is shortened by what the wait before it overslept (at most a quarter of
// it), so that back-to-back waits add up to what they ask for.
#pragma once

namespace rx {

void delay(unsigned ms);

void clock_reset();

}  // namespace rx
