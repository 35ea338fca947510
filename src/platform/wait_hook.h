// A hook the host's entry point may hang on the game's waits: it sees each wait as it
// begins, the screen already shown, and may read the game's state there. The game knows
// nothing of it; it runs on the game's thread, between the game's own steps.
#pragma once

namespace rx {

enum class WaitKind { delay, key };

using WaitHook = void (*)(WaitKind kind);

// The hook in force; nullptr (the start) for none. Called by the entry points (the
// terminal's and the page's) before rx::main, for the best scores.
void set_wait_hook(WaitHook hook);

// Called by delay() and getch() at the start of each wait, the screen already presented.
void run_wait_hook(WaitKind kind);

}  // namespace rx
