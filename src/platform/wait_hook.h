// A hook the host's entry point may hang on the game's waits: it sees each wait as it
// begins, the screen already shown, and may read the game's state there. The game knows
// nothing of it; it runs on the game's thread, between the game's own steps.
#pragma once

#include <cstdint>

namespace rx {

enum class WaitKind { delay, key };

using WaitHook = void (*)(WaitKind kind);

// The hook in force; nullptr (the start) for none. Called by the entry points (the
// terminal's and the page's) before rx::main, for the best scores.
void set_wait_hook(WaitHook hook);

// Called by delay() and getch() at the start of each wait, the screen already presented. It
// counts the wait first.
void run_wait_hook(WaitKind kind);

// The waits begun since the program started, the one beginning now included: the first
// wait is number 1. With the presses that entered the key queue during each, they fix a
// whole run of the program; recordings count by them.
uint32_t waits_begun();

// Back to no waits begun.
void wait_count_reset();

}  // namespace rx
