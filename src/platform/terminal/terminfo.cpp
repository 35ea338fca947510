/*
 * Loads the terminal's description through curses and answers queries about its capabilities.
 * load() has to succeed first: it sets the library's global cur_term, which the queries check, so
 * before it and after unload() they report a capability as absent. Text from str() and fill() has
 * its padding marks removed.
 */
#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
// Last: term.h defines macros with everyday names.
#include <term.h>

namespace rx::terminfo {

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
  // Given a place for the error, setupterm() returns on failure instead of ending the process.
  if (setupterm(term, fd, &err) != OK)
    return std::string("unknown terminal type '") + term + "' (TERM); cannot play on it";
  if (!lookup("cup")) {
    unload();
    return std::string("terminal type '") + term +
           "' (TERM) cannot position the cursor; cannot play on it";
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
    // A delay mark such as $<5> is skipped whole, so "a$<5>b" gives "ab"; one without its > is
    // copied as text.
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
  // tigetstr() answers -1 for a name that is no string capability; callers see null for that too.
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
  // tigetnum() gives -2 for a name that is not numeric; callers see only -1.
  return n >= 0 ? n : -1;
}

}  // namespace rx::terminfo
