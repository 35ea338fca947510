#include "hosts/terminal/run_recording.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/visible_text.h"

namespace rx {

// A whole ten-level game takes a few KB: the presses of a long evening's run fit in the
// log's reserve, without an allocation while playing.
RunRecording::RunRecording(std::string version) : log_(std::move(version)) {}

RunRecording::~RunRecording() {
  if (fd_ >= 0) close(fd_);
}

std::string RunRecording::open_file(const std::string& path, bool force) {
  path_ = path;
  const std::string shown = visible(path);
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (!force) flags |= O_EXCL;
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return shown + " exists; --force writes over it";
    if (errno == ELOOP) return shown + " is a symbolic link; it is not written through";
    return "cannot record to " + shown + ": " + std::strerror(errno);
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return shown + " is not a regular file; a recording is not written to it";
  }
  // Only now that it is known to be a regular file of ours to write over.
  if (force && ftruncate(fd, 0) != 0) {
    const int e = errno;
    close(fd);
    return "cannot record to " + shown + ": " + std::strerror(e);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  rlimit lim{};
  if (getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
    size_limit_ = uint64_t(lim.rlim_cur);
  fd_ = fd;
  char head[rec::kMaxHeader];
  write_line(head, rec::header_text(head, log_.version()));
  if (fd_ < 0) return "cannot record to " + shown + ": " + problem_;
  return "";
}

void RunRecording::write_line(const char* line, size_t n) {
  if (fd_ < 0 || n == 0) return;
  ssize_t done;
  if (written_ + n > size_limit_) {
    done = -1;
    errno = EFBIG;
  } else {
    do done = ::write(fd_, line, n);
    while (done < 0 && errno == EINTR);
  }
  if (done == ssize_t(n)) {
    written_ += n;
    return;
  }
  // Whatever part of the line went out is cut off again, where the file lets us: the file
  // ends with its last whole line. (A reader drops a final line without its LF anyway.)
  const int e = done < 0 ? errno : ENOSPC;
  const bool cut_back = done <= 0 || ftruncate(fd_, off_t(written_)) == 0;
  problem_ = "the recording in " + visible(path_) + " stopped early: " + std::strerror(e) +
             (cut_back ? "" : "; its last line is incomplete");
  close(fd_);
  fd_ = -1;
}

void RunRecording::press(uint32_t wait, const uint8_t* codes, int n) {
  char line[rec::kMaxLine];
  write_line(line, log_.press(line, wait, codes, n));
}

void RunRecording::end(uint32_t wait) {
  char line[rec::kMaxLine];
  write_line(line, log_.end(line, wait));
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace rx
