// Tells from the game's state at its waits when a game has ended and what it ended with.
// A game ends at the wait for a key of the box that ends it: the life-lost box of the last
// life, or the game-over box after the victory screen. A game left with Escape never gets
// there and is not reported.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/wait_hook.h"

namespace rx::scores {

struct GameEnd {
  int speed;       // 1 to 8
  int32_t points;  // the final score
  int level;       // the last level played, 1 to 10
  bool operator==(const GameEnd&) const = default;
};

class GameWatch {
 public:
  // The game's level, points and speed at a wait as it begins. Returns the game's end once,
  // at the first wait for a key after the game is over.
  std::optional<GameEnd> at_wait(WaitKind kind, int level, int32_t points, int speed);

 private:
  bool in_game_ = false;  // a level has been played since the last end or quit
  int reached_ = 0;       // the last level seen in play
};

// The wait at which the game in play began: the first wait of its first level after the
// menu or after a game's end, for the recording of that game.
class GameStart {
 public:
  // The game's level at wait number `wait` (waits_begun()) as it begins.
  void at_wait(int level, uint32_t wait);
  uint32_t wait() const { return wait_; }

 private:
  int level_before_ = 0;  // kQuit: the program starts in the menu
  uint32_t wait_ = 0;
};

}  // namespace rx::scores
