#include "support/bot.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>

#include "core/globals.h"
#include "platform/model.h"
#include "support/predicates.h"

namespace rx {

namespace {

constexpr int kNever = std::numeric_limits<int>::max();
constexpr uint8_t kKeys[4] = {kScanUp, kScanLeft, kScanRight, kScanDown};
constexpr int kStep[4] = {-80, -1, 1, 80};

// The snake as play leaves it at the end of a tick: its cells from the tail to the head, the
// body length reached and the length it is growing to.
struct Snake {
  std::deque<int16_t> cells;
  int actlgt;
  int length;

  int16_t head() const { return cells.back(); }
  // Cell q from the tail is erased in the tick this many ticks from now.
  int frees_in(int q) const { return length - actlgt + 1 + q; }

  // One tick's move of the head, as play does it.
  void step(int16_t to) {
    cells.push_back(to);
    if (actlgt == length) {
      cells.pop_front();
    } else {
      ++actlgt;
    }
  }
};

Snake snake_now() {
  Snake sn{{}, actlgt, length};
  for (int q = actlgt; q >= 0; --q) sn.cells.push_back(ring_cell(q));
  return sn;
}

// Ticks from now until each cell may be entered.
std::array<int, kFieldCells> blocked_until(const Snake& sn) {
  std::array<int, kFieldCells> until{};
  for (int k = 0; k < kFieldCells; ++k)
    until[k] = feld[k] == kWall || feld[k] == kBody ? kNever : 0;
  for (size_t q = 0; q < sn.cells.size(); ++q)
    until[sn.cells[q]] = sn.frees_in(static_cast<int>(q));
  return until;
}

struct Search {
  std::array<int, kFieldCells> dist;
  std::array<int16_t, kFieldCells> parent;
  int reached = 0;
  bool meets_tail = false;  // reaches a cell of the snake once it is free
};

// Breadth first from the head, entering a cell only when it is free at the arrival tick.
Search search(const Snake& sn) {
  const auto until = blocked_until(sn);
  Search r;
  r.dist.fill(-1);
  r.parent.fill(-1);
  std::array<bool, kFieldCells> snake_cell{};
  for (int16_t c : sn.cells) snake_cell[c] = true;
  std::deque<int16_t> todo{sn.head()};
  r.dist[sn.head()] = 0;
  while (!todo.empty()) {
    const int16_t c = todo.front();
    todo.pop_front();
    ++r.reached;
    for (int d = 0; d < 4; ++d) {
      const int16_t n = static_cast<int16_t>(c + kStep[d]);
      if (n < 0 || n >= kFieldCells || r.dist[n] >= 0 || until[n] > r.dist[c] + 1) continue;
      r.dist[n] = r.dist[c] + 1;
      r.parent[n] = c;
      if (snake_cell[n]) r.meets_tail = true;
      todo.push_back(n);
    }
  }
  return r;
}

bool safe(const Snake& sn) {
  const Search r = search(sn);
  return r.meets_tail || r.reached > 2 * static_cast<int>(sn.cells.size()) + 40;
}

uint8_t key_towards(int16_t from, int16_t to) {
  for (int d = 0; d < 4; ++d)
    if (from + kStep[d] == to) return kKeys[d];
  return kScanRight;
}

}  // namespace

uint8_t bot_choice() {
  const Snake sn = snake_now();
  const Search now = search(sn);
  const int16_t target = find_cell(kGoody);
  if (target >= 0 && now.dist[target] > 0) {
    std::vector<int16_t> path;
    for (int16_t c = target; c != sn.head(); c = now.parent[c]) path.push_back(c);
    std::reverse(path.begin(), path.end());
    Snake after = sn;
    for (int16_t c : path) after.step(c);
    // The ninth goody ends the level: nothing after it matters.
    if (goody > 9) return key_towards(sn.head(), path.front());
    after.length += lgtincr;
    if (safe(after)) return key_towards(sn.head(), path.front());
  }
  // No safe way to the goody now: the move that leaves the most room, nearest the goody.
  const auto until = blocked_until(sn);
  int best = -1;
  long best_score = std::numeric_limits<long>::min();
  for (int d = 0; d < 4; ++d) {
    const int16_t n = static_cast<int16_t>(sn.head() + kStep[d]);
    if (n < 0 || n >= kFieldCells || until[n] > 1) continue;
    Snake after = sn;
    after.step(n);
    const Search r = search(after);
    const int to_goody = target >= 0 && r.dist[target] >= 0 ? r.dist[target] : kFieldCells;
    const long score = (r.meets_tail ? 1L << 40 : 0) + (long(r.reached) << 12) - to_goody;
    if (score > best_score) {
      best_score = score;
      best = d;
    }
  }
  return best >= 0 ? kKeys[best] : uint8_t{kScanRight};
}

uint8_t crash_choice() {
  const int16_t head = snake_now().head();
  int best = 0;
  int best_run = kNever;
  for (int d = 0; d < 4; ++d) {
    int run = 1;
    int16_t c = static_cast<int16_t>(head + kStep[d]);
    while (feld[c] == kEmpty) {
      c = static_cast<int16_t>(c + kStep[d]);
      ++run;
    }
    if ((feld[c] == kWall || feld[c] == kBody) && run < best_run) {
      best_run = run;
      best = d;
    }
  }
  return kKeys[best];
}

void Bot::operator()(HeadlessHost&, HeadlessHost::Wait wait) {
  report_.most_goodies = std::max(report_.most_goodies, goodies);
  if (wait == HeadlessHost::Wait::key) {
    key_wait();
    return;
  }
  if (at_tick_end()) {
    tick_end();
    return;
  }
  // i is the menu's done flag: no key once a choice has ended the menu loop.
  if (menu_shown() && i == 0 && queued_codes() == 0 && next_menu_key_ < options_.menu_keys.size())
    push_key(static_cast<uint8_t>(options_.menu_keys[next_menu_key_++]));
}

void Bot::tick_end() {
  ++report_.ticks;
  note_goody();
  // A box in this tick ended the pass; the next pass starts at (2, 2) heading right.
  if (box_since_tick_) {
    box_since_tick_ = false;
    return;
  }
  const bool crash = options_.crash || (options_.crash_after_goodies >= 0 && !crashed_once_ &&
                                        goodies >= options_.crash_after_goodies);
  push_key2(kKeyExtended, crash ? crash_choice() : bot_choice());
}

void Bot::key_wait() {
  box_since_tick_ = true;
  const std::string row12 = HeadlessHost::text_at(27, 12, 26);
  if (HeadlessHost::text_at(29, 14, 22) == "Nochmal spielen? (J/N)") {
    ++report_.game_overs;
    const char a = next_answer_ < options_.answers.size() ? options_.answers[next_answer_++] : 'n';
    push_key(static_cast<uint8_t>(a));
    return;
  }
  if (row12.find("Oh, oh...") != std::string::npos) {
    ++report_.lives_lost;
    if (options_.crash_after_goodies >= 0 && goodies >= options_.crash_after_goodies)
      crashed_once_ = true;
  }
  if (HeadlessHost::text_at(4, 3, 15) == "Toll! Gewonnen!") {
    ++report_.victories;
    report_.victory_row5 = HeadlessHost::row_text(5);
    report_.victory_points = points;
    report_.victory_goodies = goodies;
  }
  push_key(' ');
}

void Bot::note_goody() {
  const int16_t c = find_cell(kGoody);
  if (c >= 0 && c != last_goody_cell_)
    report_.placements.push_back({level, static_cast<int16_t>(goody - 1), c});
  last_goody_cell_ = c;
}

}  // namespace rx
