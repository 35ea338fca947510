/*
 * Feeds ended games to TerminalScores and compares the lines it has ready once the farewell is
 * out. Two tests keep their files in a temporary directory and remove it as their last step, while
 * the third has no place to write at all. Within a test game_ended() comes first, and
 * after_farewell() then collects what those games gave to say.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "scores/terminal_scores.h"
#include "support/temp_dir.h"

namespace rx::scores {
namespace {

constexpr std::time_t kStart = 1798070400;  // 2026-12-24T00:00:00Z

// The best at speed 8 climbs from 0 to 120 and on to 300, yet one line with the 300 is expected.
// Speed 2 is named first although its game ended last.
TEST(TerminalScores, SaysANewBestOfEachSpeedOnceAfterTheFarewell) {
  const std::string root = make_temp_dir("rx-keeper");
  TerminalScores s(place_from(root.c_str(), nullptr));
  s.game_ended({8, 0, 1}, kStart);  // the first game, with nothing to boast of
  EXPECT_EQ(s.after_farewell(), "");
  s.game_ended({8, 120, 2}, kStart + 1);
  s.game_ended({8, 300, 3}, kStart + 2);
  s.game_ended({8, 200, 3}, kStart + 3);  // not a best
  s.game_ended({2, 50, 1}, kStart + 4);
  EXPECT_EQ(s.after_farewell(),
            "ringelix: a new best score at speed 2 (Schnecke mit Anabolika): 50 points\n"
            "ringelix: a new best score at speed 8 (Killer Mode): 300 points\n");
  // Another run's games: a tie with the best is not a new best.
  TerminalScores later(place_from(root.c_str(), nullptr));
  // The second keeper shares just the directory with the first, so the 300 it ties with has to
  // come from the file.
  later.game_ended({8, 300, 3}, kStart + 5);
  EXPECT_EQ(later.after_farewell(), "");
  std::filesystem::remove_all(root);
}

TEST(TerminalScores, SaysWhereAFileMovedAsideWentWhenTheNewTableCannotBeWritten) {
  const std::string root = make_temp_dir("rx-keeper");
  TerminalScores s(place_from(root.c_str(), nullptr));
  const std::string dir = root + "/ringelix";
  // A directory under that name stops the writing even for root, whom permission bits would not
  // hold back.
  std::filesystem::create_directories(dir + "/scores.new");  // no new copy can be made
  {
    std::FILE* f = std::fopen((dir + "/scores").c_str(), "w");
    std::fputs("notes\n", f);
    std::fclose(f);
  }
  s.game_ended({8, 100, 1}, kStart);
  ASSERT_TRUE(std::filesystem::exists(dir + "/scores.bad"));
  const std::string said = s.after_farewell();
  EXPECT_NE(said.find("ringelix: " + dir + "/scores was not a score table; it is kept as " + dir +
                      "/scores.bad\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("ringelix: the score could not be kept: cannot write"), std::string::npos)
      << said;
  std::filesystem::remove_all(root);
}

TEST(TerminalScores, SaysOnceWhyNoScoreCouldBeKept) {
  TerminalScores s(place_from(nullptr, nullptr));
  s.game_ended({8, 100, 1}, kStart);
  // The second game fails for the same reason as the first; the exact comparison below would show
  // a line said twice.
  s.game_ended({8, 200, 1}, kStart + 1);
  EXPECT_EQ(s.after_farewell(), "ringelix: the score could not be kept: HOME is not set\n");
}

}  // namespace
}  // namespace rx::scores
