/*
 * Plays whole games and single screens from a scripted set of keys and checks the boxes, the
 * victory screen and the question whether to play again. The script is set up first: presses
 * belong to a tick, answers to successive waits for a key. Then play or run carries the code to
 * its end. Screens are overwritten or cleared later, so their rows are checked through
 * key_waits(), which keeps what stood there at each wait. Its size also shows whether a key was
 * waited for or taken from the queue.
 */
#include <gtest/gtest.h>

#include "core/game.h"
#include "core/globals.h"
#include "platform/model.h"
#include "support/game_fixture.h"
#include "ui/boxes.h"

namespace rx {
namespace {

class FlowTest : public GameFixture {
 protected:
  // The key l in the first tick of every level: ten level boxes, then the victory screen.
  void skip_all_levels() {
    for (int k = 1; k <= 10; ++k) press_in_tick(k, {'l'});
  }
};

// Compares colours as well as characters, so a blank left in a box's blue counts as not blank.
bool screen_is_blank() {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (!(screen().at(x, y) == Cell{' ', 7, 0})) return false;
  return true;
}

// Entry k belongs to the box that ends level k + 1 and announces the next one, so entry 0 names
// level 2. The number is padded to two columns, which keeps the frame aligned.
const char* const kLevelRow12[] = {"║        Level  2        ║", "║        Level  3        ║",
                                   "║        Level  4        ║", "║        Level  5        ║",
                                   "║        Level  6        ║", "║        Level  7        ║",
                                   "║        Level  8        ║", "║        Level  9        ║",
                                   "║        Level 10        ║", "║        Level 11        ║"};

TEST_F(FlowTest, KeyLThroughAllLevelsEndsWithBox11TheVictoryAndTheQuestion) {
  skip_all_levels();
  on_tick(1, [] { EXPECT_EQ(screen().at(3, 2), (Cell{2, 7, 0})) << "drawn after the box"; });
  // Ten level boxes and the victory screen take these eleven answers; the 'n' then goes to the
  // question, which makes twelve waits.
  answer_boxes(11);
  answer({'n'});
  EXPECT_EQ(play(3), Ended::returned);
  ASSERT_EQ(key_waits().size(), 12u);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(key_waits()[k].row12, kLevelRow12[k]);
    EXPECT_EQ(key_waits()[k].row14, "║     Taste druecken     ║");
  }
  const KeyWait& victory = key_waits()[10];
  EXPECT_EQ(victory.row3, "   Toll! Gewonnen!" + std::string(62, ' '));
  // The row is compared over its full 80 columns: 21 blanks, 9 characters of text and 50 blanks.
  EXPECT_EQ(victory.row5, std::string(21, ' ') + "0 Punkte!" + std::string(50, ' '));
  const KeyWait& question = key_waits()[11];
  EXPECT_EQ(question.row12, "║       GAME OVER!       ║");
  EXPECT_EQ(question.row14, "║ Nochmal spielen? (J/N) ║");
  EXPECT_EQ(question.row3, victory.row3) << "the victory texts stay above the box";
  EXPECT_EQ(question.level, -1);
  EXPECT_EQ(level, -1);
  EXPECT_TRUE(screen_is_blank()) << "the answer clears the screen";
}

TEST_F(FlowTest, F1OnTheVictoryScreenLeaves59AsANo) {
  skip_all_levels();
  // One answer fewer than above, so the F1 press meets the victory screen. That screen takes the
  // first of its two codes, and the second is still queued when the question reads a key. The
  // question therefore ends without a wait of its own: 11 waits instead of 12.
  answer_boxes(10);
  answer({kKeyExtended, kScanF1});
  EXPECT_EQ(play(3), Ended::returned);
  EXPECT_EQ(key_waits().size(), 11u) << "the question took the queued 59";
  EXPECT_EQ(level, -1);
}

// Both positions are screen columns: the last digit of the score and the P of "Punkte". 585 fills
// columns 22 to 24, a blank follows in 25, and the word starts in 26.
struct VictoryCase {
  int32_t points;
  int digits_end, punkte_at;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter in its
// messages.
void PrintTo(const VictoryCase& v, std::ostream* out) {
  *out << v.points << " points";
}

class VictoryTest : public GameFixture, public ::testing::WithParamInterface<VictoryCase> {};

TEST_P(VictoryTest, ScoreStandsFromColumn22) {
  const VictoryCase& v = GetParam();
  points = v.points;
  level = 11;
  sounds = 1;
  answer({' '});
  EXPECT_EQ(run(win), Ended::returned);
  EXPECT_EQ(HeadlessHost::text_at(4, 3, 15), "Toll! Gewonnen!");
  EXPECT_EQ(HeadlessHost::text_at(1, 5, 21), std::string(21, ' '));
  EXPECT_EQ(HeadlessHost::text_at(22, 5, v.digits_end - 21), std::to_string(v.points));
  // The nine characters include the blank on either side, so the gap after the digits and the end
  // of the text are checked too.
  EXPECT_EQ(HeadlessHost::text_at(v.punkte_at - 1, 5, 9), " Punkte! ");
  EXPECT_EQ(level, -1);
  ASSERT_FALSE(host.tones().empty());
  EXPECT_EQ(host.tones().front().divisor, kSpeakerClockHz / 1000) << "the victory sound";
  EXPECT_EQ(key_waits().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Scores, VictoryTest,
                         ::testing::Values(VictoryCase{585, 24, 26}, VictoryCase{9360, 25, 27}),
                         [](const auto& info) { return std::to_string(info.param.points); });

TEST_F(FlowTest, VictorySoundFollowsTheKey) {
  sounds = 1;
  // The hook looks at the moment the key is awaited, when no tone may have been queued yet; the
  // six speaker changes must come after it.
  also([](HeadlessHost& h, HeadlessHost::Wait w) {
    if (w == HeadlessHost::Wait::key) {
      EXPECT_TRUE(h.tones().empty());
    }
  });
  answer({' '});
  EXPECT_EQ(run(win), Ended::returned);
  EXPECT_EQ(host.tones().size(), 6u);
}

struct BoxCase {
  const char* name;
  void (*draw)();
  const char* row12;
  const char* row14;
};

void PrintTo(const BoxCase& b, std::ostream* out) {
  *out << b.name;
}

const BoxCase kBoxes[] = {
    {"level", levelbox, "║        Level  7        ║", "║     Taste druecken     ║"},
    {"life_lost", lifelostbox, "║        Oh, oh...       ║", "║     Sehr ungesund!     ║"},
    {"game_over", gameoverbox, "║       GAME OVER!       ║", "║ Nochmal spielen? (J/N) ║"},
};

class BoxTest : public GameFixture, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxTest, DrawsItsSevenRowsWhiteOnBlue) {
  const BoxCase& b = GetParam();
  // levelbox prints the current level, hence the 7 in its expected row. The yellow set next must
  // neither show in the box nor survive it.
  level = 7;
  textcolor(14);
  b.draw();
  const std::string blank = "║                        ║";
  // The empty first entry stands for row 10, the top border, so that rows[y - 10] fits rows 11 to
  // 15.
  const std::string rows[] = {"", blank, b.row12, blank, b.row14, blank};
  std::string top = "╔", bottom = "╚";
  // The border characters take several bytes each in UTF-8, so the string is built by appending
  // rather than by a repeat count of one char.
  for (int k = 0; k < 24; ++k) top += "═", bottom += "═";
  top += "╗";
  bottom += "╝";
  EXPECT_EQ(HeadlessHost::text_at(27, 10, 26), top);
  for (int y = 11; y <= 15; ++y) EXPECT_EQ(HeadlessHost::text_at(27, y, 26), rows[y - 10]);
  EXPECT_EQ(HeadlessHost::text_at(27, 16, 26), bottom);
  for (int y = 10; y <= 16; ++y) {
    // The colour rows hold one hex digit per cell and count from 0: index 26 is column 27, the
    // left border. Indices 25 and 52 are the cells just outside the box, which must stay black.
    EXPECT_EQ(HeadlessHost::fg_row(y).substr(26, 26), std::string(26, 'f'));
    EXPECT_EQ(HeadlessHost::bg_row(y).substr(26, 26), std::string(26, '1'));
    EXPECT_EQ(HeadlessHost::bg_row(y)[25], '0');
    EXPECT_EQ(HeadlessHost::bg_row(y)[52], '0');
  }
  EXPECT_EQ(screen().fg, 7);
  EXPECT_EQ(screen().bg, 0);
}

INSTANTIATE_TEST_SUITE_P(Variants, BoxTest, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

// An inner vector is a single press, which may deliver two codes, as the extended keys do.
struct Answer {
  const char* name;
  std::vector<std::vector<uint8_t>> codes;  // one press per wait
  bool yes;
};

void PrintTo(const Answer& a, std::ostream* out) {
  *out << a.name;
}

// The letters H, K, M and P have the same codes as the arrow keys' scan codes, so the question
// passes over them too and waits again. F1's second code is not among these and counts as a no.
const Answer kAnswers[] = {
    {"enter", {{kKeyEnter}}, true},
    {"J", {{'J'}}, true},
    {"Y", {{'Y'}}, true},
    {"j", {{'j'}}, true},
    {"y", {{'y'}}, true},
    {"n", {{'n'}}, false},
    {"N", {{'N'}}, false},
    {"escape", {{kKeyEscape}}, false},
    {"space", {{' '}}, false},
    {"F1", {{kKeyExtended, kScanF1}}, false},
    {"passed_over_then_n",
     {{kKeyExtended, kScanUp},
      {kKeyExtended, kScanLeft},
      {kKeyExtended, kScanRight},
      {kKeyExtended, kScanDown},
      {'H'},
      {'K'},
      {'M'},
      {'P'},
      {'n'}},
     false},
    {"passed_over_then_y", {{'H'}, {kKeyExtended, kScanDown}, {'y'}}, true},
};

class PlayAgainTest : public GameFixture, public ::testing::WithParamInterface<Answer> {};

// Three runs into the frame end the game; a yes starts the next, which Escape ends in its
// second tick (a key pressed in the last tick of the old game would answer the question).
TEST_P(PlayAgainTest, OnlyTheYesKeysStartANewGame) {
  const Answer& a = GetParam();
  answer_boxes(3);
  for (const auto& codes : a.codes) answer(codes);
  // Each life lasts 78 ticks, so this is tick 236, the second of a new game. After a no the run
  // stops at tick 234 and the press is never reached.
  press_in_tick(3 * 78 + 2, {kKeyEscape});
  farbe = 9;
  sounds = 1;
  EXPECT_EQ(play(6), Ended::returned);
  // Three boxes for lost lives come first, then one wait for each press, including those passed
  // over.
  ASSERT_EQ(key_waits().size(), 3 + a.codes.size());
  EXPECT_EQ(key_waits()[3].row12, "║       GAME OVER!       ║");
  EXPECT_EQ(key_waits()[2].row12, "║        Oh, oh...       ║") << "the last life's box first";
  // Escape leaves level at 0, while a no leaves it at -1.
  EXPECT_EQ(level, a.yes ? 0 : -1);
  EXPECT_EQ(ticks(), a.yes ? 3 * 78 + 2 : 3 * 78);
  if (a.yes) {
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(speedlevel, 6) << "the settings stay";
    EXPECT_EQ(farbe, 9);
    EXPECT_EQ(sounds, 1);
  } else {
    EXPECT_TRUE(screen_is_blank());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, PlayAgainTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rx
