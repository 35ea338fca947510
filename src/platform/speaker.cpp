#include "platform/speaker.h"

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/platform.h"

namespace rx {

namespace {
uint16_t divisor = 0;

void change(uint16_t d) {
  divisor = d;
  // Stamped with the time the change is due, not the time the program woke to make it. The
  // audio output places it on its timeline to the sample, however late the program runs. A
  // stamp never trails the clock by more than the schedule makes good (kCatchUpNs).
  host().tone(schedule_ns(), d);
}
}  // namespace

void sound(unsigned short hz) {
  // At 18 Hz and below the divisor no longer fits the counter's 16 bits: nothing changes.
  if (hz <= 18) return;
  change(static_cast<uint16_t>(kSpeakerClockHz / hz));
}

void nosound() {
  change(0);
}

uint16_t speaker_divisor() {
  return divisor;
}

void speaker_reset() {
  divisor = 0;
}

}  // namespace rx
