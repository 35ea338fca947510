// The tty writer's output on many kinds of terminal, replayed through a small model of a
// terminal and compared cell by cell with what the player is meant to see. The frames are
// seeded random ones: cells, colours, line-drawing glyphs, blanks, rows ending blank, screens
// mostly cleared, a head walking one cell a frame. Now and then a frame is repainted from a
// forgotten terminal, as after a resize or a suspend. Last, the message in place of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "hosts/terminal/glyph_map.h"
#include "hosts/terminal/tty_writer.h"
#include "platform/console.h"
#include "support/ansi_terminal.h"

namespace rx {
namespace {

struct TermCase {
  ColourDepth depth;
  bool bce, xenl, utf8;
  int lines, cols;
};

// Where the screen stands on the case's terminal: centred, as the host places it.
int top_of(const TermCase& c) {
  return (c.lines - kRows) / 2;
}
int left_of(const TermCase& c) {
  return (c.cols - kCols) / 2;
}

std::string case_name(const TermCase& c) {
  const char* depth = c.depth == ColourDepth::none    ? "mono"
                      : c.depth == ColourDepth::eight ? "8colours"
                                                      : "16colours";
  return std::string(depth) + (c.bce ? "_bce" : "_nobce") + (c.xenl ? "_xenl" : "_noxenl") +
         (c.utf8 ? "_utf8" : "_ascii") + "_" + std::to_string(c.cols) + "x" +
         std::to_string(c.lines);
}

void PrintTo(const TermCase& c, std::ostream* out) {
  *out << case_name(c);
}

// ANSI strings for every profile; only what the case says differs. Without colours the
// terminal is of the oldest kind: line drawing by shifting out and in (its sgr0 shifts in),
// a clear to the end of the screen, and no cursor-right.
TermProfile profile_for(const TermCase& c) {
  TermProfile p = ansi_profile(c.depth, c.bce, c.xenl);
  if (c.depth == ColourDepth::none) {
    p.sgr0 = "\x1b[m\x0f";
    p.smacs = "\x0e";
    p.rmacs = "\x0f";
    p.clear = "\x1b[H\x1b[J";
    p.cuf = {};
  }
  return p;
}

// The colours as the player sees them. The game's palette: 0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 light grey, then their bright versions.
constexpr uint32_t kGameRgb[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                                   0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                                   0xff5555, 0xff55ff, 0xffff55, 0xffffff};
// The terminal's colour numbers in SGR's order: 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, then their bright versions (SGR 90 to 97).
constexpr uint32_t kTerminalRgb[16] = {0x000000, 0xaa0000, 0x00aa00, 0xaa5500, 0x0000aa, 0xaa00aa,
                                       0x00aaaa, 0xaaaaaa, 0x555555, 0xff5555, 0x55ff55, 0xffff55,
                                       0x5555ff, 0xff55ff, 0x55ffff, 0xffffff};
// The terminal's own colours, which no colour of the palette is.
constexpr uint32_t kDefaultFg = 0x1000000, kDefaultBg = 0x2000000;

// What a cell looks like: a blank only by the colour it shows, anything else by its
// character, its colours as seen (reverse video applied) and boldness.
struct Look {
  char32_t ch = U' ';
  bool acs = false;
  uint32_t fg = 0, bg = 0;
  bool bold = false;
  bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Look& l) {
  return out << "{U+" << std::hex << uint32_t(l.ch) << (l.acs ? " acs" : "") << " fg " << l.fg
             << " bg " << l.bg << std::dec << (l.bold ? " bold" : "") << "}";
}

Look look(char32_t ch, bool acs, uint32_t fg, uint32_t bg, bool bold) {
  if (ch == U' ' && !acs) return {U' ', false, 0, bg, false};
  return {ch, acs, fg, bg, bold};
}

// How the terminal's cell looks. A terminal of 8 colours shows a bold foreground bright.
Look look_at(const TermCase& tc, const VtModel& term, int y, int x) {
  const VtModel::VtCell& c = term.cells[size_t(y)][size_t(x)];
  const int fg_number =
      c.fg >= 0 && c.fg < 8 && c.bold && tc.depth == ColourDepth::eight ? c.fg + 8 : c.fg;
  uint32_t fg = fg_number < 0 ? kDefaultFg : kTerminalRgb[fg_number];
  uint32_t bg = c.bg < 0 ? kDefaultBg : kTerminalRgb[c.bg];
  if (c.rev) std::swap(fg, bg);
  return look(c.ch, c.acs, fg, bg, c.bold);
}

// How a cell of the game's screen is meant to look: in its own colours where the terminal has
// them (with 8, a bright foreground is bold); without colours a bright foreground is bold and
// any background but black is reverse video. A solid block is a blank in the foreground's
// colour.
Look wanted(const TermCase& tc, const Glyph* glyphs, const Cell& c) {
  const Glyph& g = glyphs[c.ch];
  const bool solid = g.kind == Glyph::Kind::solid;
  const bool acs = g.kind == Glyph::Kind::line_drawing;
  const char32_t ch = solid ? U' ' : g.value;
  if (tc.depth == ColourDepth::none) {
    const bool inverse = solid || c.bg != 0;
    return look(ch, acs, inverse ? kDefaultBg : kDefaultFg, inverse ? kDefaultFg : kDefaultBg,
                c.fg >= 8 && !solid);
  }
  const uint32_t fg = kGameRgb[c.fg & 15], bg = kGameRgb[c.bg & 7];
  if (solid) return look(U' ', false, bg, fg, false);
  return look(ch, acs, fg, bg, tc.depth == ColourDepth::eight && c.fg >= 8);
}

// The bytes the random frames are made of: blanks (twice over, and the byte 0 that shows as
// one), the solid block, the snake's heads and the heart, digits and letters, the double and
// single box lines and the shades.
constexpr uint8_t kPool[] = {' ', ' ', 0,   219, 2,   3,   '1', '9', 'P', 'x',
                             201, 205, 187, 186, 200, 188, 196, 179, 218, 176};

class RepaintTest : public ::testing::TestWithParam<TermCase> {
 protected:
  RepaintTest() {
    for (int b = 0; b < 256; ++b) glyphs[b] = glyph_for(uint8_t(b), tc.utf8);
    writer.place(tc.lines, tc.cols, top_of(tc), left_of(tc));
  }

  // The writer's bytes for s, through the terminal.
  void show(const Screen& s) {
    out.clear();
    writer.frame(s, out);
    term.feed(out);
  }

  void expect_shown(const Screen& s, const std::string& when) {
    const int top = top_of(tc), left = left_of(tc);
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kCols; ++x) {
        const int ty = top + y, tx = left + x;
        // Without xenl the writer leaves the terminal's last cell alone: writing it scrolls.
        if (!tc.xenl && ty == tc.lines - 1 && tx == tc.cols - 1) continue;
        const Look want = wanted(tc, glyphs, s.cells[y][x]), got = look_at(tc, term, ty, tx);
        if (got != want)
          FAIL() << when << ": " << got << " where " << want << " is wanted"
                 << ", cell (" << x + 1 << ", " << y + 1 << ") holding " << int(s.cells[y][x].ch)
                 << " fg " << int(s.cells[y][x].fg) << " bg " << int(s.cells[y][x].bg);
      }
    // Around a centred screen only blanks, in the terminal's own background or in the black
    // that a terminal with bce is cleared in.
    for (int ty = 0; ty < tc.lines; ++ty)
      for (int tx = 0; tx < tc.cols; ++tx) {
        if (ty >= top && ty < top + kRows && tx >= left && tx < left + kCols) continue;
        const Look got = look_at(tc, term, ty, tx);
        if (got.ch != U' ' || got.acs || !(got.bg == kDefaultBg || (tc.bce && got.bg == 0)))
          FAIL() << when << ", margin (" << tx << ", " << ty << ") shows " << got;
      }
  }

  const TermCase tc = GetParam();
  const TermProfile profile = profile_for(tc);
  Glyph glyphs[256];
  TtyWriter writer{profile, glyphs};
  VtModel term{{tc.lines, tc.cols, tc.bce, tc.xenl, tc.utf8}};
  std::string out;
};

// The next frame from the last, in one of several ways a game changes its screen.
class FrameMaker {
 public:
  explicit FrameMaker(uint32_t seed) : rng_(seed) {}

  // Every tenth frame most of the screen is drawn anew, and the frame after clears most of
  // it again (a level drawn whole, the menu after a game); the others are as in play.
  void next(Screen& s) {
    switch (++frames_ % 10 == 0 ? 8 : frames_ % 10 == 1 ? 9 : pick(7)) {
      case 0:
      case 1:
        scatter(s, 1 + pick(8));  // a tick: a cell or a few
        break;
      case 2:
      case 3:
        walk(s);
        break;
      case 4:
        run_on_row(s);
        break;
      case 5:
        blank_row_end(s);
        break;
      case 6:
        for (int k = 0; k < 6; ++k) walk(s);  // the head, several frames in one
        break;
      case 8:
        scatter(s, 4000);  // most of the screen anew
        break;
      default:
        mostly_cleared(s);
        break;
    }
  }

 private:
  int pick(int n) { return int(rng_() % uint32_t(n)); }
  Cell cell() {
    const uint8_t bg = pick(3) == 0 ? uint8_t(pick(8)) : 0;
    return {kPool[pick(sizeof kPool)], uint8_t(pick(16)), bg};
  }
  void scatter(Screen& s, int n) {
    for (int k = 0; k < n; ++k) s.cells[pick(kRows)][pick(kCols)] = cell();
  }
  // A head that steps one cell a frame and leaves a body block, mostly along the right edge
  // and the rows' ends, where the cursor waits to wrap.
  void walk(Screen& s) {
    static constexpr int kStep[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const int d = pick(4);
    s.cells[y_][x_] = {219, uint8_t(pick(16)), 0};
    x_ = std::clamp(x_ + kStep[d][0], kCols - 4, kCols - 1);
    y_ = std::clamp(y_ + kStep[d][1], 0, kRows - 1);
    s.cells[y_][x_] = {2, 14, uint8_t(pick(2) ? 0 : pick(8))};
  }
  // A word, a wall or a box's edge: a run of like cells with short gaps between.
  void run_on_row(Screen& s) {
    const int y = pick(kRows), from = pick(kCols), len = 1 + pick(20);
    const Cell c = cell();
    for (int x = from; x < std::min(kCols, from + len); ++x)
      if (pick(4)) s.cells[y][x] = pick(3) ? c : cell();
  }
  // The rest of a row blank in one background, sometimes with a cell of another just before.
  void blank_row_end(Screen& s) {
    const int y = pick(kRows), from = pick(kCols);
    const uint8_t bg = uint8_t(pick(8));
    for (int x = from; x < kCols; ++x) s.cells[y][x] = {uint8_t(pick(2) ? ' ' : 0), 7, bg};
    if (from > 0 && pick(2)) s.cells[y][from - 1] = cell();
  }
  // Most rows cleared to black blanks, a few left as they were, a little drawn anew.
  void mostly_cleared(Screen& s) {
    for (int y = 0; y < kRows; ++y)
      if (pick(5))
        for (Cell& c : s.cells[y]) c = {' ', 7, 0};
    scatter(s, pick(40));
  }

  std::mt19937 rng_;
  int x_ = kCols - 1, y_ = kRows / 2;
  int frames_ = 0;
};

TEST_P(RepaintTest, SeededRandomFramesShowTheModel) {
  FrameMaker maker(20261224);
  Screen s;
  for (int k = 0; k < 150; ++k) {
    maker.next(s);
    show(s);
    ASSERT_NO_FATAL_FAILURE(expect_shown(s, "frame " + std::to_string(k)));
    if (k % 25 == 24) {
      // The terminal's picture is lost (a resize, a suspend): all of it again.
      writer.forget();
      show(s);
      ASSERT_NO_FATAL_FAILURE(expect_shown(s, "repaint of frame " + std::to_string(k)));
    }
  }
}

// A message in place of the game (the terminal too small), then the game again, then the
// terminal handed back in its own colours.
TEST_P(RepaintTest, AMessageThenTheGameAgainThenTheTerminalsOwnPen) {
  FrameMaker maker(7);
  Screen s;
  for (int k = 0; k < 20; ++k) maker.next(s);
  show(s);
  const char* const lines[] = {"Ringelix needs a terminal of 80x25; this one is 80x24.",
                               "Ctrl-C ends the game."};
  out.clear();
  writer.message(lines, 2, out);
  term.feed(out);
  for (int y = 0; y < tc.lines; ++y)
    for (int x = 0; x < tc.cols; ++x) {
      const int k = y - (tc.lines - 2) / 2;
      const std::string line = k == 0 || k == 1 ? lines[k] : "";
      const int left = (tc.cols - int(line.size())) / 2;
      const char ch = x >= left && x < left + int(line.size()) ? line[size_t(x - left)] : ' ';
      ASSERT_EQ(look_at(tc, term, y, x), look(char32_t(ch), false, kDefaultFg, kDefaultBg, false))
          << "message, (" << x << ", " << y << ")";
    }
  show(s);
  ASSERT_NO_FATAL_FAILURE(expect_shown(s, "the game after the message"));
  out.clear();
  writer.release(out);
  term.feed(out);
  EXPECT_EQ(term.fg, -1);
  EXPECT_EQ(term.bg, -1);
  EXPECT_FALSE(term.bold);
  EXPECT_FALSE(term.rev);
  EXPECT_FALSE(term.acs);
}

std::vector<TermCase> all_cases() {
  std::vector<TermCase> cases;
  const int sizes[][2] = {{25, 80}, {30, 80}, {31, 100}};  // exact; taller; centred both ways
  for (ColourDepth depth : {ColourDepth::none, ColourDepth::eight, ColourDepth::sixteen})
    for (bool bce : {false, true})
      for (bool xenl : {false, true})
        for (bool utf8 : {false, true})
          for (const auto& size : sizes)
            cases.push_back({depth, bce, xenl, utf8, size[0], size[1]});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Terminals, RepaintTest, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<TermCase>& info) {
                           return case_name(info.param);
                         });

}  // namespace
}  // namespace rx
