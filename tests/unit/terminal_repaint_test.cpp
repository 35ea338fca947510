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
#include "support/game_fixture.h"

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
  TermProfile p;
  p.depth = c.depth;
  p.bce = c.bce;
  p.xenl = c.xenl;
  const bool old = c.depth == ColourDepth::none;
  p.sgr0 = old ? "\x1b[m\x0f" : "\x1b(B\x1b[m";
  p.bold = "\x1b[1m";
  p.rev = "\x1b[7m";
  p.smacs = old ? "\x0e" : "\x1b(0";
  p.rmacs = old ? "\x0f" : "\x1b(B";
  p.clear = old ? "\x1b[H\x1b[J" : "\x1b[H\x1b[2J";
  p.el = "\x1b[K";
  p.cub1 = "\b";
  for (int n = 0; n < 8; ++n) {
    p.setaf[n] = "\x1b[3" + std::to_string(n) + "m";
    p.setaf[n + 8] = "\x1b[9" + std::to_string(n) + "m";
    p.setab[n] = "\x1b[4" + std::to_string(n) + "m";
  }
  p.cup = ansi_cup;
  p.cuf = c.depth == ColourDepth::none ? nullptr : ansi_cuf;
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

// A terminal of the case's size: cursor moves, SGR, erase in line and display (in the current
// background where it has bce, never in reverse video), the line-drawing set (designated with
// ESC ( or shifted to), UTF-8, and the right margin's wrap
// (delayed where it has xenl) with scrolling at the bottom.
struct VtModel {
  struct VtCell {
    char32_t ch = U' ';
    bool acs = false;
    int fg = -1, bg = -1;
    bool bold = false, rev = false;
  };
  explicit VtModel(const TermCase& c)
      : tc(c), cells(size_t(c.lines), std::vector<VtCell>(size_t(c.cols))) {}

  TermCase tc;
  std::vector<std::vector<VtCell>> cells;
  int row = 0, col = 0, fg = -1, bg = -1;
  bool bold = false, rev = false, acs = false, wrap_pending = false;

  VtCell erased() const { return {U' ', false, -1, tc.bce ? bg : -1, false, false}; }
  void scroll() {
    cells.erase(cells.begin());
    cells.emplace_back(size_t(tc.cols), erased());
  }
  void newline() {
    col = 0;
    if (++row == tc.lines) {
      scroll();
      row = tc.lines - 1;
    }
  }
  void print(char32_t ch) {
    if (wrap_pending) {
      newline();
      wrap_pending = false;
    }
    cells[size_t(row)][size_t(col)] = {ch, acs, fg, bg, bold, rev};
    if (col < tc.cols - 1)
      ++col;
    else if (tc.xenl)
      wrap_pending = true;
    else
      newline();
  }

  void feed(const std::string& s) {
    size_t k = 0;
    while (k < s.size()) {
      const unsigned char c = static_cast<unsigned char>(s[k]);
      if (c == 0x1b && k + 1 < s.size() && s[k + 1] == '(') {
        ASSERT_LT(k + 2, s.size());
        acs = s[k + 2] == '0';
        k += 3;
      } else if (c == 0x1b) {
        ASSERT_EQ(s[k + 1], '[') << "at byte " << k;
        size_t end = k + 2;
        while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7e)) ++end;
        ASSERT_LT(end, s.size());
        csi(s.substr(k + 2, end - k - 2), s[end]);
        if (testing::Test::HasFatalFailure()) return;
        k = end + 1;
      } else if (c == '\b') {
        wrap_pending = false;
        if (col > 0) --col;
        ++k;
      } else if (c == '\r') {
        wrap_pending = false;
        col = 0;
        ++k;
      } else if (c == 0x0e || c == 0x0f) {  // shift out to the line-drawing set, and in
        acs = c == 0x0e;
        ++k;
      } else {
        ASSERT_GE(c, 0x20) << "control byte " << int(c);
        char32_t u = c;
        size_t len = 1;
        if (c >= 0x80) {
          ASSERT_TRUE(tc.utf8) << "a byte above ASCII outside UTF-8";
          len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
          u = c & (0x7F >> len);
          for (size_t j = 1; j < len; ++j)
            u = u << 6 | (static_cast<unsigned char>(s[k + j]) & 0x3F);
        }
        print(u);
        k += len;
      }
    }
  }

  void csi(const std::string& params, char final) {
    std::vector<int> n{0};
    for (char ch : params) {
      if (ch == ';')
        n.push_back(0);
      else
        n.back() = n.back() * 10 + (ch - '0');
    }
    wrap_pending = false;
    switch (final) {
      case 'H':
        row = params.empty() ? 0 : n[0] - 1;
        col = n.size() < 2 ? 0 : n[1] - 1;
        ASSERT_TRUE(row >= 0 && row < tc.lines && col >= 0 && col < tc.cols) << "cup " << params;
        break;
      case 'C':
        col = std::min(col + std::max(n[0], 1), tc.cols - 1);
        break;
      case 'J':  // 0 from the cursor to the end, 2 all
        ASSERT_TRUE(n[0] == 0 || n[0] == 2);
        for (int y = n[0] == 2 ? 0 : row; y < tc.lines; ++y)
          for (int x = n[0] == 2 || y > row ? 0 : col; x < tc.cols; ++x)
            cells[size_t(y)][size_t(x)] = erased();
        break;
      case 'K':
        ASSERT_EQ(n[0], 0);
        for (int x = col; x < tc.cols; ++x) cells[size_t(row)][size_t(x)] = erased();
        break;
      case 'm':
        for (int a : n) {
          if (a == 0) {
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
          } else {
            FAIL() << "SGR " << a;
          }
        }
        break;
      default:
        FAIL() << "unexpected sequence " << params << final;
    }
  }

  Look look_at(int y, int x) const {
    const VtCell& c = cells[size_t(y)][size_t(x)];
    return look(c.ch, c.acs, c.fg < 0 ? kDefaultFg : c.fg, c.bg < 0 ? kDefaultBg : c.bg, c.bold,
                c.rev);
  }
};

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
  VtModel term{tc};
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
        const Look want = wanted(tc, s.cells[y][x]), got = term.look_at(ty, tx);
        ASSERT_EQ(got, want) << when << ", cell (" << x + 1 << ", " << y + 1 << ") holding "
                             << int(s.cells[y][x].ch) << " fg " << int(s.cells[y][x].fg) << " bg "
                             << int(s.cells[y][x].bg);
      }
    // Around a centred screen only blanks, in the terminal's own background or in the black
    // that a terminal with bce is cleared in.
    for (int ty = 0; ty < tc.lines; ++ty)
      for (int tx = 0; tx < tc.cols; ++tx) {
        if (ty >= top && ty < top + kRows && tx >= left && tx < left + kCols) continue;
        const Look got = term.look_at(ty, tx);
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
      ASSERT_EQ(term.look_at(y, x), look(char32_t(ch), false, kDefaultFg, kDefaultBg, false, false))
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
