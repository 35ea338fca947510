// The program-wide state. Everything the game knows lives here for the whole run; nothing is
// allocated while playing.
#pragma once

#include <cstdint>

namespace rx {

constexpr int16_t kFieldCells = 1920;  // 80 columns by 24 rows, row after row
constexpr int16_t kRingSlots = 100;    // head positions kept, enough for the longest snake

// Cell codes of feld.
constexpr int16_t kEmpty = 0;
constexpr int16_t kWall = 1;
constexpr int16_t kGoody = 2;
constexpr int16_t kBody = 3;
constexpr int16_t kExtraLife = 4;

extern int16_t i;  // the shared counter: every user sets it before reading it
extern int16_t sounds;
extern int16_t farbe;
extern int16_t goody;
extern int16_t goodies;
extern int16_t o, s, lo, ro, lu, ru;  // box characters
extern int16_t level;
extern int16_t speed;
extern int16_t speedlevel;
extern int16_t feld[kFieldCells];
extern int16_t lgtfeld[kRingSlots];
extern int16_t length;
// 32 bits: a game that runs on past the last level would overflow 16.
extern int32_t lengthges;
extern int16_t lgtincr;
extern int16_t actlgt;
extern int16_t actlgtpos;
extern int32_t points;
extern int16_t lives;
extern int16_t livelast;
extern int16_t firstcall;
extern int16_t extralive;
extern int16_t tail;
extern int16_t tailf;

// Every variable back to the value it has when the program starts.
void globals_reset();

}  // namespace rx
