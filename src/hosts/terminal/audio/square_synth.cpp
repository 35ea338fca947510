#include "hosts/terminal/audio/square_synth.h"

#include <algorithm>

#include "platform/speaker.h"

namespace rx {

namespace {

// Above this the tone is inaudible and could only alias back into the audible range.
constexpr double kHighestAudibleHz = 20000.0;

// Two-sample polynomial residual of a unit step at phase 0: subtracting it around every edge
// of the naive square removes most of the energy that would alias into whistles.
double step_residual(double t, double dt) {
  if (t < dt) {
    double x = t / dt;
    return x + x - x * x - 1.0;
  }
  if (t > 1.0 - dt) {
    double x = (t - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

double band_limited_square(double t, double dt) {
  double half = t + 0.5;
  if (half >= 1.0) half -= 1.0;
  double naive = t < 0.5 ? 1.0 : -1.0;
  return naive + step_residual(t, dt) - step_residual(half, dt);
}

}  // namespace

void SquareSynth::set_divisor(uint16_t divisor) {
  divisor_ = divisor;
  if (divisor == 0) return;  // fade out at the pitch that was sounding
  double hz = divisor_hz(divisor);
  increment_ = hz <= kHighestAudibleHz ? hz / kAudioRate : 0.0;
}

void SquareSynth::render(int16_t* out, size_t n) {
  constexpr double kRampStep = 1.0 / kToneRampSamples;
  double target = divisor_ != 0 && increment_ > 0.0 ? 1.0 : 0.0;
  for (size_t k = 0; k < n; ++k) {
    if (gain_ < target) gain_ = std::min(target, gain_ + kRampStep);
    if (gain_ > target) gain_ = std::max(target, gain_ - kRampStep);
    if (gain_ == 0.0) {
      phase_ = 0.0;  // every tone from silence starts alike
      out[k] = 0;
      continue;
    }
    double v = std::clamp(band_limited_square(phase_, increment_), -1.0, 1.0);
    out[k] = static_cast<int16_t>(v * gain_ * kToneLevel);
    phase_ += increment_;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

std::vector<int16_t> render_timeline(const std::vector<TimedDivisor>& changes, size_t samples) {
  std::vector<int16_t> out(samples);
  SquareSynth synth;
  size_t done = 0;
  for (const TimedDivisor& c : changes) {
    size_t at = std::clamp<int64_t>(c.sample, int64_t(done), int64_t(samples));
    synth.render(out.data() + done, at - done);
    done = at;
    synth.set_divisor(c.divisor);
  }
  synth.render(out.data() + done, samples - done);
  return out;
}

}  // namespace rx
