// Where the 80x25 screen stands in a terminal of any size: centred in a larger one; in a
// smaller one not at all, and a short message in its place.
#pragma once

#include <string>
#include <vector>

namespace rx {

struct Placement {
  bool fits;
  int top;   // terminal row of the screen's row 1, from 0
  int left;  // terminal column of the screen's column 1, from 0
};

Placement place_screen(int lines, int cols);

// The message for a terminal of cols x lines, broken into lines no wider than cols.
std::vector<std::string> too_small_message(int lines, int cols);

}  // namespace rx
