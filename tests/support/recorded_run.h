// Whole runs of the program on the headless host, recorded as the terminal records them (the
// presses that entered the key queue, at their waits) and replayed from a recording, with
// what the player saw and heard: a digest of the screen at every wait, every tone change and
// standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/recording.h"
#include "hosts/headless/headless_host.h"

namespace rx {

struct RunTrace {
  std::vector<uint64_t> screens;  // at the start of every wait, in order
  std::vector<ToneChange> tones;
  std::string stdout_text;
  std::string last_screen;  // the console's text at the last wait
  // The console's text at every wait for a key that found none queued: each box as the
  // player read it.
  std::vector<std::string> key_wait_screens;
  bool operator==(const RunTrace& o) const;
};

// Runs rx::main from a fresh start on host, its keys from the host's script or driver,
// recording it. Returns the recording's text (with its end line when main returned).
std::string record_main(HeadlessHost& host, RunTrace& trace);

// Replays a recording's text from a fresh start on a new headless host, as fast as the
// virtual clock goes, until main returns or the player says the replay is over.
struct Replayed {
  RunTrace trace;
  bool returned = false;  // main returned (else the replay was over first)
  std::string error;      // the recording was refused
};
Replayed replay_main(const std::string& recording);

// A digest of the console's cells, cursor and bells.
uint64_t screen_digest();

}  // namespace rx
