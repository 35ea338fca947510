#include "platform/terminal/term_profile.h"

#include <curses.h>
// Last: term.h defines macros with everyday names.
#include <term.h>

namespace rx {

namespace {

const char* cap(const char* name) {
  const char* s = tigetstr(name);
  return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

// Padding ("$<5>") is for terminals on slow serial lines; a pseudo-terminal needs none, and
// written out it would show as text.
std::string unpad(const char* s) {
  std::string out;
  for (const char* p = s; p && *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end && *end != '>') ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string str(const char* name) {
  return unpad(cap(name));
}

const char* cup_cap = nullptr;
const char* cuf_cap = nullptr;

std::string cup(int row, int col) {
  return unpad(tiparm(cup_cap, row, col));
}
std::string cuf(int n) {
  return unpad(tiparm(cuf_cap, n));
}

}  // namespace

TermProfile load_term_profile(ColourDepth depth) {
  TermProfile p;
  p.depth = depth;
  p.bce = tigetflag("bce") > 0;
  p.xenl = tigetflag("xenl") > 0;
  p.sgr0 = str("sgr0");
  p.bold = str("bold");
  p.rev = str("rev");
  p.smacs = str("smacs");
  p.rmacs = str("rmacs");
  p.clear = str("clear");
  p.el = str("el");
  p.cub1 = str("cub1");
  // The newline's cub1 on some descriptions would move down too.
  if (p.cub1 != "\b") p.cub1.clear();
  if (const char* af = cap("setaf"))
    for (int n = 0; n < (depth == ColourDepth::sixteen ? 16 : 8); ++n)
      p.setaf[n] = unpad(tiparm(af, n));
  if (const char* ab = cap("setab"))
    for (int n = 0; n < 8; ++n) p.setab[n] = unpad(tiparm(ab, n));
  cup_cap = cap("cup");
  cuf_cap = cap("cuf");
  p.cup = cup;
  p.cuf = cuf_cap ? cuf : nullptr;
  return p;
}

}  // namespace rx
