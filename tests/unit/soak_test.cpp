// Whole games one after another in one run of the program: the test bot and random players
// choose speeds in the menu, play, skip levels, quit, answer the play-again question either
// way, and every tick of every game must keep the tick invariants.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "core/globals.h"
#include "hosts/headless/headless_host.h"
#include "platform/model.h"
#include "support/bot.h"
#include "support/invariants.h"
#include "support/predicates.h"
#include "ui/menu.h"

namespace rx {
namespace {

class Soak {
 public:
  Soak(HeadlessHost& host, int games, int bot_every) : games_(games), bot_every_(bot_every) {
    host.set_driver([this](HeadlessHost&, HeadlessHost::Wait w) { drive(w); });
  }

  int started() const { return started_; }
  int64_t ticks() const { return ticks_; }
  int victories() const { return victories_; }
  const std::string& fault() const { return fault_; }

 private:
  bool bot_game() const { return started_ % bot_every_ == 0; }

  // A game counts from its first tick: a key that starts none is not a game.
  void start_game() { starting_ = true; }

  void drive(HeadlessHost::Wait w) {
    if (w == HeadlessHost::Wait::delay && menu_shown()) {
      // The menu's pass that reads the speed key still waits before the game begins; a speed
      // key that a new run of the program never saw is pressed again.
      if (queued_codes() > 0 || speed_pressed_-- > 0) return;
      if (started_ >= games_) {
        push_key(kKeyEscape);
        return;
      }
      if (rng_() % 8 == 0) push_key("+-s"[rng_() % 3]);
      push_key(static_cast<uint8_t>('1' + rng_() % 8));
      speed_pressed_ = 1;
      start_game();
      return;
    }
    if (w == HeadlessHost::Wait::key) {
      if (HeadlessHost::text_at(35, 12, 10) == "GAME OVER!") {
        if (started_ < games_ && rng_() % 2 == 0) {
          push_key("jJyY\r"[rng_() % 5]);
          start_game();
        } else {
          push_key("nN \x1b"[rng_() % 4]);
        }
      } else {
        if (HeadlessHost::text_at(4, 3, 15) == "Toll! Gewonnen!") ++victories_;
        push_key(' ');
      }
      return;
    }
    if (w != HeadlessHost::Wait::delay || !at_tick_end()) return;
    speed_pressed_ = 0;
    if (starting_) {
      starting_ = false;
      ++started_;
      game_ticks_ = 0;
    }
    ++ticks_;
    if (fault_.empty()) {
      std::string f = invariants_.check();
      if (!f.empty()) {
        char where[96];
        std::snprintf(where, sizeof where, "game %d, tick %lld: ", started_,
                      static_cast<long long>(game_ticks_));
        fault_ = where + f;
      }
    }
    if (++game_ticks_ > 20000) {  // a player who found a safe loop quits
      push_key(kKeyEscape);
      return;
    }
    if (bot_game()) {
      // After a hit or the key l the snake is gone until the next pass: nothing to steer.
      if (actlgt >= 0) push_key2(kKeyExtended, bot_choice());
      return;
    }
    // A random player: mostly keeps its course, now and then turns, rarely skips a level
    // or quits, and sometimes presses two keys within one tick.
    const uint32_t r = rng_() % 1000;
    if (r < 150) push_key2(kKeyExtended, "HKMP"[rng_() % 4]);
    if (r < 20) push_key2(kKeyExtended, "HKMP"[rng_() % 4]);
    if (r >= 990) push_key('l');
    if (r == 989) push_key(kKeyEscape);
    if (r == 988) push_key2('x', kKeyEscape);
  }

  int games_;
  int bot_every_;
  int started_ = 0;
  int64_t ticks_ = 0;
  int64_t game_ticks_ = 0;
  int victories_ = 0;
  bool starting_ = false;
  int speed_pressed_ = 0;  // menu waits to let pass after a speed key
  std::mt19937 rng_{20261222};
  TickInvariants invariants_;
  std::string fault_;
};

// A key left in the queue when a game ends can reach the menu, and an Escape there ends the
// program; the next run then starts the program afresh.
TEST(SoakTest, AThousandWholeGamesKeepEveryTickInvariant) {
  HeadlessHost host;
  Soak soak(host, 1000, 100);
  const auto started = std::chrono::steady_clock::now();
  int runs = 0;
  while (soak.started() < 1000 && runs < 100) {
    platform_reset();
    globals_reset();
    ++runs;
    EXPECT_EQ(rx::main(), 0);
  }
  const double real_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "soak: %d games (%d by the bot, %d won) in %d runs, %lld ticks, %.1f h virtual, %.1f s "
      "real\n",
      soak.started(), (soak.started() + 99) / 100, soak.victories(), runs,
      static_cast<long long>(soak.ticks()), double(host.now_ns()) / 3.6e12, real_s);
  EXPECT_EQ(soak.fault(), "");
  EXPECT_EQ(soak.started(), 1000);
  EXPECT_GE(soak.victories(), 5);
}

}  // namespace
}  // namespace rx
