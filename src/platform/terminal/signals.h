// The signals a program that holds the terminal must answer. Handlers only note the signal
// and wake the host's wait (a byte on a pipe); the host then acts at its next wait, where it
// is safe to give the terminal back. Signals that end the program at once (a crash, abort)
// restore what can be restored from a signal handler: the saved terminal mode and the
// terminal's reset sequences.
#pragma once

#include <csignal>

namespace rx::signals {

// Before the terminal library is started: which of the signals were ignored when the
// program started (they stay ignored), the terminal's mode, the tty to restore it on, and
// the bytes that show the cursor and leave the program's screen.
void note_start(int tty_fd);
void set_reset_sequence(const char* bytes);

// After the terminal library is started (it installs handlers of its own, which end the
// program without cleaning up): ours replace them. Returns false if the wake-up pipe fails.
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

// Stops the program as the terminal's suspend key would (the terminal must already be given
// back); returns when the program is continued.
void stop_self();

// Ends the program by signo with its default action, as if no handler had been installed.
[[noreturn]] void die_by(int signo);

}  // namespace rx::signals
