// Where the terminal host sends the speaker's changes: the audio device in the program, a
// recording in tests. The host stamps each change in real monotonic time, the game's holds
// added back. It silences and resumes the tone around a hold itself.
#pragma once

#include <cstdint>

namespace rx {

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // A tone change at monotonic time t_ns (divisor of 1193181 Hz, 0 for silence). Never blocks.
  virtual void tone(int64_t t_ns, uint16_t divisor) = 0;
};

}  // namespace rx
