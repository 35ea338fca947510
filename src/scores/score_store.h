// The best-scores file on disk: $XDG_STATE_HOME/ringelix/scores, or
// ~/.local/state/ringelix/scores. It is read only when it is a regular file of a readable
// size. It is replaced only by renaming a complete, fsynced copy over it, and changed only
// under an exclusive lock on scores.lock beside it, waited for with a bound. A file that is
// not a score table is never written over: a regular one is moved aside to scores.bad first.
#pragma once

#include <functional>
#include <string>

#include "scores/score_table.h"

namespace rx::scores {

constexpr size_t kMaxFileBytes = 64 * 1024;  // more than this is not a score file of ours
constexpr int kLockWaitMs = 1500;            // the longest the lock is waited for

// Where the table lives.
struct Place {
  std::string dir;      // the directory (…/ringelix); empty when there is none
  std::string problem;  // why there is none, in words
  std::string file() const { return dir + "/scores"; }
};

// XDG_STATE_HOME when it is an absolute path, else HOME's .local/state; either may be null.
Place place_from(const char* xdg_state_home, const char* home);

// What is at the file's place.
struct Found {
  enum class Kind {
    no_place,        // no directory to keep it in (Place::problem)
    none,            // no file yet
    table,           // a score table
    future_version,  // a table of a newer format: left alone
    not_a_table,     // a regular file that is not a score table
    not_regular,     // a directory, a FIFO, a device, a socket or a symbolic link
    unreadable,      // it could not be opened or read
  };
  Kind kind = Kind::none;
  Table table;
  std::string detail;  // what it is or what went wrong, in words
};

// Looks at the file without changing anything.
Found look(const Place& place, int kept_per_speed = kKeptPerSpeed);

// What keeping one record did.
struct Kept {
  bool ok = false;
  int rank = 0;            // the record's rank within its speed; 0 not among the best
  std::string problem;     // !ok: why it could not be kept, in words, paths made visible
  std::string moved_from;  // a file that was not a table, moved to moved_to first
  std::string moved_to;
};

// Adds r to the table on disk. Creates the directory (mode 0700, parents as needed), takes
// the lock (waiting at most lock_wait_ms, and no longer once stop_waiting says so), reads,
// adds, writes a new copy, renames it over the old one (read again first when another
// program changed it meanwhile), fsyncs the directory and lets the lock go. When r is kept,
// beside runs after the table is on disk, the lock still held, with the directory and the
// table as it is now: for what is kept beside the table.
using Beside = std::function<void(int dir_fd, const Table& table)>;
Kept keep(const Place& place, const Record& r, int kept_per_speed = kKeptPerSpeed,
          int lock_wait_ms = kLockWaitMs, bool (*stop_waiting)() = nullptr,
          const Beside& beside = {});

}  // namespace rx::scores
