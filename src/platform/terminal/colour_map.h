// The text palette (0 black, 1 blue, ... 7 light grey, 8..15 their bright versions) on a
// terminal's colours, whose order is ISO 6429's (1 red, 4 blue), in as many colours as the
// terminal has: 16 and more, 8 (bright foregrounds as bold), or none.
#pragma once

#include <cstdint>

namespace rx {

// The terminal's colour number for a palette colour 0..7.
int curses_colour(int palette);

enum class ColourDepth : uint8_t { none, eight, sixteen };

ColourDepth colour_depth(bool has_colours, int colours);

struct CellStyle {
  int pair;      // colour pair number; 0 is light grey on black
  bool bold;     // a bright foreground where the terminal has only eight colours
  bool reverse;  // a background other than black where it has none
  bool operator==(const CellStyle&) const = default;
};

CellStyle cell_style(uint8_t fg, uint8_t bg, ColourDepth depth);

// The colours of pair n (1 .. pair_count(depth) - 1), as terminal colour numbers.
struct PairColours {
  int fg;
  int bg;
};
PairColours pair_colours(int pair, ColourDepth depth);
int pair_count(ColourDepth depth);

}  // namespace rx
