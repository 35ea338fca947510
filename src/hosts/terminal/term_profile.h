// The terminfo strings for drawing and for the terminal's modes, copied out without their
// padding once the description is loaded (terminfo::load). They are owned strings: nothing
// refers to terminfo's memory after it is unloaded. The writer and the host each keep a
// copy; tests build profiles by hand.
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
  bool bce = false;   // back colour erase: an erase fills with the current background
  bool xenl = false;  // pending wrap: writing the last column does not wrap until the next
  std::string sgr0, bold, rev, smacs, rmacs, clear, el, cub1;
  std::string setaf[16];  // by the terminal's colour number
  std::string setab[8];
  NumericCapability cup;
  NumericCapability cuf;  // may be missing
};
TermProfile load_term_profile();

// The strings of xterm-256color's description in 16 colours, fixed, without terminfo: an
// asciicast is the same on every machine.
TermProfile xterm_profile();

// The modes the program sets for its run, and the strings that give them back. Sent at
// start and end, around a suspend, and again on SIGCONT: the shell or another program may
// have changed them meanwhile.
struct TermModes {
  // smcup enacs rmir smam smkx: the alternate screen, ACS enabled, insert mode off,
  // auto-margins on, keypad transmit mode.
  std::string enter;
  // cnorm rmkx rmcup: the cursor shown, keypad transmit mode off, the normal screen.
  std::string leave;
  std::string hide_cursor;
  std::string show_cursor;
};
TermModes load_term_modes();

}  // namespace rx
