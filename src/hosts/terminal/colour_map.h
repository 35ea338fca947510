// The text palette (0 black, 1 blue, ... 7 light grey, 8..15 their bright versions) on a
// terminal's colours, whose order is ISO 6429's (1 red, 4 blue), in as many colours as the
// terminal has: 16 and more, 8 (bright foregrounds as bold), or none.
#pragma once

#include <cstdint>

namespace rx {

// The terminal's colour number for a palette colour 0..7.
int terminal_colour(int palette);

enum class ColourDepth : uint8_t { none, eight, sixteen };

ColourDepth colour_depth(bool has_colours, int colours);

}  // namespace rx
