// The 80x25 colour text console behind the seam's console calls: a pure model of cells,
// cursor and colours. cprintf formats and then feeds every byte through put_byte(), which
// knows the console's few control characters, the wrap after column 80 and the scroll after
// row 25.
#pragma once

#include <cstdint>

namespace rx {

constexpr int kCols = 80;
constexpr int kRows = 25;

struct Cell {
  uint8_t ch = ' ';  // code page 437 byte; 0 shows as a blank
  uint8_t fg = 7;    // 0..15
  uint8_t bg = 0;    // 0..7
  bool operator==(const Cell&) const = default;
};

struct Screen {
  Cell cells[kRows][kCols];  // [row - 1][column - 1]
  int cx = 1;                // cursor column 1..80
  int cy = 1;                // cursor row 1..25
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool cursor_visible = true;
  uint32_t bells = 0;   // bumped by every byte 7; the host rings when it moves
  uint64_t serial = 0;  // bumped by every change a host must show

  const Cell& at(int x, int y) const { return cells[y - 1][x - 1]; }
};

// The one console of the program. Read by delay() and getch() to present it, by the hosts
// while they draw, and by the tests.
Screen& screen();

// Back to the state the program finds at start: blank, light grey on black, cursor at (1, 1).
// Called by platform_reset().
void console_reset();

// One byte of console output, as cprintf hands it on. Called by cprintf() alone.
void put_byte(uint8_t b);

}  // namespace rx
