// The host on a real terminal: /dev/tty and its terminfo description, so standard output
// stays free. Who owns what:
// - the session (terminal_session.cpp): the terminal's lifetime. It opens /dev/tty, one
//   non-blocking descriptor both ways; loads the description; notes the start mode and
//   installs the signal handlers before anything changes; opens the audio; runs the game on
//   a TerminalHost, with the audio device as its tone output (tone_output.h). For each thing
//   it takes it pushes the step that gives it back (teardown.h); every way out runs them
//   once, newest first (the terminal given back, the audio closed, the handlers put back, the
//   description unloaded, the tty closed), and only then is the farewell written to standard
//   output.
// - terminfo.cpp: every look-up in the description (setupterm, tigetstr, tigetflag,
//   tigetnum, tiparm) and the removal of padding; the only code that includes curses.
//   term_profile.cpp picks the strings the writer and the modes are made of.
// - the host (terminal_host.cpp): the Host the game calls. It owns the tty's modes (the
//   program's and the start's), the mode strings (own screen, line-drawing set, insert off,
//   wrapping on, keypad, cursor shown or hidden), the game clock's holds (terminal too
//   small, suspended), reading the tty's bytes, bounded writes, giving all of it back at
//   the end and around a suspend, and setting it again after a continue. It sends the
//   speaker's changes to the tone output it is given, and knows nothing of audio devices.
// - the writer (tty_writer.cpp): the pen, the cursor's place and the cells the terminal
//   shows; it keeps the drawing strings (TermProfile) by value.
// - the key decoder: bytes to key codes, its Escape wait included.
// - signals.cpp: the handlers. One that asks the program to end only notes the signal and
//   wakes the host; one for a crash, on any thread, runs the undo steps' async-signal-safe
//   forms: the terminal's restore (attributes off and the modes' leave strings, made at
//   start) and start mode, and the audio silenced, nothing else.
// - tty_output.cpp: bounded writes, and the restore queued on a terminal that has stopped
//   taking output.
#pragma once

#include <termios.h>

namespace rx {

// The mode the program puts the terminal in, made from the mode found at start.
termios program_mode(termios start);

// Opens the terminal, installs the terminal host, runs game_main, gives the terminal back as
// it was found and only then writes what the game sent to standard output. Returns
// game_main's result, or 1 (after a one-line message on standard error) when there is no
// terminal to play on or standard output cannot be written.
int run_on_terminal(int (*game_main)());

}  // namespace rx
