// The program-wide state. Everything the game knows lives here for the whole run; nothing is
// allocated while playing.
//
// The names are the game's own, short and mostly German, and they are kept. What they mean:
//   feld        field: the playfield's cells, one code each (kEmpty ... kExtraLife)
//   farbe       colour: the snake's text colour
//   lgt         Laenge, length: lgtfeld is the ring of head cells the body is made of,
//               actlgt the length reached, actlgtpos the ring's next slot, lgtincr the
//               growth of the next goody
//   ges         gesamt, total: lengthges is the growth over the whole game
//   tailf       the field cell that turned to body last (tail the cell the tail left)
//   o, s        oben, the top and bottom line; senkrecht, the vertical line
//   lo ro lu ru links oben, rechts oben, links unten, rechts unten: the box's corners
//   ungesund    unhealthy: a life lost, its box and its sound
//   tot         dead: sndtot is the death sound
//   ende        end: the farewell and the program's end
//   neu         new: the change setcolor and setsnd are asked for (1 forward or on, 2 back)
//   erg         Ergebnis, result: what a pass of move() comes to, and setgoody()'s answer
//
// erg's codes, as move() keeps them; a pass runs while erg is 1:
//    1  running (setgoody: a goody placed)
//    0  Escape: back to the menu (level kQuit)
//    2  the level done: its ninth goody eaten (setgoody's 2) or the key l
//   -1  a life lost on a wall or on the body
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

// What level holds besides a level being played. game() acts on it after every pass.
constexpr int16_t kFirstLevel = 1;
constexpr int16_t kLastLevel = 10;  // 1 to 10: that level is played
constexpr int16_t kQuit = 0;        // Escape in play: back to the menu
constexpr int16_t kGameOver = -1;   // the last life lost, or the victory screen left
constexpr int16_t kWon = 11;        // the tenth level done: the victory screen

// Start values are globals_reset()'s; a new game sets its own in reset().
extern int16_t i;  // the shared counter: every user sets it before reading it; the menu
                   // loops while it is 0

// The menu's settings, kept from game to game.
extern int16_t sounds;      // 1: effects on, 0: off (start); the menu's key s toggles it
extern int16_t farbe;       // the snake's colour, 1 to 15 but never red 4; 14 at start
extern int16_t speed;       // milliseconds per tick, from the menu's speed table
extern int16_t speedlevel;  // the speed chosen, 1 to 8; it multiplies the points

// The box characters; none of them ever changes.
extern int16_t o, s;    // horizontal and vertical double line
extern int16_t lo, ro;  // corners top left, top right
extern int16_t lu, ru;  // corners bottom left, bottom right

// The game's progress.
extern int16_t level;      // the level in play, or kQuit (start), kGameOver, kWon
extern int16_t lives;      // 3 at game start; a heart adds one, a hit takes one
extern int16_t livelast;   // lives at the last placement: fewer now means a life was lost
extern int32_t points;     // lengthges * speedlevel, set when a goody is eaten
extern int16_t goodies;    // eaten this game, for the status line; -1 at game start
extern int16_t goody;      // the number the next goody shows, 1 to 9; past 9 the level ends
extern int16_t firstcall;  // 1 until a level's first placement, which counts nothing eaten
extern int16_t extralive;  // the level whose heart was taken, 0 none: it is not drawn again

// The field and the snake on it. Cell k of the field is column k % 80 + 1 of row k / 80 + 1.
extern int16_t feld[kFieldCells];    // one cell code each
extern int16_t lgtfeld[kRingSlots];  // the head's cells, a ring written at actlgtpos
extern int16_t actlgtpos;            // the slot the next head cell goes to, 0 to 99
extern int16_t length;   // the body length to grow to; 0 at a level's start, each goody adds
                         // lgtincr
extern int16_t actlgt;   // the body length reached, 0 to length; -1 before a pass's first
                         // tick and after a hit
extern int16_t lgtincr;  // the growth of the next goody: 1 at a level's start, then 3 more
                         // each
// 32 bits: a game that runs on past the last level would overflow 16.
extern int32_t lengthges;  // the growth over the whole game, the sum of the lgtincr eaten
extern int16_t tail;       // the cell the tail left last; 81 at game start
extern int16_t tailf;      // the cell that turned to body last

// Every variable back to its start value; the definitions take their values from it, so a
// fresh program start in a test is the program's own.
void globals_reset();

}  // namespace rx
