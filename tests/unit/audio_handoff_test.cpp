// The game's thread hands tone changes to the audio thread through the lock-free queue and
// wakes it with a futex; here two real threads do the same, with the same protocol: the
// sleeper notes the word, says it sleeps, and sleeps only while the queue is empty; the
// producer pushes, bumps the word and wakes a sleeper. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "hosts/common/monotonic.h"
#include "hosts/terminal/audio/futex.h"
#include "hosts/terminal/audio/tone_queue.h"

namespace rx {
namespace {

// Far enough that only a lost wake-up reaches it.
constexpr int64_t kLostWakeNs = 10'000'000'000;

TEST(AudioHandoff, EveryChangeArrivesInOrderAndNoWakeUpIsLost) {
  ToneQueue queue;
  std::atomic<uint32_t> posted{0};
  std::atomic<uint32_t> sleeping{0};
  constexpr int64_t kChanges = 100000;
  int64_t received = 0;
  int64_t out_of_order = 0;
  int64_t lost_wakes = 0;

  std::thread audio([&] {
    while (received < kChanges) {
      const uint32_t seen = posted.load();
      sleeping.store(1);
      if (queue.empty()) {
        const int64_t deadline = monotonic_ns() + kLostWakeNs;
        futex_wait(posted, seen, deadline);
        if (monotonic_ns() >= deadline && !queue.empty()) ++lost_wakes;
      }
      sleeping.store(0);
      for (ToneEvent e; queue.pop(e); ++received)
        if (e.t_ns != received || e.divisor != uint16_t(received)) ++out_of_order;
    }
  });

  // A full ring loses the change in the game; here the producer tries again, so that every
  // change must arrive.
  for (int64_t k = 0; k < kChanges; ++k) {
    while (!queue.push({k, uint16_t(k)})) std::this_thread::yield();
    posted.fetch_add(1);
    if (sleeping.load()) futex_wake(posted);
  }
  audio.join();

  EXPECT_EQ(received, kChanges);
  EXPECT_EQ(out_of_order, 0);
  EXPECT_EQ(lost_wakes, 0);
}

TEST(AudioHandoff, StopWakesAThreadSleepingUntilADeadline) {
  std::atomic<uint32_t> stop{0};
  std::atomic<uint32_t> waiting{0};
  int64_t woke_at = 0;
  const int64_t deadline = monotonic_ns() + kLostWakeNs;

  std::thread audio([&] {
    waiting.store(1);
    futex_wake(waiting);
    while (!stop.load() && monotonic_ns() < deadline) futex_wait(stop, 0, deadline);
    woke_at = monotonic_ns();
  });

  while (!waiting.load()) futex_wait(waiting, 0);
  stop.store(1);
  futex_wake(stop);
  audio.join();

  EXPECT_LT(woke_at, deadline) << "the thread slept until its deadline: the wake-up was lost";
}

}  // namespace
}  // namespace rx
