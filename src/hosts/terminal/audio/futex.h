// Sleeping on a 32-bit word until another thread changes it. Waking never blocks and is
// async-signal-safe, so the game's thread and signal handlers can both do it.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "hosts/common/monotonic.h"

namespace rx {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

// Returns once the word no longer holds `seen`, on a wake-up, or when the monotonic clock
// reaches deadline_ns (-1: never). It may also return early; callers check again.
inline void futex_wait(std::atomic<uint32_t>& word, uint32_t seen, int64_t deadline_ns = -1) {
  const timespec at = to_timespec(deadline_ns);
  int saved = errno;  // signal handlers wait too, and must leave errno as they found it
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, seen,
          deadline_ns < 0 ? nullptr : &at, nullptr, FUTEX_BITSET_MATCH_ANY);
  errno = saved;
}

inline void futex_wake(std::atomic<uint32_t>& word) {
  int saved = errno;
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
          0);
  errno = saved;
}

}  // namespace rx
