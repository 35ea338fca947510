// Plays the game on the headless host and writes every screen it shows, with the virtual
// time it was shown at, for render.py to draw. Its input is a key script: one key press a
// line, "MS KEY", MS the virtual milliseconds since the program's start, KEY one character
// or Up, Down, Left, Right, Enter, Escape or Space; '#' starts a comment.
//   screen_capture KEYS UNTIL_MS FRAMES
//       plays KEYS until UNTIL_MS and writes the screens to FRAMES
//   screen_capture --bot SPEED MENU_MS UNTIL_MS KEYS
//       lets the test bot play at SPEED (chosen in the menu at MENU_MS), writes what it
//       pressed as the key script KEYS, and checks that KEYS plays the same game again
// FRAMES holds, for each screen that differs from the one before, its time in nanoseconds
// (8 bytes, little-endian) and its 80x25 cells from the top left, 3 bytes each: code page
// 437 byte, foreground 0 to 15, background 0 to 7.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/globals.h"
#include "hosts/headless/headless_host.h"
#include "platform/model.h"
#include "support/bot.h"
#include "support/predicates.h"
#include "ui/menu.h"

namespace rx {
namespace {

struct Press {
  int64_t at_ms;
  std::vector<uint8_t> codes;
};

struct Frame {
  int64_t t_ns;
  std::vector<uint8_t> cells;
  bool operator==(const Frame&) const = default;
};

const struct {
  const char* name;
  std::vector<uint8_t> codes;
} kNamed[] = {
    {"Up", {kKeyExtended, kScanUp}},
    {"Down", {kKeyExtended, kScanDown}},
    {"Left", {kKeyExtended, kScanLeft}},
    {"Right", {kKeyExtended, kScanRight}},
    {"Enter", {kKeyEnter}},
    {"Escape", {kKeyEscape}},
    {"Space", {' '}},
};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "screen_capture: %s\n", why.c_str());
  std::exit(1);
}

std::string key_name(const std::vector<uint8_t>& codes) {
  for (const auto& n : kNamed)
    if (n.codes == codes) return n.name;
  if (codes.size() != 1 || codes[0] <= ' ' || codes[0] >= 127) fail("a key without a name");
  return std::string(1, static_cast<char>(codes[0]));
}

std::vector<Press> read_keys(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  std::vector<Press> keys;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    Press p;
    std::string name;
    if (!(fields >> p.at_ms)) continue;
    if (!(fields >> name)) fail(path + ":" + std::to_string(number) + ": no key");
    for (const auto& n : kNamed)
      if (name == n.name) p.codes = n.codes;
    if (p.codes.empty() && name.size() == 1) p.codes = {static_cast<uint8_t>(name[0])};
    if (p.codes.empty()) fail(path + ":" + std::to_string(number) + ": no key " + name);
    keys.push_back(std::move(p));
  }
  return keys;
}

// The headless host, keeping each screen it is given that differs from the last.
class CaptureHost : public HeadlessHost {
 public:
  void present(const Screen& s) override {
    Frame f{now_ns(), {}};
    f.cells.reserve(kRows * kCols * 3);
    for (const auto& row : s.cells)
      for (const Cell& c : row) f.cells.insert(f.cells.end(), {c.ch, c.fg, c.bg});
    if (frames.empty() || frames.back().cells != f.cells) frames.push_back(std::move(f));
  }
  std::vector<Frame> frames;
};

// A fresh program start, played until until_ms. A key of the script is given to the game at
// its first wait that starts at the key's time or later, as the bot's own presses are; a
// wait for a key that comes later passes the time until it.
std::vector<Frame> play(const std::vector<Press>& keys, int64_t until_ms,
                        HeadlessHost::Driver driver = {}) {
  platform_reset();
  globals_reset();
  CaptureHost host;
  size_t next = 0;
  host.set_driver([&](HeadlessHost& h, HeadlessHost::Wait w) {
    if (w == HeadlessHost::Wait::key && next < keys.size() && keys[next].at_ms * kMs > h.now_ns())
      h.stall(keys[next].at_ms * kMs - h.now_ns());
    for (; next < keys.size() && keys[next].at_ms * kMs <= h.now_ns(); ++next)
      push_key(keys[next].codes.data(), static_cast<int>(keys[next].codes.size()));
    if (driver) driver(h, w);
  });
  host.set_time_limit(until_ms * kMs);
  try {
    rx::main();
  } catch (const TimeLimitReached&) {
  } catch (const GameStalled&) {
  }
  auto frames = std::move(host.frames);
  while (!frames.empty() && frames.back().t_ns > until_ms * kMs) frames.pop_back();
  return frames;
}

// The bot's choices as key presses: a speed in the menu, a turn where its way turns, the
// boxes answered with a space and the question to play again with n.
std::vector<Press> bot_keys(char speed, int64_t menu_ms, int64_t until_ms,
                            std::vector<Frame>& frames) {
  std::vector<Press> keys;
  bool chosen = false, box_since_tick = false;
  uint8_t heading = kScanRight;
  auto press = [&](HeadlessHost& h, std::vector<uint8_t> codes) {
    if (h.now_ns() % kMs) fail("a wait off the millisecond: the script cannot say its time");
    push_key(codes.data(), static_cast<int>(codes.size()));
    keys.push_back({h.now_ns() / kMs, std::move(codes)});
  };
  frames = play({}, until_ms, [&](HeadlessHost& h, HeadlessHost::Wait w) {
    if (w == HeadlessHost::Wait::key) {
      box_since_tick = true;
      const bool again = HeadlessHost::text_at(29, 14, 22) == "Nochmal spielen? (J/N)";
      press(h, {static_cast<uint8_t>(again ? 'n' : ' ')});
    } else if (at_tick_end()) {
      // After a box the next pass starts afresh, heading right.
      if (box_since_tick) {
        box_since_tick = false;
        heading = kScanRight;
        return;
      }
      const uint8_t choice = bot_choice();
      if (choice != heading) press(h, {kKeyExtended, choice});
      heading = choice;
    } else if (menu_shown() && i == 0 && !chosen && h.now_ns() >= menu_ms * kMs) {
      press(h, {static_cast<uint8_t>(speed)});
      chosen = true;
    }
  });
  return keys;
}

void write_frames(const std::vector<Frame>& frames, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& f : frames) {
    uint8_t t[8];
    for (int b = 0; b < 8; ++b) t[b] = static_cast<uint8_t>(uint64_t(f.t_ns) >> (8 * b));
    out.write(reinterpret_cast<const char*>(t), 8);
    out.write(reinterpret_cast<const char*>(f.cells.data()), std::streamsize(f.cells.size()));
  }
  if (!out) fail("cannot write " + path);
}

int number(const char* text) {
  char* end;
  const long n = std::strtol(text, &end, 10);
  if (*end || n < 0 || n > 3600000) fail(std::string("not a number of milliseconds: ") + text);
  return static_cast<int>(n);
}

}  // namespace
}  // namespace rx

int main(int argc, char** argv) {
  using namespace rx;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3) {
    write_frames(play(read_keys(args[0]), number(argv[2])), args[2]);
    return 0;
  }
  if (args.size() == 5 && args[0] == "--bot" && args[1].size() == 1 && args[1][0] >= '1' &&
      args[1][0] <= '8') {
    const int64_t until = number(argv[4]);
    std::vector<Frame> by_bot;
    const auto keys = bot_keys(args[1][0], number(argv[3]), until, by_bot);
    std::ofstream out(args[4]);
    out << "# A game of the test bot, made by screen_capture --bot " << args[1] << ' ' << args[2]
        << ' ' << args[3] << " KEYS.\n";
    for (const auto& k : keys) out << k.at_ms << ' ' << key_name(k.codes) << '\n';
    out.close();
    if (!out) fail("cannot write " + args[4]);
    // The script alone must play the bot's game again, screen for screen.
    const auto again = play(read_keys(args[4]), until);
    if (again != by_bot) {
      size_t k = 0;
      while (k < again.size() && k < by_bot.size() && again[k] == by_bot[k]) ++k;
      const auto at = k < by_bot.size() ? by_bot[k].t_ns / kMs : -1;
      fail("the script plays another game, from " + std::to_string(at) + " ms on");
    }
    return 0;
  }
  std::fprintf(stderr,
               "usage: screen_capture KEYS UNTIL_MS FRAMES\n"
               "       screen_capture --bot SPEED MENU_MS UNTIL_MS KEYS\n");
  return 2;
}
