/*
 * Runs the game on the headless host and steers it from the host's wait callback. The constructor
 * resets the platform and the globals, then installs observe, which is called from inside the
 * running game: it counts tick ends, runs probes, feeds scripted keys and answers boxes. A script
 * is therefore queued before run starts the game, or from a probe while it goes on. run turns the
 * two exceptions that stop a game into an Ended value.
 */
#include "support/game_fixture.h"

#include <filesystem>
#include <fstream>
#include <ostream>

#include "core/game.h"
#include "core/globals.h"
#include "platform/model.h"
#include "ui/menu.h"

namespace rx {

Counters counters() {
  return {goody, goodies, length, lengthges, lgtincr, points, lives, livelast};
}

std::ostream& operator<<(std::ostream& out, const Counters& c) {
  return out << "{goody " << c.goody << ", goodies " << c.goodies << ", length " << c.length
             << ", lengthges " << c.lengthges << ", lgtincr " << c.lgtincr << ", points "
             << c.points << ", lives " << c.lives << ", livelast " << c.livelast << "}";
}

GameFixture::GameFixture() {
  platform_reset();
  globals_reset();
  host.set_driver([this](HeadlessHost& h, HeadlessHost::Wait w) { observe(h, w); });
}

void GameFixture::observe(HeadlessHost& h, HeadlessHost::Wait w) {
  if (w == HeadlessHost::Wait::delay && at_tick_end()) {
    ++ticks_;
    auto probe = probes_.find(ticks_);
    // The probe runs before presses_ is searched, so a probe at tick 5 can still script keys for
    // tick 6.
    if (probe != probes_.end()) probe->second();
    auto due = presses_.find(ticks_ + 1);
    if (due != presses_.end()) {
      for (const auto& codes : due->second) push_key(codes.data(), static_cast<int>(codes.size()));
      presses_.erase(due);
    }
  }
  if (w == HeadlessHost::Wait::key) {
    key_waits_.push_back({HeadlessHost::row_text(3), HeadlessHost::row_text(5),
                          HeadlessHost::text_at(27, 12, 26), HeadlessHost::text_at(27, 14, 26),
                          level, lives, ticks_});
    if (next_answer_ < answers_.size()) {
      const auto& codes = answers_[next_answer_++];
      push_key(codes.data(), static_cast<int>(codes.size()));
    }
  }
  if (also_) also_(h, w);
}

void GameFixture::press_in_tick(int64_t k, std::vector<uint8_t> codes) {
  // No tick end comes before tick 1, so its keys go straight into the queue; later ones wait in
  // presses_ until the end of tick k - 1.
  if (k <= ticks_ + 1 && ticks_ == 0) {
    push_key(codes.data(), static_cast<int>(codes.size()));
    return;
  }
  presses_[k].push_back(std::move(codes));
}

void GameFixture::answer_boxes(int n, uint8_t code) {
  for (int k = 0; k < n; ++k) answer({code});
}

Ended GameFixture::run(void (*body)()) {
  try {
    body();
  } catch (const GameStalled&) {
    return Ended::stalled;
  } catch (const TimeLimitReached&) {
    return Ended::time_limit;
  }
  return Ended::returned;
}

Ended GameFixture::run_main(int* status) {
  // Static because a lambda passed as a plain function pointer cannot capture; -1 remains when an
  // exception ends the run.
  static int result;
  result = -1;
  Ended e = run([] { result = rx::main(); });
  if (status) *status = result;
  return e;
}

Ended GameFixture::play(int16_t option) {
  speed = kSpeeds[option - 1];
  speedlevel = option;
  return run(game);
}

std::vector<std::string> fixture_lines(const std::string& name) {
  // Two parents up from this source is the tests directory. A file that cannot be opened yields no
  // rows.
  const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / name;
  std::ifstream in(path);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

std::vector<std::string> fixture_map(int level_number) {
  char name[32];
  std::snprintf(name, sizeof name, "levels/level%02d.txt", level_number);
  return fixture_lines(name);
}

std::vector<std::string> field_map() {
  std::vector<std::string> rows(24, std::string(80, '?'));
  for (int k = 0; k < kFieldCells; ++k) {
    const char glyph[] = {'.', '#', 'g', 'b', 'H'};
    // Cell 85 lands in row 1, column 5, both counted from 0.
    rows[k / 80][k % 80] = feld[k] >= 0 && feld[k] <= 4 ? glyph[feld[k]] : '?';
  }
  return rows;
}

}  // namespace rx
