/*
 * Keeps the program's one screen in memory, where output calls change cells, cursor and colours
 * and a host reads the result. Text runs from cprintf through format_into to put_byte, byte by
 * byte. Between calls the cursor stays within the 80 by 25 cells, so put_byte can index them
 * unchecked.
 */
#include "platform/console.h"

#include <cstdarg>

#include "platform/format.h"
#include "platform/platform.h"

namespace rx {

namespace {

Screen the_screen;

void scroll_up() {
  Screen& s = the_screen;
  for (int r = 0; r < kRows - 1; ++r)
    for (int c = 0; c < kCols; ++c) s.cells[r][c] = s.cells[r + 1][c];
  for (int c = 0; c < kCols; ++c) s.cells[kRows - 1][c] = Cell{' ', s.fg, s.bg};
}

}  // namespace

Screen& screen() {
  return the_screen;
}

// The serial goes on from its old value, so a host that remembers the last one shown still sees a
// change.
void console_reset() {
  Screen& s = the_screen;
  uint64_t serial = s.serial;
  s = Screen{};
  // A text screen starts light grey on black; these are the colours in force until the
  // program first sets its own.
  s.fg = 7;
  s.bg = 0;
  s.serial = serial + 1;
}

void textcolor(int c) {
  the_screen.fg = static_cast<uint8_t>(c & 15);
}

void textbackground(int c) {
  the_screen.bg = static_cast<uint8_t>(c & 7);
}

void clrscr() {
  Screen& s = the_screen;
  for (auto& row : s.cells)
    for (auto& cell : row) cell = Cell{' ', s.fg, s.bg};
  s.cx = 1;
  s.cy = 1;
  ++s.serial;
}

// Leaves serial alone: the curses host compares the cursor position itself.
void gotoxy(int x, int y) {
  if (x < 1 || x > kCols || y < 1 || y > kRows) return;
  the_screen.cx = x;
  the_screen.cy = y;
}

void put_byte(uint8_t b) {
  Screen& s = the_screen;
  switch (b) {
    case 7:
      ++s.bells;
      break;
    case 8:
      if (s.cx > 1) --s.cx;
      break;
    case 10:
      ++s.cy;
      break;
    case 13:
      s.cx = 1;
      break;
    default:
      s.cells[s.cy - 1][s.cx - 1] = Cell{b, s.fg, s.bg};
      ++s.cx;
      break;
  }
  // A glyph at (80, 25) makes cx 81, then (1, 26), which scrolls and ends at (1, 25).
  if (s.cx > kCols) {
    s.cx = 1;
    ++s.cy;
  }
  if (s.cy > kRows) {
    scroll_up();
    s.cy = kRows;
  }
  ++s.serial;
}

int cprintf(const char* fmt, ...) {
  char buf[kFormatBuffer];
  va_list ap;
  va_start(ap, fmt);
  int n = format_into(buf, fmt, ap);
  va_end(ap);
  // A negative n skips the loop.
  for (int k = 0; k < n; ++k) put_byte(static_cast<uint8_t>(buf[k]));
  return n;
}

void _setcursortype(int type) {
  the_screen.cursor_visible = type != 0;
  ++the_screen.serial;
}

}  // namespace rx
