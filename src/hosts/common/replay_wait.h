// A replay's work at the start of each wait, the same on every host: the presses recorded
// for the wait pushed into the key queue, a wait for a key shown for a moment first. The
// host calls it from its wait hook (wait_hook.h) and ends the replay when it says so.
#pragma once

#include <cstdint>

#include "hosts/common/recording.h"
#include "platform/wait_hook.h"

namespace rx {

// Returns false when the replay is over (Player::Step::over): nothing was pushed. A wait
// for a key that a press ends, or at which the replay is over, is first shown for show_ns
// of the game's time, through the host's own wait: pass 0 to go straight on, as the tests
// and a fast-forward do.
bool replay_at_wait(rec::Player& player, WaitKind kind, int64_t show_ns);

}  // namespace rx
