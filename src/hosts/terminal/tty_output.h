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

// Async-signal-safe, never waits: queues bytes on the terminal, after what it has not yet
// taken when there is room, and else in its place (the output not yet sent is dropped,
// which at worst cuts a frame short). Returns whether the terminal took them all. Where its
// output is stopped (flow control) it takes none; with later, a process of its own then
// writes them once the terminal takes output again, and *later is its pid (0 when none
// could be started). The program ends it (cancel_later) when it takes the terminal back
// before that.
bool queue_restore(int fd, const char* data, size_t n, pid_t* later);
void cancel_later(pid_t& later);

}  // namespace rx
