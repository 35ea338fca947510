#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/terminal/audio/square_synth.h"
#include "platform/model.h"

namespace rx {
namespace {

constexpr int64_t kSamplesPerMs = kAudioRate / 1000;

// A played sequence of 1 ms steps as the speaker reports it, turned into samples.
struct Played {
  std::vector<TimedDivisor> timeline;
  std::vector<int16_t> samples;
  int64_t end_sample = 0;  // where nosound takes effect
};

Played play(const std::vector<int>& step_hz) {
  platform_reset();
  HeadlessHost host;
  for (int hz : step_hz) {
    sound(static_cast<unsigned short>(hz));
    delay(1);
  }
  nosound();
  Played p;
  for (const ToneChange& c : host.tones())
    p.timeline.push_back({c.t_ns * kSamplesPerMs / kMs, c.divisor});
  p.end_sample = p.timeline.back().sample;
  p.samples = render_timeline(p.timeline, p.end_sample + 10 * kSamplesPerMs);
  return p;
}

// Sign changes of the output in [from, to), located between the samples on either side by
// linear interpolation (a sample of exactly 0 may stand between them).
std::vector<double> edges(const std::vector<int16_t>& s, int64_t from, int64_t to) {
  std::vector<double> out;
  int64_t last = -1;  // the latest sample that was not 0
  for (int64_t n = 0; n < int64_t(s.size()); ++n) {
    if (s[n] == 0) continue;
    if (last >= 0 && (s[last] < 0) != (s[n] < 0)) {
      double a = s[last], b = s[n];
      double at = double(last) + double(n - last) * a / (a - b);
      if (at >= double(from) && at < double(to)) out.push_back(at);
    }
    last = n;
  }
  return out;
}

// The pitch in force at each sample, as the timeline says.
std::vector<double> pitch_per_sample(const Played& p) {
  std::vector<double> hz(p.samples.size(), 0.0);
  for (size_t k = 0; k < p.timeline.size(); ++k) {
    int64_t end = k + 1 < p.timeline.size() ? p.timeline[k + 1].sample : int64_t(hz.size());
    std::fill(hz.begin() + p.timeline[k].sample, hz.begin() + end,
              divisor_hz(p.timeline[k].divisor));
  }
  return hz;
}

std::vector<int> level_sound() {
  std::vector<int> hz;
  for (int f = 1000; f < 2000; f += 4) hz.push_back(f);
  for (int f = 2000; f > 1000; f -= 4) hz.push_back(f);
  return hz;
}

std::vector<int> death_sound_start() {
  std::vector<int> hz;
  for (int i = 1; i <= 12; ++i) hz.push_back(int(std::sin(double(i)) * 1000.0f + 1000.0f));
  return hz;
}

struct Effect {
  std::string name;
  std::function<std::vector<int>()> steps;
  bool every_step_measurable;  // each 1 ms step holds at least two edges
};

void PrintTo(const Effect& e, std::ostream* os) {
  *os << e.name;
}

class EffectRendering : public ::testing::TestWithParam<Effect> {};

TEST_P(EffectRendering, EachStepSoundsAtItsPitch) {
  Played p = play(GetParam().steps());
  int measured = 0;
  for (size_t k = 0; k + 1 < p.timeline.size(); ++k) {
    std::vector<double> e = edges(p.samples, p.timeline[k].sample, p.timeline[k + 1].sample);
    if (e.size() < 2) continue;
    ++measured;
    double hz = 0.5 * double(e.size() - 1) * kAudioRate / (e.back() - e.front());
    double want = divisor_hz(p.timeline[k].divisor);
    EXPECT_NEAR(hz, want, want * 0.01) << "step " << k + 1;
  }
  if (GetParam().every_step_measurable) {
    EXPECT_EQ(measured, int(p.timeline.size()) - 1);
  }
}

// Every edge lies where the pitches of the timeline, integrated from the first edge, put it:
// a step that began two samples early or late, or a phase that jumped at a change, moves
// the edges after it.
TEST_P(EffectRendering, EdgesFallWhereTheTimelinePutsThem) {
  Played p = play(GetParam().steps());
  std::vector<double> hz = pitch_per_sample(p);
  std::vector<double> e = edges(p.samples, 0, p.end_sample);
  ASSERT_GT(e.size(), 2u);
  double cycles = 0.0;  // from the first edge
  int64_t n = int64_t(e[0]);
  double at = e[0];
  for (size_t k = 1; k < e.size(); ++k) {
    // Walk the timeline's pitch forward to this edge, half a cycle per edge expected.
    while (at < e[k]) {
      double next = std::min(double(n + 1), e[k]);
      cycles += (next - at) * hz[n] / kAudioRate;
      at = next;
      if (at == double(n + 1)) ++n;
    }
    double off_cycles = cycles * 2.0 - std::round(cycles * 2.0);
    double off_samples = off_cycles / 2.0 / (hz[int64_t(e[k])] / kAudioRate);
    ASSERT_LT(std::abs(off_samples), 0.5) << "edge " << k << " at sample " << e[k];
  }
}

TEST_P(EffectRendering, SilentAfterNosoundAndWithinTheLevel) {
  Played p = play(GetParam().steps());
  auto tone_end = p.samples.begin() + p.end_sample + kToneRampSamples;
  int peak = 0;
  for (auto it = p.samples.begin(); it != tone_end; ++it) peak = std::max(peak, std::abs(*it));
  EXPECT_LE(peak, kToneLevel);
  EXPECT_GE(peak, kToneLevel * 9 / 10);
  EXPECT_TRUE(std::all_of(tone_end, p.samples.end(), [](int16_t s) { return s == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectRendering,
                         ::testing::Values(Effect{"LevelSound", level_sound, true},
                                           Effect{"DeathSoundSteps", death_sound_start, false}),
                         [](const auto& info) { return info.param.name; });

// Starting and stopping fade over the ramp instead of jumping to full level: no click.
TEST(SquareSynth, FadesInAndOut) {
  const int64_t on = 100, off = 100 + 20 * kSamplesPerMs;
  std::vector<int16_t> s = render_timeline({{on, 1193}, {off, 0}}, off + 2 * kToneRampSamples);
  for (int k = 0; k < kToneRampSamples; ++k) {
    int bound = kToneLevel * (k + 1) / kToneRampSamples + 1;
    EXPECT_LE(std::abs(s[on + k]), bound) << "fade-in sample " << k;
    EXPECT_LE(std::abs(s[off + kToneRampSamples - 1 - k]), bound) << "fade-out sample " << k;
  }
  for (int64_t n = 0; n < on; ++n) ASSERT_EQ(s[n], 0);
}

// Pitches up to the divisor's limit, far above the audible range, stay within the level.
TEST(SquareSynth, HighPitchesStayWithinTheLevel) {
  for (uint16_t d : {18, 30, 60, 100, 200}) {
    std::vector<int16_t> s = render_timeline({{0, d}}, kAudioRate / 10);
    for (int16_t v : s) ASSERT_LE(std::abs(v), kToneLevel) << "divisor " << d;
  }
}

}  // namespace
}  // namespace rx
