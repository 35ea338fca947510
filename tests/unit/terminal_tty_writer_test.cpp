#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/tty_writer.h"

namespace rx {
namespace {

std::string ansi_cup(int row, int col) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
  return buf;
}

std::string ansi_cuf(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[%dC", n);
  return buf;
}

// The strings of a 16-colour terminal that erases in the current background.
TermProfile xterm_like(ColourDepth depth = ColourDepth::sixteen) {
  TermProfile p;
  p.depth = depth;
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
  p.cup = ansi_cup;
  p.cuf = ansi_cuf;
  return p;
}

// Just enough of a terminal to replay what the writer sends: cursor moves, SGR colours,
// erase, clear and UTF-8 text. Cells hold the code point and the colours they were drawn in.
struct MiniTerm {
  struct TCell {
    char32_t ch = ' ';
    int fg = -1, bg = -1;
    bool bold = false, rev = false;
  };
  TCell cells[kRows][kCols];
  int row = 0, col = 0, fg = -1, bg = -1;
  bool bold = false, rev = false;

  void feed(const std::string& s) {
    size_t k = 0;
    while (k < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[k]);
      if (c == 0x1b) {
        if (s[k + 1] == '(') {
          k += 3;
          continue;
        }
        size_t end = k + 2;
        while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7e)) ++end;
        csi(s.substr(k + 2, end - k - 2), s[end]);
        k = end + 1;
      } else if (c == '\b') {
        if (col > 0) --col;
        ++k;
      } else if (c == '\r') {
        col = 0;
        ++k;
      } else {
        char32_t u = c;
        int len = 1;
        if (c >= 0xE0) {
          u = (c & 0x0F) << 12 | (s[k + 1] & 0x3F) << 6 | (s[k + 2] & 0x3F);
          len = 3;
        } else if (c >= 0xC0) {
          u = (c & 0x1F) << 6 | (s[k + 1] & 0x3F);
          len = 2;
        }
        ASSERT_LT(col, kCols);
        cells[row][col] = {u, fg, bg, bold, rev};
        ++col;
        k += static_cast<size_t>(len);
      }
    }
  }
  void csi(const std::string& params, char final) {
    int a = 0, b = 0;
    bool second = false;
    for (char ch : params) {
      if (ch == ';')
        second = true;
      else
        (second ? b : a) = (second ? b : a) * 10 + (ch - '0');
    }
    switch (final) {
      case 'H':
        row = params.empty() ? 0 : a - 1;
        col = params.empty() ? 0 : b - 1;
        break;
      case 'C':
        col += a;
        break;
      case 'J':
        for (auto& line : cells)
          for (auto& cell : line) cell = {U' ', fg, bg, false, false};
        break;
      case 'K':
        for (int x = col; x < kCols; ++x) cells[row][x] = {U' ', fg, bg, false, false};
        break;
      case 'm':
        if (params.empty()) {
          fg = bg = -1;
          bold = rev = false;
        } else if (a == 1) {
          bold = true;
        } else if (a == 7) {
          rev = true;
        } else if (a >= 30 && a <= 37) {
          fg = a - 30;
        } else if (a >= 90 && a <= 97) {
          fg = a - 90 + 8;
        } else if (a >= 40 && a <= 47) {
          bg = a - 40;
        }
        break;
      default:
        FAIL() << "unexpected sequence " << params << final;
    }
  }
};

class TtyWriterTest : public ::testing::Test {
 protected:
  TtyWriterTest() : writer(xterm_like(), glyphs) {
    for (int b = 0; b < 256; ++b) glyphs[b] = glyph_for(uint8_t(b), true);
    out.reserve(1 << 16);
  }
  std::string draw() {
    out.clear();
    writer.frame(screen, out);
    term.feed(out);
    return out;
  }
  // What the terminal shows matches the model everywhere, blanks by their background.
  void expect_terminal_shows_model() {
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kCols; ++x) {
        const Cell& c = screen.cells[y][x];
        const MiniTerm::TCell& t = term.cells[y][x];
        SCOPED_TRACE(testing::Message() << "cell (" << x + 1 << ", " << y + 1 << ")");
        ASSERT_EQ(t.ch, c.ch == 0 ? U' ' : kCp437[c.ch]);
        ASSERT_EQ(t.bg, terminal_colour(c.bg));
        if (t.ch != U' ') {
          ASSERT_EQ(t.fg, c.fg >= 8 ? 8 + terminal_colour(c.fg - 8) : terminal_colour(c.fg));
        }
      }
  }
  void set(int x, int y, uint8_t ch, uint8_t fg, uint8_t bg = 0) {
    screen.cells[y - 1][x - 1] = Cell{ch, fg, bg};
  }

  Glyph glyphs[256];
  TtyWriter writer;
  Screen screen;
  MiniTerm term;
  std::string out;
};

TEST_F(TtyWriterTest, AStepOfTheHeadCostsABackspaceAndTwoGlyphs) {
  set(10, 2, 2, 14);
  draw();
  set(10, 2, ' ', 14);
  set(11, 2, 2, 14);
  draw();  // the cursor stood at the end of the last frame's writes
  set(11, 2, ' ', 14);
  set(12, 2, 2, 14);
  EXPECT_EQ(draw(), "\b \u263B");
  expect_terminal_shows_model();
}

TEST_F(TtyWriterTest, AnUnchangedScreenCostsNothingAndBlanksIgnoreTheirForeground) {
  draw();
  EXPECT_EQ(draw(), "");
  for (int x = 1; x <= kCols; ++x) set(x, 5, ' ', 14);  // other foreground, same look
  EXPECT_EQ(draw(), "");
}

TEST_F(TtyWriterTest, ColoursAreSentOnlyWhenTheyChange) {
  draw();
  set(5, 5, 219, 1);
  set(6, 5, 219, 1);
  set(7, 5, 'A', 15, 1);
  EXPECT_EQ(draw(), "\x1b[5;5H\x1b[34m\u2588\u2588\x1b[97m\x1b[44mA");
  expect_terminal_shows_model();
}

TEST_F(TtyWriterTest, BrightColoursAreBoldOnEightColourTerminals) {
  writer = TtyWriter(xterm_like(ColourDepth::eight), glyphs);
  draw();
  set(1, 3, 'x', 14);
  set(2, 3, 'y', 6);
  EXPECT_EQ(draw(), "\x1b[3;1H\x1b[1m\x1b[33mx\x1b(B\x1b[m\x1b[33m\x1b[40my");
}

TEST_F(TtyWriterTest, AForgottenTerminalIsClearedAndDrawnWhole) {
  set(1, 1, 'R', 15);
  draw();
  writer.forget();
  std::string again = draw();
  // From a known pen, in black, which the terminal's erase fills in.
  EXPECT_EQ(again.rfind("\x1b(B\x1b[m\x1b[40m\x1b[H\x1b[2J", 0), 0u) << again;
  expect_terminal_shows_model();
}

TEST_F(TtyWriterTest, RandomFramesAlwaysLeaveTheTerminalShowingTheModel) {
  std::mt19937 rng(7);
  const uint8_t glyph_pool[] = {' ', ' ', ' ', 219, 2, 3, '1', 'P', 201, 205, 0};
  for (int frame = 0; frame < 200; ++frame) {
    int changes = frame % 10 == 0 ? 2000 : int(rng() % 40);
    for (int k = 0; k < changes; ++k) {
      int x = 1 + int(rng() % kCols), y = 1 + int(rng() % kRows);
      set(x, y, glyph_pool[rng() % sizeof glyph_pool], uint8_t(rng() % 16),
          uint8_t(rng() % 3 == 0 ? rng() % 8 : 0));
    }
    draw();
    expect_terminal_shows_model();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace rx
