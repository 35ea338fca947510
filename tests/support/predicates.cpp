/*
 * Reads the screen model and the game's globals afresh on each call and keeps no state of its own.
 */
#include "support/predicates.h"

#include <cstdio>

#include "core/globals.h"
#include "hosts/headless/headless_host.h"
#include "platform/model.h"

namespace rx {

bool at_tick_end() {
  const Screen& sc = screen();
  return sc.cy == 25 && sc.at(1, 25).ch == 'P' && sc.cx > 50;
}

bool menu_shown() {
  return HeadlessHost::text_at(1, 1, 13) == "Ringelix V2.5";
}

bool box_shown() {
  const Screen& sc = screen();
  for (int y = 10; y <= 16; ++y)
    for (int x = 27; x <= 52; ++x)
      if (sc.at(x, y).fg == 15 && sc.at(x, y).bg == 1) return true;
  return false;
}

std::string cell_name(int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "(%d, %d)", cell_x(k), cell_y(k));
  return buf;
}

int16_t ring_cell(int back) {
  // The newest entry lies just before actlgtpos. With actlgtpos and back both 0, -1 % kRingSlots
  // is -1 in C++; adding kRingSlots and reducing again gives the last slot.
  return lgtfeld[((actlgtpos - 1 - back) % kRingSlots + kRingSlots) % kRingSlots];
}

int count_cells(int16_t code) {
  int n = 0;
  for (int16_t c : feld) n += c == code;
  return n;
}

int16_t find_cell(int16_t code) {
  for (int16_t k = 0; k < kFieldCells; ++k)
    if (feld[k] == code) return k;
  return -1;
}

}  // namespace rx
