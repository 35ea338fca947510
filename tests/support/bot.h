// A player for whole games, driven by the headless host. At the end of every tick of play it
// presses the cursor key for the next tick, and it answers the boxes and the menu. It takes
// the shortest path to the goody on which each cell is free when the head gets there, if the
// snake can still reach its own tail afterwards. Otherwise it takes the move that leaves it
// the most room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace rx {

struct BotOptions {
  bool crash = false;            // run into the nearest wall instead: lose every life
  int crash_after_goodies = -1;  // lose one life, once, as soon as this many are eaten
  std::string answers = {};      // to the play-again question, one per game over; then n
  std::string menu_keys = {};    // typed in the menu, one code per pass while it runs
};

struct GoodyPlacement {
  int16_t level, goody, cell;
};

struct BotReport {
  int64_t ticks = 0;
  int lives_lost = 0;
  int game_overs = 0;
  int victories = 0;
  std::string victory_row5;
  int32_t victory_points = 0;
  int16_t victory_goodies = 0;             // one less than eaten: the last level box has lowered it
  int16_t most_goodies = 0;                // the most the game counted at any wait
  std::vector<GoodyPlacement> placements;  // every goody as it appears
};

class Bot {
 public:
  explicit Bot(BotOptions options) : options_(std::move(options)) {}

  void operator()(HeadlessHost& host, HeadlessHost::Wait wait);
  const BotReport& report() const { return report_; }

 private:
  void tick_end();
  void key_wait();
  void note_goody();

  BotOptions options_;
  BotReport report_;
  bool box_since_tick_ = false;
  bool crashed_once_ = false;
  size_t next_answer_ = 0;
  size_t next_menu_key_ = 0;
  int16_t last_goody_cell_ = -1;
};

// The cursor key scan code (kScanUp, kScanLeft, kScanRight, kScanDown) the bot would press now.
uint8_t bot_choice();
// The key that runs into the nearest wall or body cell.
uint8_t crash_choice();

}  // namespace rx
