// The recordings of the games the best scores keep: one file per kept game in recordings/
// beside the table, named for the game's record. Each holds the program's run up to the
// game's end and says at which wait the game began (the recording's start line), so that a
// replay can run the earlier games unseen. They are written under the table's lock, after the
// table, as the table is: a new copy synced and renamed into place, the directory synced. A
// recording lost or corrupt costs its game the watching, never the table.
#pragma once

#include <string>

#include "hosts/common/recording.h"
#include "scores/score_store.h"

namespace rx::scores {

// The file's name in recordings/: speed, points, level and date (seconds), e.g.
// 8-1520-3-1798758240.
std::string recording_name(const Record& r);

// Under the table's lock, in its directory dir_fd: keeps text as r's recording, then
// removes the recordings of games that table no longer keeps. Returns "" or what failed.
std::string keep_recording(int dir_fd, const std::string& dir, const Record& r,
                           const std::string& text, const Table& table);

// r's recording as read from place; !ok with the reason when there is none or it cannot be
// read or replayed.
rec::Parsed read_recording(const Place& place, const Record& r);

// Reads a recording's bytes from path: a regular file of at most rec::kMaxBytes. Returns ""
// or why not, in one line, path made visible.
std::string read_recording_file(const std::string& path, std::string& bytes);

}  // namespace rx::scores
