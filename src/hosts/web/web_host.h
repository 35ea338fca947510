// The host in a web page: the game's waits hand the browser its thread (the page wakes the
// game on a deadline or an event); the screen goes to a canvas, drawn only where it changed;
// key events from the page become key presses as the terminal gives them; speaker changes
// go to Web Audio stamped with their time. While the tab is hidden the game's clock stands
// still and nothing is drawn.
#pragma once

#include <cstdint>

#include "hosts/common/game_clock.h"
#include "hosts/common/replay_pace.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/wait_hook.h"

namespace rx {

namespace rec {
class Player;
}

class WebHost final : public Host {
 public:
  WebHost();

  int64_t now_ns() override;
  void present(const Screen& screen) override;
  void wait_until(int64_t deadline_ns) override;
  void wait_key() override;
  void tone(int64_t t_ns, uint16_t divisor) override;
  void write_stdout(const char* data, size_t n) override;

  // From now on the page's keys drive a replay of player's recording, at its own pace, not
  // the game; the part before its game worth watching runs unseen and without waiting.
  void play(rec::Player* player);
  // At the start of each wait, while a replay runs: the recorded presses pushed.
  void replay_step(WaitKind kind);

 private:
  // Every event the page has queued: keys into the key queue, visibility into the clock.
  void take_events();
  void hold(GameClock::Hold why);
  void release(GameClock::Hold why);
  // A key the page sends while a replay runs.
  void control(const uint8_t* codes, int n);
  // The replay is over: the page is told, and the program never goes on.
  [[noreturn]] void replay_over(bool stopped);
  void tell_replay_state();
  // The page's time, in ns, at which the game's clock reads t.
  int64_t real_ns(int64_t t) const;

  GameClock clock_;
  uint16_t divisor_ = 0;  // the tone sounding, to silence and resume it across a hold

  rec::Player* player_ = nullptr;  // the replay, if one runs
  ReplayPace pace_;
  bool unseen_ = false;    // the replay runs the part before its game, unseen
  int64_t unseen_ns_ = 0;  // the game's clock meanwhile: each wait's deadline, at once

  uint64_t shown_serial_ = 0;
  Cell shown_[kRows][kCols];  // what the page shows: a cleared screen until it is given one
  // 25 rows of at most 80 three-byte glyphs, 24 newlines between them.
  char text_[kRows * kCols * 3 + kRows];
};

// The page's one host.
WebHost& web_host();

// Installs the web host and runs game_main; the page is told of the end and shows the
// farewell. Returns game_main's result.
int run_in_page(int (*game_main)());

}  // namespace rx
