#include "scores/game_watch.h"

#include "core/globals.h"

namespace rx::scores {

std::optional<GameEnd> GameWatch::at_wait(WaitKind kind, int level, int32_t points, int speed) {
  if (level >= kFirstLevel && level <= kLastLevel) {
    in_game_ = true;
    reached_ = level;
    return std::nullopt;
  }
  // The life-lost box on the last life, or the game-over box after the victory screen: the
  // points are final. The level stays -1 in the menu after a no, and is seen there again.
  // Escape (kQuit) needs nothing: game() returns, and only the next game's reset() leads
  // on, through level 1.
  if (level == kGameOver && kind == WaitKind::key && in_game_) {
    in_game_ = false;
    return GameEnd{speed, points, reached_};
  }
  // The victory screen (11): the level reached stays the tenth.
  return std::nullopt;
}

void GameStart::at_wait(int level, uint32_t wait) {
  const bool playing = level >= kFirstLevel && level <= kLastLevel;
  if (playing && (level_before_ == kQuit || level_before_ == kGameOver)) wait_ = wait;
  level_before_ = level;
}

}  // namespace rx::scores
