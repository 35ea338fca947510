/*
 * Stores, prunes and reads back the recording files, tied together by recording_name(), which
 * turns a record into its file name. keep_recording() writes the new text through replace(), then
 * gathers the names the table still holds and unlinks the others that ours() accepts, so the table
 * passed in must already include the new record or its file goes at once. read_recording()
 * rebuilds the same name, read_recording_file() loads the bytes and rec::parse() judges them.
 */
#include "scores/game_recordings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "hosts/common/visible_text.h"
#include "scores/owned_fd.h"

namespace rx::scores {

namespace {

constexpr const char* kDirName = "recordings";
constexpr const char* kNewSuffix = ".new";

std::string failure(const std::string& what, const std::string& path, int err) {
  return what + " " + rx::visible(path) + ": " + std::strerror(err);
}

// Only names this file gives are ever removed: digits and dashes, or those with ".new".
bool ours(const char* name) {
  if (!*name) return false;
  for (const char* p = name; *p; ++p) {
    // The suffix must end the name and follow at least one character: 8-1520-3-1798758240.new
    // passes, a bare .new does not. The entries . and .. fail the digit test below.
    if (std::strcmp(p, kNewSuffix) == 0) return p != name;
    if (!((*p >= '0' && *p <= '9') || *p == '-')) return false;
  }
  return true;
}

int write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write() may take only part of the bytes, so each round goes on from done.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += size_t(n);
  }
  return 0;
}

// The copy in name.new, synced, renamed over name. Returns 0 or the error. A copy larger than
// the file size limit is not begun: writing past it would raise SIGXFSZ, which ends the game.
int replace(int dir_fd, const std::string& name, const std::string& text) {
  rlimit lim{};
  if (getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
      text.size() > lim.rlim_cur)
    return EFBIG;
  const std::string fresh = name + kNewSuffix;
  unlinkat(dir_fd, fresh.c_str(), 0);  // only a writer that died, under the lock, left one
  Fd fd(openat(dir_fd, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.fd < 0) return errno;
  int err = write_all(fd.fd, text);
  if (err == 0 && fsync(fd.fd) != 0) err = errno;
  // Taken out of fd before closing, so that the descriptor is closed once and the error of close()
  // is seen, which the destructor would drop.
  const int f = fd.fd;
  fd.fd = -1;
  if (close(f) != 0 && err == 0) err = errno;
  // Renamed only after write, sync and close have all succeeded, so name refers to the old
  // recording or to the complete new one.
  if (err == 0 && renameat(dir_fd, fresh.c_str(), dir_fd, name.c_str()) != 0) err = errno;
  if (err != 0) unlinkat(dir_fd, fresh.c_str(), 0);
  return err;
}

}  // namespace

// Records equal in all four fields share one file. The characters used here must stay among those
// ours() accepts, or old recordings would no longer be pruned.
std::string recording_name(const Record& r) {
  return std::to_string(r.speed) + "-" + std::to_string(r.points) + "-" + std::to_string(r.level) +
         "-" + std::to_string(static_cast<long long>(r.date));
}

std::string keep_recording(int dir_fd, const std::string& dir, const Record& r,
                           const std::string& text, const Table& table) {
  const std::string path = dir + "/" + kDirName;
  if (mkdirat(dir_fd, kDirName, 0700) != 0 && errno != EEXIST)
    return failure("cannot make", path, errno);
  // EEXIST above may mean a file or a link of that name; O_DIRECTORY and O_NOFOLLOW refuse those
  // here.
  Fd rec_dir(openat(dir_fd, kDirName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (rec_dir.fd < 0) return failure("cannot open", path, errno);
  std::string problem;
  // With empty text nothing is written, but the pruning below still runs, as it does after a
  // failed write.
  if (!text.empty()) {
    if (int e = replace(rec_dir.fd, recording_name(r), text); e != 0)
      problem = failure("cannot write", path + "/" + recording_name(r), e);
  }
  // The recordings of games the table no longer keeps.
  std::set<std::string> kept;
  // No name gathered here ends in .new, so leftover copies are pruned too.
  for (int sp = 1; sp <= kSpeedCount; ++sp)
    for (const Record& k : table.of_speed(sp)) kept.insert(recording_name(k));
  // closedir() closes the descriptor its stream was given, so it gets a duplicate and rec_dir
  // stays open for unlinkat() and fsync().
  if (DIR* d = fdopendir(dup(rec_dir.fd))) {
    while (const dirent* e = readdir(d))
      if (ours(e->d_name) && !kept.count(e->d_name)) unlinkat(rec_dir.fd, e->d_name, 0);
    closedir(d);
  }
  // Makes the rename and the removals last; an earlier write error is reported in preference to
  // one here.
  if (fsync(rec_dir.fd) != 0 && problem.empty()) problem = failure("cannot sync", path, errno);
  return problem;
}

std::string read_recording_file(const std::string& path, std::string& bytes) {
  bytes.clear();
  const std::string shown = rx::visible(path);
  // Not waiting on a FIFO or a device, nor reading one without end.
  Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0) return failure("cannot open", path, errno);
  struct stat st {};
  if (fstat(fd.fd, &st) != 0) return failure("cannot read", path, errno);
  if (!S_ISREG(st.st_mode)) return shown + ": not a regular file";
  if (uint64_t(st.st_size) > rec::kMaxBytes) return shown + ": larger than 1 MiB";
  // The spare byte shows growth: a file of 100 bytes gets a buffer of 101, and reading ends at end
  // of file with 100, or at 101 if it has grown.
  bytes.resize(size_t(st.st_size) + 1);
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) break;  // grown since: one byte past the limit tells
    ssize_t n = read(fd.fd, &bytes[got], bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure("cannot read", path, errno);
    if (n == 0) break;
    got += size_t(n);
  }
  bytes.resize(got);
  return "";
}

rec::Parsed read_recording(const Place& place, const Record& r) {
  rec::Parsed p;
  if (place.dir.empty()) {
    p.error = place.problem;
    return p;
  }
  const std::string path = place.dir + "/" + kDirName + "/" + recording_name(r);
  std::string bytes;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    p.error = "the game has no recording";
    return p;
  }
  // read_recording_file() opens without O_NOFOLLOW and would follow a link, so one is refused
  // here.
  if (S_ISLNK(st.st_mode)) {
    p.error = rx::visible(path) + ": not a regular file";
    return p;
  }
  if (std::string why = read_recording_file(path, bytes); !why.empty()) {
    p.error = why;
    return p;
  }
  p = rec::parse(bytes);
  if (!p.ok) p.error = rx::visible(path) + ": " + p.error;
  return p;
}

}  // namespace rx::scores
