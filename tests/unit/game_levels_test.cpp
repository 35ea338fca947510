/*
 * Builds each of the ten levels with setfeld() followed by setlevel() and checks the global field
 * they leave behind. Each row of the table drives two tests: one compares the field with a stored
 * map and with counts, the other builds the level again over a field full of other values.
 */
#include <gtest/gtest.h>

#include <queue>

#include "core/game.h"
#include "core/globals.h"
#include "level/levels.h"
#include "support/game_fixture.h"

namespace rx {
namespace {

struct Layout {
  int16_t number;
  int walls, empty;
  int heart_x, heart_y;
  int first_wall_x;  // ahead of the start along row 2
};

void PrintTo(const Layout& l, std::ostream* out) {
  *out << "level " << l.number;
}

// Walls, empty cells and the one heart fill the field between them: for level 1, 204 + 1715 + 1 =
// 1920.
const Layout kLayouts[] = {
    {1, 204, 1715, 41, 13, 80},  {2, 224, 1695, 40, 13, 80}, {3, 296, 1623, 41, 13, 80},
    {4, 382, 1537, 17, 4, 16},   {5, 385, 1534, 18, 5, 16},  {6, 396, 1523, 18, 5, 16},
    {7, 404, 1515, 18, 5, 16},   {8, 412, 1507, 18, 5, 16},  {9, 296, 1623, 51, 15, 29},
    {10, 824, 1095, 77, 12, 80},
};

class LevelsTest : public GameFixture, public ::testing::WithParamInterface<Layout> {};

// Cells reachable from the start through empty cells and the heart.
int reachable_from_start() {
  bool seen[kFieldCells] = {};
  std::queue<int> todo;
  todo.push(81);
  seen[81] = true;
  int n = 0;
  while (!todo.empty()) {
    int k = todo.front();
    todo.pop();
    ++n;
    // A step of 1 from column 1 or 80 lands in a neighbouring row, so the count relies on walls
    // standing in those columns.
    for (int next : {k - 80, k + 80, k - 1, k + 1}) {
      if (next < 0 || next >= kFieldCells || seen[next]) continue;
      if (feld[next] != kEmpty && feld[next] != kExtraLife) continue;
      // Marked when queued, not when taken, so that no cell is queued and counted twice.
      seen[next] = true;
      todo.push(next);
    }
  }
  return n;
}

TEST_P(LevelsTest, BuildsItsMapWithItsCounts) {
  const Layout& l = GetParam();
  setfeld();
  setlevel(l.number);
  EXPECT_EQ(field_map(), fixture_map(l.number));
  EXPECT_EQ(count_cells(kWall), l.walls);
  EXPECT_EQ(count_cells(kEmpty), l.empty);
  EXPECT_EQ(count_cells(kExtraLife), 1);
  EXPECT_EQ(feld[cell_of(l.heart_x, l.heart_y)], kExtraLife);
  // Column x of row 2 has index 80 + x - 1. The loop has no bound of its own and ends at the first
  // cell that is not empty: x = 16, index 95, in level 4.
  int x = 2;
  while (feld[80 + x - 1] == kEmpty) ++x;
  EXPECT_EQ(x, l.first_wall_x);
  EXPECT_EQ(reachable_from_start(), l.empty + 1) << "a pocket that the snake cannot reach";
}

TEST_P(LevelsTest, RebuildOverAnyFieldGivesTheSameLayout) {
  const Layout& l = GetParam();
  setfeld();
  setlevel(l.number);
  const auto first = field_map();
  // Leaves values from 0 to 4 all over the field, so a cell that the two calls fail to set shows
  // up as a difference.
  for (int k = 0; k < kFieldCells; ++k) feld[k] = static_cast<int16_t>(k % 5);
  setfeld();
  setlevel(l.number);
  EXPECT_EQ(field_map(), first);
}

INSTANTIATE_TEST_SUITE_P(All, LevelsTest, ::testing::ValuesIn(kLayouts), [](const auto& info) {
  return "level" + std::to_string(info.param.number);
});

}  // namespace
}  // namespace rx
