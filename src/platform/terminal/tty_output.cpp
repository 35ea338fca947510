#include "platform/terminal/tty_output.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/signals.h"

namespace rx {

namespace {

// Async-signal-safe: all of it, or false at the first write the terminal does not take.
bool write_now(int fd, const char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t k = write(fd, data + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    done += size_t(k);
  }
  return true;
}

}  // namespace

int64_t real_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

size_t write_within(int fd, const char* data, size_t n, int64_t give_up_ns) {
  size_t done = 0;
  while (done < n) {
    ssize_t k = write(fd, data + done, n - done);
    if (k > 0) {
      done += size_t(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    int64_t left = give_up_ns - real_now();
    if (k < 0 && errno == EAGAIN && left > 0 && !signals::ending()) {
      pollfd fds[2] = {{fd, POLLOUT, 0}, {signals::wake_fd(), POLLIN, 0}};
      timespec timeout = {time_t(left / 1'000'000'000), long(left % 1'000'000'000)};
      // A signal's byte is taken here; what it noted waits for the host's next look.
      if (ppoll(fds, 2, &timeout, nullptr) > 0 && fds[1].revents) signals::drain_wake();
      continue;
    }
    break;
  }
  return done;
}

bool queue_restore(int fd, const char* data, size_t n) {
  int saved_errno = errno;
  bool queued = write_now(fd, data, n);
  if (!queued) {
    // Whatever part went in is dropped too, and the whole sent again.
    tcflush(fd, TCOFLUSH);
    queued = write_now(fd, data, n);
  }
  errno = saved_errno;
  return queued;
}

}  // namespace rx
