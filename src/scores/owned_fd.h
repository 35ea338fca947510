// A descriptor that is closed when it goes out of scope: the table's and the recordings'
// files, their directory and the lock.
#pragma once

#include <unistd.h>

namespace rx::scores {

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace rx::scores
