#include "hosts/terminal/tty_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "hosts/common/monotonic.h"
#include "hosts/terminal/signals.h"

namespace rx {

namespace {

// Async-signal-safe: how much of it the terminal took without waiting.
size_t write_now(int fd, const char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t k = write(fd, data + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    done += size_t(k);
  }
  return done;
}

// How long the program waits for the writer below to be in its write.
constexpr int kWriterReadyMs = 100;

// Async-signal-safe: appends v in decimal to the path at len.
void append_decimal(char* path, size_t& len, unsigned v) {
  char digits[12];
  int count = 0;
  for (; v > 0 || count == 0; v /= 10) digits[count++] = char('0' + v % 10);
  while (count > 0) path[len++] = digits[--count];
}

// Async-signal-safe: whether the process sleeps (state S or D in /proc/PID/stat) or is gone.
bool asleep_or_gone(pid_t pid) {
  char path[40] = "/proc/";
  size_t len = 6;
  append_decimal(path, len, unsigned(pid));
  const char tail[] = "/stat";
  for (char c : tail) path[len++] = c;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char stat[512];
  ssize_t n = read(fd, stat, sizeof stat);
  close(fd);
  // "pid (name) S ...": the state follows the name's last parenthesis.
  for (ssize_t k = n - 1; k > 0; --k)
    if (stat[k] == ')') return k + 2 >= n || stat[k + 2] != 'R';
  return true;
}

// Async-signal-safe. A child process writes data once the terminal's output resumes, so
// that the program's end does not wait for it. It calls setsid: in a session of its own,
// job control does not stop it and the shell does not wait for it. Its signals are at their
// defaults, it keeps no descriptor but the terminal's, and it works in /. Its own descriptor
// blocks: its write waits in the terminal's queue, so the shell's prompt, written after the
// program ends, comes after it. The parent waits a moment for it to reach that write. It ends
// when the bytes are written or the terminal hangs up.
pid_t write_later(int fd, const char* data, size_t n) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return 0;
  pid_t pid = _Fork();
  if (pid < 0) {
    close(ready[0]);
    close(ready[1]);
    return 0;
  }
  if (pid > 0) {
    close(ready[1]);
    const int64_t give_up = monotonic_ns() + int64_t(kWriterReadyMs) * 1'000'000;
    pollfd p = {ready[0], POLLIN, 0};
    while (poll(&p, 1, kWriterReadyMs) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    // The pipe closes just before the write: on a busy machine the child may not be in it
    // yet, and the shell's prompt would overtake it. Once it sleeps, it sleeps in the write.
    const timespec step = {0, 500'000};
    while (!asleep_or_gone(pid) && monotonic_ns() < give_up) nanosleep(&step, nullptr);
    return pid;
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
  char path[32] = "/proc/self/fd/";
  size_t len = 14;
  append_decimal(path, len, unsigned(fd));
  path[len] = 0;
  // Before setsid: /dev/tty names the controlling terminal, which the new session lacks.
  int own = open(path, O_WRONLY | O_NOCTTY);
  if (own < 0) _exit(1);
  setsid();
  // Its wait must not keep the program's working directory busy (an unmount, say).
  if (chdir("/") != 0) _exit(1);
  for (int k = 0; k < 1024; ++k)
    if (k != own && k != ready[1]) close(k);
  close_range(1024, ~0U, 0);
  close(ready[1]);
  size_t done = 0;
  while (done < n) {
    ssize_t k = write(own, data + done, n - done);
    if (k > 0) done += size_t(k);
    if (k < 0 && errno != EINTR) _exit(1);
  }
  _exit(0);
}

}  // namespace

size_t write_within(int fd, const char* data, size_t n, int64_t give_up_ns) {
  size_t done = 0;
  while (done < n) {
    ssize_t k = write(fd, data + done, n - done);
    if (k > 0) {
      done += size_t(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    int64_t left = give_up_ns - monotonic_ns();
    if (k < 0 && errno == EAGAIN && left > 0 && !signals::ending()) {
      pollfd fds[2] = {{fd, POLLOUT, 0}, {signals::wake_fd(), POLLIN, 0}};
      const timespec timeout = to_timespec(left);
      // A signal's byte is taken here; what it noted waits for the host's next look.
      if (ppoll(fds, 2, &timeout, nullptr) > 0 && fds[1].revents) signals::drain_wake();
      continue;
    }
    break;
  }
  return done;
}

bool queue_restore(int fd, const char* data, size_t n, pid_t* later) {
  int saved_errno = errno;
  size_t done = write_now(fd, data, n);
  if (done < n) {
    // Whatever part went in is dropped too, and the whole sent again.
    tcflush(fd, TCOFLUSH);
    done = write_now(fd, data, n);
    if (done < n && later) *later = write_later(fd, data + done, n - done);
  }
  errno = saved_errno;
  return done == n;
}

void cancel_later(pid_t& later) {
  if (later <= 0) return;
  kill(later, SIGKILL);
  while (waitpid(later, nullptr, 0) < 0 && errno == EINTR) {
  }
  later = 0;
}

}  // namespace rx
