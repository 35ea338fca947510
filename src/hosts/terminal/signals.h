// The signals a program that holds the terminal must answer. Every signal whose default
// action ends the program is caught, unless it was ignored at start.
// A request to end (SIGINT, SIGTERM, SIGHUP, SIGPIPE, a timer...) is only noted: the handler
// writes a byte to a self-pipe that wakes the host, which gives the terminal back and ends
// by the same signal. A second request, while the host does not come to the first, ends the
// program from the handler, unless a way out (teardown.h) has begun: then it is only noted.
// A signal that dumps core (a fault, SIGABRT, SIGQUIT, a resource limit) may come on any
// thread. Its handler runs on the alternate signal stack, runs the undo steps'
// async-signal-safe forms (teardown.h) and ends by the signal's default action.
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

// The signal that asks the program to end, or 0; for waits that must then stop at once.
int ending();

// Stops the process by SIGTSTP's default action, as the suspend key would. The terminal
// must be given back first. Returns on SIGCONT, or at once when a SIGCONT already came after
// the suspend was asked for.
void stop_self();

// Ends the program by signo with its default action, as if no handler had been installed.
[[noreturn]] void die_by(int signo);

}  // namespace rx::signals
