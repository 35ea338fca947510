// Places timestamped tone changes on a sample timeline and renders it block by block: a
// change sounds a fixed latency after its stamp, to the sample. Pure: the caller reads the
// clock, sleeps and writes the blocks, so tests can drive it in virtual time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "hosts/terminal/audio/square_synth.h"
#include "hosts/terminal/audio/tone_queue.h"
#include "platform/clock.h"

namespace rx {

class ToneScheduler {
 public:
  static constexpr int kBlockSamples = kAudioRate / 200;  // 5 ms
  // A change is stamped with the time it is due, and queued up to kCatchUpNs later when the
  // game runs late, and a moment more; a block waits this long past the last stamp it could
  // hold, so that such a change still makes it.
  static constexpr int64_t kStampSlackNs = kCatchUpNs + 1000000;

  ToneScheduler(ToneQueue& queue, int64_t latency_ns);

  // The last block ended in silence with nothing queued: the timeline is over, and the next
  // change starts a fresh one.
  bool silent() const { return !running_; }

  // Starts a timeline at now_ns on a device that still holds queued_samples to play, so
  // that the device's clock and the system clock never drift apart by more than one effect.
  void anchor(int64_t now_ns, int64_t queued_samples);

  // Forgets the timeline and the tone: the device it was played on is gone.
  void reset();

  // The monotonic time from which the next block may be rendered.
  int64_t next_block_due_ns() const;

  // Renders the next block (kBlockSamples), taking from the queue the changes that fall
  // into it.
  const int16_t* render_block();

  // Changes that arrived after their sample had been rendered (applied at once instead).
  int late_changes() const { return late_; }
  // The timeline position of a change stamped at t_ns.
  int64_t sample_of(int64_t t_ns) const;

 private:
  ToneQueue& queue_;
  int64_t latency_samples_;
  int64_t t0_ns_ = 0;
  int64_t lead_samples_ = 0;  // the latency still to cover once the device's queue has played
  int64_t next_sample_ = 0;   // first sample of the next block
  std::optional<ToneEvent> pending_;
  SquareSynth synth_;
  std::array<int16_t, kBlockSamples> block_{};
  int late_ = 0;
  bool running_ = false;
};

}  // namespace rx
