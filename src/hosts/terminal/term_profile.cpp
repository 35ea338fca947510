#include "hosts/terminal/term_profile.h"

#include <string>

#include "hosts/terminal/colour_map.h"
#include "hosts/terminal/terminfo.h"

namespace rx {

std::string NumericCapability::operator()(int a, int b) const {
  return terminfo::fill(format.c_str(), a, b);
}

TermProfile load_term_profile() {
  using terminfo::str;
  TermProfile p;
  const char* af = terminfo::lookup("setaf");
  const char* ab = terminfo::lookup("setab");
  p.depth = colour_depth(af && ab, terminfo::number("colors"));
  p.bce = terminfo::flag("bce");
  p.xenl = terminfo::flag("xenl");
  p.sgr0 = str("sgr0");
  p.bold = str("bold");
  p.rev = str("rev");
  p.smacs = str("smacs");
  p.rmacs = str("rmacs");
  p.clear = str("clear");
  p.el = str("el");
  p.cub1 = str("cub1");
  // cub1 is used only where it is a backspace: on some descriptions it also moves down.
  if (p.cub1 != "\b") p.cub1.clear();
  if (p.depth != ColourDepth::none) {
    for (int n = 0; n < (p.depth == ColourDepth::sixteen ? 16 : 8); ++n)
      p.setaf[n] = terminfo::fill(af, n);
    for (int n = 0; n < 8; ++n) p.setab[n] = terminfo::fill(ab, n);
  }
  p.cup.format = str("cup");
  p.cuf.format = str("cuf");
  return p;
}

TermModes load_term_modes() {
  using terminfo::str;
  TermModes m;
  // enacs: where smacs is shift-out (SO), the line-drawing set must first be designated G1.
  // rmir and smam: insert mode off and auto-margins on, whatever the last program left.
  m.enter = str("smcup") + str("enacs") + str("rmir") + str("smam") + str("smkx");
  m.leave = str("cnorm") + str("rmkx") + str("rmcup");
  m.hide_cursor = str("civis");
  m.show_cursor = str("cnorm");
  return m;
}

TermProfile xterm_profile() {
  TermProfile p;
  p.depth = ColourDepth::sixteen;
  p.bce = true;
  p.xenl = true;
  p.sgr0 = "\x1b(B\x1b[m";
  p.bold = "\x1b[1m";
  p.rev = "\x1b[7m";
  p.smacs = "\x1b(0";
  p.rmacs = "\x1b(B";
  p.clear = "\x1b[H\x1b[2J";
  p.el = "\x1b[K";
  p.cub1 = "\b";
  for (int n = 0; n < 8; ++n) {
    p.setaf[n] = "\x1b[3" + std::to_string(n) + "m";
    p.setaf[n + 8] = "\x1b[9" + std::to_string(n) + "m";
    p.setab[n] = "\x1b[4" + std::to_string(n) + "m";
  }
  p.cup.format = "\x1b[%i%p1%d;%p2%dH";
  p.cuf.format = "\x1b[%p1%dC";
  return p;
}

}  // namespace rx
