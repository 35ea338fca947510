/*
 * Drives the console calls against a headless host and reads the result back from the shared
 * screen model: cursor position, current colours and single cells. The tests write with gotoxy,
 * the colour setters and cprintf, then compare cells or the text the host makes of them. Columns
 * and rows count from 1, and a cell holds its glyph, foreground and background. Because that model
 * is shared, it is reset before each test.
 */
#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"
#include "platform/model.h"

namespace rx {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // The host member is constructed before SetUp runs, so the reset happens with a host already in
  // place.
  void SetUp() override { platform_reset(); }
  HeadlessHost host;
  static Screen& s() { return screen(); }
};

struct CursorCase {
  const char* name;
  int x, y;          // start
  const char* text;  // written with cprintf("%s")
  int ex, ey;        // cursor afterwards
};

TEST_F(ConsoleTest, CursorMovesAsTheBytesSay) {
  // In the wrap case 'a' lands in column 79 and 'b' in column 80, which moves the cursor to column
  // 1 of row 4 at once, without waiting for another character.
  const CursorCase cases[] = {
      {"line feed keeps the column", 19, 5, "\n", 19, 6},
      {"carriage return", 40, 7, "\r", 1, 7},
      {"cr lf starts the next row", 40, 7, "\r\n", 1, 8},
      {"80th character wraps", 79, 3, "ab", 1, 4},
      {"backspace", 10, 2, "\b", 9, 2},
      {"backspace in column 1 stays", 1, 2, "\b", 1, 2},
      {"bell keeps the cursor", 33, 12, "\a", 33, 12},
      {"line feed on row 25 scrolls", 12, 25, "\n", 12, 25},
      {"character at (80, 25) scrolls", 80, 25, "x", 1, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gotoxy(c.x, c.y);
    cprintf("%s", c.text);
    EXPECT_EQ(s().cx, c.ex);
    EXPECT_EQ(s().cy, c.ey);
  }
}

TEST_F(ConsoleTest, GotoxyOutsideTheScreenIsIgnored) {
  gotoxy(10, 10);
  // Each pair breaks one limit by a single step, except the last, which is negative in both. The
  // cursor must stay at (10, 10) rather than be clamped to the edge.
  const int bad[][2] = {{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-3, -3}};
  for (const auto& b : bad) {
    gotoxy(b[0], b[1]);
    EXPECT_EQ(s().cx, 10);
    EXPECT_EQ(s().cy, 10);
  }
  gotoxy(80, 25);
  EXPECT_EQ(s().cx, 80);
  EXPECT_EQ(s().cy, 25);
}

TEST_F(ConsoleTest, BackgroundCountsModuloEight) {
  // Bit 3 of the value is dropped: 14 becomes 6 and 8 becomes 0. It must not spill into the
  // foreground, which stays 12.
  const int cases[][2] = {{14, 6}, {9, 1}, {1, 1}, {0, 0}, {7, 7}, {8, 0}};
  for (const auto& c : cases) {
    textcolor(12);
    textbackground(c[0]);
    EXPECT_EQ(s().bg, c[1]) << c[0];
    EXPECT_EQ(s().fg, 12);
  }
}

TEST_F(ConsoleTest, StartsLightGreyOnBlackAndClearsInCurrentColours) {
  EXPECT_EQ(s().fg, 7);
  EXPECT_EQ(s().bg, 0);
  textcolor(15);
  textbackground(1);
  gotoxy(30, 20);
  clrscr();
  EXPECT_EQ(s().cx, 1);
  EXPECT_EQ(s().cy, 1);
  EXPECT_EQ(s().at(80, 25), (Cell{' ', 15, 1}));
}

TEST_F(ConsoleTest, GlyphsTakeTheCurrentColoursAndControlBytesAreGlyphs) {
  textcolor(14);
  textbackground(1);
  gotoxy(5, 3);
  // Byte 27 is the escape character elsewhere, but here it takes a cell like the others.
  cprintf("%c%c%c%c", 2, 3, 219, 27);
  EXPECT_EQ(s().at(5, 3), (Cell{2, 14, 1}));
  EXPECT_EQ(s().at(6, 3), (Cell{3, 14, 1}));
  EXPECT_EQ(s().at(7, 3), (Cell{219, 14, 1}));
  EXPECT_EQ(s().at(8, 3), (Cell{27, 14, 1}));
  EXPECT_EQ(HeadlessHost::text_at(5, 3, 3), "☻♥█");
}

TEST_F(ConsoleTest, ScrollMovesEverythingUpWithABlankRowInCurrentColours) {
  gotoxy(1, 1);
  cprintf("top");
  gotoxy(1, 2);
  cprintf("second");
  textbackground(4);
  gotoxy(1, 25);
  cprintf("\n");
  // Row 2 has moved to row 1 and "top" is gone. The new row 25 takes background 4, set just before
  // the line feed.
  EXPECT_EQ(HeadlessHost::text_at(1, 1, 6), "second");
  EXPECT_EQ(s().at(1, 25), (Cell{' ', 7, 4}));
}

TEST_F(ConsoleTest, FormatsPadWithBlanksOnTheLeft) {
  struct {
    const char* fmt;
    int value;
    const char* out;
  } cases[] = {{"%d", 585, "585"}, {"%2d", 3, " 3"},     {"%2d", 11, "11"},
               {"%3d", 0, "  0"},  {"%6d", 0, "     0"}, {"%6d", 9360, "  9360"},
               {"%c", 'A', "A"},   {"%6d", -5, "    -5"}};
  for (const auto& c : cases) {
    gotoxy(1, 1);
    // Ten blanks wipe the previous case, whose longest output is six characters, so that padding
    // cannot pass on leftovers.
    cprintf("%s", "          ");
    gotoxy(1, 1);
    cprintf(c.fmt, c.value);
    EXPECT_EQ(HeadlessHost::text_at(1, 1, static_cast<int>(strlen(c.out))), c.out) << c.fmt;
    EXPECT_EQ(s().cx, 1 + static_cast<int>(strlen(c.out)));
  }
}

TEST_F(ConsoleTest, BellIsCountedNotDrawn) {
  gotoxy(3, 3);
  cprintf("\a");
  EXPECT_EQ(s().bells, 1u);
  EXPECT_EQ(s().at(3, 3).ch, ' ');
}

TEST_F(ConsoleTest, PrintfGoesToStandardOutputNotTheScreen) {
  std::string before = HeadlessHost::text();
  rx::printf("\nRingelix %d\n", 7);
  EXPECT_EQ(host.stdout_text(), "\nRingelix 7\n");
  EXPECT_EQ(HeadlessHost::text(), before);
}

}  // namespace
}  // namespace rx
