// The terminal description's strings as the host uses them: never with padding, which a
// terminal would show as text ("$<2>" after vt100's sgr0).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hosts/terminal/term_profile.h"
#include "hosts/terminal/terminfo.h"
#include "support/temp_dir.h"

namespace rx {
namespace {

TEST(TerminalTerminfo, UnpadDropsEveryDelay) {
  const std::pair<const char*, const char*> cases[] = {
      {"\033[m\017$<2>", "\033[m\017"},
      {"\033[?5h$<100/>\033[?5l", "\033[?5h\033[?5l"},
      {"$<5*>\033[K", "\033[K"},
      {"\033[H\033[J$<50>", "\033[H\033[J"},
      {"a$<1>b$<2>c", "abc"},
      {"$<5", "$<5"},  // not a delay: no closing bracket
      {"$x<5>", "$x<5>"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(terminfo::unpad(in), out) << in;
  EXPECT_EQ(terminfo::unpad(nullptr), "");
}

// The string capabilities with padding in the description of term, by infocmp.
std::vector<std::string> padded_capabilities(const std::string& term) {
  std::vector<std::string> names;
  FILE* p = popen(("infocmp -1 " + term + " 2>/dev/null").c_str(), "r");
  if (!p) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::string s = line;
    size_t eq = s.find('=');
    if (s.find("$<") == std::string::npos || eq == std::string::npos) continue;
    size_t start = s.find_first_not_of(" \t");
    names.push_back(s.substr(start, eq - start));
  }
  pclose(p);
  return names;
}

class Description {
 public:
  explicit Description(const char* term) {
    const char* old = std::getenv("TERM");
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv("TERM", term, 1);
    fd_ = open("/dev/null", O_RDWR);
    error_ = terminfo::load(fd_);
  }
  ~Description() {
    terminfo::unload();
    close(fd_);
    if (had_)
      setenv("TERM", old_.c_str(), 1);
    else
      unsetenv("TERM");
  }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  bool had_ = false;
  std::string old_, error_;
};

TEST(TerminalTerminfo, NoPaddingReachesTheTerminal) {
  for (const char* term : {"vt100", "vt102", "vt220", "xterm", "linux"}) {
    SCOPED_TRACE(term);
    std::vector<std::string> padded = padded_capabilities(term);
    ASSERT_FALSE(padded.empty()) << "infocmp shows no padding";
    Description d(term);
    ASSERT_EQ(d.error(), "");
    for (const std::string& name : padded) {
      std::string s = terminfo::str(name.c_str());
      EXPECT_FALSE(s.empty()) << name;
      EXPECT_EQ(s.find("$<"), std::string::npos) << name << ": " << s;
    }
    // What the host writes: the drawing strings, the modes, the reset sequence of a crash.
    TermProfile p = load_term_profile();
    TermModes m = load_term_modes();
    for (const std::string* s : {&p.sgr0, &p.bold, &p.rev, &p.smacs, &p.rmacs, &p.clear, &p.el,
                                 &m.enter, &m.leave, &m.hide_cursor, &m.show_cursor})
      EXPECT_EQ(s->find("$<"), std::string::npos) << *s;
    EXPECT_EQ(p.cup(2, 3).find("$<"), std::string::npos);
  }
}

TEST(TerminalTerminfo, Vt100) {
  Description d("vt100");
  ASSERT_EQ(d.error(), "");
  EXPECT_EQ(terminfo::str("sgr0"), "\033[m\017");
  EXPECT_EQ(terminfo::fill(terminfo::lookup("cup"), 2, 3), "\033[3;4H");
  EXPECT_EQ(terminfo::str("smcup"), "");
  EXPECT_EQ(terminfo::number("colors"), -1);
  EXPECT_TRUE(terminfo::flag("xenl"));
  EXPECT_EQ(load_term_profile().sgr0 + load_term_modes().leave, "\033[m\017\033[?1l\033>");
  // The line-drawing set named for shift-out (smacs is ^N), wrapping on, the keypad in
  // application mode.
  EXPECT_EQ(load_term_modes().enter, "\033(B\033)0\033[?7h\033[?1h\033=");
}

TEST(TerminalTerminfo, UnusableDescriptions) {
  EXPECT_NE(Description("no-such-terminal").error().find("unknown terminal type"),
            std::string::npos);
  EXPECT_NE(Description("dumb").error().find("cannot position the cursor"), std::string::npos);
}

// Descriptions compiled into a directory of their own, each xterm's with one capability
// changed; TERMINFO points there for the test's process.
class CompiledDescriptions {
 public:
  CompiledDescriptions() {
    dir_ = make_temp_dir("rx-terminfo");
    setenv("TERMINFO", dir_.c_str(), 1);
  }
  ~CompiledDescriptions() {
    unsetenv("TERMINFO");
    std::system(("rm -rf " + dir_).c_str());
  }
  // Compiles "name|, capability, use=xterm-256color,"; false when tic refuses it.
  bool add(const std::string& name, const std::string& capability) {
    std::string source = dir_ + "/" + name + ".src";
    FILE* f = std::fopen(source.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "%s|test,\n\t%s, use=xterm-256color,\n", name.c_str(), capability.c_str());
    std::fclose(f);
    return std::system(("tic -x -o " + dir_ + " " + source + " 2>/dev/null").c_str()) == 0;
  }

 private:
  std::string dir_;
};

// A capability the game fills in with numbers but that takes text would read them as
// pointers: the description is refused before anything is filled in.
TEST(TerminalTerminfo, CapabilitiesThatTakeTextAreRefused) {
  CompiledDescriptions compiled;
  const std::pair<const char*, const char*> refused[] = {
      {"rx-cup-s", "cup=\\E[%p1%s;%p2%sH"},  {"rx-cup-width", "cup=\\E[%p1%:-3s;%p2%dH"},
      {"rx-cuf-l", "cuf=\\E[%p1%l%dC"},      {"rx-setaf-s", "setaf=\\E[3%p1%sm"},
      {"rx-setab-s", "setab=\\E[4%p1%10sm"},
  };
  for (const auto& [name, capability] : refused) {
    ASSERT_TRUE(compiled.add(name, capability)) << capability;
    std::string capability_name(capability, std::strchr(capability, '=') - capability);
    EXPECT_NE(Description(name).error().find("has a " + capability_name + " the game cannot use"),
              std::string::npos)
        << capability;
  }
  // Numbers only, whatever they look like: an addition, a character constant, a number.
  ASSERT_TRUE(compiled.add("rx-cup-numbers", "cup=\\E[%p1%p2%+%'s'%+%{1}%+%d;%p2%2dH"));
  Description d("rx-cup-numbers");
  EXPECT_EQ(d.error(), "");
}

// The profile owns its strings: drawing with it needs no description loaded.
TEST(TerminalTerminfo, ProfileOutlivesTheDescription) {
  TermProfile p;
  {
    Description d("xterm");
    ASSERT_EQ(d.error(), "");
    p = load_term_profile();
  }
  EXPECT_EQ(p.cup(2, 3), "\033[3;4H");
  EXPECT_EQ(p.cuf(5), "\033[5C");
  EXPECT_EQ(p.setaf[1], "\033[31m");
}

}  // namespace
}  // namespace rx
