/*
 * Hands each ended game to the score store and gathers what there is to tell, printing nothing
 * itself. game_ended may run many times: each message keeps its first cause, while best_ rises
 * with each better score, and after_farewell joins them into one text.
 */
#include "scores/terminal_scores.h"

#include "hosts/common/visible_text.h"
#include "scores/game_recordings.h"
#include "scores/score_listing.h"

namespace rx::scores {

void TerminalScores::game_ended(const GameEnd& end, std::time_t now, const std::string& recording) {
  const Record r{end.speed, end.points, end.level, now};
  std::string recording_problem;
  // The callback fills a local by reference, so recording_problem may be read only after keep has
  // returned.
  Kept k = keep(place_, r, kKeptPerSpeed, kLockWaitMs, stop_waiting_,
                [&](int dir_fd, const Table& table) {
                  recording_problem = keep_recording(dir_fd, place_.dir, r, recording, table);
                });
  if (!recording_problem.empty() && recording_problem_.empty())
    recording_problem_ = recording_problem;
  // Moved aside stays moved, even when the new table could not be written after it.
  if (!k.moved_from.empty() && moved_.empty())
    moved_ = "ringelix: " + rx::visible(k.moved_from) + " was not a score table; it is kept as " +
             rx::visible(k.moved_to) + "\n";
  if (!k.ok) {
    if (problem_.empty()) problem_ = k.problem;
    return;
  }
  // A first game of 0 points can rank 1 in an empty table, yet it is not announced: best_ stays at
  // -1, which after_farewell passes over.
  if (k.rank == 1 && end.points > 0 && end.points > best_[end.speed - 1])
    best_[end.speed - 1] = end.points;
}

std::string TerminalScores::after_farewell() const {
  std::string out = moved_;
  for (int sp = 1; sp <= kSpeedCount; ++sp)
    if (best_[sp - 1] >= 0)
      out += "ringelix: a new best score at speed " + std::to_string(sp) + " (" + speed_name(sp) +
             "): " + std::to_string(best_[sp - 1]) + " points\n";
  if (!problem_.empty()) out += "ringelix: the score could not be kept: " + problem_ + "\n";
  if (!recording_problem_.empty())
    out += "ringelix: the game's recording could not be kept: " + recording_problem_ + "\n";
  return out;
}

}  // namespace rx::scores
