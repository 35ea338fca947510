// The terminal's best scores: each game's end kept in the score file as it happens, and what
// is to be said about it on standard error once the game has said its farewell.
#pragma once

#include <ctime>
#include <string>

#include "scores/game_watch.h"
#include "scores/score_store.h"

namespace rx::scores {

class TerminalScores {
 public:
  // stop_waiting (may be null): whether the program is ending, which cuts the lock's wait
  // short.
  explicit TerminalScores(Place place, bool (*stop_waiting)() = nullptr)
      : place_(std::move(place)), stop_waiting_(stop_waiting) {}

  // A game ended: keeps it, dated now, and with it its recording when it is among the best
  // (recording: the run up to the game's end; "" for none).
  void game_ended(const GameEnd& end, std::time_t now, const std::string& recording = "");

  // The lines for standard error after the farewell: each speed's new best set in this run,
  // a file moved aside, and the first reason a score or a recording could not be kept.
  std::string after_farewell() const;

 private:
  Place place_;
  bool (*stop_waiting_)();
  int32_t best_[kSpeedCount] = {-1, -1, -1, -1, -1, -1, -1, -1};  // new bests of this run
  std::string moved_;
  std::string problem_;
  std::string recording_problem_;
};

}  // namespace rx::scores
