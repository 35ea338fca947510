// A replay written as an asciicast v2 file instead of shown: what the game writes to an
// xterm-256color terminal of 80x25 in a UTF-8 locale, drawn by the terminal's own writer,
// each update stamped with the game's clock. That clock is virtual: nothing waits in real
// time, and the file is made as fast as the game runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "hosts/common/recording.h"
#include "hosts/terminal/glyph_map.h"
#include "hosts/terminal/term_profile.h"
#include "hosts/terminal/tty_writer.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/wait_hook.h"

namespace rx {

class CastHost final : public Host {
 public:
  // Writes to out, which stays the caller's. With skip, nothing is written until show():
  // the earlier games of a recording before the game to watch; the cast's time starts there.
  CastHost(std::FILE* out, bool skip);

  int64_t now_ns() override { return now_; }
  void present(const Screen& screen) override;
  void wait_until(int64_t deadline_ns) override;
  void wait_key() override;  // nothing will come: the replay is over (ReplayEnded)
  void tone(int64_t, uint16_t) override {}
  void write_stdout(const char* data, size_t n) override { farewell_.append(data, n); }

  void show();
  // The terminal given back and the farewell, as after a game. Returns whether every write
  // went out.
  bool finish();

 private:
  void event(const std::string& bytes);

  std::FILE* out_;
  bool skipping_;
  bool ok_ = true;
  int64_t now_ = 0;
  int64_t origin_ = 0;  // the game's time at the cast's 0
  Glyph glyphs_[256];
  TtyWriter writer_;
  std::string update_;
  std::string farewell_;
  ShownScreen shown_;
  int cursor_state_ = -1;
};

// Replays player's recording from a fresh start of game_main into out, as fast as the game
// runs: the whole run, or from the recording's start on. also, when given, runs at every
// wait once the replay's step is done. Returns whether every write went out.
bool cast_replay(std::FILE* out, rec::Player& player, int (*game_main)(),
                 void (*also)(WaitKind kind) = nullptr);

}  // namespace rx
