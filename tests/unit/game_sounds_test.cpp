#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/globals.h"
#include "platform/model.h"
#include "platform/speaker.h"
#include "sounds/sounds.h"
#include "support/game_fixture.h"

namespace rx {
namespace {

struct Note {
  int hz;  // 0: tone off
  int at_ms;
  bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Note& n) {
  return out << n.hz << " Hz at " << n.at_ms << " ms";
}

uint16_t divisor_of(int hz) {
  return hz ? static_cast<uint16_t>(kSpeakerClockHz / hz) : 0;
}

// The tone log with each divisor turned back into the frequency that asked for it.
std::vector<Note> notes(const HeadlessHost& host, const std::vector<int>& asked) {
  std::vector<Note> out;
  for (size_t k = 0; k < host.tones().size(); ++k) {
    const ToneChange& t = host.tones()[k];
    int hz = k < asked.size() && t.divisor == divisor_of(asked[k]) ? asked[k] : -t.divisor;
    out.push_back({hz, static_cast<int>(t.t_ns / kMs)});
  }
  return out;
}

// A stretch of sound as the speaker plays it: its pitch to the nearest hertz (0 silent) and
// how long it lasts until the next change, or until the effect's last wait is over.
struct Heard {
  int hz, ms;
  bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << (h.hz ? std::to_string(h.hz) + " Hz" : std::string("silence")) << " for " << h.ms
             << " ms";
}

std::vector<Heard> heard(HeadlessHost& host) {
  std::vector<Heard> out;
  const auto& log = host.tones();
  for (size_t k = 0; k < log.size(); ++k) {
    const int64_t end = k + 1 < log.size() ? log[k + 1].t_ns : host.now_ns();
    const int hz = static_cast<int>(std::lround(divisor_hz(log[k].divisor)));
    if (!out.empty() && out.back().hz == hz)
      out.back().ms += static_cast<int>((end - log[k].t_ns) / kMs);
    else
      out.push_back({hz, static_cast<int>((end - log[k].t_ns) / kMs)});
  }
  return out;
}

struct Effect {
  const char* name;
  void (*play)();
  std::vector<Heard> sound;  // from the effect's start to its end
};

void PrintTo(const Effect& e, std::ostream* out) {
  *out << e.name;
}

// The short effects as a player hears them: a goody's beep, the extra life's double beep, the
// victory's alternating fanfare, game over's falling steps with the last held. The clock's
// whole divisors put 1500 Hz at 1501.
const Effect kShortEffects[] = {
    {"goody", sndgoody, {{500, 75}, {0, 0}}},
    {"live", sndlive, {{1501, 50}, {0, 50}, {1501, 50}, {0, 0}}},
    {"win", sndwin, {{1000, 100}, {500, 50}, {1000, 100}, {500, 50}, {1000, 100}, {0, 0}}},
    {"gameover", sndgameover, {{500, 75}, {400, 75}, {300, 75}, {200, 250}, {0, 0}}},
};

class ShortEffectTest : public GameFixture, public ::testing::WithParamInterface<Effect> {};

// Played with sound on, from the effect's first tone to its end: nothing before, silent after.
TEST_P(ShortEffectTest, SoundsAsThePlayerHearsIt) {
  const Effect& e = GetParam();
  sounds = 1;
  e.play();
  ASSERT_FALSE(host.tones().empty());
  EXPECT_EQ(host.tones().front().t_ns, 0);
  EXPECT_EQ(heard(host), e.sound);
  EXPECT_EQ(speaker_divisor(), 0) << "the speaker still sounds after the effect";
}

INSTANTIATE_TEST_SUITE_P(Effects, ShortEffectTest, ::testing::ValuesIn(kShortEffects),
                         [](const auto& info) { return std::string(info.param.name); });

using SoundTest = GameFixture;

TEST_F(SoundTest, GatedEffectsAreSilentAndTakeNoTimeWithSoundOff) {
  for (void (*play)() : {sndgoody, sndtot, sndlevel, sndlive, sndwin, sndgameover}) {
    sounds = 0;
    play();
  }
  EXPECT_TRUE(host.tones().empty());
  EXPECT_EQ(host.now_ns(), 0);
  EXPECT_EQ(host.waits(), 0u);
}

TEST_F(SoundTest, StartSweepRisesInThreesBelow1000EvenWithSoundOff) {
  sounds = 0;
  sndstart();
  std::vector<int> asked;
  std::vector<Note> expected;
  for (int f = 500; f < 1000; f += 3) {
    asked.push_back(f);
    expected.push_back({f, static_cast<int>(expected.size())});
  }
  expected.push_back({0, 167});
  EXPECT_EQ(asked.size(), 167u);
  EXPECT_EQ(asked.back(), 998);
  EXPECT_EQ(notes(host, asked), expected);
  EXPECT_EQ(host.delayed_ns(), 167 * kMs);
}

TEST_F(SoundTest, LevelSoundSweepsUpAndDownPlayingEachBoundOnce) {
  sounds = 1;
  sndlevel();
  std::vector<int> asked;
  for (int f = 1000; f < 2000; f += 4) asked.push_back(f);
  for (int f = 2000; f > 1000; f -= 4) asked.push_back(f);
  asked.push_back(0);
  std::vector<Note> expected;
  for (size_t k = 0; k < asked.size(); ++k) expected.push_back({asked[k], static_cast<int>(k)});
  EXPECT_EQ(asked.size(), 501u);
  EXPECT_EQ(notes(host, asked), expected);
  EXPECT_EQ(host.delayed_ns(), 500 * kMs);
}

TEST_F(SoundTest, DeathSoundFollowsTheSineAndSkipsItsLowSteps) {
  sounds = 1;
  sndtot();
  EXPECT_EQ(host.delayed_ns(), 749 * kMs);
  // Step n starts at n - 1 ms; a step of 18 Hz or less leaves no trace in the log.
  std::set<int> heard;
  std::vector<int> hz_of_step(750, -1);
  const auto& log = host.tones();
  for (size_t k = 0; k + 1 < log.size(); ++k) {
    int step = static_cast<int>(log[k].t_ns / kMs) + 1;
    heard.insert(step);
    hz_of_step[step] = log[k].divisor;
  }
  EXPECT_EQ(log.back().divisor, 0);
  EXPECT_EQ(log.back().t_ns, 749 * kMs);
  const std::set<int> ignored = {11,  30,  36,  55,  74,  80,  99,  118, 124, 143, 168, 187,
                                 212, 231, 237, 256, 275, 281, 300, 319, 325, 344, 363, 369,
                                 388, 407, 413, 432, 451, 457, 476, 501, 520, 545, 564, 589,
                                 608, 614, 633, 652, 658, 677, 696, 702, 721, 740, 746};
  ASSERT_EQ(ignored.size(), 47u);
  for (int step = 1; step < 750; ++step)
    EXPECT_EQ(heard.count(step) == 0, ignored.count(step) == 1) << "step " << step;
  const std::pair<int, int> known[] = {{1, 1841},   {2, 1909},  {3, 1141}, {4, 243},   {5, 41},
                                       {6, 720},    {7, 1656},  {8, 1989}, {9, 1412},  {10, 455},
                                       {12, 463},   {495, 19},  {570, 19}, {745, 571}, {747, 356},
                                       {748, 1296}, {749, 1963}};
  for (auto [step, hz] : known) EXPECT_EQ(hz_of_step[step], divisor_of(hz)) << "step " << step;
}

}  // namespace
}  // namespace rx
