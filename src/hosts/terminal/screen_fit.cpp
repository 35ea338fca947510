/*
 * Both results follow from the size passed in alone; nothing is kept between calls.
 */
#include "hosts/terminal/screen_fit.h"

#include <sstream>

#include "platform/console.h"

namespace rx {

Placement place_screen(int lines, int cols) {
  if (lines < kRows || cols < kCols) return {false, 0, 0};
  // An odd spare line goes below: 30 lines give top 2 and leave 3 underneath.
  return {true, (lines - kRows) / 2, (cols - kCols) / 2};
}

std::vector<std::string> too_small_message(int lines, int cols) {
  std::ostringstream size;
  size << "Ringelix needs a terminal of " << kCols << "x" << kRows << "; this one is " << cols
       << "x" << lines << ".";
  // Keys are not read while the game waits for room, so the way out is told too.
  const std::string paragraphs[] = {size.str(), "Ctrl-C ends the game."};
  std::vector<std::string> out;
  for (const std::string& paragraph : paragraphs) {
    std::istringstream words(paragraph);
    std::string word;
    // Starts each paragraph on a new line and keeps out.back() off an empty vector.
    bool first = true;
    while (words >> word) {
      // A word wider than a line is cut, not continued: at 4 columns "Ringelix" becomes "Ring".
      if (!first && out.back().size() + 1 + word.size() <= size_t(cols))
        out.back() += " " + word;
      else
        out.push_back(word.substr(0, size_t(cols > 0 ? cols : 0)));
      first = false;
    }
  }
  return out;
}

}  // namespace rx
