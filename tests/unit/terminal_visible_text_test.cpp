// Outside text printed on a terminal: no byte of it can act as a control.
#include <gtest/gtest.h>

#include <string>

#include "hosts/common/visible_text.h"

namespace rx {
namespace {

// Each row gives outside text and the exact escaped form expected from visible(), so a change to
// any escape's spelling shows up here.
struct Case {
  const char* what;
  // A std::string, because the text may hold a NUL: the C0 row passes length 9 to keep its last
  // byte, expected as \x00.
  std::string text;
  // When false, even well-formed multi-byte characters are escaped byte by byte: c3 b6 stays as it
  // is under true but becomes \xc3\xb6 here.
  bool utf8;
  std::string shown;
};

TEST(VisibleText, ControlsBecomeEscapes) {
  const Case cases[] = {
      {"plain text stays", "xterm-256color", true, "xterm-256color"},
      {"a name that switches screens, hides the cursor and sets the title",
       "x\x1b[?1049h\x1b[?25l\x1b]2;owned\a", true, "x\\e[?1049h\\e[?25l\\e]2;owned\\a"},
      {"C0 controls by name or number", std::string("\t\n\r\b\f\v\x01\x7f\0", 9), true,
       "\\t\\n\\r\\b\\f\\v\\x01\\x7f\\x00"},
      {"a backslash is doubled", "a\\eb", true, "a\\\\eb"},
      {"UTF-8 letters stay", "J\xc3\xb6rg \xe2\x82\xac", true, "J\xc3\xb6rg \xe2\x82\xac"},
      {"C1 CSI in UTF-8", "\xc2\x9b?25l", true, "\\xc2\\x9b?25l"},
      {"raw 8-bit CSI", "\x9b?25l", true, "\\x9b?25l"},
      {"a cut-off UTF-8 character", "\xc3", true, "\\xc3"},
      {"overlong UTF-8", "\xc0\xaf", true, "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", true, "\\xed\\xa0\\x80"},
      {"outside UTF-8 every high byte", "J\xc3\xb6rg \x9b", false, "J\\xc3\\xb6rg \\x9b"},
  };
  for (const Case& c : cases) EXPECT_EQ(visible(c.text, c.utf8), c.shown) << c.what;
}

}  // namespace
}  // namespace rx
