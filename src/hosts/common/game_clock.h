// The game's clock, for the hosts: the monotonic clock with the stretches taken out in which
// the game is held (the terminal too small, the program suspended, the page's tab hidden). A
// delay that is pending when the game is held resumes where it stopped.
#pragma once

#include <cstdint>

namespace rx {

class GameClock {
 public:
  enum Hold : unsigned {
    too_small = 1,
    suspended = 2,
    paused = 4,  // a replay, paused by its viewer
  };

  int64_t game_ns(int64_t real_ns) const {
    return real_ns - held_total_ - (holds_ ? real_ns - held_since_ : 0);
  }
  // The real time at which the game clock reads game_ns, if nothing holds it meanwhile.
  int64_t real_ns(int64_t game_ns) const { return game_ns + held_total_; }

  bool held() const { return holds_ != 0; }
  bool held_by(Hold h) const { return holds_ & h; }

  void hold(Hold h, int64_t real_ns) {
    if (!holds_) held_since_ = real_ns;
    holds_ |= h;
  }
  void release(Hold h, int64_t real_ns) {
    if (!(holds_ & h)) return;
    holds_ &= ~unsigned(h);
    if (!holds_) held_total_ += real_ns - held_since_;
  }

 private:
  unsigned holds_ = 0;
  int64_t held_since_ = 0;
  int64_t held_total_ = 0;
};

}  // namespace rx
