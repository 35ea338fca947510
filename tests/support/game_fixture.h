// A fresh program start on the headless host, with a driver that counts the ticks of play,
// presses scripted keys at given ticks, answers the boxes and notes what each box showed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "support/predicates.h"

namespace rx {

// The counters of a game at one moment.
struct Counters {
  int16_t goody, goodies, length;
  int32_t lengthges;
  int16_t lgtincr;
  int32_t points;
  int16_t lives, livelast;
  bool operator==(const Counters&) const = default;
};
Counters counters();
std::ostream& operator<<(std::ostream& out, const Counters& c);

// What the screen showed at one wait for a key.
struct KeyWait {
  std::string row3, row5, row12, row14;  // rows 12 and 14 of the box, columns 27 to 52
  int16_t level, lives;
  int64_t tick;  // ticks of play before it
};

enum class Ended { returned, stalled, time_limit };

class GameFixture : public ::testing::Test {
 protected:
  GameFixture();

  // rx::main, and rx::game as the menu starts it at speed option 1 to 8.
  Ended run_main(int* status = nullptr);
  Ended play(int16_t option);
  Ended run(void (*body)());

  // Codes to be read in tick k of play (counted over the whole run, from 1).
  void press_in_tick(int64_t k, std::vector<uint8_t> codes);
  // Answers for the waits for a key, in turn; without one the game stalls.
  void answer(std::vector<uint8_t> codes) { answers_.push_back(std::move(codes)); }
  void answer_boxes(int n, uint8_t code = ' ');
  // Runs at the end of tick k, before the keys for tick k + 1 are pressed.
  void on_tick(int64_t k, std::function<void()> probe) { probes_[k] = std::move(probe); }
  // Called at every wait after the fixture has looked; for bots and probes.
  void also(HeadlessHost::Driver d) { also_ = std::move(d); }

  int64_t ticks() const { return ticks_; }
  const std::vector<KeyWait>& key_waits() const { return key_waits_; }

  HeadlessHost host;

 private:
  void observe(HeadlessHost& h, HeadlessHost::Wait w);

  int64_t ticks_ = 0;
  std::map<int64_t, std::vector<std::vector<uint8_t>>> presses_;
  std::map<int64_t, std::function<void()>> probes_;
  std::vector<std::vector<uint8_t>> answers_;
  size_t next_answer_ = 0;
  std::vector<KeyWait> key_waits_;
  HeadlessHost::Driver also_;
};

// A level map as the fixtures hold it: 24 rows of '#' wall, '.' empty, 'H' extra life.
std::vector<std::string> fixture_map(int level);
// The lines of a file in tests/fixtures.
std::vector<std::string> fixture_lines(const std::string& name);
std::vector<std::string> field_map();

}  // namespace rx
