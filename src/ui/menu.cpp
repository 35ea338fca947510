/*
 * Runs the program as two nested loops: the outer one draws the menu and plays a game, the inner
 * one polls for a key and blinks the title. The shared global i joins them, since polling goes on
 * while it is 0 and a speed digit or Escape raises it. The choices are left in globals: speed,
 * speedlevel, farbe and sounds.
 */
#include "ui/menu.h"

#include "core/game.h"
#include "core/globals.h"
#include "platform/platform.h"
#include "sounds/sounds.h"

namespace rx {

namespace {

void drawmenu() {
  clrscr();
  textcolor(15);
  cprintf("Ringelix V2.5");
  gotoxy(1, 9);
  textcolor(7);
  // A line feed alone keeps the column, so each line needs the carriage return to start at the
  // left edge.
  cprintf("Geschwindigkeit waehlen:  \r\n\r\n");
  cprintf("1 -  Schnecke mit Rheuma      (extrem langsam)   \r\n");
  cprintf("2 -  Schnecke mit Anabolika   (langsam)          \r\n");
  cprintf("3 -  Schlaftablettenfabrikant (Anfaenger)        \r\n");
  cprintf("4 -  Zischelbrummer           (Kiffer-Speed)     \r\n");
  cprintf("5 -  Normal                   (no comment)       \r\n");
  cprintf("6 -  Checker Mode             (Checker-Speed)    \r\n");
  cprintf("7 -  Checker++ Mode           (Checker++ Speed)  \r\n");
  cprintf("8 -  Killer Mode              (Killer-Speed)     \r\n");
  setsnd(0);
  setcolor(0);
  gotoxy(5, 23);
  cprintf("Steuerung mit den Cursortasten");
  gotoxy(5, 24);
  cprintf("Beenden mit Escape");
  // Must come before the polling loop: sndstart counts with the same i and leaves it at 1001,
  // which would skip the menu.
  i = 0;
}

// Six passes light grey, six light blue.
void titlebox(int16_t& blink) {
  if (blink <= 5) {
    textcolor(7);
    blink += 1;
  } else {
    textcolor(9);
    blink += 1;
    // blink 0 to 5 is grey and 6 to 11 blue, so a full cycle is 12 passes, at least 900 ms with
    // the delay in main.
    if (blink == 12) blink = 0;
  }
  gotoxy(30, 3);
  cprintf("********************");
  gotoxy(30, 4);
  cprintf("*                  *");
  gotoxy(30, 5);
  cprintf("* !!! Ringelix !!! *");
  gotoxy(30, 6);
  cprintf("*                  *");
  gotoxy(30, 7);
  cprintf("********************");
}

void choose(int16_t option) {
  // option must be 1 to 8, which the caller's digit test ensures; 3 gives kSpeeds[2], 200 ms.
  speed = kSpeeds[option - 1];
  speedlevel = option;
  i += 1;
}

}  // namespace

int main() {
  int16_t end = 0;
  int16_t blink = 0;  // never reset: the title goes on blinking in step across games
  int16_t hit = 0;
  _setcursortype(0);
  sndstart();
  while (end == 0) {
    drawmenu();
    while (i == 0) {
      titlebox(blink);
      if (kbhit()) {
        hit = static_cast<int16_t>(getch());
        switch (hit) {
          case kKeyEscape:
            end = 1;
            i += 1;
            break;
          case kKeyPlus:
            setcolor(1);
            break;
          case kKeyMinus:
            setcolor(2);
            break;
          case kKeyS:
            setsnd(1);
            break;
          default:
            if (hit >= '1' && hit <= '8') choose(static_cast<int16_t>(hit - '0'));
            break;
        }
      }
      delay(75);
    }
    if (end == 0) game();
  }
  ende();
  return 0;
}

// Red (4) marks collisions and the heart, so the snake never takes it.
void setcolor(int neu) {
  if (neu == 1) {
    farbe += 1;
    // The colour stays within 1 to 15: forward 15 wraps to 1 and 3 skips to 5, back 1 wraps to 15
    // and 5 skips to 3.
    if (farbe == 16) farbe = 1;
    if (farbe == 4) farbe = 5;
  } else if (neu == 2) {
    farbe -= 1;
    if (farbe == 0) farbe = 15;
    if (farbe == 4) farbe = 3;
  }
  textcolor(7);
  gotoxy(25, 20);
  cprintf("Farbe fuer Schlange:   (+/-)");
  textcolor(farbe);
  gotoxy(46, 20);
  cprintf("%c", 2);
  textcolor(7);
}

void setsnd(int neu) {
  if (neu == 1) sounds = sounds <= 0 ? 1 : 0;
  textcolor(7);
  gotoxy(5, 20);
  if (sounds == 0) {
    cprintf("(S)ound: AUS");
  } else {
    // The trailing space wipes the S left over from AUS.
    cprintf("(S)ound: AN ");
  }
}

void ende() {
  textbackground(0);
  textcolor(7);
  clrscr();
  printf("\nRingelix beendet\n\n    Adios, Amigo!");
}

}  // namespace rx
