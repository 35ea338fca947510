/*
 * Centres the fixed-size screen in the terminal and, for one too small, words a notice wrapped to
 * its width.
 */
#include "platform/terminal/screen_fit.h"

#include <sstream>

#include "platform/console.h"

namespace rx {

Placement place_screen(int lines, int cols) {
  if (lines < kRows || cols < kCols) return {false, 0, 0};
  // Division rounds down, so 3 spare lines put 1 above and 2 below.
  return {true, (lines - kRows) / 2, (cols - kCols) / 2};
}

std::vector<std::string> too_small_message(int lines, int cols) {
  std::ostringstream text;
  text << "Ringelix needs a terminal of " << kCols << "x" << kRows << "; this one is " << cols
       << "x" << lines << ".";
  std::istringstream words(text.str());
  std::vector<std::string> out;
  std::string word;
  while (words >> word) {
    // The 1 counts the joining space; a word wider than the line is cut.
    if (!out.empty() && out.back().size() + 1 + word.size() <= size_t(cols))
      out.back() += " " + word;
    else
      out.push_back(word.substr(0, size_t(cols > 0 ? cols : 0)));
  }
  return out;
}

}  // namespace rx
