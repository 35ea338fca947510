#include <gtest/gtest.h>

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

TEST_F(FieldTest, ResetPutsANewGamesValues) {
  lives = 0;
  points = 77;
  reset();
  EXPECT_EQ(counters(), (Counters{1, -1, 0, 0, 1, 0, 3, 3}));
  EXPECT_EQ(level, 1);
  EXPECT_EQ(firstcall, 1);
  EXPECT_EQ(actlgtpos, 0);
  EXPECT_EQ(actlgt, -1);
  EXPECT_EQ(tail, 81);
  EXPECT_EQ(extralive, 0);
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
