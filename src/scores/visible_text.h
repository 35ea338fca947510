// Outside strings (HOME, XDG_STATE_HOME, the paths made of them) as they may go to a
// terminal: control characters, C1 controls and bytes that are not UTF-8 are written as
// escapes (\x1b, \u009b), and a backslash as two, so that what is shown cannot move the
// cursor, change colours or set the window's title.
#pragma once

#include <string>
#include <string_view>

namespace rx::scores {

std::string visible_text(std::string_view s);

}  // namespace rx::scores
