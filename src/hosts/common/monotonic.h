// The monotonic clock that the hosts and the audio thread go by, in nanoseconds, and the
// conversions to and from the timespec that clock_gettime, ppoll, futex and clock_nanosleep
// use. clock_gettime is async-signal-safe, so signal handlers read it too.
#pragma once

#include <time.h>

#include <cstdint>

namespace rx {

inline int64_t to_ns(const timespec& t) {
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline timespec to_timespec(int64_t ns) {
  return {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
}

inline int64_t monotonic_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return to_ns(t);
}

}  // namespace rx
