// The one-voice tone generator behind sound and nosound: a 1193181 Hz clock divided down to
// a pitch.
#pragma once

#include <cstdint>

namespace rx {

constexpr uint32_t kSpeakerClockHz = 1193181;

// The divisor sounding now, 0 when silent. Read by the tests.
uint16_t speaker_divisor();

// The pitch a divisor gives. Called by the synthesiser and the headless host's log.
inline double divisor_hz(uint16_t d) {
  return d ? double(kSpeakerClockHz) / d : 0.0;
}

void speaker_reset();  // called by platform_reset()

}  // namespace rx
