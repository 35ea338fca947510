// An ANSI terminal for the tty writer's tests, without a terminal description: the drawing
// strings a description of the common kind holds, and a model of the terminal that replays
// what the writer sends.
#pragma once

#include <string>
#include <vector>

#include "hosts/terminal/colour_map.h"
#include "hosts/terminal/term_profile.h"

namespace rx {

// The strings of a terminal with 16 colours (or 8, or none) whose smacs designates the
// line-drawing set as G0 (ESC ( 0).
TermProfile ansi_profile(ColourDepth depth, bool bce, bool xenl);

// A terminal of the given size. It knows cursor moves, SGR, UTF-8, and erase in line and in
// display (in the current background where it has bce, never in reverse video). It draws
// ACS characters from the line-drawing set, designated with ESC ( 0 or switched to with SO.
// At the right margin it wraps (a pending wrap where it has xenl) and scrolls at the bottom.
// It counts bells, and knows the cursor's visibility (DEC mode 25) and LF. A byte or
// sequence it does not know fails the test.
struct VtModel {
  struct Kind {
    int lines, cols;
    bool bce, xenl, utf8;
  };
  struct VtCell {
    char32_t ch = U' ';
    bool acs = false;
    int fg = -1, bg = -1;  // -1 the terminal's own colour
    bool bold = false, rev = false;
  };
  explicit VtModel(const Kind& k)
      : kind(k), cells(size_t(k.lines), std::vector<VtCell>(size_t(k.cols))) {}

  Kind kind;
  std::vector<std::vector<VtCell>> cells;
  int row = 0, col = 0, fg = -1, bg = -1;
  bool bold = false, rev = false, acs = false, wrap_pending = false;
  bool cursor_shown = true;
  int bells = 0;

  void feed(const std::string& s);

 private:
  VtCell erased() const { return {U' ', false, -1, kind.bce ? bg : -1, false, false}; }
  void scroll();
  void newline();
  void print(char32_t ch);
  void csi(const std::string& params, char final);
  void dec_mode(const std::string& params, char final);
};

}  // namespace rx
