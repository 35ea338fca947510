#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/globals.h"
#include "hosts/common/recording.h"
#include "hosts/terminal/cast_host.h"
#include "hosts/terminal/colour_map.h"
#include "hosts/terminal/glyph_map.h"
#include "platform/model.h"
#include "support/ansi_terminal.h"
#include "support/bot.h"
#include "support/recorded_run.h"
#include "ui/menu.h"

namespace rx {
namespace {

// One event line of an asciicast v2 file: its time and its data, the JSON string decoded.
struct Event {
  double t = -1;
  std::string data;
};

// Reads what cast_host writes: [t, "o", "..."], escapes \" \\ and \u00XX.
bool read_event(const std::string& line, Event& e) {
  char* end = nullptr;
  if (line.size() < 2 || line[0] != '[') return false;
  e.t = std::strtod(line.c_str() + 1, &end);
  const std::string mid = ", \"o\", \"";
  size_t at = size_t(end - line.c_str());
  if (line.compare(at, mid.size(), mid) != 0) return false;
  at += mid.size();
  e.data.clear();
  for (; at < line.size() && line[at] != '"'; ++at) {
    if (static_cast<unsigned char>(line[at]) < 0x20) return false;  // JSON escapes them
    if (line[at] != '\\') {
      e.data += line[at];
      continue;
    }
    const char c = line[++at];
    if (c == 'u') {
      e.data += char(std::stoi(line.substr(at + 1, 4), nullptr, 16));
      at += 4;
    } else {
      e.data += c;
    }
  }
  return line.compare(at, 3, "\"]\n") == 0 || line.compare(at, 2, "\"]") == 0;
}

// The cast as it is written, read event by event into a terminal of xterm's kind.
struct Viewer {
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buf, &size);
  size_t read_to = 0;
  bool header_read = false;
  double last_t = 0;
  VtModel term{{kRows, kCols, true, true, true}};
  Glyph glyphs[256];
  int compared = 0;

  Viewer() {
    for (int b = 0; b < 256; ++b) glyphs[b] = glyph_for(uint8_t(b), true);
  }
  ~Viewer() {
    std::fclose(out);
    std::free(buf);
  }

  // Every line written since the last look, into the terminal.
  void take() {
    std::fflush(out);
    while (true) {
      const std::string text(buf + read_to, size - read_to);
      const size_t eol = text.find('\n');
      if (eol == std::string::npos) return;
      const std::string line = text.substr(0, eol + 1);
      read_to += eol + 1;
      if (!header_read) {
        header_read = true;
        EXPECT_EQ(line.rfind("{\"version\": 2, \"width\": 80, \"height\": 25,", 0), 0u) << line;
        continue;
      }
      Event e;
      ASSERT_TRUE(read_event(line, e)) << line;
      EXPECT_GE(e.t, last_t) << "time runs forward";
      last_t = e.t;
      term.feed(e.data);
      if (testing::Test::HasFatalFailure()) return;
    }
  }

  // The terminal shows the screen model: every cell's character and colours.
  void compare() {
    ++compared;
    const Screen& s = screen();
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kCols; ++x) {
        const Cell& c = s.cells[y][x];
        const VtModel::VtCell& v = term.cells[size_t(y)][size_t(x)];
        const Glyph& g = glyphs[c.ch];
        const bool solid = g.kind == Glyph::Kind::solid;
        const int bg = solid ? terminal_colour(c.fg & 7) + (c.fg & 8) : terminal_colour(c.bg);
        ASSERT_EQ(v.ch, solid ? U' ' : g.value) << "row " << y + 1 << " column " << x + 1;
        ASSERT_EQ(v.rev ? v.fg : v.bg, bg) << "row " << y + 1 << " column " << x + 1;
        if (v.ch != U' ') {
          ASSERT_EQ(v.fg, terminal_colour(c.fg & 7) + (c.fg & 8))
              << "row " << y + 1 << " column " << x + 1;
        }
      }
    ASSERT_EQ(term.cursor_shown, s.cursor_visible);
    ASSERT_EQ(uint32_t(term.bells), s.bells);
  }
};

Viewer* viewer = nullptr;

// At a delay the screen has just been shown: the cast must show it too.
void look(WaitKind kind) {
  viewer->take();
  if (kind == WaitKind::delay && !testing::Test::HasFatalFailure()) viewer->compare();
  if (testing::Test::HasFatalFailure()) throw std::runtime_error("the cast differs");
}

std::string bot_run(const std::string& menu, const std::string& answers) {
  HeadlessHost host;
  host.set_time_limit(int64_t(3600) * 1000 * kMs);
  Bot bot({.crash_after_goodies = 4, .answers = answers, .menu_keys = menu});
  host.set_driver([&bot](HeadlessHost& h, HeadlessHost::Wait w) { bot(h, w); });
  RunTrace trace;
  return record_main(host, trace);
}

TEST(RecordingCast, ItsBytesThroughAnXtermGiveTheGamesScreens) {
  const std::string text = bot_run("s6\x1b", "jn");
  rec::Parsed p = rec::parse(text);
  ASSERT_TRUE(p.ok) << p.error;
  rec::Player player(std::move(p.recording));
  platform_reset();
  globals_reset();
  Viewer v;
  viewer = &v;
  EXPECT_TRUE(cast_replay(v.out, player, rx::main, look));
  viewer = nullptr;
  v.take();
  EXPECT_GT(v.compared, 1000);
  // The farewell last, on the terminal given back, below the game's last screen.
  std::string last_row;
  for (const VtModel::VtCell& c : v.term.cells[kRows - 1]) last_row += char(c.ch);
  EXPECT_EQ(last_row.substr(0, 20), "    Adios, Amigo!   ");
  EXPECT_TRUE(v.term.cursor_shown);
  // The virtual clock's time: the menu's and the games' waits, and a second for each box.
  EXPECT_GT(v.last_t, 60.0);
}

}  // namespace
}  // namespace rx
