// Plays the start-up sweep and the level sound through the real audio output, in real time,
// stamped as the speaker stamps them, and reports what the audio thread cost: a check of the
// device path and its timing without the game.
#include <time.h>

#include <cstdio>

#include "hosts/common/monotonic.h"
#include "hosts/terminal/audio/audio.h"
#include "platform/speaker.h"

namespace {

void sleep_until(int64_t t_ns) {
  const timespec t = rx::to_timespec(t_ns);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
}

void tone(unsigned hz) {
  rx::audio_tone(rx::monotonic_ns(), uint16_t(hz ? rx::kSpeakerClockHz / hz : 0));
}

// 1 ms steps from `from` while short of `to`, as the effects step their sweeps.
void sweep(int from, int to, int step) {
  for (int f = from; step > 0 ? f < to : f > to; f += step) {
    tone(unsigned(f));
    sleep_until(rx::monotonic_ns() + 1000000);
  }
}

}  // namespace

int main() {
  if (!rx::audio_open()) {
    std::puts("audio: none");
    return 0;
  }
  const int64_t silent_ns = 2000000000;
  int64_t cpu0 = rx::audio_stats().thread_cpu_ns;
  sleep_until(rx::monotonic_ns() + silent_ns);
  int64_t cpu1 = rx::audio_stats().thread_cpu_ns;

  int64_t start = rx::monotonic_ns();
  sweep(500, 1000, 3);
  tone(0);
  sleep_until(rx::monotonic_ns() + 300000000);
  sweep(1000, 2000, 4);
  sweep(2000, 1000, -4);
  tone(0);
  sleep_until(rx::monotonic_ns() + 100000000);
  int64_t sounding_ns = rx::monotonic_ns() - start;
  rx::AudioStats s = rx::audio_stats();
  rx::audio_close();

  std::printf("audio: open\n");
  std::printf("cpu_silent_us_per_s %.1f\n", (cpu1 - cpu0) / 1e3 / (silent_ns / 1e9));
  std::printf("cpu_sounding_us_per_s %.1f\n", (s.thread_cpu_ns - cpu1) / 1e3 / (sounding_ns / 1e9));
  std::printf("late_changes %d\n", s.late_changes);
  std::printf("device_lost %d\n", s.device_lost ? 1 : 0);
  return 0;
}
