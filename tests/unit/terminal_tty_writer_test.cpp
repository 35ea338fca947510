#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "hosts/common/cp437.h"
#include "hosts/terminal/tty_writer.h"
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

// Ending a row with one erase fills what it erases with the pen of the moment: the erase's
// own background is set first, whatever the cell written before it needed.
TEST_F(TtyWriterTest, ARowEndedByAnEraseIsErasedInItsOwnBackground) {
  for (int x = 30; x <= kCols; ++x) set(x, 3, 'X', 7);
  draw();
  set(29, 3, 'A', 15, 4);  // written just before the erase, on red
  for (int x = 30; x <= kCols; ++x) set(x, 3, ' ', 7, 1);
  const std::string bytes = draw();
  EXPECT_NE(bytes.find("\x1b[K"), std::string::npos) << "the row's end was not erased";
  expect_terminal_shows_model();
}

// Beside a centred screen the terminal's line goes on past the screen: an erase to its end
// would colour the margin, so the screen's row is ended cell by cell.
TEST_F(TtyWriterTest, ARowEndedBlankBesideACentredScreenLeavesTheMarginAlone) {
  VtModel wide{{31, 100, /*bce=*/true, /*xenl=*/true, /*utf8=*/true}};
  writer.place(31, 100, 3, 10);
  for (int x = 1; x <= kCols; ++x) set(x, 5, 'X', 7);
  out.clear();
  writer.frame(screen, out);
  wide.feed(out);
  for (int x = 20; x <= kCols; ++x) set(x, 5, ' ', 7, 1);
  out.clear();
  writer.frame(screen, out);
  wide.feed(out);
  for (int x = 0; x < 100; ++x) {
    const VtModel::VtCell& c = wide.cells[3 + 4][size_t(x)];
    SCOPED_TRACE(testing::Message() << "terminal column " << x);
    EXPECT_EQ(c.ch, x < 10 || x >= 29 ? U' ' : U'X');
    EXPECT_EQ(c.bg, x >= 29 && x < 90 ? 4 : 0);  // the first frame cleared it all in black
  }
}

// After a write into the last column the cursor waits to wrap on a terminal with xenl and has
// wrapped on one without: either way the next move goes by an absolute position.
TEST_F(TtyWriterTest, AfterTheLastColumnTheNextMoveIsAbsolute) {
  for (bool xenl : {true, false}) {
    SCOPED_TRACE(xenl ? "xenl" : "no xenl");
    TtyWriter w(ansi_profile(ColourDepth::sixteen, true, xenl), glyphs);
    VtModel t{{kRows, kCols, true, xenl, true}};
    Screen s;
    s.cells[4][kCols - 1] = Cell{'A', 7, 0};
    out.clear();
    w.frame(s, out);
    t.feed(out);
    s.cells[4][kCols - 1] = Cell{'B', 7, 0};  // the same cell again
    out.clear();
    w.frame(s, out);
    EXPECT_EQ(out, "\x1b[5;80HB");
    t.feed(out);
    EXPECT_EQ(t.cells[4][kCols - 1].ch, U'B');
  }
}

// Where lines are drawn with the terminal's line-drawing set, a short gap is written again
// only in the set its cells need: letters never in it, lines never outside it.
TEST_F(TtyWriterTest, AGapIsWrittenAgainOnlyInTheLineDrawingStateItNeeds) {
  Glyph plain[256];
  for (int b = 0; b < 256; ++b) plain[b] = glyph_for(uint8_t(b), false);
  TtyWriter w(xterm_like(), plain);
  VtModel t{{kRows, kCols, true, true, false}};
  Screen s;
  const uint8_t row[] = {205, 205, 205, 205, 'a', 'b', 205, 205, 205, 'c'};
  for (int k = 0; k < 10; ++k) s.cells[4][10 + k] = Cell{row[k], 7, 0};
  auto show = [&] {
    out.clear();
    w.frame(s, out);
    t.feed(out);
    for (int k = 0; k < 10; ++k) {
      const VtModel::VtCell& c = t.cells[4][size_t(10 + k)];
      const Glyph& g = plain[s.cells[4][10 + k].ch];
      SCOPED_TRACE(testing::Message() << "column " << 11 + k);
      EXPECT_EQ(c.ch, g.value);
      EXPECT_EQ(c.acs, g.kind == Glyph::Kind::line_drawing);
    }
  };
  show();
  s.cells[4][13] = Cell{187, 7, 0};  // a line, then letters in the gap, then a line
  s.cells[4][16] = Cell{188, 7, 0};
  show();
  s.cells[4][15] = Cell{'d', 7, 0};  // a letter, then lines in the gap, then a letter
  s.cells[4][19] = Cell{'e', 7, 0};
  show();
}

// A step right over cells that look right costs the fewer bytes of the two ways: the cells
// written again or the move. A line character is three bytes in UTF-8, a letter one; the
// move is cuf, or cup where the terminal has none.
TEST_F(TtyWriterTest, AGapCostsTheFewerBytesOfItsCellsAndTheMove) {
  struct Case {
    uint8_t glyph;
    int gap;
    bool cuf;
  };
  const Case cases[] = {
      {'x', 4, true}, {'x', 6, true},  {205, 1, true},  {205, 2, true},
      {205, 4, true}, {205, 2, false}, {205, 3, false}, {'x', 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "glyph " << int(c.glyph) << ", gap " << c.gap
                                    << (c.cuf ? ", cuf" : ", no cuf"));
    TermProfile profile = xterm_like();
    if (!c.cuf) profile.cuf = NumericCapability{};
    writer = TtyWriter(profile, glyphs);
    term = VtModel{{kRows, kCols, true, true, true}};
    screen = Screen{};
    for (int x = 10; x <= 30; ++x) set(x, 5, c.glyph, 7);
    draw();
    set(10, 5, 'A', 7);
    set(11 + c.gap, 5, 'B', 7);
    const std::string bytes = draw();
    char glyph[4];
    const size_t cell = size_t(utf8_encode(kCp437[c.glyph], glyph));
    const size_t move = (c.cuf ? profile.cuf(c.gap) : profile.cup(4, 10 + c.gap)).size();
    const std::string to_a = profile.cup(4, 9);
    EXPECT_EQ(bytes.size(), to_a.size() + 1 + std::min(cell * size_t(c.gap), move) + 1) << bytes;
    expect_terminal_shows_model();
  }
}

}  // namespace
}  // namespace rx
