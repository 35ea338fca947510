#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/terminal/audio/square_synth.h"
#include "hosts/terminal/audio/tone_queue.h"
#include "hosts/terminal/audio/tone_scheduler.h"

namespace rx {
namespace {

constexpr int64_t kLatencyNs = 25 * kMs;
constexpr int64_t kLatencySamples = kLatencyNs * kAudioRate / 1000000000;
// How long the audio thread takes to wake up for the first change after silence.
constexpr int64_t kWakeNs = 80000;

struct Episode {
  int64_t t0_ns;
  int64_t queued;
  std::vector<int16_t> samples;
};

// The game's thread and the audio thread interleaved in virtual time: each change is queued
// at its stamp, and the audio side sleeps until a block is due or, when idle, until the
// next change. The device holds `queued` samples whenever a timeline starts.
std::vector<Episode> run(ToneScheduler& sched, ToneQueue& queue,
                         const std::vector<ToneEvent>& changes, int64_t queued, int* blocks) {
  std::vector<Episode> episodes;
  size_t next = 0;
  int64_t now = 0;
  auto queue_stamped = [&] {
    while (next < changes.size() && changes[next].t_ns <= now) queue.push(changes[next++]);
  };
  const int64_t give_up = changes.back().t_ns + 1000 * kMs;  // a scheduler that never idles
  while (now < give_up) {
    queue_stamped();
    if (sched.silent()) {
      if (queue.empty()) {
        if (next == changes.size()) break;
        now = changes[next].t_ns + kWakeNs;
        queue_stamped();
      }
      sched.anchor(now, queued);
      episodes.push_back({now, queued, {}});
    }
    int64_t due = sched.next_block_due_ns();
    int64_t stamp =
        next < changes.size() ? changes[next].t_ns : std::numeric_limits<int64_t>::max();
    if (stamp < due) {
      now = std::max(now, stamp);
      continue;
    }
    if (episodes.empty()) break;  // rendering before any change: nothing to hold it
    now = std::max(now, due);
    queue_stamped();
    const int16_t* b = sched.render_block();
    episodes.back().samples.insert(episodes.back().samples.end(), b,
                                   b + ToneScheduler::kBlockSamples);
    ++*blocks;
  }
  return episodes;
}

// The start-up sweep and, a second later, the goody sound, stamped with a little jitter.
std::vector<ToneEvent> two_effects() {
  std::vector<ToneEvent> c;
  int64_t t = 100 * kMs;
  for (int f = 500; f < 1000; f += 3, t += kMs)
    c.push_back({t + (f % 7) * 11000, uint16_t(1193181 / f)});
  c.push_back({t + 23000, 0});
  t += 1000 * kMs;
  c.push_back({t, uint16_t(1193181 / 500)});
  c.push_back({t + 75 * kMs + 5000, 0});
  return c;
}

class SchedulerTest : public ::testing::TestWithParam<int64_t> {};

// Each change sounds at its stamp plus the latency, less what the device still holds (but
// at least a block later, so that a change stamped just before the wake-up still fits).
TEST_P(SchedulerTest, EachChangeSoundsTheLatencyAfterItsStamp) {
  const int64_t queued = GetParam();
  ToneQueue queue;
  ToneScheduler sched(queue, kLatencyNs);
  std::vector<ToneEvent> changes = two_effects();
  int blocks = 0;
  std::vector<Episode> episodes = run(sched, queue, changes, queued, &blocks);
  ASSERT_EQ(episodes.size(), 2u);  // the second effect starts a fresh timeline
  EXPECT_EQ(sched.late_changes(), 0);

  const int64_t lead = std::max<int64_t>(ToneScheduler::kBlockSamples, kLatencySamples - queued);
  size_t c = 0;
  for (const Episode& ep : episodes) {
    std::vector<TimedDivisor> expected;
    for (; c < changes.size() && (expected.empty() || expected.back().divisor != 0); ++c) {
      int64_t ns = changes[c].t_ns - ep.t0_ns;
      int64_t at = (ns * kAudioRate - (ns < 0 ? 999999999 : 0)) / 1000000000 + lead;
      expected.push_back({at, changes[c].divisor});
    }
    EXPECT_EQ(ep.samples, render_timeline(expected, ep.samples.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(DeviceBacklog, SchedulerTest, ::testing::Values(0, 480, 5000));

// Between the effects the scheduler renders nothing: a block only while a tone sounds, fades
// out or waits to start.
TEST(Scheduler, RendersNothingWhileSilent) {
  ToneQueue queue;
  ToneScheduler sched(queue, kLatencyNs);
  int blocks = 0;
  run(sched, queue, two_effects(), 0, &blocks);
  const int sounding_ms = 167 + 75, per_effect_ms = 25 + 5 + 1 + 5;
  EXPECT_LE(blocks, (sounding_ms + 2 * per_effect_ms) / 5);
}

}  // namespace
}  // namespace rx
