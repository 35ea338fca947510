/*
 * Turns stamped tone changes into blocks of samples. anchor() ties a clock time to sample 0, and
 * sample_of() maps each stamp onto that timeline. The caller then alternates between waiting for
 * next_block_due_ns() and calling render_block(), until silent() asks for a new anchor.
 */
#include "hosts/terminal/audio/tone_scheduler.h"

#include <algorithm>

namespace rx {

namespace {
constexpr int64_t kNsPerSecond = 1000000000;

// Floor division: a change stamped before the anchor lands before sample 0.
int64_t floor_div(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
}  // namespace

ToneScheduler::ToneScheduler(ToneQueue& queue, int64_t latency_ns)
    : queue_(queue), latency_samples_(latency_ns * kAudioRate / kNsPerSecond) {}

void ToneScheduler::anchor(int64_t now_ns, int64_t queued_samples) {
  t0_ns_ = now_ns;
  // However much the device holds, a change stamped just before the anchor must still fit.
  lead_samples_ = std::max<int64_t>(kBlockSamples, latency_samples_ - queued_samples);
  next_sample_ = 0;
  running_ = true;
}

void ToneScheduler::reset() {
  synth_ = SquareSynth();
  pending_.reset();
  running_ = false;
}

int64_t ToneScheduler::sample_of(int64_t t_ns) const {
  return floor_div((t_ns - t0_ns_) * kAudioRate, kNsPerSecond) + lead_samples_;
}

int64_t ToneScheduler::next_block_due_ns() const {
  // The inverse of sample_of() for the block's end: with a lead of 1200 samples, the first block
  // gives 0 + 240 - 1200 = -960 samples, 20 ms before the anchor.
  int64_t last_stamp = (next_sample_ + kBlockSamples - lead_samples_) * kNsPerSecond / kAudioRate;
  return t0_ns_ + last_stamp + kStampSlackNs;
}

const int16_t* ToneScheduler::render_block() {
  const int64_t start = next_sample_, end = start + kBlockSamples;
  int64_t done = start;
  for (;;) {
    if (!pending_) {
      ToneEvent e;
      if (!queue_.pop(e)) break;
      pending_ = e;
    }
    int64_t at = sample_of(pending_->t_ns);
    // Belongs to a later block: it waits in pending_, since a popped change cannot go back into
    // the queue.
    if (at >= end) break;
    if (at < done) {
      ++late_;
      at = done;
    }
    synth_.render(block_.data() + (done - start), size_t(at - done));
    done = at;
    synth_.set_divisor(pending_->divisor);
    pending_.reset();
  }
  synth_.render(block_.data() + (done - start), size_t(end - done));
  next_sample_ = end;
  // A change still held or queued keeps the timeline running, even through silence.
  running_ = !(synth_.quiet() && !pending_ && queue_.empty());
  return block_.data();
}

}  // namespace rx
