#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game.h"
#include "core/globals.h"
#include "level/levels.h"
#include "platform/model.h"
#include "support/game_fixture.h"

namespace rx {
namespace {

using FieldTest = GameFixture;

void build(int16_t n) {
  setfeld();
  setlevel(n);
  putfeld();
}

TEST_F(FieldTest, SetfeldLeavesOnlyTheFrame) {
  for (int16_t& c : feld) c = kBody;
  setfeld();
  for (int k : {0, 79, 80, 1839, 1840, 1841, 1919}) EXPECT_EQ(feld[k], kWall) << k;
  for (int k : {81, 1838}) EXPECT_EQ(feld[k], kEmpty) << k;
  EXPECT_EQ(count_cells(kWall), 204);
  EXPECT_EQ(count_cells(kEmpty), 1716);
  EXPECT_EQ(i, 81);
}

// A game played again after game over starts as the first game of the run did: its counters
// and its status line in its first tick are the same, whatever the game before left.
TEST_F(FieldTest, PlayingAgainStartsAsTheFirstGameDid) {
  struct Tick {
    Counters counters;
    int16_t level, actlgt, extralive;
    std::string status;
  };
  std::vector<Tick> seen;
  for (int64_t k = 1; k <= 600; ++k)
    on_tick(k, [&] {
      std::string status;
      for (int x = 1; x <= 60; ++x) status += char(screen().at(x, 25).ch);
      seen.push_back({counters(), level, actlgt, extralive, status});
      if (level == kGameOver) {  // as a longer game would have left them
        points = 777;
        length = 22;
        lengthges = 70;
        lgtincr = 25;
        goody = 8;
        extralive = 4;
        actlgtpos = 42;
      }
    });
  // Without a key the snake runs into the right wall: three lives, game over, play again
  // with j, the same again, and n.
  answer_boxes(3);
  answer({'j'});
  answer_boxes(3);
  answer({'n'});
  EXPECT_EQ(play(8), Ended::returned);
  size_t second = 0;
  for (size_t k = 1; k < seen.size() && !second; ++k)
    if (seen[k - 1].level == kGameOver) second = k;
  ASSERT_GT(second, 0u) << "no second game";
  const Tick &a = seen[0], &b = seen[second];
  EXPECT_EQ(a.counters.lives, 3);
  EXPECT_EQ(b.counters, a.counters);
  EXPECT_EQ(b.level, a.level);
  EXPECT_EQ(b.actlgt, a.actlgt);
  EXPECT_EQ(b.extralive, a.extralive);
  EXPECT_EQ(b.status, a.status);
}

TEST_F(FieldTest, PutfeldDrawsEveryCellInItsColour) {
  reset();
  build(9);
  for (int y = 1; y <= 24; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const Cell& c = screen().at(x, y);
      switch (feld[cell_of(x, y)]) {
        case kWall:
          EXPECT_EQ(c, (Cell{219, 1, 0})) << x << "," << y;
          break;
        case kExtraLife:
          EXPECT_EQ(c, (Cell{3, 4, 0})) << x << "," << y;
          break;
        default:
          EXPECT_EQ(c, (Cell{' ', 7, 0})) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(screen().cx, 1);
  EXPECT_EQ(screen().cy, 25);
  EXPECT_EQ(screen().fg, 7);
}

TEST_F(FieldTest, HeartTakenOnThisLevelIsGoneOnTheRebuild) {
  reset();
  level = 3;
  extralive = 3;
  build(3);
  EXPECT_EQ(feld[1000], kEmpty);
  EXPECT_EQ(screen().at(41, 13), (Cell{' ', 7, 0}));
  level = 4;
  build(4);
  EXPECT_EQ(screen().at(17, 4), (Cell{3, 4, 0}));
}

TEST_F(FieldTest, CellIndexAndScreenPositionAreInverse) {
  for (int16_t k = 0; k < kFieldCells; ++k) {
    gotocell(k);
    ASSERT_EQ((screen().cy - 1) * 80 + screen().cx - 1, k);
  }
}

}  // namespace
}  // namespace rx
