#include "core/game.h"
#include "core/globals.h"
#include "platform/platform.h"

namespace rx {

int16_t setgoody() {
  int16_t back = 1;
  int16_t found = 0;
  int16_t ran = 0;
  if (firstcall == 1) {
    firstcall = 0;
  } else if (livelast == lives) {
    length += lgtincr;
    lengthges += lgtincr;
    lgtincr += 3;
    points = lengthges * speedlevel;
    livelast = lives;
  } else {
    // A life was lost: the goody that was on the field comes back, and it was not eaten.
    goody -= 1;
    goodies -= 1;
    livelast = lives;
  }
  if (goody > 9) {
    back = 2;
  } else {
    // 1919, not 1920: the last cell is a wall anyway.
    while (found == 0) {
      ran = static_cast<int16_t>(rand() % 1919);
      if (feld[ran] == kEmpty) found = 1;
    }
    feld[ran] = kGoody;
    gotocell(ran);
    textcolor(7);
    cprintf("%d", goody);
    textcolor(farbe);
  }
  goody += 1;
  goodies += 1;
  return back;
}

}  // namespace rx
