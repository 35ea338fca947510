// The audio thread: sleeps while nothing sounds, and while a tone sounds renders one block
// each time the clock says its changes have all been stamped, then writes it. File and null
// devices accept samples as fast as they come, so the clock, not the device, sets the pace.
#include "platform/audio/audio.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio/alsa_library.h"
#include "platform/audio/alsa_pcm.h"
#include "platform/audio/futex.h"
#include "platform/audio/tone_queue.h"
#include "platform/audio/tone_scheduler.h"

namespace rx {

namespace {

// From a change to its sound. All but one block and the stamp slack is headroom: the audio
// thread may be scheduled that late on a busy machine before a real device runs dry, and a
// sound that trails the picture by this little is not noticed.
constexpr int64_t kLatencyNs = 25000000;
// The device's buffer holds the latency and one block more, so that writes never wait.
constexpr int64_t kDeviceBufferUs =
    kLatencyNs / 1000 + ToneScheduler::kBlockSamples * 1000000LL / kAudioRate;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Output {
  Output(const AlsaLibrary& a, std::string name, std::unique_ptr<AlsaPcm> p)
      : alsa(&a), device(std::move(name)), pcm(std::move(p)) {}

  const AlsaLibrary* alsa;
  const std::string device;
  std::unique_ptr<AlsaPcm> pcm;  // nullptr while the device is gone
  int64_t reopen_at_ns = 0;
  ToneQueue queue;
  ToneScheduler scheduler{queue, kLatencyNs};
  std::thread thread;

  std::atomic<uint32_t> posted{0};       // bumped by every change; the idle thread sleeps on it
  std::atomic<uint32_t> sleeping{0};     // the thread sleeps on `posted`: a change must wake it
  std::atomic<uint32_t> stop{0};         // close or signal; the sounding thread sleeps on it
  std::atomic<uint32_t> stopped{0};      // the thread has thrown away the queued sound
  std::atomic<bool> device_lost{false};  // since the last write failed for good
  std::atomic<int> late_changes{0};
};

// Never freed: a signal handler may reach it at any time, even after audio_close.
std::atomic<Output*> current{nullptr};

void wake(Output& o) {
  o.posted.fetch_add(1);
  futex_wake(o.posted);
  futex_wake(o.stop);
}

// A device that went away (unplugged, its sound server restarted) is looked for again when
// an effect starts, at most this often; the effects in between go unheard.
constexpr int64_t kReopenIntervalNs = 1000000000;

// The device for the effect about to start, reopened if it was lost; nullptr while it is gone.
AlsaPcm* device_for_next_effect(Output& o) {
  if (!o.pcm && now_ns() >= o.reopen_at_ns) {
    o.pcm = AlsaPcm::open(*o.alsa, o.device.c_str(), kDeviceBufferUs);
    o.reopen_at_ns = now_ns() + kReopenIntervalNs;
    if (o.pcm) o.device_lost.store(false);
  }
  return o.pcm.get();
}

void run(Output& o) {
  while (!o.stop.load()) {
    if (o.scheduler.silent()) {
      uint32_t seen = o.posted.load();
      o.sleeping.store(1);
      if (o.queue.empty() && !o.stop.load()) futex_wait(o.posted, seen);
      o.sleeping.store(0);
      if (o.queue.empty()) continue;
      AlsaPcm* pcm = device_for_next_effect(o);
      if (!pcm) {
        for (ToneEvent e; o.queue.pop(e);) {
        }
        continue;
      }
      o.scheduler.anchor(now_ns(), pcm->queued());
    }
    int64_t due = o.scheduler.next_block_due_ns();
    while (!o.stop.load() && now_ns() < due) futex_wait(o.stop, 0, due);
    if (o.stop.load()) break;
    const int16_t* block = o.scheduler.render_block();
    o.late_changes.store(o.scheduler.late_changes());
    if (!o.pcm->write(block, ToneScheduler::kBlockSamples)) {
      o.device_lost.store(true);
      o.pcm.reset();
      o.scheduler.reset();
      o.reopen_at_ns = now_ns() + kReopenIntervalNs;
    }
  }
  if (o.pcm) o.pcm->drop();
  o.stopped.store(1);
  futex_wake(o.stopped);
}

// The device named by RINGELIX_AUDIO: unset or empty, the default device; "none", no audio.
const char* device_name() {
  const char* name = std::getenv("RINGELIX_AUDIO");
  return name && *name ? name : "default";
}

}  // namespace

bool audio_open() {
  if (Output* o = current.load(); o && !o->stop.load()) return true;
  const std::string device = device_name();
  if (device == "none") return false;
  const AlsaLibrary* alsa = AlsaLibrary::load();
  if (!alsa) return false;
  std::unique_ptr<AlsaPcm> pcm = AlsaPcm::open(*alsa, device.c_str(), kDeviceBufferUs);
  if (!pcm) {
    AlsaLibrary::unload();
    return false;
  }
  Output* o = new Output(*alsa, device, std::move(pcm));
  // Signals are the game thread's business: the audio thread never runs their handlers.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  o->thread = std::thread(run, std::ref(*o));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  current.store(o);
  return true;
}

void audio_tone(int64_t t_ns, uint16_t divisor) {
  Output* o = current.load();
  if (!o || o->stop.load()) return;
  o->queue.push({t_ns, divisor});
  o->posted.fetch_add(1);
  if (o->sleeping.load()) futex_wake(o->posted);
}

void audio_close() {
  Output* o = current.load();
  if (!o || !o->thread.joinable()) return;
  o->stop.store(1);
  wake(*o);
  o->thread.join();
  o->pcm.reset();
  AlsaLibrary::unload();
}

void audio_kill_from_signal() {
  Output* o = current.load();
  if (!o) return;
  o->stop.store(1);
  wake(*o);
  // Give the thread a moment to throw away what the device still holds, so that nothing
  // sounds on after the handler has ended the program.
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  int64_t deadline = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec + 20000000;
  while (!o->stopped.load()) {
    futex_wait(o->stopped, 0, deadline);
    clock_gettime(CLOCK_MONOTONIC, &t);
    if (int64_t(t.tv_sec) * 1000000000 + t.tv_nsec >= deadline) break;
  }
}

AudioStats audio_stats() {
  AudioStats s;
  Output* o = current.load();
  if (!o) return s;
  s.open = !o->stop.load();
  s.device_lost = o->device_lost.load();
  s.late_changes = o->late_changes.load();
  clockid_t clock;
  timespec t;
  if (o->thread.joinable() && pthread_getcpuclockid(o->thread.native_handle(), &clock) == 0 &&
      clock_gettime(clock, &t) == 0)
    s.thread_cpu_ns = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
  return s;
}

}  // namespace rx
