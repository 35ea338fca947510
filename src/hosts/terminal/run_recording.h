// The recording of the program's run on the terminal: every press that enters the key queue
// as a line of the recording format (hosts/common/recording.h), kept in memory (RunLog) for
// the best scores' recordings and, with --record, written to a file as it happens, each line
// with one write(2), so that a crash, a signal or a full disk leaves whole lines only. A
// write that fails or falls short stops the file's recording; the run plays on.
#pragma once

#include <cstdint>
#include <string>

#include "hosts/common/recording.h"

namespace rx {

class RunRecording {
 public:
  // version: the program's, for the header.
  explicit RunRecording(std::string version);
  ~RunRecording();
  RunRecording(const RunRecording&) = delete;
  RunRecording& operator=(const RunRecording&) = delete;

  // Opens path for the file's recording and writes the header. An existing file is
  // refused unless force, and then only a regular one; a symbolic link always is. Returns
  // "" or why not, in one line, the path made visible.
  std::string open_file(const std::string& path, bool force);

  // A press entered the queue during wait `wait`.
  void press(uint32_t wait, const uint8_t* codes, int n);
  // The run ended cleanly during wait `wait`: the file gets its end line and is closed.
  void end(uint32_t wait);

  // The run so far, for the game that began at wait start and ends at wait end_wait: the
  // header with its start line, the presses up to now (runs of the same line as repeats),
  // and the end. Empty when the run has outgrown what a recording may hold.
  std::string game(uint32_t start, uint32_t end_wait) const { return log_.game(start, end_wait); }

  // Why the file's recording stopped early, for after the farewell; "" when it did not.
  const std::string& problem() const { return problem_; }

 private:
  void write_line(const char* line, size_t n);

  rec::RunLog log_;
  int fd_ = -1;
  std::string path_;
  uint64_t written_ = 0;
  uint64_t size_limit_ = UINT64_MAX;  // RLIMIT_FSIZE: a write past it would raise SIGXFSZ
  std::string problem_;
};

}  // namespace rx
