#include <gtest/gtest.h>

#include "core/game.h"
#include "core/globals.h"
#include "level/levels.h"
#include "platform/model.h"
#include "support/game_fixture.h"

namespace rx {
namespace {

using GoodyTest = GameFixture;

TEST_F(GoodyTest, FirstGoodyOfARunIsAt27_5) {
  reset();
  setfeld();
  setlevel1();
  putfeld();
  farbe = 5;
  EXPECT_EQ(setgoody(), 1);
  EXPECT_EQ(feld[346], kGoody);
  EXPECT_EQ(screen().at(27, 5), (Cell{'1', 7, 0}));
  EXPECT_EQ(screen().fg, 5);
  EXPECT_EQ(goody, 2);
  EXPECT_EQ(goodies, 0);
}

// From this seed the generator picks (76, 2) twice in a row: first for goody 1, which the
// snake eats running along row 2, then for goody 2, under the head that has just eaten.
constexpr unsigned kSeedTwiceUnderTheHead = 98791;

TEST_F(GoodyTest, NextGoodyNeverLandsUnderTheHeadThatAteOne) {
  srand(kSeedTwiceUnderTheHead);
  EXPECT_EQ(rand() % 1919, cell_of(76, 2));
  EXPECT_EQ(rand() % 1919, cell_of(76, 2));
  const int16_t third = static_cast<int16_t>(rand() % 1919);
  srand(kSeedTwiceUnderTheHead);
  on_tick(74, [third] {
    EXPECT_EQ(head_cell(), cell_of(76, 2));
    EXPECT_EQ(feld[cell_of(76, 2)], kEmpty) << "the head's cell holds 0 once the goody is gone";
    EXPECT_EQ(feld[third], kGoody);
    EXPECT_EQ(screen().at(cell_x(third), cell_y(third)).ch, '2');
    EXPECT_EQ(screen().at(76, 2), (Cell{2, 14, 0}));
  });
  on_tick(75, [] { EXPECT_EQ(count_cells(kGoody), 1); });
  host.set_time_limit(76 * 50 * kMs);
  EXPECT_EQ(play(8), Ended::time_limit);
  EXPECT_EQ(goodies, 1);
}

TEST_F(GoodyTest, GoodyAtTheStartCellStaysToBeEaten) {
  // The first draw may pick (2, 2): the head is not on the field yet when a pass begins.
  reset();
  setfeld();
  setlevel1();
  for (int16_t& c : feld)
    if (c == kEmpty) c = kBody;
  feld[81] = kEmpty;
  EXPECT_EQ(setgoody(), 1);
  EXPECT_EQ(feld[81], kGoody);
}

TEST_F(GoodyTest, ScoreHoldsPast16Bits) {
  reset();
  setfeld();
  speedlevel = 8;
  firstcall = 0;
  lengthges = 4090;
  lgtincr = 25;
  EXPECT_EQ(setgoody(), 1);
  EXPECT_EQ(lengthges, 4115);
  EXPECT_EQ(points, 32920);
}

// The key l in the tick of a wall hit: the next level's first placement does not see the
// lost life, so its first goody eaten takes the lost-life path.
TEST_F(GoodyTest, LifeLostAfterKeyLMakesTheNextLevelsFirstGoodyCountForNothing) {
  press_in_tick(78, {'l'});
  answer_boxes(2);
  on_tick(78 + 1, [] {
    EXPECT_EQ(feld[cell_of(51, 2)], kGoody) << "goody 1 of level 2 in row 2";
    EXPECT_EQ(livelast, 3);
    EXPECT_EQ(lives, 2);
  });
  on_tick(78 + 49, [] {
    EXPECT_EQ(head_cell(), cell_of(51, 2));
    EXPECT_EQ(counters(), (Counters{2, 0, 0, 0, 1, 0, 2, 2}));
    EXPECT_EQ(screen().at(28, 18).ch, '1') << "the same number placed again";
  });
  host.set_time_limit((78 + 50) * 50 * kMs);
  EXPECT_EQ(play(8), Ended::time_limit);
}

}  // namespace
}  // namespace rx
