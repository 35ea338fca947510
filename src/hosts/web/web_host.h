// The host in a web page: the game's waits hand the browser its thread (the page wakes the
// game on a deadline or an event); the screen goes to a canvas, drawn only where it changed;
// key events from the page become key presses as the terminal gives them; speaker changes
// go to Web Audio stamped with their time. While the tab is hidden the game's clock stands
// still and nothing is drawn.
#pragma once

#include <cstdint>

#include "hosts/common/game_clock.h"
#include "platform/console.h"
#include "platform/host.h"

namespace rx {

class WebHost final : public Host {
 public:
  WebHost();

  int64_t now_ns() override;
  void present(const Screen& screen) override;
  void wait_until(int64_t deadline_ns) override;
  void wait_key() override;
  void tone(int64_t t_ns, uint16_t divisor) override;
  void write_stdout(const char* data, size_t n) override;

 private:
  // Every event the page has queued: keys into the key queue, visibility into the clock.
  void take_events();
  void hold();
  void release();

  GameClock clock_;
  uint16_t divisor_ = 0;  // the tone sounding, to silence and resume it across a hold

  uint64_t shown_serial_ = 0;
  Cell shown_[kRows][kCols];  // what the page shows: a cleared screen until it is given one
  // 25 rows of at most 80 three-byte glyphs, 24 newlines between them.
  char text_[kRows * kCols * 3 + kRows];
};

// Installs the web host and runs game_main; the page is told of the end and shows the
// farewell. Returns game_main's result.
int run_in_page(int (*game_main)());

}  // namespace rx
