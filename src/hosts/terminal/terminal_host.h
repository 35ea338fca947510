// The Host on the terminal the session (terminal_session.h) has taken, driven by its
// terminfo strings. It draws only the cells that changed, and no write waits without a
// bound. It sets the terminal's modes and gives them back. It reads the tty's bytes and
// decodes them into key presses. It waits on absolute deadlines of the monotonic clock, and
// answers SIGWINCH, job control and the signals that end the program.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "hosts/common/game_clock.h"
#include "hosts/common/replay_pace.h"
#include "hosts/terminal/colour_map.h"
#include "hosts/terminal/glyph_map.h"
#include "hosts/terminal/keys/key_decoder.h"
#include "hosts/terminal/screen_fit.h"
#include "hosts/terminal/term_profile.h"
#include "hosts/terminal/tone_output.h"
#include "hosts/terminal/tty_writer.h"
#include "platform/console.h"
#include "platform/host.h"

namespace rx {

// Thrown from a wait when a replay ends before the run it shows does: the viewer pressed
// Escape, or the recording has nothing more. run_on_terminal ends as after a game.
struct ReplayEnded {};

class TerminalHost final : public Host {
 public:
  // tty: the terminal, open read-write and non-blocking, its description loaded. The host
  // sets program_mode and the modes' enter strings at once. Tone changes go to tones, which
  // outlives the host.
  TerminalHost(int tty, bool utf8, TermProfile profile, TermModes modes, const termios& start_mode,
               const termios& program_mode, ToneOutput& tones);

  int64_t now_ns() override;
  void present(const Screen& screen) override;
  void wait_until(int64_t deadline_ns) override;
  void wait_key() override;
  void tone(int64_t t_ns, uint16_t divisor) override;
  void write_stdout(const char* data, size_t n) override;

  // Gives the terminal back; what the game wrote to standard output is kept for after.
  void close_terminal();
  const std::string& stdout_bytes() const { return stdout_; }
  // Whether the last write found the terminal not taking output.
  bool stalled() const { return stalled_; }

  // A replay: from now on the keys drive it (control_for), not the game. With skip, the
  // run goes on unseen and unheard, on a clock that waits for nothing, until show() is
  // called: the earlier games of a recording before the game to watch.
  void replay(bool skip);
  void show();

  // How long one update may wait for a terminal that takes no more bytes: a slow link gets
  // the whole frame, a frozen terminal or a stalled link loses it, and the game goes on.
  static constexpr int64_t kStallNs = 1'000'000'000;

 private:
  // What every wake-up does: signals first, then every byte the tty holds.
  struct Wake {
    bool input;   // the terminal has bytes
    bool signal;  // a signal wrote to its pipe
  };
  void service(Wake wake);
  void read_input();
  void push(const KeyPress* presses, int n);
  Wake sleep_until(int64_t real_deadline_ns);

  void fit_to_terminal();
  void repaint();
  void show_cursor(bool shown);
  void forget_shown();
  bool flush();  // whether the terminal took the whole update
  void give_back();
  void take_back();
  void show_too_small();
  void suspend();
  [[noreturn]] void end_by(int signo);

  void hold(GameClock::Hold h);
  void release(GameClock::Hold h);
  void control(const KeyPress& press);

  int tty_;
  bool open_ = true;
  bool stalled_ = false;      // the last update found the terminal not reading
  pid_t restore_writer_ = 0;  // writes the last give-back once output starts; 0 none
  TermModes modes_;
  termios start_mode_;
  termios program_mode_;

  Glyph glyphs_[256];
  TtyWriter writer_;
  std::string out_;  // the bytes of one update, written to the terminal at once
  KeyDecoder decoder_;
  GameClock clock_;
  ReplayPace pace_;         // 1x, and nothing changes it, but in a replay
  bool replaying_ = false;  // the keys drive a replay
  bool skipping_ = false;   // a replay's fast-forward: nothing shown or heard
  int64_t skip_ns_ = 0;     // the game's clock while skipping
  Placement place_{};
  int lines_ = 0;
  int cols_ = 0;

  ShownScreen shown_;
  int cursor_state_ = -1;  // 0 hidden, 1 shown, -1 not known

  ToneOutput& tones_;
  uint16_t divisor_ = 0;  // the tone sounding, to silence and resume it across a hold
  std::string stdout_;
};

}  // namespace rx
