// The audio thread: sleeps while nothing sounds, and while a tone sounds renders one block
// each time the clock says its changes have all been stamped, then writes it. File and null
// devices accept samples as fast as they come, so the clock, not the device, sets the pace.
#include "hosts/terminal/audio/audio.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "hosts/common/monotonic.h"
#include "hosts/terminal/audio/alsa_library.h"
#include "hosts/terminal/audio/alsa_pcm.h"
#include "hosts/terminal/audio/futex.h"
#include "hosts/terminal/audio/tone_queue.h"
#include "hosts/terminal/audio/tone_scheduler.h"

namespace rx {

namespace {

// From a change to its sound. All but one block and the stamp slack is headroom: the audio
// thread may be scheduled that late on a busy machine before a real device runs dry, and a
// sound that trails the picture by this little is not noticed.
constexpr int64_t kLatencyNs = 25000000;
// The device's buffer holds the latency and one block more, so that writes never wait.
constexpr int64_t kDeviceBufferUs =
    kLatencyNs / 1000 + ToneScheduler::kBlockSamples * 1000000LL / kAudioRate;

// What the audio thread is doing, as far as the game's thread needs to know.
enum State : uint32_t {
  kOpening,  // loading the library and opening the device; changes are not heard yet
  kPlaying,  // the device is open (or was, and is looked for again)
  kFailed,   // no audio; the thread has ended
};

struct Output {
  explicit Output(std::string name) : device(std::move(name)) {}

  const std::string device;
  const AlsaLibrary* alsa = nullptr;
  std::unique_ptr<AlsaPcm> pcm;  // nullptr while the device is gone
  int64_t reopen_at_ns = 0;
  ToneQueue queue;
  ToneScheduler scheduler{queue, kLatencyNs};
  pthread_t thread{};
  bool joined = false;

  std::atomic<uint32_t> state{kOpening};
  std::atomic<uint32_t> posted{0};       // bumped by every change; the idle thread sleeps on it
  std::atomic<uint32_t> sleeping{0};     // the thread sleeps on `posted`: a change must wake it
  std::atomic<uint32_t> stop{0};         // close or signal; the sounding thread sleeps on it
  std::atomic<uint32_t> stopped{0};      // the thread has thrown away the queued sound
  std::atomic<uint32_t> finished{0};     // the thread has closed the device and will end
  std::atomic<bool> device_lost{false};  // since the last write failed for good
  std::atomic<int> late_changes{0};
};

// Never freed: a signal handler may reach it at any time, even after audio_close, and a
// thread left stuck in the device at the end still holds it.
std::atomic<Output*> current{nullptr};

void wake(Output& o) {
  o.posted.fetch_add(1);
  futex_wake(o.posted);
  futex_wake(o.stop);
}

// Waits until `word` no longer holds `seen` or the deadline has passed; true if it changed.
bool wait_while(std::atomic<uint32_t>& word, uint32_t seen, int64_t deadline_ns) {
  while (word.load() == seen) {
    if (monotonic_ns() >= deadline_ns) return false;
    futex_wait(word, seen, deadline_ns);
  }
  return true;
}

// A device that went away (unplugged, its sound server restarted) is looked for again when
// an effect starts, at most this often; the effects in between go unheard.
constexpr int64_t kReopenIntervalNs = 1000000000;

// Opens the device with this thread's signal mask empty. A device's plugins may start
// programs (the file plugin's "|command", a sound server started on demand). A child
// inherits the signal mask: blocked here, the signals that end a program would not end it.
// A signal that lands on this thread meanwhile is only noted by
// its handler, as on the game's thread.
std::unique_ptr<AlsaPcm> open_device(const Output& o) {
  sigset_t none, before;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, &before);
  std::unique_ptr<AlsaPcm> pcm = AlsaPcm::open(*o.alsa, o.device.c_str(), kDeviceBufferUs);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return pcm;
}

// The device for the effect about to start, reopened if it was lost; nullptr while it is gone.
AlsaPcm* device_for_next_effect(Output& o) {
  if (!o.pcm && monotonic_ns() >= o.reopen_at_ns) {
    o.pcm = open_device(o);
    o.reopen_at_ns = monotonic_ns() + kReopenIntervalNs;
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
      o.scheduler.anchor(monotonic_ns(), pcm->queued());
    }
    int64_t due = o.scheduler.next_block_due_ns();
    while (!o.stop.load() && monotonic_ns() < due) futex_wait(o.stop, 0, due);
    if (o.stop.load()) break;
    const int16_t* block = o.scheduler.render_block();
    o.late_changes.store(o.scheduler.late_changes());
    if (!o.pcm->write(block, ToneScheduler::kBlockSamples)) {
      o.device_lost.store(true);
      o.pcm.reset();
      o.scheduler.reset();
      o.reopen_at_ns = monotonic_ns() + kReopenIntervalNs;
    }
  }
}

// The synchronous signals, raised on the thread that faulted. Blocked, they would kill the
// process by their default action, and the handler that gives the terminal back would not
// run. Every other signal is the game thread's.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The audio thread's alternate signal stack, for a fault when its own stack is used up (a
// deeply nested configuration). One is enough: a new audio thread starts only once the last
// one has ended.
alignas(16) char signal_stack[64 * 1024];

// The library's configuration is parsed on this thread; room for a deep one and its plugins,
// and little enough that a tight address-space limit still leaves the game its own.
constexpr size_t kThreadStackBytes = 1 << 20;

void* thread_main(void* arg) {
  Output& o = *static_cast<Output*>(arg);
  stack_t alternate{}, previous{};
  alternate.ss_sp = signal_stack;
  alternate.ss_size = sizeof signal_stack;
  sigaltstack(&alternate, &previous);
  sigset_t faults;
  sigemptyset(&faults);
  for (int signo : kFaultSignals) sigaddset(&faults, signo);
  pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
  try {
    // The library reads its configuration here, which may take for ever (a FIFO, a device
    // file): the game's thread does not wait for it.
    o.alsa = AlsaLibrary::load();
    if (o.alsa) o.pcm = open_device(o);
    if (o.pcm) {
      o.state.store(kPlaying);
      futex_wake(o.state);
      run(o);
    }
  } catch (...) {
    // Out of memory: no audio.
  }
  if (o.pcm) o.pcm->drop();
  o.stopped.store(1);
  futex_wake(o.stopped);
  o.pcm.reset();
  if (o.alsa) AlsaLibrary::unload();
  o.state.store(kFailed);
  futex_wake(o.state);
  // Whatever set the previous one (a sanitizer's runtime) may free it as the thread ends.
  sigaltstack(&previous, nullptr);
  o.finished.store(1);
  futex_wake(o.finished);
  return nullptr;
}

// Starts the audio thread with only the fault signals open; false if it cannot run.
bool start_thread(Output& o) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kThreadStackBytes);
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  bool started = pthread_create(&o.thread, &attr, thread_main, &o) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attr);
  if (started) pthread_setname_np(o.thread, "ringelix-audio");
  return started;
}

// The device named by RINGELIX_AUDIO: unset or empty, the default device; "none", no audio.
const char* device_name() {
  const char* name = std::getenv("RINGELIX_AUDIO");
  return name && *name ? name : "default";
}

// How long the start waits for the device, so that the first sounds have it; a device that
// comes later is heard from then on.
constexpr int64_t kOpenWaitNs = 100000000;
// How long the end waits for the thread to let go of the device. A device that takes no
// more samples holds the thread in its write; the thread is then left behind.
constexpr int64_t kCloseWaitNs = 100000000;

}  // namespace

bool audio_open() noexcept {
  if (Output* o = current.load()) {
    if (!o->stop.load()) return o->state.load() == kPlaying;
    // The last thread is still stuck in the device, and with it the library.
    if (!o->finished.load()) return false;
  }
  const char* device = device_name();
  if (std::strcmp(device, "none") == 0) return false;
  if (!alsa_config_path_usable(std::getenv("ALSA_CONFIG_PATH"))) return false;
  Output* o;
  try {
    o = new Output(device);
  } catch (...) {
    return false;
  }
  if (!start_thread(*o)) {
    delete o;
    return false;
  }
  current.store(o);
  wait_while(o->state, kOpening, monotonic_ns() + kOpenWaitNs);
  return o->state.load() == kPlaying;
}

void audio_tone(int64_t t_ns, uint16_t divisor) {
  Output* o = current.load();
  if (!o || o->stop.load() || o->state.load() != kPlaying) return;
  o->queue.push({t_ns, divisor});
  o->posted.fetch_add(1);
  if (o->sleeping.load()) futex_wake(o->posted);
}

void audio_close() {
  Output* o = current.load();
  if (!o || o->joined || o->stop.load()) return;
  o->stop.store(1);
  wake(*o);
  if (wait_while(o->finished, 0, monotonic_ns() + kCloseWaitNs)) {
    pthread_join(o->thread, nullptr);
    o->joined = true;
  } else {
    pthread_detach(o->thread);
  }
}

void audio_kill_from_signal() {
  Output* o = current.load();
  if (!o) return;
  o->stop.store(1);
  wake(*o);
  // Give the thread a moment to throw away what the device still holds, so that nothing
  // sounds on after the handler has ended the program.
  const int64_t deadline = monotonic_ns() + 20000000;
  while (!o->stopped.load()) {
    futex_wait(o->stopped, 0, deadline);
    if (monotonic_ns() >= deadline) break;
  }
}

AudioStats audio_stats() {
  AudioStats s;
  Output* o = current.load();
  if (!o) return s;
  s.open = !o->stop.load() && o->state.load() == kPlaying;
  s.device_lost = o->device_lost.load();
  s.late_changes = o->late_changes.load();
  clockid_t clock;
  timespec t;
  if (!o->stop.load() && pthread_getcpuclockid(o->thread, &clock) == 0 &&
      clock_gettime(clock, &t) == 0)
    s.thread_cpu_ns = to_ns(t);
  return s;
}

}  // namespace rx
