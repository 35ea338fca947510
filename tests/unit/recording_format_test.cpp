/*
 * Checks the text form of a recorded run of key presses, the link made from it, and the parts that
 * replay it. A Recording numbers its waits from the start of the run, while the text gives each
 * press as the waits since the one before, so to_text subtracts and parse adds up again. compact
 * folds repeated lines, base64url carries the text in a link, and Player hands the presses back
 * wait by wait. Most of the expected numbers below follow from the presses in sample(). The last
 * tests cover the replay's clock and its control keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "hosts/common/recording.h"
#include "hosts/common/replay_pace.h"

namespace rx::rec {
namespace {

const std::string kHead = "ringelix-recording 1\nprogram 2.5.0 1\n";

Recording sample() {
  Recording r;
  r.program = "2.5.0";
  // Each press is its wait, its number of codes and the codes. A cursor key has two codes, the
  // first of them 0. Two presses share wait 3 to cover a difference of zero.
  r.presses = {{3, 1, {'s', 0}}, {3, 1, {'8', 0}}, {40, 2, {0, 72}}, {41, 1, {27, 0}}};
  r.ended = true;
  r.end_wait = 45;
  return r;
}

TEST(RecordingFormat, TextIsTheDocumentedLinesAndReadsBack) {
  const std::string text = to_text(sample());
  // The waits 3, 3, 40, 41 and the end at 45 become the differences 3, 0, 37, 1 and 4.
  EXPECT_EQ(text, kHead + "3 115\n0 56\n37 0 72\n1 27\nend 4\n");
  Parsed p = parse(text);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.recording, sample());
}

TEST(RecordingFormat, RunsOfTheSameLineAreWrittenAsRepeats) {
  Recording r = sample();
  // A cursor key tick after tick, then twice in one wait.
  r.presses = {{3, 1, {'8', 0}}};
  // Eleven presses, at waits 10, 13 and so on to 40. The first is 7 waits after the press at 3, so
  // its line differs from the ten that follow, each 3 waits on.
  for (uint32_t w = 10; w <= 40; w += 3) r.presses.push_back({w, 2, {0, 77}});
  r.presses.push_back({41, 2, {0, 72}});
  r.presses.push_back({41, 2, {0, 72}});
  r.end_wait = 50;
  const std::string text = to_text(r);
  // "repeat 9" stands for nine more of the line above it, which makes ten with that line. The two
  // presses at wait 41 stay separate lines because their differences, 1 and 0, are not the same.
  EXPECT_EQ(text, kHead + "3 56\n7 0 77\n3 0 77\nrepeat 9\n1 0 72\n0 0 72\nend 9\n");
  Parsed p = parse(text);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.recording, r);
  // A recorder's one line per press comes out the same.
  std::string one_per_press = kHead + "3 56\n7 0 77\n";
  for (int k = 0; k < 10; ++k) one_per_press += "3 0 77\n";
  one_per_press += "1 0 72\n0 0 72\nend 9\n";
  // Folding the text must give byte for byte what to_text writes from the presses, so a recording
  // has one kept form whichever way it was made.
  EXPECT_EQ(compact(one_per_press), text);
}

TEST(RecordingFormat, StartLineSaysWhereTheGameToWatchBegins) {
  Recording r = sample();
  r.start = 3;
  const std::string text = to_text(r);
  EXPECT_EQ(text.substr(kHead.size(), 8), "start 3\n");
  Parsed p = parse(text);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.recording, r);
}

TEST(RecordingFormat, CutShortReplaysToItsLastWholeLine) {
  const std::string text = to_text(sample());
  // Cut inside the line "1 27": that press and the end are gone.
  const std::string cut = text.substr(0, text.find("1 27") + 2);
  Parsed p = parse(cut);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_FALSE(p.recording.ended);
  ASSERT_EQ(p.recording.presses.size(), 3u);
  EXPECT_EQ(p.recording.presses.back().wait, 40u);
}

struct Bad {
  const char* what;
  std::string bytes;
  std::string error;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its bytes, which
// may hold control characters or run past a mebibyte.
void PrintTo(const Bad& b, std::ostream* os) {
  *os << b.what;
}

class RecordingBadInput : public ::testing::TestWithParam<Bad> {};

TEST_P(RecordingBadInput, IsRefusedWithOneClearLine) {
  Parsed p = parse(GetParam().bytes);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.error, GetParam().error);
  EXPECT_EQ(p.error.find('\n'), std::string::npos);
}

// One byte over the bound. The content is no recording either, so the expected message shows that
// size is judged before the header.
const std::string kMiB(kMaxBytes + 1, '\n');

// Limits apply to the sums, not just to single lines. 9999 waits repeated 1000 times make 9999 *
// 1001 = 10008999, past the 10000000 of kMaxWaits. "repeat 262144" after one press makes 262145
// presses while the waits stay well within bounds. "repeat 14" after two presses in one wait makes
// 16, one more than is accepted. With "start 50" the end is at wait 3 + 1 = 4, so start does not
// shift the counts after it. A newer version is named even when its line has no newline yet.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordingBadInput,
    ::testing::Values(
        Bad{"empty", "", "not a recording"},
        Bad{"foreign", "{\"version\": 2, \"width\": 80}\n", "not a recording"},
        Bad{"score table", "ringelix scores 1\n", "not a recording"},
        Bad{"version zero", "ringelix-recording 0\nprogram 2.5.0 1\n", "not a recording"},
        Bad{"signed version", "ringelix-recording +1\n", "not a recording"},
        Bad{"newer", "ringelix-recording 2\nprogram 9.0 1\n",
            "a recording of a newer format (version 2)"},
        Bad{"newer, cut in its first line", "ringelix-recording 12",
            "a recording of a newer format (version 12)"},
        Bad{"link cut in the header", "ringelix-recording 1\nprogr",
            "a recording cut short before its program line"},
        Bad{"other play number", "ringelix-recording 1\nprogram 2.4.0 7\n1 27\n",
            "a recording of ringelix 2.4.0, which plays the keys differently"},
        Bad{"program line with junk", "ringelix-recording 1\nprogram 2.5.0\x1b[2J 1\n",
            "line 2 is not a program line"},
        Bad{"corrupt press", kHead + "3 115\n0 x56\n", "line 4 is not a key press"},
        Bad{"leading zero", kHead + "03 115\n", "line 3 is not a key press"},
        Bad{"signed count", kHead + "-3 115\n", "line 3 is not a key press"},
        Bad{"two blanks", kHead + "3  115\n", "line 3 is not a key press"},
        Bad{"CR LF", kHead + "3 115\r\n", "line 3 is not a key press"},
        Bad{"empty line", kHead + "\n", "line 3 is not a key press"},
        Bad{"code past a byte", kHead + "3 256\n", "line 3 is not a key press"},
        Bad{"code 0 alone", kHead + "3 0\n", "line 3 is not a key press"},
        Bad{"scan code no key gives", kHead + "3 0 200\n", "line 3 is not a key press"},
        Bad{"scan code after a character", kHead + "3 65 72\n", "line 3 is not a key press"},
        Bad{"four fields", kHead + "3 0 72 1\n", "line 3 is not a key press"},
        Bad{"first press before any wait", kHead + "0 27\n", "line 3 is not a key press"},
        Bad{"huge count", kHead + "4294967295 27\n", "line 3 is not a key press"},
        Bad{"counts past the bound in all", kHead + "9999999 27\n9999999 27\n",
            "line 4 is not a key press"},
        Bad{"start in the middle", kHead + "3 115\nstart 2\n", "line 4 is not a key press"},
        Bad{"repeat of nothing", kHead + "repeat 2\n", "line 3 is not a key press"},
        Bad{"repeat of none", kHead + "3 115\nrepeat 0\n", "line 4 is not a key press"},
        Bad{"repeat past the waits' bound", kHead + "9999 27\nrepeat 1000\n",
            "line 4 is not a key press"},
        Bad{"repeat past the presses' bound", kHead + "1 27\nrepeat 262144\n",
            "line 4 is not a key press"},
        Bad{"more presses in one wait than the queue holds", kHead + "1 27\n0 27\nrepeat 14\n",
            "line 5 is not a key press"},
        Bad{"start after the end", kHead + "start 50\n3 115\nend 1\n",
            "its start is after its end"},
        Bad{"a line after the end", kHead + "3 115\nend 1\n4 27\n", "line 5 comes after the end"},
        Bad{"bytes after the end", kHead + "end 1\n4", "line 4 comes after the end"},
        Bad{"gigabytes, as far as read", kMiB, "larger than 1 MiB"}));

TEST(RecordingLink, Base64UrlRoundTripsEveryLength) {
  std::string bytes;
  // On pass n the string holds n bytes, so every remainder modulo 3 comes up, the empty string
  // included. As 37 is odd, n * 37 runs through all 256 byte values.
  for (int n = 0; n < 300; ++n) {
    std::string link = base64url_encode(bytes);
    EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789-_"),
              std::string::npos);
    std::string back;
    ASSERT_TRUE(base64url_decode(link, back));
    EXPECT_EQ(back, bytes);
    bytes += char(n * 37);
  }
  // A fixed answer catches an encoder and decoder that agree with each other on a wrong alphabet.
  // Eight bytes give 11 characters, with no padding.
  EXPECT_EQ(base64url_encode("ringelix"), "cmluZ2VsaXg");
}

TEST(RecordingLink, RefusesWhatNoEncodingGives) {
  std::string out;
  EXPECT_FALSE(base64url_decode("cmluZ2VsaXg=", out));  // padding is not in the alphabet
  EXPECT_FALSE(base64url_decode("cmlu+2Vs", out));      // nor the other alphabet's
  // Four characters carry three bytes; the fifth adds only 6 bits, less than a byte.
  EXPECT_FALSE(base64url_decode("cmluZ", out));         // 5 characters: no length gives it
  // A link cut in the middle decodes to the front of the recording, which replays as a
  // recording cut short.
  const std::string link = base64url_encode(to_text(sample()));
  // The 67 bytes make 90 characters. The 83 left decode to 62 bytes, which end in the "e" of the
  // end line, so every press survives. The last character carries two spare bits that are not
  // zero, and the decoder has to accept them.
  ASSERT_TRUE(base64url_decode(link.substr(0, link.size() - 7), out));
  Parsed p = parse(out);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_FALSE(p.recording.ended);
}

TEST(RecordingPlayer, GivesEachWaitsPressesAndEndsWhereTheRecordingDoes) {
  Player play(sample());
  // step takes the number of the wait and whether the game needs a key there. The n it returns
  // counts presses, unlike a Press's own n, which counts codes.
  EXPECT_EQ(play.step(1, false).n, 0);
  EXPECT_FALSE(play.step(2, false).over);
  Player::Step s = play.step(3, true);
  ASSERT_EQ(s.n, 2);
  EXPECT_EQ(s.presses[1].codes[0], '8');
  for (uint32_t w = 4; w < 40; ++w) ASSERT_FALSE(play.step(w, false).over) << w;
  EXPECT_EQ(play.step(40, false).n, 1);
  EXPECT_EQ(play.step(41, true).n, 1);
  // The end wait itself still belongs to the run; the replay is over only from the wait after it.
  EXPECT_FALSE(play.step(45, false).over);
  EXPECT_TRUE(play.step(46, false).over) << "past the end";
}

TEST(RecordingPlayer, AWaitForAKeyTheRecordingDoesNotAnswerEndsTheReplay) {
  Player play(sample());
  // The first press comes at wait 3, so a game that needs a key at wait 2 would never get one.
  EXPECT_TRUE(play.step(2, true).over);
}

TEST(RecordingPlayer, CutShortEndsABoundedNumberOfWaitsAfterItsLastPress) {
  Recording r = sample();
  r.ended = false;
  Player play(r);
  // The allowance counts from the last press, at wait 41, so 41 + kCutShortWaits is the last wait
  // that still runs.
  for (uint32_t w = 1; w <= 41 + kCutShortWaits; ++w) ASSERT_FALSE(play.step(w, false).over) << w;
  EXPECT_TRUE(play.step(42 + kCutShortWaits, false).over);
}

TEST(RecordingFormat, AsManyPressesInOneWaitAsTheQueueHolds) {
  // 1 + 1 + 13 = 15 presses, the most one wait may hold; the table above has the same lines with
  // one more and expects a refusal.
  Parsed p = parse(kHead + "1 27\n0 27\nrepeat 13\n");
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.recording.presses.size(), 15u);
}

TEST(RecordingWriter, LinesAreWhatParseReads) {
  char head[kMaxHeader];
  // The writers fill the caller's buffer and return the length, which is what bounds the string
  // here.
  EXPECT_EQ(std::string(head, header_text(head, "2.5.0", 12)), kHead + "start 12\n");
  // A return of 0 means the version was refused. A blank inside it would add a field to the
  // program line.
  EXPECT_EQ(header_text(head, "2.5 0"), 0u);
  EXPECT_EQ(header_text(head, std::string(kMaxVersionBytes + 1, '1')), 0u);
  char line[kMaxLine];
  const uint8_t up[2] = {0, 72};
  // The largest count there is, with a two-code key, has to fit in kMaxLine.
  EXPECT_EQ(std::string(line, press_line(line, kMaxWaits, up, 2)), "10000000 0 72\n");
  EXPECT_EQ(std::string(line, end_line(line, 0)), "end 0\n");
}

TEST(ReplayPace, DoublesAndHalvesWithinItsBoundsAndKeepsTheGamesTime) {
  ReplayPace pace;
  EXPECT_EQ(pace.game_ns(1000), 1000);
  EXPECT_TRUE(pace.change(+1, 1000));
  // The pace changed at host time 1000, so the 500 ns since then count double: 1000 + 500 * 2 =
  // 2000.
  EXPECT_EQ(pace.game_ns(1500), 2000);
  EXPECT_EQ(pace.host_ns(2000), 1500);
  EXPECT_STREQ(pace.words(), "2x");
  // Ends only because change returns false once the pace is at its bound.
  while (pace.change(+1, 2000)) {
  }
  EXPECT_STREQ(pace.words(), "16x");
  while (pace.change(-1, 2000)) {
  }
  EXPECT_STREQ(pace.words(), "1/4x");
  // At the change to 2x the game read 1000, and 1000 ns more at that pace give 3000. All later
  // changes happen at this same host time, so none may add to it.
  EXPECT_EQ(pace.game_ns(2000), 3000) << "no change of pace moves the game's time";
  // At a quarter of the pace, 400 ns of host time add 100.
  EXPECT_EQ(pace.game_ns(2400), 3100);
  EXPECT_EQ(pace.host_ns(3100), 2400);
  // A deadline is never reached early: at host_ns(g) the game's clock reads g or more.
  pace.change(+4, 2400);
  // At 4x, for example, game time 3101 falls a quarter of the way past host time 2400. host_ns
  // must round up to 2401, where the game reads 3104; rounding down would give 3100, too early.
  for (int64_t g = 3100; g < 3200; ++g) EXPECT_GE(pace.game_ns(pace.host_ns(g)), g);
}

TEST(ReplayControls, SpacePlusMinusAndEscape) {
  const uint8_t up[2] = {0, 72};
  const uint8_t keys[] = {' ', '+', '-', 27, 'x'};
  const ReplayControl want[] = {ReplayControl::pause, ReplayControl::faster, ReplayControl::slower,
                                ReplayControl::stop, ReplayControl::none};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(control_for(&keys[k], 1), want[k]);
  // The cursor key's codes start with 0, and the call passes both, so it must not be taken for a
  // control.
  EXPECT_EQ(control_for(up, 2), ReplayControl::none);
}

}  // namespace
}  // namespace rx::rec
