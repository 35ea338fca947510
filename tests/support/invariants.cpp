#include "support/invariants.h"

#include <bitset>
#include <cstdint>
#include <cstdio>

#include "core/game.h"
#include "core/globals.h"
#include "level/levels.h"
#include "platform/model.h"
#include "support/predicates.h"

namespace rx {

namespace {

using Cells = std::bitset<kFieldCells>;

// The wall cells of each level as its builder makes them, built once on a scratch copy of
// the field so that the game's own field is left as it was.
const Cells& walls_of(int n) {
  static Cells walls[11];
  static bool done[11] = {};
  if (!done[n]) {
    int16_t saved[kFieldCells];
    for (int k = 0; k < kFieldCells; ++k) saved[k] = feld[k];
    int16_t saved_i = i;
    setfeld();
    setlevel(static_cast<int16_t>(n));
    for (int k = 0; k < kFieldCells; ++k)
      if (feld[k] == kWall) walls[n].set(k);
    for (int k = 0; k < kFieldCells; ++k) feld[k] = saved[k];
    i = saved_i;
    done[n] = true;
  }
  return walls[n];
}

Cells walls_now() {
  Cells w;
  for (int k = 0; k < kFieldCells; ++k)
    if (feld[k] == kWall) w.set(k);
  return w;
}

}  // namespace

std::string TickInvariants::check() {
  for (int k = 0; k < kFieldCells; ++k)
    if (feld[k] < 0 || feld[k] > 4)
      return "cell " + cell_name(k) + " holds code " + std::to_string(feld[k]);

  // The walls are a level's own. A pass can go on after the key l, Escape or the ninth goody
  // has already changed `level`, so the field may hold the walls of the level built last.
  Cells walls = walls_now();
  if (built_ == 0 || walls != walls_of(built_)) {
    const int before = built_;
    built_ = 0;
    for (int n = 1; n <= 10 && built_ == 0; ++n)
      if (walls == walls_of(n)) built_ = n;
    if (built_ == 0) {
      std::string diff;
      int nearest = 1;
      size_t fewest = SIZE_MAX;
      for (int n = 1; n <= 10; ++n) {
        size_t d = 0;
        for (int k = 0; k < kFieldCells; ++k) d += walls[k] != walls_of(n)[k];
        if (d < fewest) fewest = d, nearest = n;
      }
      const Cells& want = walls_of(nearest);
      diff = " from level " + std::to_string(nearest) + ":";
      for (int k = 0; k < kFieldCells; ++k)
        if (walls[k] != want[k]) diff += " " + cell_name(k) + "=" + std::to_string(feld[k]);
      return "the walls are those of no level (level " + std::to_string(level) + ", built " +
             std::to_string(before) + "; differing:" + diff + ")";
    }
  }

  const int goodies_on_field = count_cells(kGoody);
  if (goodies_on_field > 1) return std::to_string(goodies_on_field) + " goodies on the field";

  // While the pass runs, the body is exactly the head positions of the last actlgt ticks
  // before the head's own.
  const int head = head_cell();
  if (actlgt >= 0) {
    Cells ring;
    for (int k = 1; k <= actlgt; ++k) ring.set(ring_cell(k));
    Cells body;
    for (int k = 0; k < kFieldCells; ++k)
      if (feld[k] == kBody) body.set(k);
    // After the key l or Escape in a goody's tick the pass goes on over the old level's field,
    // and the body left behind stays there as blocks; the new snake's own cells are still all
    // body. Escape and then l bring `level` back to the level built, blocks and all, so this
    // holds until the body is the ring again, which takes a new pass.
    if (level != built_)
      carried_on_ = true;
    else if (body == ring)
      carried_on_ = false;
    const bool ring_in_body = (ring & ~body).none();
    if (carried_on_ ? !ring_in_body : body != ring)
      return "the body holds " + std::to_string(body.count()) + " cells, the ring's last " +
             std::to_string(actlgt) + " head positions " + std::to_string(ring.count());
    if (feld[head] == kGoody) return "a goody lies under the head at " + cell_name(head);
  }

  const Screen& sc = screen();
  const bool boxed = box_shown();
  for (int k = 0; k < kFieldCells; ++k) {
    if (!walls[k]) continue;
    const int x = cell_x(k), y = cell_y(k);
    if (k == head) continue;  // a hit draws the head over the wall
    if (boxed && x >= 27 && x <= 52 && y >= 10 && y <= 16) continue;
    const Cell& c = sc.at(x, y);
    if (c.ch != 219 || c.fg != 1)
      return "the wall at " + cell_name(k) + " does not show as a blue block";
  }

  char status[128];
  int n = std::snprintf(status, sizeof status,
                        "Punkte %6d   Laenge %d   Goodies %3d   Leben %d   Level %d", points,
                        length, goodies, lives, level);
  for (int k = 0; k < n && k < kCols; ++k)
    if (sc.at(k + 1, 25).ch != static_cast<uint8_t>(status[k]))
      return std::string("the status line does not read \"") + status + "\"";
  return "";
}

}  // namespace rx
