// The tone as samples: a band-limited square wave whose pitch follows the speaker's divisor.
// Pure: no device, no thread, no clock; the audio thread and the tests drive it alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rx {

constexpr int kAudioRate = 48000;

// Peak sample value: about a quarter of full scale, loud enough without dominating whatever
// else the desktop plays.
constexpr int16_t kToneLevel = 8000;

// Samples over which the tone fades in and out, so that starting and stopping do not click.
constexpr int kToneRampSamples = kAudioRate / 1000;

class SquareSynth {
 public:
  // Takes effect from the next sample rendered; 0 fades the tone out.
  void set_divisor(uint16_t divisor);
  void render(int16_t* out, size_t n);
  // Nothing sounds, nothing is fading: the output stays 0 until the next tone.
  bool quiet() const { return divisor_ == 0 && gain_ == 0.0; }

 private:
  double phase_ = 0.0;      // cycles, in [0, 1)
  double increment_ = 0.0;  // cycles per sample of the pitch sounding or fading out
  double gain_ = 0.0;       // 0..1 envelope
  uint16_t divisor_ = 0;
};

// One change of a timeline: from `sample` on, the tone is `divisor` (0: silence).
struct TimedDivisor {
  int64_t sample;
  uint16_t divisor;
};

// Renders `samples` samples of a timeline whose changes are in order of sample.
std::vector<int16_t> render_timeline(const std::vector<TimedDivisor>& changes, size_t samples);

}  // namespace rx
