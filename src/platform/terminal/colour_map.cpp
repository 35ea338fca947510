#include "platform/terminal/colour_map.h"

namespace rx {

namespace {

// Light grey on black takes pair 0, the pair every terminal starts in; black on black, whose
// number that would be, takes light grey's place.
constexpr int kGreyOnBlack = 7 * 8 + 0;

int swap_grey(int n) {
  return n == kGreyOnBlack ? 0 : n == 0 ? kGreyOnBlack : n;
}

int fg_colour(int fg, ColourDepth depth) {
  if (depth == ColourDepth::sixteen && fg >= 8) return 8 + curses_colour(fg - 8);
  return curses_colour(fg & 7);
}

}  // namespace

int curses_colour(int palette) {
  // The text palette swaps blue with red and cyan with brown against the terminal's order.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[palette & 7];
}

ColourDepth colour_depth(bool has_colours, int colours) {
  if (!has_colours || colours < 8) return ColourDepth::none;
  return colours >= 16 ? ColourDepth::sixteen : ColourDepth::eight;
}

CellStyle cell_style(uint8_t fg, uint8_t bg, ColourDepth depth) {
  fg &= 15;
  bg &= 7;
  switch (depth) {
    case ColourDepth::sixteen:
      return {swap_grey(fg * 8 + bg), false, false};
    case ColourDepth::eight:
      return {swap_grey((fg & 7) * 8 + bg), fg >= 8, false};
    case ColourDepth::none:
      break;
  }
  return {0, fg >= 8, bg != 0};
}

int pair_count(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::sixteen:
      return 16 * 8;
    case ColourDepth::eight:
      return 8 * 8;
    case ColourDepth::none:
      break;
  }
  return 1;
}

PairColours pair_colours(int pair, ColourDepth depth) {
  int n = swap_grey(pair);
  return {fg_colour(n / 8, depth), curses_colour(n % 8)};
}

}  // namespace rx
