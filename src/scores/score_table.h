// The best scores: each ended game's points, speed, level reached and date, the best few of
// each speed, and the file text they are kept in. Pure: no files, no clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace rx::scores {

constexpr int kSpeedCount = 8;     // the menu's speeds, 1 to 8
constexpr int kKeptPerSpeed = 10;  // the best of each speed that the table keeps
constexpr int kFormatVersion = 1;  // the file's version line says which format follows

struct Record {
  int speed = 1;         // 1 to 8, as chosen in the menu
  int32_t points = 0;    // 0 or more
  int level = 1;         // the level reached, 1 to 10
  std::time_t date = 0;  // when the game ended, seconds since the epoch (UTC)
  bool operator==(const Record&) const = default;
};

// Whether a ranks above b: more points first, on equal points the earlier game.
bool ranks_above(const Record& a, const Record& b);

class Table {
 public:
  explicit Table(int kept_per_speed = kKeptPerSpeed) : kept_(kept_per_speed) {}

  // Puts r in its place. Returns its rank within its speed (1 the best), or 0 when it is
  // not good enough to be kept. A record equal in points to one kept comes after it.
  int add(const Record& r);

  // The kept records of one speed, best first.
  const std::vector<Record>& of_speed(int speed) const { return by_speed_[speed - 1]; }
  bool empty() const;
  int kept_per_speed() const { return kept_; }

 private:
  int kept_;
  std::vector<Record> by_speed_[kSpeedCount];
};

// The file's text: a version line, a comment saying what the columns are, then one line per
// record, speed by speed, best first.
std::string to_text(const Table& t);

// What reading a file's text gave.
struct Parsed {
  enum class Kind { table, future_version, not_a_table };
  Kind kind = Kind::not_a_table;
  Table table;
  int version = 0;      // future_version: the version the file names
  int bad_line = 0;     // not_a_table: the first line that is not what the format says
  std::string problem;  // not_a_table: what is wrong, in words
};
Parsed from_text(std::string_view text, int kept_per_speed = kKeptPerSpeed);

// Dates as the file writes them: 2026-12-24T06:40:12Z. from_iso_date gives -1 for anything
// else.
std::string iso_date(std::time_t t);
std::time_t from_iso_date(std::string_view s);

}  // namespace rx::scores
