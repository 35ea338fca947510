// Terminal input bytes and the key codes they give, without a terminal.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "hosts/terminal/keys/key_decoder.h"
#include "platform/keys.h"

namespace rx {
namespace {

// Drives a KeyDecoder with byte strings and compares the key codes it returns, passing times as
// plain nanosecond counts so that no test sleeps or reads a clock. The tables go through decode(),
// which feeds a whole string at time 0 and then moves past the Escape wait. They run most inputs a
// second time with a 'q' added, which shows that the decoder has left the sequence. The later
// tests call feed() and expire() themselves with chosen times, because there the gap between bytes
// decides the result. Every run starts from a new decoder, so nothing carries over from one to the
// next.
constexpr int64_t kMs = 1'000'000;

// Feeds every byte at time t (all at once, as one read() would hand them over), then lets the
// Escape timer run out; returns every code in order.
std::vector<int> decode(const std::string& bytes, bool utf8 = true) {
  KeyDecoder d(utf8);
  std::vector<int> codes;
  KeyPress out[KeyDecoder::kMaxOut];
  // Every feed() writes into the same out, so its codes are copied before the next call. A press
  // adds out[k].n codes: one for 'a', two for a cursor key.
  auto take = [&](int n) {
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < out[k].n; ++c) codes.push_back(out[k].codes[c]);
  };
  // Going through unsigned char keeps 0xC3 at 195; where char is signed it would turn negative.
  for (unsigned char b : bytes) take(d.feed(b, 0, out));
  // A lone Escape comes out here, not from feed(): until the wait ends it could still be the start
  // of a sequence.
  take(d.expire(KeyDecoder::kEscapeWaitNs, out));
  return codes;
}

// The codes of scan-code keys pressed one after another.
std::vector<int> scans(std::initializer_list<int> keys) {
  std::vector<int> codes;
  // A scan-code key is two codes in the flat list, so scans({kScanUp}) gives {kKeyExtended,
  // kScanUp}, the same shape decode() returns.
  for (int k : keys) codes.insert(codes.end(), {kKeyExtended, k});
  return codes;
}

struct Case {
  const char* what;
  // A plain literal would end at its first NUL, so the NUL case passes its length, 2. A hex escape
  // also takes in any hex digit after it, which is why "\x9b" and "A" stand as two literals.
  std::string bytes;
  // Left empty when the bytes must give no key at all.
  std::vector<int> codes;
};

TEST(TerminalKeyDecoder, BytesToCodes) {
  // Characters beyond ASCII become one byte or nothing: a-umlaut arrives as C3 A4 and gives 132,
  // while the euro sign gives no code. Of several Escapes before a sequence, the last two belong
  // to it: ESC ESC ESC [ A is one Escape, then Alt-Up.
  const Case cases[] = {
      {"letters and digits", "aZ5", {97, 90, 53}},
      {"plus and minus", "+-", {43, 45}},
      {"Enter", "\r", {kKeyEnter}},
      {"Tab", "\t", {9}},
      {"Backspace as DEL", "\x7f", {kKeyBackspace}},
      {"Backspace as Ctrl-H", "\b", {kKeyBackspace}},
      {"lone Escape", "\x1b", {kKeyEscape}},
      {"cursor keys", "\x1b[A\x1b[D\x1b[C\x1b[B",
       scans({kScanUp, kScanLeft, kScanRight, kScanDown})},
      {"cursor keys, application mode", "\x1bOA\x1bOD\x1bOC\x1bOB",
       scans({kScanUp, kScanLeft, kScanRight, kScanDown})},
      {"cursor key with a modifier", "\x1b[1;5A", scans({kScanUp})},
      {"Home End", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~",
       scans({kScanHome, kScanEnd, kScanHome, kScanEnd, kScanHome, kScanEnd})},
      {"Home End, rxvt", "\x1b[7~\x1b[8~", scans({kScanHome, kScanEnd})},
      {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
       scans({kScanPgUp, kScanPgDn, kScanIns, kScanDel})},
      {"F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", scans({kScanF1, kScanF2, kScanF3, kScanF4})},
      {"F1..F5, VT220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       scans({kScanF1, kScanF2, kScanF3, kScanF4, kScanF5})},
      {"F6..F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       scans({kScanF6, kScanF7, kScanF8, kScanF9, kScanF10})},
      {"F11 F12", "\x1b[23~\x1b[24~", scans({kScanF11, kScanF12})},
      {"F1..F5, Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       scans({kScanF1, kScanF2, kScanF3, kScanF4, kScanF5})},
      {"keypad digits", "\x1bOp\x1bOq\x1bOy", {48, 49, 57}},
      {"keypad Enter + - * / .",
       "\x1bOM\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn",
       {kKeyEnter, '+', '-', '*', '/', '.'}},
      {"Shift-Tab", "\x1b[Z", scans({kScanBackTab})},
      {"umlauts and sharp s", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", {132, 148, 129, 225}},
      {"capital umlaut", "\xc3\x84", {142}},
      {"a character with no byte", "\xe2\x82\xac", {}},
      {"a broken UTF-8 sequence, then a letter", "\xc3x", {120}},
      {"a stray continuation byte", "\x80q", {113}},
      {"overlong UTF-8", "\xc0\xaf\xe0\x80\xaf", {}},
      {"unknown CSI sequence dropped whole", "\x1b[99~\x1b[?25hx", {120}},
      {"unknown SS3 sequence dropped whole", "\x1bOzy", {121}},
      {"Alt and a letter dropped whole", "\x1bxq", {113}},
      {"Escape twice", "\x1b\x1b", {kKeyEscape, kKeyEscape}},
      {"Alt and the cursor keys, sent as Escape first",
       "\x1b\x1b[A\x1b\x1b[D\x1b\x1b[C\x1b\x1b[B\x1b\x1bOA",
       scans({kScanAltUp, kScanAltLeft, kScanAltRight, kScanAltDown, kScanAltUp})},
      {"Alt and the editing keys",
       "\x1b\x1b[1~\x1b\x1b[4~\x1b\x1b[5~\x1b\x1b[6~\x1b\x1b[2~\x1b\x1b[3~\x1b\x1b[H",
       scans({kScanAltHome, kScanAltEnd, kScanAltPgUp, kScanAltPgDn, kScanAltIns, kScanAltDel,
              kScanAltHome})},
      {"Alt and the function keys", "\x1b\x1bOP\x1b\x1b[[E\x1b\x1b[21~\x1b\x1b[23~\x1b\x1b[24~",
       scans({kScanAltF1, kScanAltF1 + 4, kScanAltF1 + 9, kScanAltF11, kScanAltF12})},
      {"Alt and a key without an Alt code", "\x1b\x1b[Z\x1b\x1bOp", {}},
      {"Escape three times, then a cursor key",
       "\x1b\x1b\x1b[A",
       {kKeyEscape, kKeyExtended, kScanAltUp}},
      {"Escape, then Alt and a letter", "\x1b\x1bx", {kKeyEscape}},
      {"Escape, then a string", "\x1b\x1b]0;title\x07", {kKeyEscape}},
      {"in UTF-8 a raw 0x9B is a stray byte, dropped alone",
       "\x9b"
       "A",
       {'A'}},
      {"NUL, which would be half a key", std::string("\0a", 2), {97}},
  };
  // Every case needs at least one byte, since back() on an empty string is undefined.
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.codes) << c.what;
    // An Escape at the end would make the key after it Alt and that key.
    if (c.bytes.back() == 0x1b) continue;
    std::vector<int> then_q = c.codes;
    then_q.push_back('q');
    // The 'q' arrives at time 0 too, so no timeout can rescue a decoder still inside a sequence:
    // it would swallow the 'q' or misread it.
    EXPECT_EQ(decode(c.bytes + "q"), then_q) << c.what << ", then a key";
  }
}

// Replies, reports and strings a terminal sends on its own: every byte of them belongs to
// the sequence, so none may read as a key, and the key after them is whole.
TEST(TerminalKeyDecoder, ControlSequencesGiveNoKeys) {
  // If the decoder gave up on the sequence part way, the remaining '1' bytes would come out as
  // digit keys, code 49.
  const std::string long_csi = "\x1b[?" + std::string(40, '1') + "h";
  const std::string long_ss3 = "\x1bO" + std::string(40, '2') + "z";
  // The key is settled by the 15 in front, so that number has to survive the 40 semicolons after
  // it: ESC [ 15 ~ is F5.
  const std::string long_tilde = "\x1b[15" + std::string(40, ';') + "~";
  // ESC [ 1 ; n R can be F3 with a modifier or a cursor report from row 1. Modifiers run from 2 to
  // 16, so 1;2R and 1;16R are F3, while 1;1R and 1;17R give nothing. An X10 mouse report takes
  // three values after ESC [ M whatever they are, so a payload of ESC [ A is not cursor up.
  const Case cases[] = {
      {"X10 mouse report", "\x1b[M !!", {}},
      {"X10 mouse report whose payload looks like keys", "\x1b[M`1q", {}},
      {"X10 mouse report whose payload holds Escape", "\x1b[M\x1b[A", {}},
      {"1005 mouse report, every value above 127", "\x1b[M\xc2\x80\xc3\xa8\xc2\xb6", {}},
      {"1005 mouse report, a digit after a value above 127",
       "\x1b[M\xc3\xa8"
       "5!",
       {}},
      {"SGR mouse press and release", "\x1b[<0;12;5M\x1b[<0;12;5m", {}},
      {"urxvt mouse report", "\x1b[32;12;5M", {}},
      {"OSC colour reply ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07", {}},
      {"OSC colour reply ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\", {}},
      {"OSC with UTF-8 in its body", "\x1b]2;\xc3\xa4q\x07", {}},
      {"DCS reply", "\x1bP1$r0m\x1b\\", {}},
      {"APC reply", "\x1b_Gi=1;OK\x1b\\", {}},
      {"PM string", "\x1b^private\x1b\\", {}},
      {"SOS string", "\x1bXstring\x1b\\", {}},
      {"a string cancelled by CAN", "\x1b]0;title\x18", {}},
      {"CSI longer than 32 bytes", long_csi, {}},
      {"SS3 longer than 32 bytes", long_ss3, {}},
      {"CSI key with 40 bytes of parameters", long_tilde, scans({kScanF5})},
      {"cursor-position report", "\x1b[12;40R", {}},
      {"cursor-position report on row 1", "\x1b[1;40R", {}},
      {"cursor-position report at the corner", "\x1b[1;1R", {}},
      {"F3 with Shift, not a report", "\x1b[1;2R", scans({kScanF3})},
      {"F3 with Shift, Alt, Ctrl and Meta, the highest modifier", "\x1b[1;16R", scans({kScanF3})},
      {"cursor-position report in column 17, past every modifier", "\x1b[1;17R", {}},
      {"device attributes", "\x1b[?62;22c", {}},
      {"character set selection", "\x1b(B", {}},
      {"a control byte inside a CSI", "\x1b[1\r5~", {}},
      {"a control byte inside a cursor key", "\x1b[1;\b5A", {}},
      {"a control byte inside an SS3", "\x1bO\t5R", {}},
      {"a control byte inside an intermediate", "\x1b(\r5", {}},
      {"CSI cancelled by CAN", "\x1b[12\x18", {}},
      {"CSI cancelled by SUB", "\x1b[12\x1a", {}},
      {"Escape inside a CSI starts the next", "\x1b[12\x1b[A", scans({kScanUp})},
      {"an unknown Linux console sequence", "\x1b[[5~", {}},
  };
  // No input here ends in Escape, so every case can be run again with the 'q'.
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.codes) << c.what;
    std::vector<int> then_q = c.codes;
    then_q.push_back('q');
    EXPECT_EQ(decode(c.bytes + "q"), then_q) << c.what << ", then a key";
  }
}

// An 8-bit introducer is the 7-bit pair in one byte, the second character plus 0x40: '[' is 0x5B,
// so ESC [ becomes 0x9B. These bytes count as introducers only with utf8 off; in UTF-8 the same
// 0x9B is a stray byte and the 'A' after it is a key.
TEST(TerminalKeyDecoder, EightBitIntroducersOutsideUtf8) {
  const Case cases[] = {
      {"8-bit CSI report", "\x9b?25h", {}},
      {"8-bit CSI cursor key",
       "\x9b"
       "A",
       scans({kScanUp})},
      {"8-bit SS3 key", "\x8fP", scans({kScanF1})},
      {"8-bit OSC ended by 8-bit ST",
       "\x9d"
       "11;rgb:0/0/0\x9c",
       {}},
      {"8-bit DCS",
       "\x90"
       "1$r0m\x9c",
       {}},
      {"8-bit APC, PM and SOS",
       "\x9f"
       "a\x9c\x9e"
       "b\x9c\x98"
       "c\x9c",
       {}},
  };
  for (const Case& c : cases) {
    // Both calls must pass false, as decode() takes UTF-8 by default.
    EXPECT_EQ(decode(c.bytes, false), c.codes) << c.what;
    std::vector<int> then_q = c.codes;
    then_q.push_back('q');
    EXPECT_EQ(decode(c.bytes + "q", false), then_q) << c.what << ", then a key";
  }
}

TEST(TerminalKeyDecoder, AStringThatStopsArrivingSwallowsNoLaterKey) {
  // Alt and P (a DCS introducer), then a key a moment later.
  KeyDecoder d;
  KeyPress out[KeyDecoder::kMaxOut];
  EXPECT_EQ(d.feed(0x1b, 0, out), 0);
  EXPECT_EQ(d.feed('P', 0, out), 0);
  // No expire() comes first: feed() itself sees that the string's time is over, drops it without
  // giving an Escape, and then reads 'q' afresh.
  ASSERT_EQ(d.feed('q', 100 * kMs, out), 1);
  EXPECT_EQ(out[0], (KeyPress{{'q', 0}, 1}));
}

TEST(TerminalKeyDecoder, AStringSplitAcrossReadsStaysWhole) {
  KeyDecoder d;
  KeyPress out[KeyDecoder::kMaxOut];
  // These 25 bytes, 10 ms apart, end at 240 ms, well past the 100 ms gap that ends a string in the
  // test above. The wait therefore has to run from the latest byte, not from the first.
  const std::string reply = "\x1b]11;rgb:0000/0000/0000\x1b\\";
  int64_t t = 0;
  for (unsigned char b : reply) {
    EXPECT_EQ(d.feed(b, t, out), 0);
    t += 10 * kMs;
  }
  EXPECT_FALSE(d.pending());
}

// One byte per character here: 0xE4 gives 132, the same code as C3 A4 in UTF-8.
TEST(TerminalKeyDecoder, Latin1OutsideUtf8) {
  EXPECT_EQ(decode("\xe4\xf6\xfc\xdf", false), (std::vector<int>{132, 148, 129, 225}));
  EXPECT_EQ(decode("\xa4", false), std::vector<int>{});  // the currency sign has no byte
}

TEST(TerminalKeyDecoder, LoneEscapeWaitsOnlyItsTime) {
  KeyDecoder d;
  KeyPress out[KeyDecoder::kMaxOut];
  EXPECT_EQ(d.feed(0x1b, 100 * kMs, out), 0);
  // The deadline is a point in time counted from the Escape's own arrival at 100 ms, not a
  // duration.
  EXPECT_EQ(d.deadline(), 100 * kMs + KeyDecoder::kEscapeWaitNs);
  // The wait is bounded from both sides: at most 25 ms here, and over 10 ms in the next test,
  // where '[' follows the Escape by that much.
  EXPECT_LE(KeyDecoder::kEscapeWaitNs, 25 * kMs);
  // One nanosecond early gives nothing; the deadline itself already counts as run out.
  EXPECT_EQ(d.expire(d.deadline() - 1, out), 0);
  ASSERT_EQ(d.expire(d.deadline(), out), 1);
  EXPECT_EQ(out[0], (KeyPress{{kKeyEscape, 0}, 1}));
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(d.deadline(), KeyDecoder::kNever);
}

TEST(TerminalKeyDecoder, SequenceSplitAcrossReadsStaysOneKey) {
  KeyDecoder d;
  KeyPress out[KeyDecoder::kMaxOut];
  EXPECT_EQ(d.feed(0x1b, 0, out), 0);
  EXPECT_EQ(d.feed('[', 10 * kMs, out), 0);
  ASSERT_EQ(d.feed('A', 20 * kMs, out), 1);
  // One press holding two codes, so the prefix and the scan code cannot be separated.
  EXPECT_EQ(out[0], (KeyPress{{kKeyExtended, kScanUp}, 2}));
}

TEST(TerminalKeyDecoder, EscapeThenLetterAfterTheWaitAreTwoKeys) {
  KeyDecoder d;
  KeyPress out[KeyDecoder::kMaxOut];
  EXPECT_EQ(d.feed(0x1b, 0, out), 0);
  // The byte comes exactly at the deadline, so feed() first gives the waiting Escape and then
  // reads 'x' on its own. Taken as still in time, the pair would be Alt and a letter, which is
  // dropped whole.
  ASSERT_EQ(d.feed('x', KeyDecoder::kEscapeWaitNs, out), 2);
  EXPECT_EQ(out[0], (KeyPress{{kKeyEscape, 0}, 1}));
  EXPECT_EQ(out[1], (KeyPress{{'x', 0}, 1}));
}

// Two Escapes wait together to see whether a key sequence follows; a late byte after them
// gives both and its own key from one feed(), within what feed() promises.
TEST(TerminalKeyDecoder, EscapeTwiceThenLetterAfterTheWaitAreThreeKeys) {
  KeyDecoder d;
  // Eight places rather than kMaxOut, so that three presses fit whatever kMaxOut is and the
  // promise is checked as a number below.
  KeyPress out[8];
  EXPECT_EQ(d.feed(0x1b, 0, out), 0);
  EXPECT_EQ(d.feed(0x1b, 0, out), 0);
  int n = d.feed('x', KeyDecoder::kEscapeWaitNs, out);
  ASSERT_EQ(n, 3);
  EXPECT_LE(n, KeyDecoder::kMaxOut);
  EXPECT_EQ(out[0], (KeyPress{{kKeyEscape, 0}, 1}));
  EXPECT_EQ(out[1], (KeyPress{{kKeyEscape, 0}, 1}));
  EXPECT_EQ(out[2], (KeyPress{{'x', 0}, 1}));
}

TEST(TerminalKeyDecoder, AnUnfinishedSequenceIsDroppedAtItsDeadline) {
  KeyDecoder d;
  KeyPress out[KeyDecoder::kMaxOut];
  d.feed(0x1b, 0, out);
  d.feed('[', 0, out);
  d.feed('1', 0, out);
  // Unlike a lone Escape, a sequence that has begun gives nothing when time runs out: no Escape,
  // no '[' and no '1'.
  EXPECT_EQ(d.expire(d.deadline(), out), 0);
  // The decoder must be back at its start, so 'q' is read as a key and not as the end of ESC [ 1.
  ASSERT_EQ(d.feed('q', 50 * kMs, out), 1);
  EXPECT_EQ(out[0], (KeyPress{{'q', 0}, 1}));
}

}  // namespace
}  // namespace rx
