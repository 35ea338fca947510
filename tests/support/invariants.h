// What must hold at the end of every tick of play, whatever keys were pressed: checked by the
// soak and the whole-game fuzz target. No test framework here, so fuzz targets can use it.
#pragma once

#include <string>

namespace rx {

// The end of a tick: the tick's wait, with the status line just written (the cursor stands
// on row 25 only then).
bool tick_is_ending();

// Checks the game's state and screen at the end of a tick; returns "" or what is wrong.
class TickInvariants {
 public:
  std::string check();

 private:
  int built_ = 0;  // the level whose walls the field held at the last check
};

}  // namespace rx
