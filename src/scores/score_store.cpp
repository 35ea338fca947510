#include "scores/score_store.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "hosts/common/monotonic.h"
#include "hosts/common/visible_text.h"
#include "scores/owned_fd.h"

namespace rx::scores {

namespace {

constexpr const char* kFileName = "scores";
constexpr const char* kLockName = "scores.lock";
constexpr const char* kNewName = "scores.new";
constexpr const char* kBadName = "scores.bad";
constexpr int kLockRetryMs = 10;
// How often the table is read again when another program changed it while it was written.
constexpr int kMaxReads = 3;

std::string shown(const std::string& path) {
  return rx::visible(path);
}

std::string failure(const std::string& what, const std::string& path, int err) {
  return what + " " + shown(path) + ": " + std::strerror(err);
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

// mkdir -p, each directory it makes mode 0700 (the state directory holds the user's own).
int make_dirs(const std::string& dir) {
  for (size_t k = 1; k <= dir.size(); ++k) {
    if (k < dir.size() && dir[k] != '/') continue;
    std::string part = dir.substr(0, k);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// Reads the table at dir/scores into found; a missing file is an empty table.
void read_at(int dir_fd, const std::string& path, int kept_per_speed, Found& found) {
  found.table = Table(kept_per_speed);
  struct stat st {};
  // Looked at before it is opened: opening a FIFO or a device may wait or do something.
  if (fstatat(dir_fd, kFileName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) {
      found.kind = Found::Kind::none;
      return;
    }
    found.kind = Found::Kind::unreadable;
    found.detail = failure("cannot look at", path, errno);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    found.kind = Found::Kind::not_regular;
    found.detail = shown(path) + " is " + kind_of(st.st_mode) + ", not a score file";
    return;
  }
  Fd fd(openat(dir_fd, kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0 || fstat(fd.fd, &st) != 0) {
    found.kind = Found::Kind::unreadable;
    found.detail = failure("cannot open", path, errno);
    return;
  }
  if (!S_ISREG(st.st_mode)) {  // changed between the look and the open
    found.kind = Found::Kind::not_regular;
    found.detail = shown(path) + " is " + kind_of(st.st_mode) + ", not a score file";
    return;
  }
  // Read into a buffer of the size the file says it has, grown as it turns out larger, to
  // one byte past the cap at most: that byte tells a file too large.
  std::string text(std::min(size_t(st.st_size), kMaxFileBytes) + 1, '\0');
  size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (got > kMaxFileBytes) break;
      text.resize(std::min(2 * got, kMaxFileBytes + 1));
    }
    ssize_t n = read(fd.fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      found.kind = Found::Kind::unreadable;
      found.detail = failure("cannot read", path, errno);
      return;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  if (got > kMaxFileBytes) {
    found.kind = Found::Kind::not_a_table;
    found.detail = shown(path) + " is larger than " + std::to_string(kMaxFileBytes / 1024) +
                   " KiB, not a score table";
    return;
  }
  text.resize(got);
  Parsed p = from_text(text, kept_per_speed);
  switch (p.kind) {
    case Parsed::Kind::table:
      found.kind = Found::Kind::table;
      found.table = std::move(p.table);
      return;
    case Parsed::Kind::future_version:
      found.kind = Found::Kind::future_version;
      found.detail = shown(path) + " is a score table of a newer format (version " +
                     std::to_string(p.version) + ")";
      return;
    case Parsed::Kind::not_a_table:
      found.kind = Found::Kind::not_a_table;
      found.detail = shown(path) + " is not a score table (line " + std::to_string(p.bad_line) +
                     ": " + p.problem + ")";
      return;
  }
}

// A write past the file-size limit (ulimit -f) raises SIGXFSZ, whose default action would end
// the game with the terminal in its modes. Blocked here, the write fails as a write (EFBIG),
// and the signal it raised is taken back.
bool write_all(int fd, const std::string& bytes) {
  sigset_t xfsz, before;
  sigemptyset(&xfsz);
  sigaddset(&xfsz, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &xfsz, &before);
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    done += size_t(n);
  }
  if (err == EFBIG) {
    const timespec none{};
    sigtimedwait(&xfsz, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = err;
  return err == 0;
}

// What tells one version of the table from another: a rename puts another file there, a
// write in place changes its size or its times.
struct Identity {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  bool operator==(const Identity& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

Identity identity_at(int dir_fd) {
  Identity id;
  struct stat st {};
  if (fstatat(dir_fd, kFileName, &st, AT_SYMLINK_NOFOLLOW) != 0) return id;
  id.exists = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime = st.st_mtim;
  id.ctime = st.st_ctim;
  return id;
}

// The new table in scores.new, synced and closed. Returns what went wrong, or ""; on
// failure scores.new is gone.
std::string write_new(int dir_fd, const Place& place, const std::string& text) {
  const std::string new_path = place.dir + "/" + kNewName;
  Fd fd(openat(dir_fd, kNewName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.fd < 0 && errno == EEXIST) {
    // Only a game that holds the lock makes this file: a regular one was left by a game that
    // died while writing. Anything else there is not ours to remove.
    struct stat st {};
    if (fstatat(dir_fd, kNewName, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
      return "cannot write " + shown(place.file()) + ": " + shown(new_path) + " is " +
             kind_of(st.st_mode) + ", in the way of the new table";
    unlinkat(dir_fd, kNewName, 0);
    fd.fd = openat(dir_fd, kNewName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd.fd < 0) return failure("cannot write", place.file(), errno);
  int err = 0;
  if (!write_all(fd.fd, text) || fsync(fd.fd) != 0) err = errno;
  int f = fd.fd;
  fd.fd = -1;
  if (close(f) != 0 && err == 0) err = errno;
  if (err == 0) return "";
  unlinkat(dir_fd, kNewName, 0);
  return failure("cannot write", place.file(), err);
}

// scores.new renamed over scores, and the directory synced. Returns what went wrong, or "".
std::string put_in_place(int dir_fd, const Place& place) {
  if (renameat(dir_fd, kNewName, dir_fd, kFileName) != 0) {
    int e = errno;
    unlinkat(dir_fd, kNewName, 0);
    return failure("cannot write", place.file(), e);
  }
  // The rename itself lasts only once the directory is on disk.
  if (fsync(dir_fd) != 0) return failure("cannot write", place.file(), errno);
  return "";
}

// An exclusive lock on scores.lock, waited for at most wait_ms of real time (a retry's
// pause may run long on a busy machine). Returns 0 or the error (EWOULDBLOCK when another
// game held it all that time).
int lock_at(int dir_fd, const std::string& lock_path, Fd& lock, std::string& problem, int wait_ms,
            bool (*stop_waiting)()) {
  lock.fd = openat(dir_fd, kLockName,
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  struct stat st {};
  if (lock.fd < 0 || fstat(lock.fd, &st) != 0) {
    int e = errno;
    problem = failure("cannot open the lock file", lock_path, e);
    return e;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = shown(lock_path) + " is " + kind_of(st.st_mode) + ", not a lock file";
    return EINVAL;
  }
  const int64_t give_up = monotonic_ns() + int64_t(wait_ms) * 1'000'000;
  for (;;) {
    if (flock(lock.fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      int e = errno;
      problem = failure("cannot lock", lock_path, e);
      return e;
    }
    // A signal that cuts the pause short is looked at here, at once.
    if (stop_waiting && stop_waiting()) {
      problem = "the game ended while " + shown(lock_path) + " was locked by another game";
      return EINTR;
    }
    if (monotonic_ns() >= give_up) {
      problem = shown(lock_path) + " stayed locked by another game for " + std::to_string(wait_ms) +
                " ms";
      return EWOULDBLOCK;
    }
    const timespec pause = to_timespec(int64_t(kLockRetryMs) * 1'000'000);
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

Place place_from(const char* xdg_state_home, const char* home) {
  Place p;
  // A relative XDG_STATE_HOME is to be ignored, as if it were unset.
  if (xdg_state_home && xdg_state_home[0] == '/') {
    p.dir = std::string(xdg_state_home) + "/ringelix";
    return p;
  }
  if (!home || !home[0]) {
    p.problem = "HOME is not set";
    return p;
  }
  if (home[0] != '/') {
    p.problem = "HOME (" + shown(home) + ") is not an absolute path";
    return p;
  }
  p.dir = std::string(home) + "/.local/state/ringelix";
  return p;
}

Found look(const Place& place, int kept_per_speed) {
  Found found;
  found.table = Table(kept_per_speed);
  if (place.dir.empty()) {
    found.kind = Found::Kind::no_place;
    found.detail = place.problem;
    return found;
  }
  Fd dir(open(place.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) {
    if (errno == ENOENT) {
      found.kind = Found::Kind::none;
      return found;
    }
    found.kind = Found::Kind::unreadable;
    found.detail = failure("cannot open", place.dir, errno);
    return found;
  }
  read_at(dir.fd, place.file(), kept_per_speed, found);
  return found;
}

Kept keep(const Place& place, const Record& r, int kept_per_speed, int lock_wait_ms,
          bool (*stop_waiting)(), const Beside& beside) {
  Kept kept;
  if (place.dir.empty()) {
    kept.problem = place.problem;
    return kept;
  }
  if (int e = make_dirs(place.dir); e != 0) {
    kept.problem = failure("cannot make", place.dir, e);
    return kept;
  }
  Fd dir(open(place.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) {
    kept.problem = failure("cannot open", place.dir, errno);
    return kept;
  }
  Fd lock;
  if (lock_at(dir.fd, place.dir + "/" + kLockName, lock, kept.problem, lock_wait_ms,
              stop_waiting) != 0)
    return kept;

  // From here to the rename no other game changes the file; the lock goes with lock's close.
  // Another program may, which takes no lock: a table it puts in place meanwhile is read
  // again, so that neither its records nor this one are lost.
  for (int reads = 1;; ++reads) {
    Identity seen = identity_at(dir.fd);
    Found found;
    read_at(dir.fd, place.file(), kept_per_speed, found);
    switch (found.kind) {
      case Found::Kind::none:
      case Found::Kind::table:
        break;
      case Found::Kind::not_a_table:
        // Kept as it is under another name; a scores.bad already there is not replaced.
        if (renameat2(dir.fd, kFileName, dir.fd, kBadName, RENAME_NOREPLACE) != 0) {
          kept.problem = found.detail + "; " +
                         failure("cannot move it aside to", place.dir + "/" + kBadName, errno);
          return kept;
        }
        kept.moved_from = place.file();
        kept.moved_to = place.dir + "/" + kBadName;
        seen = identity_at(dir.fd);
        break;
      default:
        kept.problem = found.detail;
        return kept;
    }
    kept.rank = found.table.add(r);
    if (kept.rank == 0 && found.kind == Found::Kind::table) {
      kept.ok = true;  // not among the best: the file stays as it is
      return kept;
    }
    kept.problem = write_new(dir.fd, place, to_text(found.table));
    if (kept.problem.empty() && !(identity_at(dir.fd) == seen)) {
      unlinkat(dir.fd, kNewName, 0);
      if (reads < kMaxReads) continue;
      kept.problem = shown(place.file()) + " was changed by another program each time it was read";
    }
    if (kept.problem.empty()) kept.problem = put_in_place(dir.fd, place);
    if (!kept.problem.empty()) {
      kept.rank = 0;
      return kept;
    }
    kept.ok = true;
    if (beside && kept.rank > 0) beside(dir.fd, found.table);
    return kept;
  }
}

}  // namespace rx::scores
