// A test tool, not part of the game: a recording replayed on the headless host, or a run
// played there by the test bot and recorded, as the other hosts record and replay (the
// presses pushed as each wait begins), with what the player saw and heard in the form the
// page's tests take from the page: each screen shown, that is each one that differs from
// the one before it (the first from a cleared screen), as the FNV-1a (32 bits) of its cells,
// glyph, foreground and background; each tone change's divisor; standard output.
//
//   replay_screens FILE            replays FILE
//   replay_screens --record FILE   the bot plays two short games at speed 8, sound on;
//                                  FILE is written with the run's recording
//
// Prints "screen XXXXXXXX" lines, then "tone D" lines, then "stdout" and the output as a
// JSON string, then "end returned" (main returned), "end over" (the replay ran out first) or
// "end refused" and the reason; exit status 0, or 2 for a usage error.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/globals.h"
#include "hosts/common/recording.h"
#include "hosts/headless/headless_host.h"
#include "platform/keyboard.h"
#include "platform/model.h"
#include "platform/wait_hook.h"
#include "support/bot.h"
#include "ui/menu.h"

namespace {

std::vector<uint32_t> screens;
rx::Cell last[rx::kRows][rx::kCols];
rx::rec::Player* player = nullptr;
rx::rec::RecordingWriter writer;
std::string recording;

struct ReplayOver {};

void clear_last() {
  for (auto& row : last)
    for (rx::Cell& c : row) c = rx::Cell{0x20, 7, 0};
}

// What a host shows at a wait, when it differs from what it showed before.
void look() {
  const rx::Screen& s = rx::screen();
  if (std::memcmp(last, s.cells, sizeof last) == 0) return;
  std::memcpy(last, s.cells, sizeof last);
  uint32_t h = 2166136261u;
  const auto* b = reinterpret_cast<const uint8_t*>(s.cells);
  for (size_t k = 0; k < sizeof s.cells; ++k) h = (h ^ b[k]) * 16777619u;
  screens.push_back(h);
}

void at_wait(rx::WaitKind kind) {
  // A host shows the screen before every wait but one for a key already queued.
  if (kind == rx::WaitKind::delay || rx::queued_codes() == 0) look();
  if (!player) return;
  const auto step =
      player->step(rx::waits_begun(), kind == rx::WaitKind::key && rx::queued_codes() == 0);
  if (step.over) throw ReplayOver{};
  for (int k = 0; k < step.n; ++k) rx::push_key(step.presses[k].codes, step.presses[k].n);
}

void note_press(const uint8_t* codes, int n) {
  char line[rx::rec::kMaxLine];
  recording.append(line, writer.press(line, rx::waits_begun(), codes, n));
}

void print_json(const std::string& s) {
  std::putchar('"');
  for (unsigned char c : s) {
    if (c == '"' || c == '\\')
      std::printf("\\%c", c);
    else if (c < 0x20)
      std::printf("\\u%04x", c);
    else
      std::putchar(c);
  }
  std::putchar('"');
}

void print(const rx::HeadlessHost& host, const char* end) {
  for (uint32_t h : screens) std::printf("screen %08x\n", h);
  for (const rx::ToneChange& t : host.tones()) std::printf("tone %u\n", unsigned(t.divisor));
  std::printf("stdout ");
  print_json(host.stdout_text());
  std::printf("\nend %s\n", end);
}

int replay(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay_screens: cannot read %s\n", path);
    return 1;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  rx::rec::Parsed parsed = rx::rec::parse(bytes);
  if (!parsed.ok) {
    std::printf("end refused %s\n", parsed.error.c_str());
    return 0;
  }
  rx::platform_reset();
  rx::globals_reset();
  rx::HeadlessHost host;
  rx::rec::Player play(std::move(parsed.recording));
  player = &play;
  rx::set_wait_hook(at_wait);
  const char* end = "returned";
  try {
    rx::main();
    look();
  } catch (const ReplayOver&) {
    end = "over";
  }
  print(host, end);
  return 0;
}

int record(const char* path) {
  rx::platform_reset();
  rx::globals_reset();
  rx::HeadlessHost host;
  host.set_time_limit(int64_t(8) * 3600 * 1000 * rx::kMs);
  // A short run with a little of everything: goodies eaten with their sounds, then every
  // life lost into a wall, a second game, the menu and the farewell.
  rx::Bot eats({.answers = "jn", .menu_keys = "s8\x1b"});
  rx::Bot crashes({.crash = true, .answers = "jn", .menu_keys = "s8\x1b"});
  host.set_driver([&](rx::HeadlessHost& h, rx::HeadlessHost::Wait w) {
    (rx::goodies >= 4 || rx::level == rx::kGameOver ? crashes : eats)(h, w);
  });
  char line[rx::rec::kMaxHeader];
  recording.append(line, rx::rec::header_text(line, RINGELIX_VERSION));
  rx::set_wait_hook(at_wait);
  rx::set_press_tap(note_press);
  rx::main();
  look();
  char tail[rx::rec::kMaxLine];
  recording.append(tail, writer.end(tail, rx::waits_begun()));
  std::ofstream out(path, std::ios::binary);
  out << recording;
  if (!out.flush()) {
    std::fprintf(stderr, "replay_screens: cannot write %s\n", path);
    return 1;
  }
  print(host, "returned");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  clear_last();
  if (argc == 2) return replay(argv[1]);
  if (argc == 3 && std::strcmp(argv[1], "--record") == 0) return record(argv[2]);
  std::fprintf(stderr, "usage: replay_screens FILE | replay_screens --record FILE\n");
  return 2;
}
