#include <gtest/gtest.h>

#include <vector>

#include "core/globals.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/wait_hook.h"
#include "scores/game_watch.h"
#include "support/bot.h"
#include "support/game_fixture.h"

namespace rx {
namespace {

using scores::GameEnd;

std::vector<GameEnd> ends;
scores::GameWatch* watch = nullptr;

void note_end(WaitKind kind) {
  if (auto e = watch->at_wait(kind, level, points, speedlevel)) ends.push_back(*e);
}

// Whole games on the headless host with the watch hung on their waits, as the terminal's
// entry point hangs it.
class WatchTest : public GameFixture {
 protected:
  WatchTest() {
    ends.clear();
    watch = &watch_;
    set_wait_hook(note_end);
  }
  ~WatchTest() override { set_wait_hook(nullptr); }
  void let_play(Bot& bot) {
    also([&bot](HeadlessHost& h, HeadlessHost::Wait w) { bot(h, w); });
  }
  scores::GameWatch watch_;
};

TEST_F(WatchTest, EachGameOverIsOneEndWithItsPointsAndLevel) {
  // Three games at speed 5: lose a life after three goodies, then every life into walls.
  Bot bot({.crash = true, .answers = "jj", .menu_keys = "5\x1b"});
  let_play(bot);
  host.set_time_limit(int64_t(3600) * 1000 * kMs);
  EXPECT_EQ(run_main(), Ended::returned);
  EXPECT_EQ(bot.report().game_overs, 3);
  ASSERT_EQ(ends.size(), 3u) << "one end per game, not one per box";
  for (const GameEnd& e : ends) EXPECT_EQ(e.speed, 5);
  EXPECT_EQ(ends.back().points, points);
}

TEST_F(WatchTest, AGameThatReachesALaterLevelEndsThere) {
  // The key l in the first ticks: on to level 4; then into the walls.
  for (int k = 1; k <= 3; ++k) press_in_tick(k, {'l'});
  Bot bot({.crash = true});
  let_play(bot);
  host.set_time_limit(int64_t(3600) * 1000 * kMs);
  EXPECT_EQ(play(7), Ended::returned);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].level, 4);
  EXPECT_EQ(ends[0].speed, 7);
}

TEST_F(WatchTest, TheVictoryIsAnEndAtLevel10WithItsPoints) {
  Bot bot({.menu_keys = "8\x1b"});
  let_play(bot);
  host.set_time_limit(int64_t(4) * 3600 * 1000 * kMs);
  EXPECT_EQ(run_main(), Ended::returned);
  ASSERT_EQ(bot.report().victories, 1);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].speed, 8);
  EXPECT_EQ(ends[0].points, 9360);
  EXPECT_EQ(ends[0].level, 10);
}

TEST_F(WatchTest, AGameLeftWithEscapeIsNoEnd) {
  // Up into the wall at once: a life lost and its box; then Escape in play.
  press_in_tick(1, {kKeyExtended, kScanUp});
  answer_boxes(1);
  press_in_tick(5, {27});
  EXPECT_EQ(play(1), Ended::returned);
  ASSERT_EQ(key_waits().size(), 1u);
  EXPECT_EQ(key_waits()[0].lives, 2);
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(level, 0);
}

// Where each game begins, for its recording: the first wait of its first level, whether
// the menu started it, j after a game over, or the menu after a game left with Escape.
scores::GameStart* start = nullptr;
std::vector<uint32_t> starts;
std::vector<int16_t> levels;  // at every wait, from wait 1

void note_start(WaitKind) {
  levels.push_back(level);
  start->at_wait(level, waits_begun());
  if (starts.empty() || starts.back() != start->wait()) starts.push_back(start->wait());
}

TEST_F(WatchTest, EachGameBeginsAtTheFirstWaitOfItsFirstLevel) {
  scores::GameStart s;
  start = &s;
  starts = {0};
  levels.clear();
  set_wait_hook(note_start);
  // A game and j for a second; n to the menu, a third game left with Escape, and a fourth.
  Bot bot({.crash = true, .answers = "jn", .menu_keys = "555\x1b"});
  let_play(bot);
  bool left = false;
  also([&](HeadlessHost& h, HeadlessHost::Wait w) {
    if (!left && bot.report().game_overs == 2 && level == 1 && w == HeadlessHost::Wait::delay) {
      left = true;
      push_key(27);
      return;
    }
    bot(h, w);
  });
  host.set_time_limit(int64_t(3600) * 1000 * kMs);
  EXPECT_EQ(run_main(), Ended::returned);
  set_wait_hook(nullptr);
  ASSERT_EQ(starts.size(), 5u) << "four games";
  for (size_t k = 1; k < starts.size(); ++k) {
    const uint32_t w = starts[k];
    EXPECT_EQ(levels[w - 1], 1) << "game " << k;
    EXPECT_TRUE(levels[w - 2] == kQuit || levels[w - 2] == kGameOver) << "game " << k;
  }
}

}  // namespace
}  // namespace rx
