// The host on a real terminal: /dev/tty and its terminfo description, so standard output
// stays free.
#pragma once

namespace rx {

// Opens the terminal, installs the terminal host, runs game_main, gives the terminal back as
// it was found and only then writes what the game sent to standard output. Returns
// game_main's result, or 1 (after a one-line message on standard error) when there is no
// terminal to play on or standard output cannot be written.
int run_on_terminal(int (*game_main)());

}  // namespace rx
