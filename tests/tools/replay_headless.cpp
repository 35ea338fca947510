// A test tool, not part of the game: replays a recording on the headless host, as fast as
// its virtual clock goes, and prints what the player saw and heard, so that a recording
// made on one host can be checked against what another showed. Standard output:
//   screen N        then 25 lines: the console at the Nth wait for a key (each box)
//   tone T D        every speaker change: its time in ns on the virtual clock, its divisor
//   waits W ended|over
//                   the waits begun, and whether the program ended or the replay was over
// Exit status 0, or 1 with the reason on standard error when the file is not a recording.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/recorded_run.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: replay_headless RECORDING\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  rx::Replayed r = rx::replay_main(bytes.str());
  if (!r.error.empty()) {
    std::fprintf(stderr, "replay_headless: %s: %s\n", argv[1], r.error.c_str());
    return 1;
  }
  for (size_t k = 0; k < r.trace.key_wait_screens.size(); ++k)
    std::printf("screen %zu\n%s\n", k + 1, r.trace.key_wait_screens[k].c_str());
  for (const rx::ToneChange& t : r.trace.tones)
    std::printf("tone %lld %u\n", static_cast<long long>(t.t_ns), unsigned(t.divisor));
  std::printf("waits %zu %s\n", r.trace.screens.size(), r.returned ? "ended" : "over");
  return 0;
}
