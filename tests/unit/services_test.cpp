/*
 * Checks the replacements for the old console and speaker calls, with HeadlessHost supplying keys
 * and recording tones. Time is virtual: delay and a waiting getch move the host's clock, which is
 * what makes scripted keys arrive. Each test starts from platform_reset.
 */
#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"
#include "platform/model.h"

namespace rx {
namespace {

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { platform_reset(); }
  HeadlessHost host;
};

TEST_F(ServicesTest, GeneratorGivesTheFixedSequence) {
  const int expected[] = {346, 130, 10982, 1090, 11656};
  for (int e : expected) EXPECT_EQ(rand(), e);
  // Seeding with 1 restarts the same sequence that the reset state gives.
  srand(1);
  EXPECT_EQ(rand(), 346);
}

TEST_F(ServicesTest, SpeakerPitchRuleAndEighteenHertz) {
  sound(1000);
  // The divisor is the timer clock of about 1.193 MHz over the pitch. 18 Hz would need about
  // 66288, too large for 16 bits, while 19 Hz gives 62799 and fits. Six calls therefore leave
  // three tones.
  sound(18);  // ignored: 1000 Hz goes on
  sound(10);
  sound(19);
  nosound();
  sound(0);  // ignored: silence stays
  ASSERT_EQ(host.tones().size(), 3u);
  EXPECT_EQ(host.tones()[0].divisor, 1193);
  EXPECT_NEAR(host.tones()[0].hz(), 1000.152, 0.001);
  EXPECT_EQ(host.tones()[1].divisor, 62799);
  EXPECT_EQ(host.tones()[2].divisor, 0);
  EXPECT_EQ(speaker_divisor(), 0);
}

TEST_F(ServicesTest, ToneChangesCarryTheirTime) {
  sound(500);
  delay(75);
  nosound();
  ASSERT_EQ(host.tones().size(), 2u);
  EXPECT_EQ(host.tones()[0].t_ns, 0);
  EXPECT_EQ(host.tones()[1].t_ns, 75 * kMs);
}

TEST_F(ServicesTest, CursorKeyIsTwoCodesTakenOneAtATime) {
  host.key({kKeyExtended, kScanUp});
  host.key({'a'});
  delay(1);
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 0);
  EXPECT_TRUE(kbhit());  // kbhit takes nothing
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), kScanUp);
  EXPECT_EQ(getch(), 'a');
  EXPECT_FALSE(kbhit());
}

TEST_F(ServicesTest, QueueIsBoundedAndDropsWholeKeys) {
  // Room is counted in keys, not codes: each cursor key takes two codes, and a key that does not
  // fit is refused whole.
  for (int k = 0; k < kKeyQueueKeys; ++k) EXPECT_TRUE(push_key2(kKeyExtended, kScanRight));
  EXPECT_FALSE(push_key2(kKeyExtended, kScanDown));
  EXPECT_FALSE(push_key('x'));
  EXPECT_EQ(queued_codes(), 2 * kKeyQueueKeys);
  for (int k = 0; k < kKeyQueueKeys; ++k) {
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), kScanRight);
  }
  EXPECT_FALSE(kbhit());
  // Taking the first code of a key frees no room: its second code still waits.
  for (int k = 0; k < kKeyQueueKeys; ++k) push_key2(kKeyExtended, kScanLeft);
  EXPECT_EQ(getch(), 0);
  EXPECT_FALSE(push_key('x'));
  EXPECT_EQ(getch(), kScanLeft);
  EXPECT_TRUE(push_key('x'));
}

TEST_F(ServicesTest, GetchWaitsForAScriptedKeyInVirtualTime) {
  host.key_at(250 * kMs, {'j'});
  EXPECT_EQ(getch(), 'j');
  EXPECT_EQ(host.now_ns(), 250 * kMs);
}

TEST_F(ServicesTest, GetchWithNoKeyComingIsATestFailureNotAHang) {
  // With no key scripted, no advance of the clock could end the wait, so the host throws.
  EXPECT_THROW(getch(), GameStalled);
}

TEST_F(ServicesTest, DelayAdvancesTheVirtualClockAndCollectsDueKeys) {
  host.key_at(30 * kMs, {'l'});
  // The key is due at 30 ms: the first delay stops at 20 and the second passes it.
  delay(20);
  EXPECT_FALSE(kbhit());
  delay(20);
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(host.now_ns(), 40 * kMs);
}

}  // namespace
}  // namespace rx
