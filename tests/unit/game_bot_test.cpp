#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "core/globals.h"
#include "support/bot.h"
#include "support/game_fixture.h"

namespace rx {
namespace {

class BotTest : public GameFixture {
 protected:
  void let_play(Bot& bot) {
    also([&bot](HeadlessHost& h, HeadlessHost::Wait w) { bot(h, w); });
  }
};

// With sound on, the goody sound's wait shows the count of the last goody, before the
// level box lowers it.
TEST_F(BotTest, WinsAWholeGameAtSpeed8) {
  Bot bot({.menu_keys = "s8\x1b"});
  let_play(bot);
  host.set_time_limit(int64_t(4) * 3600 * 1000 * kMs);
  const auto started = std::chrono::steady_clock::now();
  int status = -1;
  EXPECT_EQ(run_main(&status), Ended::returned);
  const double real_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const BotReport& r = bot.report();
  std::printf("bot: %lld ticks, %.1f s of virtual time, %d lives lost, %.2f s real time\n",
              static_cast<long long>(r.ticks), double(host.now_ns()) / 1e9, r.lives_lost, real_s);
  RecordProperty("ticks", std::to_string(r.ticks));
  RecordProperty("virtual_ms", std::to_string(host.now_ns() / kMs));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(r.victories, 1);
  EXPECT_EQ(r.victory_points, 9360);
  EXPECT_EQ(r.most_goodies, 90);
  EXPECT_EQ(r.victory_goodies, 89);
  EXPECT_EQ(r.victory_row5, std::string(21, ' ') + "9360 Punkte!" + std::string(47, ' '));
  EXPECT_EQ(r.game_overs, 1);
  EXPECT_EQ(host.stdout_text(), "\nRingelix beendet\n\n    Adios, Amigo!");
  // The bot wins this game without losing a life, so the first level's goodies land where
  // the fixed sequence puts them, each once.
  EXPECT_EQ(r.lives_lost, 0);
  std::vector<int16_t> level1;
  for (const GoodyPlacement& p : r.placements)
    if (p.level == 1) level1.push_back(p.cell);
  EXPECT_EQ(level1, (std::vector<int16_t>{346, 130, 1387, 1090, 142, 324, 658, 422, 1328}));
}

TEST_F(BotTest, LosingEveryLifeEndsInTheGameOverBoxAndJStartsTheNextGame) {
  Bot bot({.crash = true, .answers = "j", .menu_keys = "5\x1b"});
  let_play(bot);
  int16_t lives_at_second_game = 0;
  on_tick(1, [] { EXPECT_EQ(lives, 3); });
  int64_t first_game_ticks = 0;
  also([&](HeadlessHost& h, HeadlessHost::Wait w) {
    if (w == HeadlessHost::Wait::key && level == -1 && first_game_ticks == 0)
      first_game_ticks = ticks();
    if (first_game_ticks && ticks() == first_game_ticks + 2 && lives_at_second_game == 0)
      lives_at_second_game = lives;
    bot(h, w);
  });
  int status = -1;
  EXPECT_EQ(run_main(&status), Ended::returned);
  EXPECT_EQ(status, 0);
  const BotReport& r = bot.report();
  EXPECT_EQ(r.lives_lost, 6);
  EXPECT_EQ(r.game_overs, 2);
  EXPECT_EQ(lives_at_second_game, 3) << "j started a new game";
  ASSERT_GE(key_waits().size(), 8u);
  EXPECT_EQ(key_waits()[3].row12, "║       GAME OVER!       ║");
  EXPECT_EQ(key_waits()[4].level, 1);
}

// The scoring of a whole level at speed 5 with a life lost between goodies 3 and 4, as the
// counters stand after each call that places or scores a goody.
TEST_F(BotTest, ScoringOfAWholeLevelWithALifeLost) {
  Bot bot({.crash_after_goodies = 3, .menu_keys = "5"});
  std::vector<Counters> seen;
  sounds = 1;  // the goody sound's wait shows the counters of the level's last call
  also([&](HeadlessHost& h, HeadlessHost::Wait w) {
    if (ticks() > 0 && (seen.empty() || !(seen.back() == counters()))) seen.push_back(counters());
    bot(h, w);
  });
  host.set_time_limit(int64_t(3600) * 1000 * kMs);
  on_tick(1, [] { EXPECT_EQ(level, 1); });
  // Neither stalled at a wait nor ended: the bot still plays when the time is up.
  EXPECT_EQ(run_main(), Ended::time_limit);
  const std::vector<Counters> expected = {
      // goody goodies length lengthges lgtincr points lives livelast
      {2, 0, 0, 0, 1, 0, 3, 3},          // start of level 1
      {3, 1, 1, 1, 4, 5, 3, 3},          // goody 1 eaten
      {4, 2, 5, 5, 7, 25, 3, 3},         // goody 2
      {5, 3, 12, 12, 10, 60, 3, 3},      // goody 3
      {5, 3, 12, 12, 10, 60, 2, 3},      // the snake hits a wall
      {5, 3, 12, 12, 10, 60, 2, 2},      // restart of level 1
      {6, 4, 22, 22, 13, 110, 2, 2},     // goody 4
      {7, 5, 35, 35, 16, 175, 2, 2},     // goody 5
      {8, 6, 51, 51, 19, 255, 2, 2},     // goody 6
      {9, 7, 70, 70, 22, 350, 2, 2},     // goody 7
      {10, 8, 92, 92, 25, 460, 2, 2},    // goody 8
      {11, 9, 117, 117, 28, 585, 2, 2},  // goody 9: the level ends
      {1, 8, 0, 117, 1, 585, 2, 2},      // nextlevel: level 2
      {2, 9, 0, 117, 1, 585, 2, 2},      // start of level 2
      {3, 10, 1, 118, 4, 590, 2, 2},     // goody 1 of level 2
  };
  ASSERT_GE(seen.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(seen[k], expected[k]) << "row " << k;
  // The goodies keep drawing cells from the one fixed sequence; the life lost while goody 4
  // was on the field places goody 4 again, on the sequence's next cell.
  std::vector<std::pair<int16_t, int16_t>> level1;  // goody, cell
  for (const GoodyPlacement& p : bot.report().placements)
    if (p.level == 1) level1.emplace_back(p.goody, p.cell);
  const std::vector<std::pair<int16_t, int16_t>> expected_level1 = {
      {1, 346}, {2, 130}, {3, 1387}, {4, 1090}, {4, 142},
      {5, 324}, {6, 658}, {7, 422},  {8, 1328}, {9, 1125}};
  EXPECT_EQ(level1, expected_level1);
}

}  // namespace
}  // namespace rx
