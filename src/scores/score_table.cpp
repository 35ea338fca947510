/*
 * Keeps the best records of each speed in order and turns such a table into text and back.
 * from_text puts each record it reads through Table::add, so the order and the limit hold whatever
 * the order of the lines. Reading is strict: one line that does not fit the format refuses the
 * whole text, and the result names that line. iso_date and from_iso_date are a pair, the second
 * checking its own result by means of the first.
 */
#include "scores/score_table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace rx::scores {

namespace {

// The blank at the end is part of the match, and the version's digits follow it directly:
// "ringelix scores 1".
constexpr std::string_view kMagic = "ringelix scores ";
// Checked on reading only: if games could reach a higher level, one such record would make
// from_text refuse the whole text.
constexpr int kMaxLevel = 10;

// A whole field of digits as a number in [lo, hi]; false for anything else.
template <typename Int>
bool number(std::string_view s, Int lo, Int hi, Int& out) {
  // Ten digits are enough for INT32_MAX and far too few to overflow int64_t, so the result of
  // from_chars needs no check.
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  int64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  if (v < lo || v > hi) return false;
  out = static_cast<Int>(v);
  return true;
}

// What a person's editor may put between the fields and at a line's end: the file is read
// as text, whatever its line ends (CR LF) or its blanks.
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view without_trailing_blanks(std::string_view line) {
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  return line;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && blank(line[k])) ++k;
    size_t start = k;
    while (k < line.size() && !blank(line[k])) ++k;
    if (k > start) out.push_back(line.substr(start, k - start));
  }
  return out;
}

Parsed failed(int line, std::string problem) {
  Parsed p;
  p.kind = Parsed::Kind::not_a_table;
  p.bad_line = line;
  p.problem = std::move(problem);
  return p;
}

}  // namespace

// Equal points and equal dates give false both ways, the strict order that upper_bound relies on.
bool ranks_above(const Record& a, const Record& b) {
  if (a.points != b.points) return a.points > b.points;
  return a.date < b.date;
}

int Table::add(const Record& r) {
  std::vector<Record>& kept = by_speed_[r.speed - 1];
  // After every record that ranks above it or ties with it exactly.
  auto at = std::upper_bound(kept.begin(), kept.end(), r, ranks_above);
  int rank = static_cast<int>(at - kept.begin()) + 1;
  // With ten kept and r behind them all, the rank is 11 and the table stays as it was.
  if (rank > kept_) return 0;
  kept.insert(at, r);
  // The one dropped is never r itself, whose rank is within the limit.
  if (static_cast<int>(kept.size()) > kept_) kept.pop_back();
  return rank;
}

bool Table::empty() const {
  for (const auto& kept : by_speed_)
    if (!kept.empty()) return false;
  return true;
}

std::string iso_date(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[80];  // room for any int the fields may hold
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::time_t from_iso_date(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SSZ, nothing more or less.
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || s[19] != 'Z')
    return -1;
  int y, mo, d, h, mi, se;
  if (!number(s.substr(0, 4), 1970, 9999, y) || !number(s.substr(5, 2), 1, 12, mo) ||
      !number(s.substr(8, 2), 1, 31, d) || !number(s.substr(11, 2), 0, 23, h) ||
      !number(s.substr(14, 2), 0, 59, mi) || !number(s.substr(17, 2), 0, 60, se))
    return -1;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  // A second of 60 is carried into the next minute here, so the comparison below refuses it too.
  std::time_t t = timegm(&tm);
  // A day that does not exist (31 April) comes back as another.
  if (iso_date(t) != s) return -1;
  return t;
}

std::string to_text(const Table& t) {
  std::string out;
  out += kMagic;
  out += std::to_string(kFormatVersion) + "\n";
  out += "# speed points level date (UTC); the best of each speed first\n";
  for (int sp = 1; sp <= kSpeedCount; ++sp)
    for (const Record& r : t.of_speed(sp))
      out += std::to_string(r.speed) + " " + std::to_string(r.points) + " " +
             std::to_string(r.level) + " " + iso_date(r.date) + "\n";
  return out;
}

Parsed from_text(std::string_view text, int kept_per_speed) {
  size_t eol = text.find('\n');
  if (eol == std::string_view::npos) return failed(1, "no version line");
  std::string_view first = without_trailing_blanks(text.substr(0, eol));
  if (first.substr(0, kMagic.size()) != kMagic) return failed(1, "no version line");
  int version = 0;
  if (!number(first.substr(kMagic.size()), 1, 999999, version))
    return failed(1, "no version number");
  // Decided before any record is read, since the lines of a later format need not fit this one.
  if (version > kFormatVersion) {
    Parsed p;
    p.kind = Parsed::Kind::future_version;
    p.version = version;
    return p;
  }
  if (version != kFormatVersion) return failed(1, "an unknown version");

  Parsed p;
  p.kind = Parsed::Kind::table;
  p.table = Table(kept_per_speed);
  int line_no = 1;
  size_t at = eol + 1;
  while (at < text.size()) {
    ++line_no;
    size_t end = text.find('\n', at);
    // Text cut off within its last line is refused, even if what is left would read as a record.
    if (end == std::string_view::npos) return failed(line_no, "a line without its end");
    std::string_view line = without_trailing_blanks(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> f = fields(line);
    Record r;
    // The count comes first because it guards f[0] to f[3]; the speed's range is what lets add
    // pick its list without a check.
    if (f.size() != 4 || !number(f[0], 1, kSpeedCount, r.speed) ||
        !number(f[1], int32_t{0}, INT32_MAX, r.points) || !number(f[2], 1, kMaxLevel, r.level) ||
        (r.date = from_iso_date(f[3])) < 0)
      return failed(line_no, "not a score line");
    p.table.add(r);
  }
  return p;
}

}  // namespace rx::scores
