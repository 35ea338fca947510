#include "core/game.h"

#include "core/globals.h"
#include "level/levels.h"
#include "platform/platform.h"
#include "sounds/sounds.h"
#include "ui/boxes.h"

namespace rx {

namespace {

bool is_yes(int16_t again) {
  return again == kKeyEnter || again == 'J' || again == 'Y' || again == 'j' || again == 'y';
}

// Cursor keys arrive as 0 and a scan code; both halves, and the letters that share the scan
// codes, leave the question open.
bool passes_over(int16_t again) {
  return again == kKeyExtended || again == kScanUp || again == kScanLeft || again == kScanRight ||
         again == kScanDown;
}

}  // namespace

void game() {
  int16_t playagain = 1;
  int16_t again = 0;
  reset();
  while (playagain == 1) {
    if (level >= kFirstLevel && level <= kLastLevel) {
      setfeld();
      setlevel(level);
      putfeld();
      move();
    } else if (level == kQuit) {
      playagain = 0;
    } else if (level == kGameOver) {
      again = 0;
      gameoverbox();
      sndgameover();
      while (passes_over(again)) again = static_cast<int16_t>(getch());
      if (is_yes(again)) {
        reset();
      } else {
        playagain = 0;
      }
      clrscr();
    } else {  // kWon
      win();
    }
  }
}

void nextlevel() {
  level += 1;
  firstcall = 1;
  goodies -= 1;  // the next level's first placement counts one back
  goody = 1;
  length = 0;
  actlgt = -1;
  lgtincr = 1;
  levelbox();
  sndlevel();
  getch();
}

void ungesund() {
  lifelostbox();
  sndtot();
  getch();
  actlgt = -1;
}

void win() {
  textbackground(0);
  textcolor(7);
  clrscr();
  victorytexts();
  getch();
  level = kGameOver;
  sndwin();
}

}  // namespace rx
