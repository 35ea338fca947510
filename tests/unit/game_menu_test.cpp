/*
 * Runs the program from its menu on the headless host and checks what the menu draws and how it
 * answers keys. Keys are queued before the run or pushed by a hook at the end of a menu pass, to
 * be read in the next one. A pass that reads a key still reaches its closing delay before the game
 * or the exit follows, so the hook sees that pass too. The colour tests call setcolor() directly
 * and need no menu loop.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/globals.h"
#include "platform/model.h"
#include "support/game_fixture.h"
#include "ui/menu.h"

namespace rx {
namespace {

class MenuTest : public GameFixture {
 protected:
  // Calls each(pass) at the end of every pass of the menu loop, counted over the run.
  void each_menu_pass(std::function<void(int)> each) {
    // Menu and game both wait through delay(), so the kind of wait alone does not tell a pass from
    // a tick; the other two conditions leave the game's waits out of the count.
    also([this, each](HeadlessHost&, HeadlessHost::Wait w) {
      if (w == HeadlessHost::Wait::delay && menu_shown() && !at_tick_end()) each(++passes_);
    });
  }
  // Not set back when a game starts, so the first pass after a game carries on from the number
  // before it. Each registered hook raises it, hence one hook per test.
  int passes_ = 0;
};

std::string pad(const std::string& row) {
  std::string out = row;
  // The sample and the box glyphs are three bytes each; count columns, not bytes.
  int columns = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so a glyph of three bytes
  // adds one column. The row must not be wider than 80 columns, or the padding length below goes
  // negative.
  for (unsigned char c : out) columns += (c & 0xc0) != 0x80;
  return out + std::string(80 - columns, ' ');
}

TEST_F(MenuTest, FirstMenuAsDrawn) {
  host.set_time_limit(1000 * kMs);
  EXPECT_EQ(run_main(), Ended::time_limit);
  const std::vector<std::string> rows = fixture_lines("menu.txt");
  ASSERT_GE(rows.size(), 25u);
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(HeadlessHost::row_text(y), pad(rows[y - 1])) << y;
  EXPECT_EQ(HeadlessHost::fg_row(1).substr(0, 13), std::string(13, 'f'));
  // Offset 44 is column 45, so the three digits cover columns 45 to 47 and the sample stands in
  // column 46.
  EXPECT_EQ(HeadlessHost::fg_row(20).substr(44, 3), "7e7") << "a yellow sample";
  EXPECT_EQ(HeadlessHost::fg_row(11), std::string(80, '7'));
  EXPECT_FALSE(screen().cursor_visible);
}

TEST_F(MenuTest, TitleBlinksSixPassesGreySixBlueAndKeepsItsPhaseAcrossAGame) {
  std::string colours;
  // The 1 pushed in pass 3 is read in pass 4, and the game runs between passes 4 and 5. The Escape
  // pushed in pass 14 is read in pass 15, which still records its colour, so the string has 15
  // digits. Passes 5 and 6 stay grey: the blink goes on where it stopped.
  each_menu_pass([&](int pass) {
    colours += "0123456789abcdef"[screen().at(30, 3).fg];
    if (pass == 3) push_key('1');
    if (pass == 14) push_key(kKeyEscape);
  });
  press_in_tick(2, {kKeyEscape});
  int status = -1;
  EXPECT_EQ(run_main(&status), Ended::returned);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ticks(), 2) << "a game ran after the fourth pass";
  EXPECT_EQ(colours, "777777999999777");
}

struct SpeedKey {
  uint8_t key;
  int16_t speed, speedlevel;
};

void PrintTo(const SpeedKey& k, std::ostream* out) {
  *out << "key " << char(k.key) << ": " << k.speed << " ms, speed " << k.speedlevel;
}

class SpeedKeyTest : public MenuTest, public ::testing::WithParamInterface<SpeedKey> {};

TEST_P(SpeedKeyTest, StartsAGameAtItsSpeed) {
  const SpeedKey& k = GetParam();
  host.key({k.key});
  // Pass 1 takes the speed key and pass 2 is the first after the game. Without this Escape the
  // menu would go on waiting for keys and run_main() would not return.
  each_menu_pass([](int pass) {
    if (pass == 2) push_key(kKeyEscape);
  });
  press_in_tick(2, {kKeyEscape});
  on_tick(1, [&] {
    EXPECT_EQ(speed, k.speed);
    EXPECT_EQ(speedlevel, k.speedlevel);
  });
  EXPECT_EQ(run_main(), Ended::returned);
  EXPECT_EQ(ticks(), 2);
}

// Keys 7 and 8 share 50 ms, so only speedlevel tells these two cases apart.
INSTANTIATE_TEST_SUITE_P(Keys, SpeedKeyTest,
                         ::testing::Values(SpeedKey{'1', 500, 1}, SpeedKey{'2', 300, 2},
                                           SpeedKey{'3', 200, 3}, SpeedKey{'4', 150, 4},
                                           SpeedKey{'5', 100, 5}, SpeedKey{'6', 75, 6},
                                           SpeedKey{'7', 50, 7}, SpeedKey{'8', 50, 8}),
                         [](const auto& info) { return std::string(1, info.param.key); });

TEST_F(MenuTest, KeysTypedAheadAreTakenOnePerPass) {
  host.keys("++1");
  on_tick(1, [] {
    EXPECT_EQ(farbe, 1);
    EXPECT_EQ(speed, 500);
    EXPECT_EQ(speedlevel, 1);
    EXPECT_EQ(screen().at(3, 2), (Cell{2, 1, 0})) << "the head in the new colour";
  });
  int game_pass = 0;
  // No tick has run yet at the end of pass 3, where the 1 is read, so the last value stored is 3.
  // A menu that took several keys in one pass would give a smaller number.
  each_menu_pass([&](int pass) {
    if (ticks() == 0) game_pass = pass;
    if (ticks() > 0) push_key(kKeyEscape);
  });
  press_in_tick(2, {kKeyEscape});
  EXPECT_EQ(run_main(), Ended::returned);
  EXPECT_EQ(game_pass, 3);
}

TEST_F(MenuTest, SoundSwitchTogglesOnLowerCaseSOnly) {
  std::vector<std::string> lines;
  host.keys("sSs");
  host.key({kKeyExtended, kScanUp});  // a cursor key: two codes, each matching nothing
  host.key({kKeyEscape});
  // Six codes give six lines, one per pass. Sound starts off, the first s turns it on, S changes
  // nothing and the second s turns it off again.
  each_menu_pass([&](int) { lines.push_back(HeadlessHost::text_at(5, 20, 12)); });
  EXPECT_EQ(run_main(), Ended::returned);
  EXPECT_EQ(lines, (std::vector<std::string>{"(S)ound: AN ", "(S)ound: AN ", "(S)ound: AUS",
                                             "(S)ound: AUS", "(S)ound: AUS", "(S)ound: AUS"}));
  EXPECT_EQ(sounds, 0);
}

struct ColourStep {
  int16_t from;
  int neu;
  int16_t to;
};

void PrintTo(const ColourStep& c, std::ostream* out) {
  *out << "colour " << c.from << " stepped by " << c.neu << " to " << c.to;
}

class ColourTest : public GameFixture, public ::testing::WithParamInterface<ColourStep> {};

TEST_P(ColourTest, StepsPassOverRed) {
  const ColourStep& c = GetParam();
  farbe = c.from;
  // A colour other than 7 is set first, so the check at the end shows that setcolor() itself
  // leaves 7 behind.
  textcolor(12);
  setcolor(c.neu);
  EXPECT_EQ(farbe, c.to);
  EXPECT_EQ(HeadlessHost::text_at(25, 20, 28), "Farbe fuer Schlange: ☻ (+/-)");
  // The text starts in column 25, offset 24. 21 characters precede the sample and 6 follow it, and
  // only the sample takes the snake's colour.
  EXPECT_EQ(HeadlessHost::fg_row(20).substr(24, 28),
            std::string(21, '7') + "0123456789abcdef"[c.to] + std::string(6, '7'));
  EXPECT_EQ(screen().fg, 7);
}

// A step of 1 goes up and 2 goes down; 0 and 7 leave the colour alone but still draw the line.
// Both 0 and 4 are passed over: 15 goes up to 1, 3 up to 5, and 1 down to 15.
INSTANTIATE_TEST_SUITE_P(Steps, ColourTest,
                         ::testing::Values(ColourStep{14, 1, 15}, ColourStep{15, 1, 1},
                                           ColourStep{3, 1, 5}, ColourStep{5, 2, 3},
                                           ColourStep{1, 2, 15}, ColourStep{14, 0, 14},
                                           ColourStep{14, 7, 14}));

using ColourCycleTest = GameFixture;

TEST_F(ColourCycleTest, VisitsEveryColourButBlackAndRed) {
  std::string forward, backward;
  // Sixteen colours less two make 14 steps for a full round, so the first loop ends on the
  // starting colour 14 and the second starts from there.
  for (int k = 0; k < 14; ++k) {
    setcolor(1);
    forward += "0123456789abcdef"[farbe];
  }
  for (int k = 0; k < 14; ++k) {
    setcolor(2);
    backward += "0123456789abcdef"[farbe];
  }
  EXPECT_EQ(forward, "f12356789abcde");
  EXPECT_EQ(backward, "dcba98765321fe");
}

TEST_F(MenuTest, EscapeLeavesTheFarewellOnStandardOutput) {
  host.key({kKeyEscape});
  int status = -1;
  EXPECT_EQ(run_main(&status), Ended::returned);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(host.stdout_text(), "\nRingelix beendet\n\n    Adios, Amigo!");
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(HeadlessHost::row_text(y), std::string(80, ' '));
  EXPECT_EQ(screen().fg, 7);
  EXPECT_EQ(screen().bg, 0);
  EXPECT_FALSE(screen().cursor_visible);
  // The sweep makes 167 tones and one change to silence.
  EXPECT_EQ(host.tones().size(), 168u) << "the start-up sweep plays with sound off";
}

}  // namespace
}  // namespace rx
