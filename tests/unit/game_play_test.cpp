/*
 * Plays whole games or single passes of level 1 on the headless host and checks the snake, the
 * screen and the boxes that wait for a key. Keys and checks are tied to tick numbers and must be
 * registered before play() or run(), which come back only once the run has ended. Ticks are
 * counted through the whole run, across lost lives. The numbers rest on the start at (2, 2):
 * heading right, tick n brings the head to (n + 2, 2), so tick 78 meets the frame at (80, 2).
 */
#include <gtest/gtest.h>

#include "core/game.h"
#include "core/globals.h"
#include "level/levels.h"
#include "platform/model.h"
#include "support/game_fixture.h"

namespace rx {
namespace {

class PlayTest : public GameFixture {
 protected:
  // One pass of level 1 with a snake that is to grow to `length` cells of body, as after a
  // life lost with that length.
  Ended pass_with_length(int16_t body) {
    // Kept in a static member because the lambda below captures nothing. The length is assigned
    // after reset(), so that nothing reset() does can undo it.
    start_length = body;
    speed = 50;
    speedlevel = 8;
    return run([] {
      reset();
      length = start_length;
      setfeld();
      setlevel1();
      putfeld();
      move();
    });
  }
  static int16_t start_length;
};

int16_t PlayTest::start_length = 0;

TEST_F(PlayTest, WithoutKeysTheHeadRunsIntoTheFrameInTick78) {
  on_tick(1, [] {
    EXPECT_EQ(screen().at(3, 2), (Cell{2, 14, 0}));
    EXPECT_EQ(screen().at(2, 2), (Cell{' ', 7, 0})) << "the start cell is never drawn";
    EXPECT_EQ(screen().at(27, 5), (Cell{'1', 7, 0}));
    EXPECT_EQ(feld[cell_of(27, 5)], kGoody);
    EXPECT_EQ(HeadlessHost::row_text(25),
              "Punkte      0   Laenge 0   Goodies   0   Leben 3   Level 1" + std::string(22, ' '));
    EXPECT_EQ(screen().fg, 14);
  });
  EXPECT_EQ(play(8), Ended::stalled);
  ASSERT_EQ(key_waits().size(), 1u);
  // A box opens inside the tick of the crash, before that tick is counted, so a crash in tick 78
  // is recorded with 77.
  EXPECT_EQ(key_waits()[0].tick, 77);
  EXPECT_EQ(key_waits()[0].row12, "║        Oh, oh...       ║");
  EXPECT_EQ(key_waits()[0].row14, "║     Sehr ungesund!     ║");
  EXPECT_EQ(head_cell(), cell_of(80, 2));
  EXPECT_EQ(screen().at(80, 2), (Cell{2, 4, 1})) << "a wall hit shows red on blue";
  EXPECT_EQ(lives, 2);
  for (int16_t c : feld) EXPECT_NE(c, kBody) << "a snake of length 0 leaves no body";
}

struct Reversal {
  int16_t body;
  int64_t crash_tick;
  int crash_x;
  uint8_t crash_background;
};

void PrintTo(const Reversal& r, std::ostream* out) {
  *out << "body of " << r.body;
}

class ReversalTest : public PlayTest, public ::testing::WithParamInterface<Reversal> {};

// The snake turns back in tick body + 3, when it is fully grown.
TEST_P(ReversalTest, TurningBackHitsTheBodyOnlyWithTwoOrMoreCells) {
  const Reversal& r = GetParam();
  // The turn acts in the tick that reads it. With no body the head is at 4 after tick 2, then goes
  // to 3, 2 and 1, where it hits the frame in tick 5. With two cells it is at 6 after tick 4 and
  // meets its own body at 5 in the next tick.
  press_in_tick(r.body + 3, {kKeyExtended, kScanLeft});
  EXPECT_EQ(pass_with_length(r.body), Ended::stalled);
  ASSERT_EQ(key_waits().size(), 1u);
  EXPECT_EQ(key_waits()[0].tick + 1, r.crash_tick);
  EXPECT_EQ(head_cell(), cell_of(r.crash_x, 2));
  EXPECT_EQ(screen().at(r.crash_x, 2), (Cell{2, 4, r.crash_background}));
}

// The background comes from the colour of what was hit, cut to three bits: 1 for the wall, 14 & 7
// = 6 for the body. A single body cell is no obstacle, as it has moved on by the time the head
// turns into its place.
INSTANTIATE_TEST_SUITE_P(BodyLengths, ReversalTest,
                         ::testing::Values(Reversal{0, 5, 1, 1}, Reversal{1, 7, 1, 1},
                                           Reversal{2, 5, 5, 14 & 7}),
                         [](const auto& info) { return "body" + std::to_string(info.param.body); });

TEST_F(PlayTest, EscapeAsSecondCodeStopsASnakeWithoutBodyUntilItSteers) {
  // The order matters: x takes the place of the first code, which makes Escape the second, read as
  // a direction. Escape alone in a tick leaves the game instead.
  press_in_tick(5, {'x'});
  press_in_tick(5, {kKeyEscape});
  press_in_tick(20, {kKeyExtended, kScanDown});
  for (int k = 5; k < 20; ++k)
    on_tick(k, [] {
      EXPECT_EQ(head_cell(), cell_of(6, 2));
      EXPECT_EQ(screen().at(6, 2), (Cell{2, 14, 0}));
    });
  // Tick 20 takes the head from (6, 2) to (6, 3), tick 21 to (6, 4).
  on_tick(21, [] { EXPECT_EQ(head_cell(), cell_of(6, 4)); });
  host.set_time_limit(30 * 50 * kMs);
  EXPECT_EQ(pass_with_length(0), Ended::time_limit);
  EXPECT_TRUE(key_waits().empty());
  EXPECT_EQ(lives, 3);
}

TEST_F(PlayTest, EscapeAsSecondCodeWithABodyCostsALifeInThatTick) {
  press_in_tick(5, {'x'});
  press_in_tick(5, {kKeyEscape});
  // The same keys as with no body, but here the cell the head stood on turns into body while the
  // head stays in place, so the snake runs into itself.
  EXPECT_EQ(pass_with_length(1), Ended::stalled);
  ASSERT_EQ(key_waits().size(), 1u);
  EXPECT_EQ(key_waits()[0].tick, 4);
  EXPECT_EQ(head_cell(), cell_of(6, 2));
  EXPECT_EQ(screen().at(6, 2), (Cell{2, 4, 14 & 7}));
  EXPECT_EQ(lives, 2);
}

TEST_F(PlayTest, CapitalLettersSteerAsSecondCodes) {
  press_in_tick(3, {'a'});
  press_in_tick(3, {'P'});  // 80, down
  // After tick 2 the head is at (4, 2); the turn in tick 3 brings it to (4, 3) and tick 4 to (4,
  // 4).
  on_tick(4, [] { EXPECT_EQ(head_cell(), cell_of(4, 4)); });
  press_in_tick(6, {'a'});
  press_in_tick(6, {'L'});  // not l: nothing happens
  on_tick(6, [] { EXPECT_EQ(level, 1); });
  host.set_time_limit(8 * 50 * kMs);
  EXPECT_EQ(pass_with_length(0), Ended::time_limit);
}

TEST_F(PlayTest, EscapeInAnEmptyTickReturnsToTheMenuWithoutABox) {
  press_in_tick(10, {kKeyEscape});
  EXPECT_EQ(play(8), Ended::returned);
  EXPECT_TRUE(key_waits().empty());
  EXPECT_TRUE(host.tones().empty());
  // Leaving by Escape ends with level 0, while a lost game ends with -1, as the cases of
  // EscapeAtHitTest show.
  EXPECT_EQ(level, 0);
  EXPECT_EQ(ticks(), 10);
}

TEST_F(PlayTest, KeyLInTheTickOfAWallHitShowsBothBoxesAndGoesOnWithALifeLess) {
  press_in_tick(78, {'l'});
  // Two answers cover the level box and the crash box. The third wait, the crash in level 2, gets
  // none and so ends the run.
  answer_boxes(2);
  EXPECT_EQ(play(8), Ended::stalled);
  ASSERT_EQ(key_waits().size(), 3u);
  EXPECT_EQ(key_waits()[0].row12, "║        Level  2        ║");
  EXPECT_EQ(key_waits()[0].row14, "║     Taste druecken     ║");
  EXPECT_EQ(key_waits()[1].row12, "║        Oh, oh...       ║");
  // The level has already gone up when the crash box opens, and the life is already taken.
  EXPECT_EQ(key_waits()[1].level, 2);
  EXPECT_EQ(key_waits()[1].lives, 2);
  EXPECT_EQ(key_waits()[2].level, 2) << "level 2 is played next";
  EXPECT_EQ(key_waits()[2].lives, 1);
}

struct EscapeAtHit {
  const char* name;
  int16_t lives_before;  // lives lost first, by running into the frame
  int16_t level_after;
  size_t key_waits;
};

void PrintTo(const EscapeAtHit& e, std::ostream* out) {
  *out << e.name;
}

class EscapeAtHitTest : public PlayTest, public ::testing::WithParamInterface<EscapeAtHit> {};

TEST_P(EscapeAtHitTest, TheHitDecidesWhatFollows) {
  const EscapeAtHit& e = GetParam();
  const int lost = 3 - e.lives_before;
  // A life without steering lasts 78 ticks. With one life left, two are lost first and Escape
  // falls in tick 78 * 3 = 234, the tick of the third crash.
  press_in_tick(78 * (lost + 1), {kKeyEscape});
  answer_boxes(lost + 1);
  // Answers the question after the last life; with lives left no such question comes and the
  // answer stays unused.
  answer({'n'});
  EXPECT_EQ(play(8), Ended::returned);
  EXPECT_EQ(level, e.level_after);
  ASSERT_EQ(key_waits().size(), e.key_waits);
  EXPECT_EQ(key_waits()[lost].row12, "║        Oh, oh...       ║");
  if (e.key_waits > size_t(lost + 1)) {
    EXPECT_EQ(key_waits().back().row12, "║       GAME OVER!       ║");
  }
}

// On the last life there are three crash boxes and the game-over box, 4 waits in all. With lives
// left the one crash box is followed by the return to the menu.
INSTANTIATE_TEST_SUITE_P(Lives, EscapeAtHitTest,
                         ::testing::Values(EscapeAtHit{"last_life", 1, -1, 4},
                                           EscapeAtHit{"lives_left", 3, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, ExtraLifeCountsOnceAndIsGoneWhenTheLevelIsRebuilt) {
  press_in_tick(40,
                {kKeyExtended, kScanDown});  // from (41, 2) down column 41 to the heart at (41, 13)
  // One answer takes the game past the bottom frame into the second pass, whose crash then stalls
  // it.
  answer_boxes(1);
  sounds = 1;
  // Tick 39 ends at (41, 2), and each tick from 40 on goes down a row, so tick 50 reaches row 13
  // and tick 61 the frame in row 24.
  on_tick(50, [this] {
    EXPECT_EQ(head_cell(), cell_of(41, 13));
    EXPECT_EQ(lives, 4);
    EXPECT_EQ(livelast, 4);
    EXPECT_EQ(extralive, 1);
    EXPECT_EQ(feld[cell_of(41, 13)], kEmpty);
    ASSERT_GE(host.tones().size(), 4u);
    // The extra life's double beep makes four changes, tone and silence twice, so the fourth from
    // the end is its first tone.
    EXPECT_EQ(host.tones()[host.tones().size() - 4].divisor, kSpeakerClockHz / 1500);
  });
  on_tick(62, [] {  // tick 1 after running into the bottom frame
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(screen().at(41, 13), (Cell{' ', 7, 0}));
    EXPECT_EQ(feld[cell_of(41, 13)], kEmpty);
  });
  EXPECT_EQ(play(8), Ended::stalled);
  EXPECT_EQ(ticks(), 61 + 77) << "the second pass runs into (80, 2) in its tick 78";
}

// The first code of a tick is kept until another arrives: an l read in the tick of a goody
// lets the pass go on, and the next tick skips once more.
TEST_F(PlayTest, KeyLInTheTickOfAGoodyActsAgainInTheNextTick) {
  press_in_tick(26, {kKeyExtended, kScanDown});  // from (27, 2) down to goody 1 at (27, 5)
  press_in_tick(28, {'l'});
  // After tick 25 the head is at (27, 2), so three ticks down reach the goody in tick 28. Two
  // answers cover the two level boxes; the crash in level 3 is left waiting.
  answer_boxes(2);
  EXPECT_EQ(play(8), Ended::stalled);
  ASSERT_EQ(key_waits().size(), 3u);
  EXPECT_EQ(key_waits()[0].row12, "║        Level  2        ║");
  EXPECT_EQ(key_waits()[0].tick, 27);
  EXPECT_EQ(key_waits()[1].row12, "║        Level  3        ║");
  EXPECT_EQ(key_waits()[1].tick, 28);
  EXPECT_EQ(key_waits()[2].level, 3);
  EXPECT_EQ(key_waits()[2].row12, "║        Oh, oh...       ║");
}

TEST_F(PlayTest, TheRingWrapsFrom99To0) {
  actlgtpos = 99;
  // The head's cell goes into slot 99 before the position moves on, and the next position is 0,
  // not 100. In tick 2 the body must therefore find its newest cell behind slot 0, at the other
  // end of the ring.
  on_tick(1, [] {
    EXPECT_EQ(actlgtpos, 0);
    EXPECT_EQ(lgtfeld[99], cell_of(3, 2));
  });
  on_tick(2, [] { EXPECT_EQ(feld[cell_of(3, 2)], kBody) << "body slot 99 after the wrap"; });
  host.set_time_limit(3 * 50 * kMs);
  start_length = 3;
  speed = 50;
  EXPECT_EQ(run([] {
              reset();
              // Set again after reset(), so that the pass surely starts from the last slot.
              actlgtpos = 99;
              length = start_length;
              setfeld();
              setlevel1();
              putfeld();
              move();
            }),
            Ended::time_limit);
}

}  // namespace
}  // namespace rx
