#include "hosts/terminal/colour_map.h"

namespace rx {

int terminal_colour(int palette) {
  // The text palette swaps blue with red and cyan with brown against the terminal's order.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[palette & 7];
}

ColourDepth colour_depth(bool has_colours, int colours) {
  if (!has_colours || colours < 8) return ColourDepth::none;
  return colours >= 16 ? ColourDepth::sixteen : ColourDepth::eight;
}

}  // namespace rx
