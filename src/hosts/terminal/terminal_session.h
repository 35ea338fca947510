// The game on a real terminal: /dev/tty and its terminfo description, so that standard
// output stays free for the farewell. Who owns what:
// - the session (terminal_session.cpp): the terminal's lifetime. It opens /dev/tty (one
//   non-blocking descriptor, read-write), loads the description, notes the start's termios
//   and installs the signal handlers before anything changes. It opens the audio and runs
//   the game on a TerminalHost whose tone output (tone_output.h) is the audio device.
//   Each thing it takes pushes an undo step (teardown.h). Every way out runs the steps once,
//   newest first; only then is the farewell written to standard output.
// - terminfo.cpp: every look-up in the description and the removal of padding; the only
//   code that includes curses. term_profile.cpp copies out the strings the writer and the
//   modes use.
// - the host (terminal_host.cpp): the Host the game calls. It owns the termios modes, the
//   mode strings (alternate screen, ACS, insert mode off, auto-margins on, keypad transmit
//   mode, cursor visibility) and the game clock's holds (too small, suspended). It reads the
//   tty, writes with a bound, gives the terminal back around a suspend and at the end, and
//   takes it again on SIGCONT. It sends tone changes to its tone output and knows no audio
//   device.
// - the writer (tty_writer.cpp): the SGR pen, the cursor's place and the cells the terminal
//   shows, drawn with its own copy of the TermProfile.
// - the key decoder (keys/): bytes to key codes, the Escape wait included.
// - signals.cpp: the handlers. A request to end is only noted, and wakes the host. A fault's
//   handler runs the undo steps' async-signal-safe forms: sgr0 and the modes' leave strings
//   (made at start), the start's termios, the audio silenced.
// - tty_output.cpp: bounded writes, and the restore queued on a terminal whose output is
//   stopped.
#pragma once

#include <termios.h>

namespace rx {

// The mode the program puts the terminal in, made from the mode found at start.
termios program_mode(termios start);

// Opens the terminal, runs game_main on a TerminalHost, gives the terminal back as it was
// found, then writes what the game sent to standard output. Returns game_main's result. Where
// there is no terminal to play on, or standard output cannot be written, it says so in one
// line on standard error and returns 1. ready, if given, sees the host before the game
// starts. A replay that ends before its run does (ReplayEnded) ends as the game would. With
// in_own_window (the terminal is a window opened for the game) it first asks the terminal for
// the game's size (own_window.h).
class TerminalHost;
int run_on_terminal(int (*game_main)(), void (*ready)(TerminalHost& host) = nullptr,
                    bool in_own_window = false);

}  // namespace rx
