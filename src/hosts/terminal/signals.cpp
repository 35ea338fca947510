#include "hosts/terminal/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "hosts/terminal/teardown.h"

namespace rx::signals {

namespace {

// Where a signal cannot end the process, it ends with the status a shell gives a program the
// signal ended: this and the signal's number.
constexpr int kKilledStatus = 128;

enum class Kind : uint8_t { none, ending, fatal, job_control };

// By the default action. Those that end the program ("terminate"), and the real-time
// signals, ask it to end: the host gives the terminal back first. Those that dump core mean
// the program is broken or out of a limit, and may come from a fault on any thread, in the
// middle of anything: the handler restores what it safely can.
constexpr int kEnding[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM,
                           SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kFatal[] = {SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                          SIGFPE,  SIGSEGV, SIGXCPU, SIGXFSZ, SIGSYS};
constexpr int kJobControl[] = {SIGTSTP, SIGCONT, SIGWINCH};

Kind kind_of(int signo) {
  if (std::find(std::begin(kEnding), std::end(kEnding), signo) != std::end(kEnding))
    return Kind::ending;
  if (std::find(std::begin(kFatal), std::end(kFatal), signo) != std::end(kFatal))
    return Kind::fatal;
  if (std::find(std::begin(kJobControl), std::end(kJobControl), signo) != std::end(kJobControl))
    return Kind::job_control;
  if (signo >= SIGRTMIN && signo <= SIGRTMAX) return Kind::ending;
  return Kind::none;
}

struct Start {
  Kind kind = Kind::none;
  bool ignored = false;
  struct sigaction action {};
};
Start at_start[NSIG];

int wake_pipe[2] = {-1, -1};

// The stack the fatal handlers run on, so that they still run when the thread's own stack
// has overflowed. Each thread has its own; this one is the game thread's. The handlers need
// little; the size leaves room for the C library's own frames under them.
constexpr size_t kAltStackBytes = 64 * 1024;
alignas(16) char alt_stack[kAltStackBytes];

// Lock-free atomics: a handler may set one while the host takes them, and an exchange loses
// no signal that lands in between.
std::atomic<int> pending_terminate{0};
std::atomic<int> pending_suspend{0};
std::atomic<int> pending_resize{0};
std::atomic<int> pending_continue{0};
// Which came last, SIGTSTP or SIGCONT, numbered from one counter. A SIGCONT after the
// SIGTSTP means the process was stopped and continued already: stopping it again would wait
// for a SIGCONT that never comes.
std::atomic<int> events{0};
std::atomic<int> suspend_event{0};
std::atomic<int> continue_event{0};
static_assert(std::atomic<int>::is_always_lock_free);

// What the session took, given back as far as a handler can; once, even when two threads
// fault together.
void restore_from_handler() {
  teardown::run_from_signal();
}

void wake() {
  char byte = 0;
  ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
}

// Ends the process by the signal's default action, as if it had never been caught; where it
// cannot end us, with the status it would have given.
[[noreturn]] void raise_default(int signo) {
  signal(signo, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signo);
  _exit(kKilledStatus + signo);
}

void on_signal(int signo) {
  int saved_errno = errno;
  switch (signo) {
    case SIGTSTP:
      suspend_event = ++events;
      pending_suspend = 1;
      break;
    case SIGCONT:
      continue_event = ++events;
      pending_continue = 1;
      break;
    case SIGWINCH:
      pending_resize = 1;
      break;
    default: {
      // A second request to end while the first is still waiting for the host: the host is
      // not coming to its wait, so end here. Once a way out has begun it is left to finish:
      // cut short, it would leave the terminal between its strings and its mode.
      int first = 0;
      if (!pending_terminate.compare_exchange_strong(first, signo) &&
          teardown::begin_from_signal()) {
        restore_from_handler();
        raise_default(signo);
      }
      break;
    }
  }
  wake();
  errno = saved_errno;
}

void on_fatal(int signo) {
  // SA_RESETHAND has put the default action back; SA_NODEFER lets raise() take it now. A
  // request to end that comes meanwhile leaves this way out to finish.
  teardown::begin_from_signal();
  restore_from_handler();
  raise(signo);
  _exit(kKilledStatus + signo);
}

void set_handler(int signo, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  // SIGTSTP and SIGCONT are noted in the order the kernel took them: one that comes while the
  // other's handler is being entered would otherwise run first, inside it, and a SIGCONT after
  // the SIGTSTP would look as if it had come before.
  if (handler == on_signal) {
    sigaddset(&sa.sa_mask, SIGTSTP);
    sigaddset(&sa.sa_mask, SIGCONT);
  }
  sigaction(signo, &sa, nullptr);
}

}  // namespace

void note_start() {
  for (int s = 1; s < NSIG; ++s) {
    Start& st = at_start[s];
    st.kind = kind_of(s);
    if (st.kind == Kind::none) continue;
    if (sigaction(s, nullptr, &st.action) != 0) st.kind = Kind::none;
    st.ignored = st.action.sa_handler == SIG_IGN;
  }
}

bool install() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  stack_t stack{};
  stack.ss_sp = alt_stack;
  stack.ss_size = sizeof alt_stack;
  if (sigaltstack(&stack, nullptr) != 0) return false;
  // No SA_RESTART: a call that waits (on the terminal, say) returns when a signal comes, so
  // that nothing keeps the program from ending.
  for (int s = 1; s < NSIG; ++s) {
    const Start& st = at_start[s];
    if (st.kind == Kind::none || st.ignored) continue;
    if (st.kind == Kind::fatal)
      set_handler(s, on_fatal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
    else
      set_handler(s, on_signal, 0);
  }
  return true;
}

void uninstall() {
  for (int s = 1; s < NSIG; ++s)
    if (at_start[s].kind != Kind::none) sigaction(s, &at_start[s].action, nullptr);
}

int wake_fd() {
  return wake_pipe[0];
}

void drain_wake() {
  char buf[64];
  while (read(wake_pipe[0], buf, sizeof buf) > 0) {
  }
}

Pending take_pending(bool drain) {
  if (drain) drain_wake();
  Pending p;
  p.terminate = pending_terminate.load();
  p.suspend = pending_suspend.exchange(0);
  p.resized = pending_resize.exchange(0);
  p.continued = pending_continue.exchange(0);
  return p;
}

int ending() {
  return pending_terminate.load();
}

// The stop is queued on this thread, SIGTSTP blocked, before the look at what came last: a
// SIGCONT from then on takes the queued stop away (the kernel discards pending stops on
// SIGCONT), one handled before it is seen by the look. Open still, as far as a program can
// close it: a SIGCONT that comes within the system call that queues the stop, before its
// handler could run, is discarded by the kernel with it, unseen. The handlers run on the
// game's thread: the audio thread blocks both signals.
void stop_self() {
  sigset_t tstp, before;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &tstp, &before);
  set_handler(SIGTSTP, SIG_DFL, 0);
  tgkill(getpid(), gettid(), SIGTSTP);
  // Stopped already (by SIGTTOU, say) and continued since the suspend was asked for: nobody
  // would continue a second stop. The queued one is taken back.
  if (continue_event.load() > suspend_event.load()) {
    const timespec none{};
    sigtimedwait(&tstp, nullptr, &none);
  }
  // Unblocked, the stop still queued takes effect before this returns.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // Continued: the stop is over, and the signal that continued us is noted already.
  set_handler(SIGTSTP, on_signal, 0);
}

void die_by(int signo) {
  raise_default(signo);
}

}  // namespace rx::signals
