#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/audio/audio.h"

namespace rx::signals {

namespace {

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatal[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
constexpr int kJobControl[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct Saved {
  int signo;
  struct sigaction action;
};
Saved saved[std::size(kEnding) + std::size(kFatal) + std::size(kJobControl)];
int saved_count = 0;

int tty = -1;
struct termios start_mode;
bool have_start_mode = false;
char reset_bytes[256];
size_t reset_length = 0;
int wake_pipe[2] = {-1, -1};

// Lock-free atomics: a handler may set one while the host takes them, and an exchange loses
// no signal that lands in between.
std::atomic<int> pending_terminate{0};
std::atomic<int> pending_suspend{0};
std::atomic<int> pending_resize{0};
std::atomic<int> pending_continue{0};
static_assert(std::atomic<int>::is_always_lock_free);

bool ignored_at_start(int signo) {
  for (int k = 0; k < saved_count; ++k)
    if (saved[k].signo == signo) return saved[k].action.sa_handler == SIG_IGN;
  return false;
}

// Async-signal-safe: write(), tcsetattr() and the audio's own kill switch only.
void restore_from_handler() {
  audio_kill_from_signal();
  if (tty < 0) return;
  size_t done = 0;
  while (done < reset_length) {
    ssize_t n = write(tty, reset_bytes + done, reset_length - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  if (have_start_mode) tcsetattr(tty, TCSADRAIN, &start_mode);
}

void wake() {
  char byte = 0;
  ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
}

// Ends the process by the signal's default action, as if it had never been caught; where it
// was ignored at start or cannot end us, with the status it would have given.
[[noreturn]] void raise_default(int signo) {
  signal(signo, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signo);
  _exit(128 + signo);
}

[[noreturn]] void die_from_handler(int signo) {
  restore_from_handler();
  raise_default(signo);
}

void on_signal(int signo) {
  int saved_errno = errno;
  switch (signo) {
    case SIGTSTP:
      pending_suspend = 1;
      break;
    case SIGCONT:
      pending_continue = 1;
      break;
    case SIGWINCH:
      pending_resize = 1;
      break;
    default:
      // A second request to end while the first is still waiting for the host: the host is
      // not coming to its wait, so end here.
      if (pending_terminate) die_from_handler(signo);
      pending_terminate = signo;
      break;
  }
  wake();
  errno = saved_errno;
}

void on_fatal(int signo) {
  // SA_RESETHAND has put the default action back; SA_NODEFER lets raise() take it now.
  restore_from_handler();
  raise(signo);
}

void set_handler(int signo, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  sigaction(signo, &sa, nullptr);
}

}  // namespace

void note_start(int tty_fd) {
  tty = tty_fd;
  have_start_mode = tcgetattr(tty_fd, &start_mode) == 0;
  saved_count = 0;
  auto save = [](int signo) {
    Saved& s = saved[saved_count++];
    s.signo = signo;
    sigaction(signo, nullptr, &s.action);
  };
  for (int s : kEnding) save(s);
  for (int s : kFatal) save(s);
  for (int s : kJobControl) save(s);
}

void set_reset_sequence(const char* bytes) {
  reset_length = std::min(std::strlen(bytes), sizeof reset_bytes);
  std::memcpy(reset_bytes, bytes, reset_length);
}

bool install() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // SA_RESTART keeps the terminal library's writes from failing with EINTR; the host's
  // poll is never restarted and sees every signal.
  for (int s : kEnding)
    if (!ignored_at_start(s)) set_handler(s, on_signal, SA_RESTART);
  for (int s : kFatal)
    if (!ignored_at_start(s)) set_handler(s, on_fatal, SA_RESETHAND | SA_NODEFER);
  for (int s : kJobControl)
    if (!ignored_at_start(s)) set_handler(s, on_signal, SA_RESTART);
  return true;
}

void uninstall() {
  for (int k = 0; k < saved_count; ++k) sigaction(saved[k].signo, &saved[k].action, nullptr);
}

int wake_fd() {
  return wake_pipe[0];
}

Pending take_pending(bool drain) {
  char buf[64];
  while (drain && read(wake_pipe[0], buf, sizeof buf) > 0) {
  }
  Pending p;
  p.terminate = pending_terminate.load();
  p.suspend = pending_suspend.exchange(0);
  p.resized = pending_resize.exchange(0);
  p.continued = pending_continue.exchange(0);
  return p;
}

void stop_self() {
  set_handler(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  // Continued: the stop is over, and the signal that continued us is noted already.
  set_handler(SIGTSTP, on_signal, SA_RESTART);
}

void die_by(int signo) {
  uninstall();
  raise_default(signo);
}

}  // namespace rx::signals
