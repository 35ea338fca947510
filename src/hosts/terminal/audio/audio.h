// The speaker made audible: tone changes rendered as a band-limited square wave on the
// machine's audio device, by a thread of its own. The caller never waits for audio.
#pragma once

#include <cstdint>

namespace rx {

// Opens the audio device named by RINGELIX_AUDIO (unset: the default device; "none": no
// audio) on the audio thread, and waits a tenth of a second at most for it. Returns false,
// silently, when there is no audio (yet); the game then runs silent. Never throws.
bool audio_open() noexcept;

// A tone change at monotonic time t_ns (divisor of 1193181 Hz, 0 for silence). Never blocks.
void audio_tone(int64_t t_ns, uint16_t divisor);

// Stops the tone at once and closes the device, waiting a tenth of a second at most: a
// thread stuck in a device that takes no more samples is left behind. Safe to call more
// than once.
void audio_close();

// Silences the output from a signal handler: async-signal-safe, no locks, no allocation.
void audio_kill_from_signal();

// How the output fares, for tools and diagnostics.
struct AudioStats {
  bool open = false;
  bool device_lost = false;  // a write failed for good; silent until it can be reopened
  int late_changes = 0;      // changes that came after their sample was rendered
  int64_t thread_cpu_ns = 0;
};
AudioStats audio_stats();

}  // namespace rx
