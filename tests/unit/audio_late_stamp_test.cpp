// Speaker changes are stamped with the time they are due, and a game thread that runs late
// queues them after that time, by up to what the schedule makes good. The tone scheduler
// still places each one on its own sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/terminal/audio/square_synth.h"
#include "hosts/terminal/audio/tone_queue.h"
#include "hosts/terminal/audio/tone_scheduler.h"
#include "platform/clock.h"

namespace rx {
namespace {

constexpr int64_t kLatencyNs = 25 * kMs;

TEST(LateStamp, ChangesQueuedUpToTheCatchUpBoundLateStillSoundOnTheirSample) {
  // The start-up sweep, each step queued late by 0 to kCatchUpNs, in order.
  struct Change {
    ToneEvent e;
    int64_t queued_ns;
  };
  std::vector<Change> changes;
  uint32_t r = 13;
  int64_t t = 100 * kMs, queued = 0;
  for (int f = 500; f < 1003; f += 3, t += kMs) {
    r = r * 1103515245u + 12345u;
    const int64_t lag = (r >> 8) % (kCatchUpNs + 1);
    queued = std::max(queued, t + lag);
    changes.push_back({{t, uint16_t(f < 1000 ? 1193181 / f : 0)}, queued});  // then silence
  }

  ToneQueue queue;
  ToneScheduler sched(queue, kLatencyNs);
  std::vector<int16_t> samples;
  int64_t t0 = 0;
  size_t next = 0;
  int64_t now = changes.front().queued_ns;
  while (next < changes.size() || !sched.silent()) {
    while (next < changes.size() && changes[next].queued_ns <= now) queue.push(changes[next++].e);
    if (sched.silent()) {
      ASSERT_TRUE(samples.empty()) << "the sweep is one timeline";
      t0 = now + 80000;  // the audio thread wakes up
      sched.anchor(t0, 0);
    }
    const int64_t due = sched.next_block_due_ns();
    if (next < changes.size() && changes[next].queued_ns < due) {
      now = changes[next].queued_ns;
      continue;
    }
    now = std::max(now, due);
    while (next < changes.size() && changes[next].queued_ns <= now) queue.push(changes[next++].e);
    const int16_t* b = sched.render_block();
    samples.insert(samples.end(), b, b + ToneScheduler::kBlockSamples);
  }

  EXPECT_EQ(sched.late_changes(), 0);
  std::vector<TimedDivisor> expected;
  for (const Change& c : changes) expected.push_back({sched.sample_of(c.e.t_ns), c.e.divisor});
  EXPECT_EQ(samples, render_timeline(expected, samples.size()));
}

}  // namespace
}  // namespace rx
