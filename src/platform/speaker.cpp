#include "platform/speaker.h"

#include "platform/host.h"
#include "platform/platform.h"

namespace rx {

namespace {
uint16_t divisor = 0;

void change(uint16_t d) {
  divisor = d;
  Host& h = host();
  h.tone(h.now_ns(), d);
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
