// The clock behind delay, on the host's monotonic clock, on an absolute schedule. Each wait
// ends at the deadline of the wait before it plus what it asks for. So late wake-ups and the
// work between two waits are taken from the next wait instead of adding up.
#pragma once

#include <cstdint>

namespace rx {

// The most the schedule makes good. A program further behind than this (a stall, a wait for
// a key, a clock held by the host) starts its schedule afresh from now. So it never rushes
// through a burst of ticks to catch up. The bound is above the late wake-ups of a busy
// machine, a few milliseconds. It is below the shortest tick, 50 ms: a tick made good still
// waits four fifths of its time. Speaker changes stamped with the schedule trail the clock
// by at most this much. The tone scheduler waits this long for them, inside its 25 ms
// latency, so they still reach the audio output in time.
constexpr int64_t kCatchUpNs = 10'000'000;

// The time the schedule has reached: the deadline of the last wait while the program keeps
// up, now when it has fallen behind. It never goes back. Speaker changes are stamped with it.
// Called by delay() at each wait and by the speaker at each change.
int64_t schedule_ns();

// The next wait or stamp starts the schedule afresh from its own time: after a wait for a
// key, or once the host has released a hold on the game's clock.
// Called by getch() after a wait for a key; by a host as it releases a hold.
void clock_restart();

// Back to the clock of a fresh start. Called by platform_reset().
void clock_reset();

}  // namespace rx
