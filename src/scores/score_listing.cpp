/*
 * Turns the result of look() into printable text and a success flag. listing() picks the message
 * by kind and hands a real table to table_text(), which walks the speeds in order and formats each
 * record with speed_name() and local_date(). Nothing here touches the file; the optional watchable
 * callback alone decides which rows are marked.
 */
#include "scores/score_listing.h"

#include <cstdio>
#include <ctime>

#include "hosts/common/visible_text.h"

namespace rx::scores {

const char* speed_name(int speed) {
  static const char* const names[kSpeedCount] = {
      "Schnecke mit Rheuma",
      "Schnecke mit Anabolika",
      "Schlaftablettenfabrikant",
      "Zischelbrummer",
      "Normal",
      "Checker Mode",
      "Checker++ Mode",
      "Killer Mode",
  };
  // Speed 1 is index 0; anything out of range gives "?". Raising kSpeedCount without adding a name
  // would leave a null pointer at the end of the array.
  return speed >= 1 && speed <= kSpeedCount ? names[speed - 1] : "?";
}

namespace {

std::string local_date(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

std::string table_text(const std::string& file, const Table& t, const Watchable& watchable) {
  std::string out = "Best scores, from " + rx::visible(file) + "\n";
  if (t.empty()) return out + "\nNo games recorded yet.\n";
  char line[128];
  bool marked = false;
  for (int sp = 1; sp <= kSpeedCount; ++sp) {
    const auto& kept = t.of_speed(sp);
    if (kept.empty()) continue;
    // The widths 4, 6 and 5 in the row format below match the headings rank, points and level, so
    // change them together.
    std::snprintf(line, sizeof line, "\nSpeed %d, %s\n  rank  points  level  date\n", sp,
                  speed_name(sp));
    out += line;
    // Ranks restart at 1 for each speed and rely on the order of_speed() returns.
    int rank = 0;
    for (const Record& r : kept) {
      // An empty watchable is tested first, since calling an empty std::function throws.
      const bool mark = watchable && watchable(r);
      marked = marked || mark;
      std::snprintf(line, sizeof line, "  %4d  %6ld  %5d  %s%s\n", ++rank, long(r.points), r.level,
                    local_date(r.date).c_str(), mark ? "  *" : "");
      out += line;
    }
  }
  if (marked) out += "\n* recorded: ringelix --watch SPEED RANK shows the game again.\n";
  return out;
}

}  // namespace

Listing listing(const Place& place, const Found& found, const Watchable& watchable) {
  using K = Found::Kind;
  const std::string file = rx::visible(place.file());
  switch (found.kind) {
    case K::table:
      // Gets the raw path, not file, because table_text() makes it visible itself.
      return {table_text(place.file(), found.table, watchable), true};
    case K::none:
      return {"No scores yet: " + file + " does not exist.\n", true};
    case K::no_place:
      return {"No place for the scores: " + found.detail + ".\n", false};
    case K::future_version:
    case K::not_regular:
      return {found.detail + ": it is left as it is, and no scores are kept while it is there.\n",
              false};
    case K::not_a_table:
      return {found.detail +
                  ": it is left as it is; the next game's end moves it aside to "
                  "scores.bad and starts a new table.\n",
              false};
    case K::unreadable:
      return {found.detail + ".\n", false};
  }
  return {"", false};
}

}  // namespace rx::scores
