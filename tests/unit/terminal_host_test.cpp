// The terminal host on a pseudo-terminal: the test holds the master side, as a terminal
// emulator does, and reads what the host draws through the test's terminal model; it types
// keys, changes the terminal's size, stops reading, and logs the speaker's changes in place
// of the audio device.
#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/monotonic.h"
#include "hosts/headless/headless_host.h"
#include "hosts/terminal/colour_map.h"
#include "hosts/terminal/glyph_map.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/speaker.h"
#include "support/ansi_terminal.h"

namespace rx {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

// The private modes of a terminal of the common kind. The terminal model knows none of
// them: they are taken out of what the host writes before the model reads it.
const TermModes kModes = {"\x1b[?1049h\x1b[?1h", "\x1b[?1l\x1b[?1049l", "\x1b[?25l", "\x1b[?25h"};

std::string without_modes(std::string bytes) {
  for (const std::string* mode :
       {&kModes.enter, &kModes.leave, &kModes.hide_cursor, &kModes.show_cursor})
    for (size_t at; (at = bytes.find(*mode)) != std::string::npos;) bytes.erase(at, mode->size());
  return bytes;
}

// Where the host's speaker changes go: a log, stamped as the host stamps them.
struct ToneLog final : ToneOutput {
  std::vector<ToneChange> changes;
  std::atomic<size_t> count{0};  // changes.size(), for a thread that watches
  void tone(int64_t t_ns, uint16_t divisor) override {
    changes.push_back({t_ns, divisor, monotonic_ns()});
    count = changes.size();
  }
};

// A pseudo-terminal of 80x25 to begin with. The host has the slave side, non-blocking as the
// session opens /dev/tty; the test reads the master side.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    close(master);
    close(slave);
  }

  // What the master side reads until it has read `end`, or the deadline passed; with a mark
  // the test writes the mark on the slave side first, after what the host wrote, so that
  // what arrives up to it is all the host wrote. The mark itself is left out.
  std::string read_until(const std::string& end, bool mark = false) {
    std::string got;
    size_t sent = mark ? 0 : end.size();
    const int64_t give_up = monotonic_ns() + 2 * kSecond;
    char buf[4096];
    while (monotonic_ns() < give_up) {
      if (sent < end.size()) {
        ssize_t k = write(slave, end.data() + sent, end.size() - sent);
        if (k > 0) sent += size_t(k);
      }
      if (size_t at = got.find(end); sent == end.size() && at != std::string::npos)
        return got.substr(0, at);
      pollfd more = {master, POLLIN, 0};
      poll(&more, 1, 10);
      for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    }
    ADD_FAILURE() << "no " << testing::PrintToString(end) << " in "
                  << testing::PrintToString(got.substr(0, 200));
    return got;
  }
  // Everything the host wrote so far.
  std::string output() { return read_until("\x1b[mark]", true); }

  // The terminal gets a new size, and the program the signal a terminal sends then (the
  // kernel sends it only to the terminal's foreground processes, which the test is not).
  void resize(int lines, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(lines);
    size.ws_col = static_cast<unsigned short>(cols);
    EXPECT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    raise(SIGWINCH);
  }

  // Nobody reads: the slave side is written full.
  void fill() {
    std::string block(1024, 'x');
    pollfd room = {slave, POLLOUT, 0};
    do {
      while (write(slave, block.data(), block.size()) > 0) {
      }
      while (write(slave, "x", 1) > 0) {
      }
    } while (poll(&room, 1, 100) > 0);
  }
};

// The terminal's colour numbers for a cell in a terminal of 16 colours.
int fg_number(const Cell& c) {
  return c.fg >= 8 ? 8 + terminal_colour(c.fg - 8) : terminal_colour(c.fg);
}

// The terminal shows the screen with its top left cell at (top, left): each cell's character,
// a character's colours, a blank's background; blanks around it.
void expect_shows(const VtModel& term, int top, int left) {
  const Screen& s = screen();
  for (int ty = 0; ty < term.kind.lines; ++ty)
    for (int tx = 0; tx < term.kind.cols; ++tx) {
      const VtModel::VtCell& got = term.cells[size_t(ty)][size_t(tx)];
      const int y = ty - top, x = tx - left;
      if (y < 0 || y >= kRows || x < 0 || x >= kCols) {
        ASSERT_EQ(got.ch, U' ') << "margin (" << tx << ", " << ty << ")";
        continue;
      }
      const Cell& want = s.cells[y][x];
      const Glyph glyph = glyph_for(want.ch, true);
      ASSERT_EQ(got.ch, glyph.value) << "cell (" << x + 1 << ", " << y + 1 << ")";
      ASSERT_EQ(got.bg, terminal_colour(want.bg)) << "cell (" << x + 1 << ", " << y + 1 << ")";
      if (got.ch != U' ') {
        ASSERT_EQ(got.fg, fg_number(want)) << "cell (" << x + 1 << ", " << y + 1 << ")";
      }
    }
}

// A few things the game draws: a box's corner and line, its heads, a heart, text in colours.
void draw_some() {
  textbackground(1);
  textcolor(14);
  gotoxy(3, 2);
  cprintf("\xc9\xcd\xcd\xbb Ringelix \x02\x03");
  textcolor(12);
  textbackground(0);
  gotoxy(70, 25);
  cprintf("Level 10");
  _setcursortype(0);
}

class TerminalHostTest : public ::testing::Test {
 protected:
  TerminalHostTest() {
    console_reset();
    keyboard_reset();
    speaker_reset();
    clock_reset();
    signals::note_start();
    EXPECT_TRUE(signals::install());
    termios start{};
    EXPECT_EQ(tcgetattr(pty.slave, &start), 0);
    host.emplace(pty.slave, true, ansi_profile(ColourDepth::sixteen, true, true), kModes, start,
                 program_mode(start), tones);
    set_host(&*host);
  }
  ~TerminalHostTest() override {
    set_host(nullptr);
    signals::uninstall();
  }

  // What the host wrote since the last look, through a terminal of the given size.
  VtModel shown(int lines, int cols) {
    VtModel term({lines, cols, true, true, true});
    term.feed(without_modes(pty.output()));
    return term;
  }

  Pty pty;
  ToneLog tones;
  std::optional<TerminalHost> host;
};

TEST_F(TerminalHostTest, FrameDrawn) {
  // At start: the program's modes, then the screen as it is.
  std::string start = pty.output();
  EXPECT_TRUE(start.starts_with(kModes.enter)) << testing::PrintToString(start.substr(0, 40));
  VtModel term({kRows, kCols, true, true, true});
  term.feed(without_modes(start));

  draw_some();
  host->present(screen());
  std::string update = pty.output();
  EXPECT_NE(update.find(kModes.hide_cursor), std::string::npos);
  term.feed(without_modes(update));
  expect_shows(term, 0, 0);
}

TEST_F(TerminalHostTest, KeysRead) {
  pty.output();
  // A letter, Enter, the cursor keys in both of their forms, and a lone Escape, which the
  // host tells from a sequence's start once no more bytes follow.
  const std::string typed = "x\r\x1b[A\x1bOB\x1b";
  const int want[] = {'x', 13, 0, kScanUp, 0, kScanDown, 27};
  ASSERT_EQ(write(pty.master, typed.data(), typed.size()), ssize_t(typed.size()));
  const int64_t give_up = monotonic_ns() + 2 * kSecond;
  while (queued_codes() < int(std::size(want)) && monotonic_ns() < give_up)
    host->wait_until(host->now_ns() + 10'000'000);
  ASSERT_EQ(queued_codes(), int(std::size(want)));
  for (int code : want) EXPECT_EQ(getch(), code);
}

TEST_F(TerminalHostTest, ResizeRepaintsCentred) {
  draw_some();
  host->present(screen());
  pty.output();

  pty.resize(30, 100);
  host->wait_until(host->now_ns());
  expect_shows(shown(30, 100), (30 - kRows) / 2, (100 - kCols) / 2);
}

TEST_F(TerminalHostTest, TonesReachTheOutputAndPauseWhileTheTerminalIsTooSmall) {
  const int64_t before = monotonic_ns();
  sound(1000);
  const int64_t after = monotonic_ns();
  ASSERT_EQ(tones.changes.size(), 1u);
  EXPECT_EQ(tones.changes[0].divisor, kSpeakerClockHz / 1000);
  EXPECT_GE(tones.changes[0].t_ns, before);
  EXPECT_LE(tones.changes[0].t_ns, after);
  // The next change stamped with the wait's end, not with when the program woke.
  delay(20);
  nosound();
  ASSERT_EQ(tones.changes.size(), 2u);
  EXPECT_EQ(tones.changes[1].divisor, 0);
  EXPECT_GE(tones.changes[1].t_ns, tones.changes[0].t_ns + 20'000'000);
  EXPECT_LE(tones.changes[1].t_ns, tones.changes[1].made_ns);
  sound(500);

  // Too small: the game and its tone stand still until the terminal is large enough again.
  // The host waits meanwhile, as the game's wait would; another thread resizes.
  std::atomic<bool> done{false};
  bool message_seen = false;
  std::thread user([&] {
    pty.resize(20, 60);
    message_seen = pty.read_until("Ctrl-C ends the game.").find("60x20") != std::string::npos;
    pty.resize(kRows, kCols);
    done = true;
  });
  while (!done) host->wait_until(host->now_ns() + 5'000'000);
  user.join();
  host->wait_until(host->now_ns());
  EXPECT_TRUE(message_seen);
  const int64_t before_last = monotonic_ns();
  nosound();

  ASSERT_EQ(tones.changes.size(), 6u);
  const ToneChange &sounding = tones.changes[2], &held = tones.changes[3],
                   &resumed = tones.changes[4], &last = tones.changes[5];
  EXPECT_EQ(sounding.divisor, kSpeakerClockHz / 500);
  EXPECT_EQ(held.divisor, 0);
  EXPECT_EQ(resumed.divisor, sounding.divisor);
  EXPECT_EQ(last.divisor, 0);
  EXPECT_GE(held.t_ns, sounding.t_ns);
  EXPECT_GT(resumed.t_ns, held.t_ns);
  // The game's clock did not run while held; the game's next change is stamped on the real
  // clock, when it was made.
  const int64_t game_ns = host->now_ns();
  EXPECT_GE(monotonic_ns() - game_ns, resumed.t_ns - held.t_ns);
  EXPECT_GE(last.t_ns, before_last);
  EXPECT_LE(last.t_ns, last.made_ns);
}

TEST_F(TerminalHostTest, StalledWriteGivenUpAndRepaintedWhenReadAgain) {
  pty.output();
  pty.fill();
  // A host that waited on and on would be stopped here, by a signal that asks it to end.
  alarm(5);
  draw_some();
  int64_t t = monotonic_ns();
  host->present(screen());
  const int64_t first = monotonic_ns() - t;
  EXPECT_TRUE(host->stalled());
  EXPECT_GE(first, TerminalHost::kStallNs);
  EXPECT_LT(first, TerminalHost::kStallNs + kSecond / 2);
  // Still not reading: the next update does not wait.
  gotoxy(1, 1);
  cprintf("1");
  t = monotonic_ns();
  host->present(screen());
  EXPECT_LT(monotonic_ns() - t, kSecond / 10);
  EXPECT_TRUE(host->stalled());
  alarm(0);

  // Read again: what was lost is drawn whole.
  pty.output();
  host->present(screen());
  EXPECT_FALSE(host->stalled());
  expect_shows(shown(kRows, kCols), 0, 0);
}

// In a replay the keys drive it: + and - change the pace of the game's clock, Space holds
// it (and its tone), Escape ends the replay; none reaches the key queue.
TEST_F(TerminalHostTest, AReplaysKeysSetItsPacePauseItAndEndIt) {
  host->replay(false);
  auto type = [this](const char* keys) {
    ASSERT_EQ(write(pty.master, keys, std::strlen(keys)), ssize_t(std::strlen(keys)));
  };
  // Twice as fast, twice: the game's clock runs four times the real one. Each reading of
  // the game's clock is bracketed by two of the real one, so that a preemption between
  // them widens the bounds instead of failing the test.
  type("++x");
  struct Reading {
    int64_t real_before, game, real_after;
  };
  auto read_clocks = [this] {
    Reading r;
    r.real_before = monotonic_ns();
    r.game = host->now_ns();
    r.real_after = monotonic_ns();
    return r;
  };
  const int64_t give_up = monotonic_ns() + 2 * kSecond;
  Reading first{}, last{};
  do {
    host->wait_until(host->now_ns() + 1'000'000);  // the keys read
    first = read_clocks();
    while (monotonic_ns() < first.real_after + 2'000'000) {
    }
    last = read_clocks();
  } while (host->now_ns() - first.game < 6'000'000 && monotonic_ns() < give_up);
  EXPECT_GE(last.game - first.game, 4 * (last.real_before - first.real_after));
  EXPECT_LE(last.game - first.game, 4 * (last.real_after - first.real_before));
  EXPECT_EQ(queued_codes(), 0) << "no key reached the game";

  // Paused: the tone stops, and the wait goes on only once Space comes again. A wait that
  // ends before it has read the first Space (a busy machine) is followed by another.
  sound(1000);
  type(" ");
  std::thread viewer([&] {
    const int64_t until = monotonic_ns() + 5 * kSecond;
    while (tones.count < 2 && monotonic_ns() < until) {
    }
    type(" ");
  });
  const int64_t paused_give_up = monotonic_ns() + 5 * kSecond;
  while (tones.count < 3 && monotonic_ns() < paused_give_up)
    host->wait_until(host->now_ns() + 1'000'000);
  viewer.join();
  ASSERT_GE(tones.changes.size(), 3u);
  EXPECT_EQ(tones.changes[1].divisor, 0) << "silent while paused";
  EXPECT_EQ(tones.changes[2].divisor, tones.changes[0].divisor) << "the tone again";

  type("\x1b");
  EXPECT_THROW(
      {
        for (int k = 0; k < 200; ++k) host->wait_until(host->now_ns() + 10'000'000);
      },
      ReplayEnded);
}

}  // namespace
}  // namespace rx
