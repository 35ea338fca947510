#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/tty_writer.h"
#include "support/ansi_terminal.h"

namespace rx {
namespace {

// The strings of a 16-colour terminal that erases in the current background.
TermProfile xterm_like(ColourDepth depth = ColourDepth::sixteen) {
  return ansi_profile(depth, true, true);
}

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
        const VtModel::VtCell& t = term.cells[size_t(y)][size_t(x)];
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
  VtModel term{{kRows, kCols, /*bce=*/true, /*xenl=*/true, /*utf8=*/true}};  // the screen's size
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
