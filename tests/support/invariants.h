// What must hold at the end of every tick of play, whatever keys were pressed: checked by the
// soak and the whole-game fuzz target, at each wait where at_tick_end() holds. No test framework
// here, so fuzz targets can use it.
#pragma once

#include <string>

namespace rx {

// Checks the game's state and screen at the end of a tick; returns "" or what is wrong.
class TickInvariants {
 public:
  std::string check();

 private:
  int built_ = 0;            // the level whose walls the field held at the last check
  bool carried_on_ = false;  // the pass went on after its level changed
};

}  // namespace rx
