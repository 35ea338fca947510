#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/globals.h"
#include "hosts/common/recording.h"
#include "support/bot.h"
#include "support/recorded_run.h"

namespace rx {
namespace {

// One run of the program: the bot plays at a speed, sound on or off, losing a life on the
// way, and plays a second game after the first is over.
struct BotRun {
  char speed;
  bool sound;
  int crash_after;
  std::string recording;
  RunTrace trace;
};

BotRun record(char speed, bool sound, int crash_after) {
  BotRun run{speed, sound, crash_after, {}, {}};
  HeadlessHost host;
  host.set_time_limit(int64_t(8) * 3600 * 1000 * kMs);
  const std::string menu = std::string(sound ? "s" : "") + speed + "\x1b";
  Bot bot({.crash_after_goodies = crash_after, .answers = "jn", .menu_keys = menu});
  host.set_driver([&bot](HeadlessHost& h, HeadlessHost::Wait w) { bot(h, w); });
  run.recording = record_main(host, run.trace);
  return run;
}

class RecordingReplay : public ::testing::TestWithParam<int> {};

TEST_P(RecordingReplay, GivesEveryScreenAndToneOfTheRunRecorded) {
  const int speed = GetParam();
  const BotRun run = record(char('0' + speed), speed % 2 == 0, 2 + speed % 5);
  ASSERT_NE(run.recording.find("\nend "), std::string::npos) << "the run ended cleanly";
  ASSERT_GT(run.trace.tones.size(), 10u);
  Replayed replayed = replay_main(run.recording);
  ASSERT_EQ(replayed.error, "");
  EXPECT_TRUE(replayed.returned);
  EXPECT_EQ(replayed.trace.screens.size(), run.trace.screens.size());
  EXPECT_TRUE(replayed.trace == run.trace);
  EXPECT_EQ(replayed.trace.stdout_text, "\nRingelix beendet\n\n    Adios, Amigo!");
}

INSTANTIATE_TEST_SUITE_P(EverySpeed, RecordingReplay, ::testing::Range(1, 9),
                         [](const auto& info) { return "Speed" + std::to_string(info.param); });

// The replay is only as good as its test: one press moved by one wait must show.
TEST(RecordingReplayCheck, OnePressMovedByOneWaitGivesAnotherRun) {
  const BotRun run = record('5', true, 4);
  rec::Parsed p = rec::parse(run.recording);
  ASSERT_TRUE(p.ok) << p.error;
  // A cursor key in play, a few presses in: the snake turns one tick later.
  std::vector<rec::Press>& presses = p.recording.presses;
  size_t k = 0;
  int seen = 0;
  while (k < presses.size() && !(presses[k].n == 2 && ++seen == 5)) ++k;
  ASSERT_LT(k + 1, presses.size());
  ASSERT_LT(presses[k].wait + 1, presses[k + 1].wait);
  ++presses[k].wait;
  Replayed moved = replay_main(rec::to_text(p.recording));
  ASSERT_EQ(moved.error, "");
  EXPECT_FALSE(moved.trace == run.trace);
  EXPECT_NE(moved.trace.screens, run.trace.screens);
}

TEST(RecordingReplayCheck, ARecordingCutShortPlaysToItsLastPressThenStops) {
  const BotRun run = record('7', false, 3);
  const std::string cut = run.recording.substr(0, run.recording.size() * 2 / 3);
  rec::Parsed p = rec::parse(cut);
  ASSERT_TRUE(p.ok) << p.error;
  const uint32_t last = p.recording.presses.back().wait;
  Replayed replayed = replay_main(cut);
  ASSERT_EQ(replayed.error, "");
  EXPECT_FALSE(replayed.returned);
  // The run as recorded up to the last press's wait, then at most the waits it takes the
  // game to need a key the recording does not have.
  ASSERT_GT(replayed.trace.screens.size(), last);
  EXPECT_LE(replayed.trace.screens.size(), last + rec::kCutShortWaits + 1);
  const auto until_last = [last](const std::vector<uint64_t>& s) {
    return std::vector<uint64_t>(s.begin(), s.begin() + last);
  };
  EXPECT_EQ(until_last(replayed.trace.screens), until_last(run.trace.screens));
}

}  // namespace
}  // namespace rx

namespace rx {
namespace {

// The closing note's figures: a game at speed 8 that reaches level 3 (the bot loses its lives
// from there on) and a whole ten-level game, each recording's size as the recorder writes it
// (a line per press), kept (runs as repeats) and as a link.
std::string sized(const char* what, const std::string& text) {
  const std::string kept = rec::compact(text);
  const std::string link = rec::base64url_encode(kept);
  std::printf("%s: %zu bytes as recorded, %zu kept, a link of %zu characters\n", what, text.size(),
              kept.size(), link.size());
  return kept;
}

TEST(RecordingSize, AGameAtSpeed8ToLevel3FitsInAFewKilobytes) {
  HeadlessHost host;
  host.set_time_limit(int64_t(3600) * 1000 * kMs);
  Bot bot({.menu_keys = "8\x1b"});
  bool crashing = false;
  host.set_driver([&](HeadlessHost& h, HeadlessHost::Wait w) {
    if (!crashing && level == 3) {
      crashing = true;
      bot = Bot({.crash = true, .answers = "n", .menu_keys = "\x1b"});
    }
    bot(h, w);
  });
  RunTrace trace;
  const std::string text = record_main(host, trace);
  ASSERT_TRUE(crashing) << "the game reached level 3";
  const std::string kept = sized("a game at speed 8 to level 3", text);
  RecordProperty("bytes", std::to_string(kept.size()));
  EXPECT_LT(kept.size(), 2u * 1024);
  Replayed replayed = replay_main(kept);
  EXPECT_TRUE(replayed.trace == trace);
}

TEST(RecordingSize, AWholeTenLevelGameFitsInAFewKilobytes) {
  HeadlessHost host;
  host.set_time_limit(int64_t(4) * 3600 * 1000 * kMs);
  Bot bot({.menu_keys = "s8\x1b"});
  host.set_driver([&bot](HeadlessHost& h, HeadlessHost::Wait w) { bot(h, w); });
  RunTrace trace;
  const std::string text = record_main(host, trace);
  ASSERT_EQ(bot.report().victories, 1);
  const std::string kept = sized("a whole ten-level game at speed 8", text);
  RecordProperty("bytes", std::to_string(kept.size()));
  EXPECT_LT(kept.size(), 8u * 1024);
  Replayed replayed = replay_main(kept);
  EXPECT_TRUE(replayed.trace == trace);
}

}  // namespace
}  // namespace rx
