#include <gtest/gtest.h>

#include "core/globals.h"
#include "platform/model.h"
#include "support/game_fixture.h"

namespace rx {
namespace {

class SkipTest : public GameFixture {};

// The key l raises the level while the tick still grows the snake; the next level's first
// tick must not take the old level's last head cell for its tail. Here that cell, (19, 2),
// is a wall of level 4's enclosure.
TEST_F(SkipTest, KeyLLeavesTheNextLevelsWallsWhole) {
  press_in_tick(1, {'l'});   // level 1, head at (3, 2)
  press_in_tick(2, {'l'});   // level 2's first tick
  press_in_tick(19, {'l'});  // level 3's 17th tick: the head at (19, 2)
  answer_boxes(3);
  bool checked = false;
  on_tick(20, [&] {
    checked = true;
    EXPECT_EQ(level, 4);
    EXPECT_EQ(feld[(2 - 1) * 80 + 19 - 1], 1) << "(19, 2) is still a wall";
    EXPECT_EQ(screen().at(19, 2), (Cell{219, 1, 0}));
  });
  // The fixture's answers run out after the third box: the game then waits for a key.
  EXPECT_EQ(play(8), Ended::stalled);
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace rx
