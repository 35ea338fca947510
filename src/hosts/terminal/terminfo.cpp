#include "hosts/terminal/terminfo.h"

#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
// Last: term.h defines macros with everyday names.
#include <term.h>

namespace rx::terminfo {

namespace {

// Whether a parameterised capability takes numbers only, the game's only kind of parameter.
// One that prints or measures a string (%s, %l, with printf's flags and width) would read
// the numbers as pointers to text.
bool takes_numbers_only(const char* format) {
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '\'') {  // a character constant, %'c'
      if (!p[1] || !p[2]) break;
      p += 2;
      continue;
    }
    if (*p == '{') {  // a number constant, %{nn}
      while (*p && *p != '}') ++p;
      if (!*p) break;
      continue;
    }
    // Flags; a "-" or "+" only after ":", without which they are operators.
    if (*p == ':') {
      ++p;
      while (*p && std::strchr("-+# ", *p)) ++p;
    }
    while (*p == '#' || *p == ' ') ++p;
    while ((*p >= '0' && *p <= '9') || *p == '.') ++p;
    if (*p == 's' || *p == 'l') return false;
    if (!*p) break;
  }
  return true;
}

// The capabilities the game fills in with numbers (see term_profile.cpp).
constexpr const char* kNumericCapabilities[] = {"cup", "cuf", "setaf", "setab"};

}  // namespace

std::string load(int fd) {
  const char* term = std::getenv("TERM");
  if (!term || !*term) return "TERM is not set; cannot play without knowing the terminal";
  // The description is read from a file: without a descriptor to spare, the look-up would
  // fail as if the terminal were unknown.
  int spare = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (spare < 0)
    return std::string("cannot read the terminal description: ") + std::strerror(errno);
  close(spare);
  int err = 0;
  if (setupterm(term, fd, &err) != OK)
    return std::string("unknown terminal type '") + term + "' (TERM); cannot play on it";
  if (!lookup("cup")) {
    unload();
    return std::string("terminal type '") + term +
           "' (TERM) cannot position the cursor; cannot play on it";
  }
  // Checked before any is used: a description may hold anything.
  for (const char* name : kNumericCapabilities) {
    const char* format = lookup(name);
    if (format && (!takes_numbers_only(format) || fill(format, 0, 0).empty())) {
      unload();
      return std::string("terminal type '") + term + "' (TERM) has a " + name +
             " the game cannot use; cannot play on it";
    }
  }
  return "";
}

void unload() {
  if (cur_term) del_curterm(cur_term);
  cur_term = nullptr;
}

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
  return unpad(lookup(name));
}

const char* lookup(const char* name) {
  if (!cur_term) return nullptr;
  const char* s = tigetstr(name);
  return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

std::string fill(const char* capability, int a, int b) {
  return capability ? unpad(tiparm(capability, a, b)) : "";
}

bool flag(const char* name) {
  return cur_term && tigetflag(name) > 0;
}

int number(const char* name) {
  int n = cur_term ? tigetnum(name) : -1;
  return n >= 0 ? n : -1;
}

}  // namespace rx::terminfo
