// The clock's schedule on a busy machine: every wait wakes late by up to 3 ms, and the
// program keeps time all the same.
#include <gtest/gtest.h>

#include <vector>

#include "core/globals.h"
#include "hosts/headless/headless_host.h"
#include "platform/model.h"
#include "sounds/sounds.h"

namespace rx {
namespace {

// One delay() wait as the host saw it.
struct Wait {
  int64_t called_ns;  // when the program began to wait
  int64_t deadline_ns;
};

class ScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_reset();
    globals_reset();
    host.set_late_wakeups(13);
    host.set_driver([this](HeadlessHost& h, HeadlessHost::Wait w) {
      if (w == HeadlessHost::Wait::delay) waits.push_back({h.now_ns(), h.last_deadline_ns()});
    });
  }
  HeadlessHost host;
  std::vector<Wait> waits;
};

struct Sweep {
  const char* name;
  void (*play)();
  int steps;  // of 1 ms each
};

void PrintTo(const Sweep& s, std::ostream* out) {
  *out << s.name;
}

const Sweep kSweeps[] = {
    {"start", sndstart, 167},
    {"level", sndlevel, 500},
    {"death", sndtot, 749},
};

class SweepTest : public ScheduleTest, public ::testing::WithParamInterface<Sweep> {};

// The step k sounds from k ms to k + 1 ms after the first, however late each wait woke; a
// change is stamped with that time, never after it was made and never more than the schedule
// makes good before.
TEST_P(SweepTest, StepsStayOnTheMillisecondGridAndTheSweepKeepsItsLength) {
  const Sweep& s = GetParam();
  sounds = 1;
  host.stall(7 * kMs + 345);  // the sweep starts between two milliseconds
  s.play();
  const std::vector<ToneChange>& log = host.tones();
  ASSERT_GE(log.size(), 2u);
  const int64_t t0 = log.front().t_ns;
  int64_t last_ms = -1;
  for (size_t k = 0; k < log.size(); ++k) {
    const int64_t off = log[k].t_ns - t0;
    ASSERT_EQ(off % kMs, 0) << s.name << ": change " << k << " at " << off << " ns";
    EXPECT_GT(off / kMs, last_ms) << s.name << ": change " << k;
    last_ms = off / kMs;
    EXPECT_LE(log[k].t_ns, log[k].made_ns) << s.name << ": change " << k;
    EXPECT_LE(log[k].made_ns - log[k].t_ns, kCatchUpNs) << s.name << ": change " << k;
  }
  EXPECT_EQ(log.back().divisor, 0) << s.name;
  EXPECT_EQ(log.back().t_ns - t0, s.steps * kMs) << s.name;
  // The wake-ups were late indeed: the test would not show a drift otherwise.
  EXPECT_GT(log.back().made_ns - log.back().t_ns, 0) << s.name;
}

INSTANTIATE_TEST_SUITE_P(Sweeps, SweepTest, ::testing::ValuesIn(kSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

// A thousand ticks at each speed, each with 3 ms of work besides its wait: the last tick ends
// 1000 times the speed after the first began.
TEST_F(ScheduleTest, AThousandTicksEndAtAThousandTimesTheSpeed) {
  for (unsigned speed : {50u, 75u, 500u}) {
    SCOPED_TRACE(speed);
    clock_reset();
    waits.clear();
    const int64_t start = host.now_ns();
    for (int tick = 0; tick < 1000; ++tick) {
      delay(speed);
      host.stall(3 * kMs);  // the next tick's work
    }
    EXPECT_EQ(host.last_deadline_ns() - start, 1000 * int64_t(speed) * kMs);
    EXPECT_LE(host.now_ns() - host.last_deadline_ns(), 6 * kMs);
    // Neither the work nor the late wake-ups were ever made good by skipping a wait.
    for (const Wait& w : waits) ASSERT_LT(w.called_ns, w.deadline_ns);
  }
}

// A stall within what the schedule makes good shortens the next tick only; a longer one starts
// the schedule afresh from the end of the stall, and every tick after it waits: no burst of
// ticks to catch up.
TEST_F(ScheduleTest, AStallBeyondTheBoundStartsTheScheduleAfreshWithoutABurst) {
  struct Case {
    int64_t stall_ns;
    bool made_good;
  };
  const Case cases[] = {
      {kCatchUpNs - kMs, true},
      {kCatchUpNs + kMs, false},
      {200 * kMs, false},
      {5000 * kMs, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stall_ns);
    clock_reset();
    waits.clear();
    for (int tick = 0; tick < 10; ++tick) delay(50);
    const int64_t grid = host.last_deadline_ns();
    host.stall(c.stall_ns);
    const int64_t stall_end = host.now_ns();
    for (int tick = 0; tick < 10; ++tick) delay(50);
    const Wait& first = waits[10];
    if (c.made_good) {
      EXPECT_EQ(first.deadline_ns, grid + 50 * kMs);
    } else {
      EXPECT_EQ(first.deadline_ns, stall_end + 50 * kMs);
    }
    for (size_t k = 11; k < waits.size(); ++k) {
      EXPECT_EQ(waits[k].deadline_ns - waits[k - 1].deadline_ns, 50 * kMs) << "tick " << k;
      EXPECT_GE(waits[k].deadline_ns - waits[k].called_ns, 50 * kMs - 3 * kMs) << "tick " << k;
    }
  }
}

// A stall in the middle of a sweep: the steps before it and after it each keep the grid, the
// stamps never go back, and none trails the clock by more than the schedule makes good.
TEST_F(ScheduleTest, AStallInASweepRestartsItsGridAndKeepsTheStampsInOrder) {
  int steps = 0;
  host.set_driver([&](HeadlessHost& h, HeadlessHost::Wait w) {
    if (w == HeadlessHost::Wait::delay && ++steps == 50) h.stall(40 * kMs);
  });
  sndstart();
  const std::vector<ToneChange>& log = host.tones();
  ASSERT_EQ(log.size(), 168u);
  for (size_t k = 1; k < log.size(); ++k) {
    ASSERT_GE(log[k].t_ns, log[k - 1].t_ns) << "change " << k;
    EXPECT_LE(log[k].made_ns - log[k].t_ns, kCatchUpNs) << "change " << k;
    if (k != 50) {
      EXPECT_EQ(log[k].t_ns - log[k - 1].t_ns, kMs) << "change " << k;
    }
  }
  EXPECT_GE(log[50].t_ns - log[49].t_ns, 40 * kMs);
}

// The first delay after a wait for a key is timed from the key, even when the key came sooner
// than the schedule would have noticed.
TEST_F(ScheduleTest, AWaitForAKeyStartsTheScheduleAfresh) {
  delay(50);
  ASSERT_GT(host.now_ns(), host.last_deadline_ns());  // that wait woke late
  const int64_t due = host.now_ns() + 4 * kMs;
  host.key_at(due, {' '});
  EXPECT_EQ(getch(), ' ');
  const int64_t got = host.now_ns();
  ASSERT_GE(got, due);
  delay(50);
  EXPECT_EQ(host.last_deadline_ns(), got + 50 * kMs);
}

}  // namespace
}  // namespace rx
