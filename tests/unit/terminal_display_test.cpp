// How the terminal host shows the model: glyphs in and out of UTF-8, the palette on the
// terminal's colours, where the screen stands, and the clock held while it cannot be seen.
#include <gtest/gtest.h>

#include "hosts/common/game_clock.h"
#include "hosts/terminal/colour_map.h"
#include "hosts/terminal/glyph_map.h"
#include "hosts/terminal/screen_fit.h"

namespace rx {
namespace {

using Kind = Glyph::Kind;

TEST(TerminalGlyphs, FallbackKeepsTheGameRecognisable) {
  struct Case {
    uint8_t byte;
    Glyph glyph;
  } cases[] = {
      {'A', {Kind::ascii, 'A'}},        {'7', {Kind::ascii, '7'}},
      {2, {Kind::ascii, '@'}},          {3, {Kind::ascii, '*'}},
      {219, {Kind::solid, ' '}},        {201, {Kind::line_drawing, 'l'}},
      {205, {Kind::line_drawing, 'q'}}, {187, {Kind::line_drawing, 'k'}},
      {186, {Kind::line_drawing, 'x'}}, {200, {Kind::line_drawing, 'm'}},
      {188, {Kind::line_drawing, 'j'}}, {196, {Kind::line_drawing, 'q'}},
      {206, {Kind::line_drawing, 'n'}}, {132, {Kind::ascii, 'a'}},
      {225, {Kind::ascii, 'B'}},        {0, {Kind::ascii, ' '}},
  };
  for (const Case& c : cases) EXPECT_EQ(glyph_for(c.byte, false), c.glyph) << int(c.byte);
}

TEST(TerminalGlyphs, FallbackSendsOnlyAscii) {
  for (int b = 0; b < 256; ++b) {
    Glyph g = glyph_for(uint8_t(b), false);
    EXPECT_GE(g.value, 0x20u) << b;
    EXPECT_LT(g.value, 0x7Fu) << b;
  }
}

TEST(TerminalColours, PaletteOrderOnTheTerminals) {
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // black blue green cyan red magenta brown grey
  for (int c = 0; c < 8; ++c) EXPECT_EQ(terminal_colour(c), expected[c]) << c;
}

TEST(TerminalColours, Depth) {
  EXPECT_EQ(colour_depth(false, 256), ColourDepth::none);
  EXPECT_EQ(colour_depth(true, 0), ColourDepth::none);
  EXPECT_EQ(colour_depth(true, 8), ColourDepth::eight);
  EXPECT_EQ(colour_depth(true, 16), ColourDepth::sixteen);
  EXPECT_EQ(colour_depth(true, 256), ColourDepth::sixteen);
}

TEST(TerminalFit, CentredInALargerTerminal) {
  Placement p = place_screen(30, 100);
  EXPECT_TRUE(p.fits);
  EXPECT_EQ(p.top, 2);
  EXPECT_EQ(p.left, 10);
  EXPECT_TRUE(place_screen(25, 80).fits);
  EXPECT_FALSE(place_screen(24, 80).fits);
  EXPECT_FALSE(place_screen(25, 79).fits);
}

TEST(TerminalFit, MessageNamesBothSizesTheWayOutAndFitsTheWidth) {
  std::vector<std::string> wide = too_small_message(24, 80);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0], "Ringelix needs a terminal of 80x25; this one is 80x24.");
  EXPECT_EQ(wide[1], "Ctrl-C ends the game.");
  std::string narrow;
  for (const std::string& line : too_small_message(10, 20)) {
    EXPECT_LE(line.size(), 20u) << line;
    narrow += line + " ";
  }
  EXPECT_NE(narrow.find("Ctrl-C ends the game."), std::string::npos) << narrow;
}

TEST(TerminalClock, HeldTimeDoesNotCount) {
  GameClock c;
  EXPECT_EQ(c.game_ns(1000), 1000);
  c.hold(GameClock::too_small, 1000);
  EXPECT_EQ(c.game_ns(5000), 1000);
  c.hold(GameClock::suspended, 6000);  // a second reason while held: still one stretch
  c.release(GameClock::too_small, 7000);
  EXPECT_TRUE(c.held());
  c.release(GameClock::suspended, 9000);
  EXPECT_FALSE(c.held());
  EXPECT_EQ(c.game_ns(9500), 1500);
  EXPECT_EQ(c.real_ns(2000), 10000);  // a deadline set in game time comes 8000 later
}

}  // namespace
}  // namespace rx
