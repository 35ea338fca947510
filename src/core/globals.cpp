#include "core/globals.h"

namespace rx {

int16_t i = 0;
int16_t sounds = 0;
int16_t farbe = 14;
int16_t goody = 1;
int16_t goodies = 0;
int16_t o = 205;
int16_t s = 186;
int16_t lo = 201;
int16_t ro = 187;
int16_t lu = 200;
int16_t ru = 188;
int16_t level = 0;
int16_t speed = 0;
int16_t speedlevel = 0;
int16_t feld[kFieldCells] = {};
int16_t lgtfeld[kRingSlots] = {};
int16_t length = 0;
int32_t lengthges = 0;
int16_t lgtincr = 0;
int16_t actlgt = 0;
int16_t actlgtpos = 0;
int32_t points = 0;
int16_t lives = 0;
int16_t livelast = 0;
int16_t firstcall = 0;
int16_t extralive = 0;
int16_t tail = 0;
int16_t tailf = 0;

// Keep in step with the initialisers above.
void globals_reset() {
  i = 0;
  sounds = 0;
  farbe = 14;
  goody = 1;
  goodies = 0;
  o = 205;
  s = 186;
  lo = 201;
  ro = 187;
  lu = 200;
  ru = 188;
  level = 0;
  speed = 0;
  speedlevel = 0;
  for (int16_t& cell : feld) cell = 0;
  for (int16_t& slot : lgtfeld) slot = 0;
  length = 0;
  lengthges = 0;
  lgtincr = 0;
  actlgt = 0;
  actlgtpos = 0;
  points = 0;
  lives = 0;
  livelast = 0;
  firstcall = 0;
  extralive = 0;
  tail = 0;
  tailf = 0;
}

}  // namespace rx
