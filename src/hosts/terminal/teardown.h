// The session's undo stack. Each thing the session takes (the tty, the terminal
// description, the signal handlers, the audio, the terminal's modes) pushes the step that
// gives it back. Every way out runs the steps once, newest first. A fault's handler runs
// their async-signal-safe forms instead. A step already run, or being run, is not run again.
// The first way out to begin finishes: a request to end that comes after it is only noted.
#pragma once

namespace rx::teardown {

using Undo = void (*)(void* arg);

// from_signal may be null: the kernel gives that thing back when the process dies.
void push(Undo undo, Undo from_signal, void* arg);

// Every step not yet run, newest first.
void run();

// Async-signal-safe: begins the way out of a handler; false when another one (run, or a
// handler) began first, which the handler must then leave to finish.
bool begin_from_signal();

// Async-signal-safe: the async-signal-safe forms of the steps not yet run, newest first.
void run_from_signal();

}  // namespace rx::teardown
