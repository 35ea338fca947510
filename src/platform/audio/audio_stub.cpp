// Placeholder until the audio output lands: no audio anywhere.
#include "platform/audio/audio.h"

namespace rx {

bool audio_open() { return false; }
void audio_tone(int64_t, uint16_t) {}
void audio_close() {}
void audio_kill_from_signal() {}

}  // namespace rx
