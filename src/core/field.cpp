#include "core/game.h"
#include "core/globals.h"
#include "platform/platform.h"

namespace rx {

void gotocell(int16_t k) {
  gotoxy(k % 80 + 1, k / 80 + 1);
}

void reset() {
  level = kFirstLevel;
  goody = 1;
  goodies = -1;  // the level's first placement counts one before anything is eaten
  points = 0;
  length = 0;
  lengthges = 0;
  lgtincr = 1;
  lives = 3;
  livelast = 3;
  firstcall = 1;
  actlgtpos = 0;
  actlgt = -1;
  tail = 81;
  extralive = 0;
}

void setfeld() {
  for (i = 80; i < 1919; i++) feld[i] = (i % 80 == 0 || (i + 1) % 80 == 0) ? kWall : kEmpty;
  for (i = 0; i <= 80; i++) feld[i] = kWall;
  for (i = 0; i <= 80; i++) feld[1919 - i] = kWall;
}

void putfeld() {
  clrscr();
  // No positioning: the console wraps after column 80, so cell i lands on its own place.
  for (i = 0; i < kFieldCells; i++) {
    switch (feld[i]) {
      case kEmpty:
        textcolor(7);
        cprintf(" ");
        break;
      case kWall:
        textcolor(1);
        cprintf("%c", 219);
        break;
      case kExtraLife:
        if (extralive != level) {
          textcolor(4);
          cprintf("%c", 3);
        } else {  // taken on this level already
          textcolor(7);
          cprintf(" ");
          feld[i] = kEmpty;
        }
        break;
      default:
        break;
    }
  }
  textcolor(7);
}

}  // namespace rx
