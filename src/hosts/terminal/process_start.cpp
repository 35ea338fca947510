/*
 * Each function checks before it changes anything: open descriptors and a large enough stack limit
 * are left as they are.
 */
#include "hosts/terminal/process_start.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace rx {

void fill_standard_descriptors() {
  // Upward, so that with 0 and 2 closed the second open() gets 2.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is this one: those below it are open by now.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) close(null);
  }
}

std::string make_stack_room() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= rlim_t(kStackNeededBytes))
    return "";
  // Only a privileged process may go above the hard limit: at 128 KB the raise is not tried.
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= rlim_t(kStackNeededBytes)) {
    limit.rlim_cur = kStackNeededBytes;
    if (setrlimit(RLIMIT_STACK, &limit) == 0) return "";
  }
  return "the stack limit of " + std::to_string(limit.rlim_cur / 1024) +
         " KB (ulimit -s) is too small; the game needs " +
         std::to_string(kStackNeededBytes / 1024) + " KB";
}

}  // namespace rx
