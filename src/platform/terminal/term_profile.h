// The terminal description's strings for drawing and for the terminal's modes, read once
// the description is loaded (terminfo::load).
#pragma once

#include <string>

#include "platform/terminal/tty_writer.h"

namespace rx {

TermProfile load_term_profile();

// What the program switches on for its run, and what gives the terminal back: at start and
// end, around a suspend, and again after the program was stopped and continued, since the
// shell or another program may have changed them meanwhile.
struct TermModes {
  // The program's own screen, line drawing ready, insert mode off, wrapping on, the keypad
  // in application mode.
  std::string enter;
  // The cursor shown, the keypad in its usual mode, the user's screen.
  std::string leave;
  std::string hide_cursor;
  std::string show_cursor;
};
TermModes load_term_modes();

}  // namespace rx
