// The signals a program that holds the terminal must answer. Every signal whose default
// action would end the program is caught, except those ignored at start (they stay ignored).
// Asked to end (Ctrl-C, kill, a timer, a lost pipe...), a handler only notes the signal and
// wakes the host's wait (a byte on a pipe); the host then gives the terminal back and ends by
// the same signal. Signals that mean the program is broken (a crash, abort, a limit reached)
// run the async-signal-safe forms of the session's undo steps (teardown.h), on a stack of
// their own and on any thread, and then end the program by the signal's default action.
#pragma once

#include <csignal>

namespace rx::signals {

// Before the terminal is changed: the dispositions found at start.
void note_start();

// Installs the handlers and the wake-up pipe. Returns false (errno set) when the pipe or the
// handlers' stack cannot be had; nothing is installed then.
bool install();
// Back to the dispositions found at start.
void uninstall();

// The read end of the wake-up pipe, for the host's poll.
int wake_fd();

struct Pending {
  int terminate = 0;  // the signal that asks the program to end, or 0
  bool suspend = false;
  bool resized = false;
  bool continued = false;
};
// Takes the signals noted since the last call; with drain (the pipe woke the poll) it also
// empties the wake-up pipe.
Pending take_pending(bool drain);
// Empties the wake-up pipe and leaves what the signals noted for take_pending.
void drain_wake();

// Whether a signal asks the program to end; for waits that must then stop at once.
bool ending();

// Stops the program as the terminal's suspend key would (the terminal must already be given
// back); returns when the program is continued, at once when it was continued after the
// suspend was asked for.
void stop_self();

// Ends the program by signo with its default action, as if no handler had been installed.
[[noreturn]] void die_by(int signo);

}  // namespace rx::signals
