// The tty writer's output on many kinds of terminal, replayed through a small model of a
// terminal and compared with the game's screen: the frames of a whole game (the menu, every
// level, the boxes), each also repainted from a forgotten terminal as after a resize or a
// suspend; frames far apart; the message shown in place of the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/globals.h"
#include "platform/platform.h"
#include "platform/terminal/colour_map.h"
#include "platform/terminal/glyph_map.h"
#include "platform/terminal/tty_writer.h"
#include "support/ansi_terminal.h"
#include "support/game_fixture.h"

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

// What a cell looks like to the player: a blank only by the colour it shows, anything else by
// its character, its colours as seen (reverse video applied) and boldness.
struct Look {
  char32_t ch = U' ';
  bool acs = false;
  int fg = 0, bg = 0, bold = false;
  bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Look& l) {
  return out << "{U+" << std::hex << uint32_t(l.ch) << std::dec << (l.acs ? " acs" : "") << " fg "
             << l.fg << " bg " << l.bg << (l.bold ? " bold" : "") << "}";
}

constexpr int kDefaultFg = 100, kDefaultBg = 101;  // the terminal's own colours

Look look(char32_t ch, bool acs, int fg, int bg, bool bold, bool rev) {
  if (rev) std::swap(fg, bg);
  if (ch == U' ' && !acs) return {U' ', false, 0, bg, false};
  return {ch, acs, fg, bg, bold};
}

// How the terminal's cell looks, its own colours told from the palette's.
Look look_at(const VtModel& term, int y, int x) {
  const VtModel::VtCell& c = term.cells[size_t(y)][size_t(x)];
  return look(c.ch, c.acs, c.fg < 0 ? kDefaultFg : c.fg, c.bg < 0 ? kDefaultBg : c.bg, c.bold,
              c.rev);
}

// How a cell of the game's screen is meant to look on the case's terminal: its colours, the
// bright ones bold with 8, none but reverse video for a coloured background without colours;
// a solid block is a blank in the foreground colour.
Look wanted(const TermCase& tc, const Cell& c) {
  const Glyph g = glyph_for(c.ch, tc.utf8);
  int fg = kDefaultFg, bg = kDefaultBg;
  bool bold = false, rev = false;
  switch (tc.depth) {
    case ColourDepth::sixteen:
      fg = c.fg >= 8 ? 8 + terminal_colour(c.fg - 8) : terminal_colour(c.fg);
      bg = terminal_colour(c.bg);
      break;
    case ColourDepth::eight:
      fg = terminal_colour(c.fg & 7);
      bg = terminal_colour(c.bg);
      bold = c.fg >= 8;
      break;
    case ColourDepth::none:
      bold = c.fg >= 8;
      rev = c.bg != 0;
      break;
  }
  if (g.kind == Glyph::Kind::solid) return look(U' ', false, fg, bg, false, true);
  return look(g.value, g.kind == Glyph::Kind::line_drawing, fg, bg, bold, rev);
}

class RepaintTest : public GameFixture, public ::testing::WithParamInterface<TermCase> {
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

  const TermCase tc = GetParam();
  const TermProfile profile = profile_for(tc);
  Glyph glyphs[256];
  TtyWriter writer{profile, glyphs};
  VtModel term{{tc.lines, tc.cols, tc.bce, tc.xenl, tc.utf8}};
  std::string out;

  // Every screen the game shows from the menu to the farewell in a game at speed 8 that
  // skips through the levels with l and loses all three lives on the last one: the menu, each
  // level drawn whole, the boxes, the menu again.
  struct Frame {
    Screen screen;
  };
  std::vector<Frame> game_frames() {
    host.key({'8'});
    answer_boxes(9 + 3);
    answer({'n'});
    std::vector<Frame> frames;
    uint64_t serial = ~uint64_t(0);
    bool left = false;
    int16_t skipped = 0;
    also([&](HeadlessHost& h, HeadlessHost::Wait w) {
      if (w == HeadlessHost::Wait::delay && at_tick_end() && level >= 1 && level < 10 &&
          level != skipped) {
        h.key({'l'});  // read in the level's next tick
        skipped = level;
      }
      if (screen().serial != serial && frames.size() < 1000) {
        frames.push_back({screen()});
        serial = screen().serial;
      }
      // Back in the menu after the last answer: leave.
      if (w == HeadlessHost::Wait::delay && key_waits().size() == 13 && !left) {
        h.key({kKeyEscape});
        left = true;
      }
    });
    host.set_time_limit(int64_t(600) * 1000 * kMs);
    EXPECT_EQ(run_main(), Ended::returned);
    EXPECT_LT(frames.size(), 1000u) << "the run went on past the farewell";
    EXPECT_EQ(key_waits().size(), 13u);
    EXPECT_EQ(key_waits()[9].level, 10);
    EXPECT_EQ(key_waits()[12].row12, "║       GAME OVER!       ║");
    return frames;
  }

  void expect_shown(const Screen& s, const std::string& when) {
    const int top = top_of(tc), left = left_of(tc);
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kCols; ++x) {
        const int ty = top + y, tx = left + x;
        // Without xenl the writer leaves the terminal's last cell alone: writing it scrolls.
        if (!tc.xenl && ty == tc.lines - 1 && tx == tc.cols - 1) continue;
        const Look want = wanted(tc, s.cells[y][x]), got = look_at(term, ty, tx);
        ASSERT_EQ(got, want) << when << ", cell (" << x + 1 << ", " << y + 1 << ") holding "
                             << int(s.cells[y][x].ch) << " fg " << int(s.cells[y][x].fg) << " bg "
                             << int(s.cells[y][x].bg);
      }
    // Around a centred screen only blanks, in the terminal's own background or in the black
    // that a terminal with bce is cleared in.
    for (int ty = 0; ty < tc.lines; ++ty)
      for (int tx = 0; tx < tc.cols; ++tx) {
        if (ty >= top && ty < top + kRows && tx >= left && tx < left + kCols) continue;
        const Look got = look_at(term, ty, tx);
        ASSERT_EQ(got.ch, U' ') << when << ", margin (" << tx << ", " << ty << ")";
        ASSERT_FALSE(got.acs) << when << ", margin (" << tx << ", " << ty << ")";
        ASSERT_TRUE(got.bg == kDefaultBg || (tc.bce && got.bg == 0))
            << when << ", margin (" << tx << ", " << ty << ")";
      }
  }
};

TEST_P(RepaintTest, EveryFrameOfAGameAndEveryRepaintShowsTheModel) {
  const std::vector<Frame> frames = game_frames();
  ASSERT_GE(frames.size(), 10u);
  for (size_t k = 0; k < frames.size(); ++k) {
    show(frames[k].screen);
    ASSERT_NO_FATAL_FAILURE(expect_shown(frames[k].screen, "frame " + std::to_string(k)));
    // The terminal's picture is lost (a resize, a suspend): all of it again.
    writer.forget();
    show(frames[k].screen);
    ASSERT_NO_FATAL_FAILURE(
        expect_shown(frames[k].screen, "repaint of frame " + std::to_string(k)));
  }
}

// Frames far apart in turn, as a host shows them after a long wait: the menu straight after a
// level, a level straight after the menu, where most of the screen changes at once.
TEST_P(RepaintTest, FramesFarApartShowTheModel) {
  const std::vector<Frame> frames = game_frames();
  for (size_t k = 0; k < frames.size(); ++k) {
    const size_t shown = k % 2 ? frames.size() - 1 - k / 2 : k / 2;
    show(frames[shown].screen);
    ASSERT_NO_FATAL_FAILURE(expect_shown(frames[shown].screen, "frame " + std::to_string(shown)));
  }
}

// A message in place of the game (the terminal too small), then the game again, then the
// terminal handed back in its own colours.
TEST_P(RepaintTest, AMessageThenTheGameAgainThenTheTerminalsOwnPen) {
  const std::vector<Frame> frames = game_frames();
  const Screen& box = frames[frames.size() / 2].screen;
  show(box);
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
      ASSERT_EQ(look_at(term, y, x),
                look(char32_t(ch), false, kDefaultFg, kDefaultBg, false, false))
          << "message, (" << x << ", " << y << ")";
    }
  show(box);
  ASSERT_NO_FATAL_FAILURE(expect_shown(box, "the game after the message"));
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
