// Where the terminal host sends the speaker's changes: the audio device in the program, a
// log in tests. The host stamps each change on the monotonic clock, with the stretches the
// game was held put back in, and silences and resumes the tone around a hold itself.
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
