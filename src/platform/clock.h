// The clock behind delay, on the host's monotonic clock.
#pragma once

namespace rx {

// Back to the clock of a fresh start.
void clock_reset();

}  // namespace rx
