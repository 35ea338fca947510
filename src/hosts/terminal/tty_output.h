// Writing to a terminal that may stop taking bytes: every write is bounded, and the strings
// that give the terminal back are queued in the kernel's buffer even when it is full.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace rx {

// Writes to fd (non-blocking) what it takes until give_up_ns (monotonic_ns's clock); stops at
// once when a signal asks the program to end. Returns how many bytes it wrote.
size_t write_within(int fd, const char* data, size_t n, int64_t give_up_ns);

// Async-signal-safe; never waits. Queues bytes on the terminal after its pending output,
// or, when there is no room, flushes that output (tcflush) and queues them in its place:
// at worst a frame is cut short. Returns whether the terminal took them all.
// Output stopped by flow control (XOFF) takes none. With later, a child process then writes
// them once output resumes, and *later is its pid (0 when it could not be started).
// cancel_later ends it if the program takes the terminal back first.
bool queue_restore(int fd, const char* data, size_t n, pid_t* later);
void cancel_later(pid_t& later);

}  // namespace rx
