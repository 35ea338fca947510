// The pace of a replay, for every host: the game's clock runs at 1/4x to 16x of the host's
// (the host's clock with its holds taken out, GameClock), doubled and halved by the viewer's
// keys. A pause is a hold of the host's GameClock (GameClock::paused), so that it stops the
// game's time and its sound as any other hold does. While a replay runs, the host's keys
// drive it, not the game: control_for() says what each does.
#pragma once

#include <cstdint>

namespace rx {

// How long a replay shows a wait for a key (a box, the menu's question) before the press
// that answered it, at 1x: the recording keeps no times, and a box shown for no time at all
// could not be read.
constexpr int64_t kKeyWaitShowNs = 1'000'000'000;

enum class ReplayControl { none, pause, faster, slower, stop };

// Space pauses and goes on, + and - double and halve the pace, Escape ends the replay.
inline ReplayControl control_for(const uint8_t* codes, int n) {
  if (n != 1) return ReplayControl::none;
  switch (codes[0]) {
    case ' ':
      return ReplayControl::pause;
    case '+':
      return ReplayControl::faster;
    case '-':
      return ReplayControl::slower;
    case 27:
      return ReplayControl::stop;
    default:
      return ReplayControl::none;
  }
}

class ReplayPace {
 public:
  static constexpr int kSlowest = -2;  // 1/4x, as a power of two
  static constexpr int kFastest = 4;   // 16x

  // The game's time at the host's time t (both in ns, the host's holds taken out).
  int64_t game_ns(int64_t t) const { return base_game_ + scaled(t - base_host_); }
  // The host's time at which the game's clock reads g, at the pace now.
  int64_t host_ns(int64_t g) const {
    const int64_t d = g - base_game_;
    if (shift_ >= 0) return base_host_ + (d + (int64_t(1) << shift_) - 1) / (int64_t(1) << shift_);
    return base_host_ + d * (int64_t(1) << -shift_);
  }

  // From host time t on, the game's clock reads game_t at t and runs on at the pace: after
  // a stretch the game ran on a clock of its own (a fast-forward).
  void set(int64_t t, int64_t game_t) {
    base_host_ = t;
    base_game_ = game_t;
  }

  // The pace as a power of two: 0 is 1x.
  int shift() const { return shift_; }
  // Doubles (+1) or halves (-1) the pace from host time t on; returns whether it changed.
  bool change(int by, int64_t t) {
    const int to = shift_ + by;
    if (to < kSlowest || to > kFastest) return false;
    base_game_ = game_ns(t);
    base_host_ = t;
    shift_ = to;
    return true;
  }
  // The pace's words for a banner or a status line: "1/4x" to "16x".
  const char* words() const {
    static const char* const names[] = {"1/4x", "1/2x", "1x", "2x", "4x", "8x", "16x"};
    return names[shift_ - kSlowest];
  }

 private:
  int64_t scaled(int64_t d) const {
    return shift_ >= 0 ? d * (int64_t(1) << shift_) : d / (int64_t(1) << -shift_);
  }
  int shift_ = 0;
  int64_t base_host_ = 0;
  int64_t base_game_ = 0;
};

}  // namespace rx
