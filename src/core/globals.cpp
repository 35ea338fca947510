#include "core/globals.h"

namespace rx {

// Zero until globals_reset, below, gives them their start values before main.
int16_t i;
int16_t sounds;
int16_t farbe;
int16_t goody;
int16_t goodies;
int16_t o;
int16_t s;
int16_t lo;
int16_t ro;
int16_t lu;
int16_t ru;
int16_t level;
int16_t speed;
int16_t speedlevel;
int16_t feld[kFieldCells];
int16_t lgtfeld[kRingSlots];
int16_t length;
int32_t lengthges;
int16_t lgtincr;
int16_t actlgt;
int16_t actlgtpos;
int32_t points;
int16_t lives;
int16_t livelast;
int16_t firstcall;
int16_t extralive;
int16_t tail;
int16_t tailf;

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
  level = kQuit;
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

namespace {
// The start values are written once, in globals_reset; this runs it before main.
[[maybe_unused]] const bool started = (globals_reset(), true);
}  // namespace

}  // namespace rx
