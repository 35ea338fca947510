#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/globals.h"
#include "platform/model.h"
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

struct Effect {
  const char* name;
  void (*play)();
  std::vector<Note> expected;
  int waits_ms;
};

void PrintTo(const Effect& e, std::ostream* out) {
  *out << e.name;
}

const Effect kShortEffects[] = {
    {"goody", sndgoody, {{500, 0}, {0, 75}}, 75},
    {"live", sndlive, {{1500, 0}, {0, 50}, {1500, 100}, {0, 150}}, 150},
    {"win", sndwin, {{1000, 0}, {500, 100}, {1000, 150}, {500, 250}, {1000, 300}, {0, 400}}, 400},
    {"gameover", sndgameover, {{500, 0}, {400, 75}, {300, 150}, {200, 225}, {0, 475}}, 475},
};

class ShortEffectTest : public GameFixture, public ::testing::WithParamInterface<Effect> {};

TEST_P(ShortEffectTest, PlaysItsNotesAndWaits) {
  const Effect& e = GetParam();
  sounds = 1;
  e.play();
  std::vector<int> asked;
  for (const Note& n : e.expected) asked.push_back(n.hz);
  EXPECT_EQ(notes(host, asked), e.expected);
  EXPECT_EQ(host.delayed_ns(), e.waits_ms * kMs);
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
