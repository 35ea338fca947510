// The terminal description's strings for drawing and for the terminal's modes, read once
// the description is loaded (terminfo::load). Plain values, copied out of the description
// without their padding: nothing refers to its memory once it is unloaded; the writer and
// the host each keep their copy, and tests build profiles of their own without one.
#pragma once

#include <string>

#include "hosts/terminal/colour_map.h"

namespace rx {

// A capability with numeric parameters, kept as its format and filled in where it is
// written: cup's row and column from 0, cuf's count.
struct NumericCapability {
  std::string format;  // "" when the terminal has none
  std::string operator()(int a, int b = 0) const;
  explicit operator bool() const { return !format.empty(); }
};

// What the tty writer draws with.
struct TermProfile {
  ColourDepth depth = ColourDepth::none;
  bool bce = false;   // erasing fills with the current background, not the default one
  bool xenl = false;  // the last column can be written without the line wrapping at once
  std::string sgr0, bold, rev, smacs, rmacs, clear, el, cub1;
  std::string setaf[16];  // by the terminal's colour number
  std::string setab[8];
  NumericCapability cup;
  NumericCapability cuf;  // may be missing
};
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
