// The tests' words for the game's state and its screen, one definition each. No test
// framework here: the unit tests, the bot, the tick invariants, the soak, the fuzz targets and
// the benchmarks all use them.
#pragma once

#include <cstdint>
#include <string>

namespace rx {

// The end of a tick of play: the status line has just been written and the tick waits. Only
// then does the cursor stand on row 25.
bool at_tick_end();
// The main menu is on the screen.
bool menu_shown();
// A message box is on the screen: white on blue somewhere in rows 10 to 16, columns 27 to 52.
bool box_shown();

// The field cell under column x, row y of the screen, and back.
constexpr int16_t cell_of(int x, int y) {
  return static_cast<int16_t>((y - 1) * 80 + x - 1);
}
constexpr int cell_x(int k) {
  return k % 80 + 1;
}
constexpr int cell_y(int k) {
  return k / 80 + 1;
}
std::string cell_name(int k);  // "(x, y)"

// The field cell the head entered `back` ticks before the last one, from the ring of head
// positions; ring_cell(0) is the head at the end of the last tick.
int16_t ring_cell(int back);
inline int16_t head_cell() {
  return ring_cell(0);
}

// How many field cells hold code, and the first of them (-1: none).
int count_cells(int16_t code);
int16_t find_cell(int16_t code);

}  // namespace rx
