#include "ui/boxes.h"

#include "core/globals.h"
#include "platform/platform.h"

namespace rx {

namespace {

// Every row of a box is one write of 26 characters starting at column 27.
constexpr char kEdge[] = "%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c";

void edge(int16_t left, int16_t right) {
  cprintf(kEdge, left, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,
          right);
}

void emptyrow() {
  cprintf("%c                        %c", s, s);
}

// A box is drawn top to bottom; each variant writes its own rows 12 and 14 in between.
void boxopen() {
  textbackground(1);
  textcolor(15);
  gotoxy(27, 10);
  edge(lo, ro);
  gotoxy(27, 11);
  emptyrow();
  gotoxy(27, 12);
}

void boxmiddle() {
  gotoxy(27, 13);
  emptyrow();
  gotoxy(27, 14);
}

void boxclose() {
  gotoxy(27, 15);
  emptyrow();
  gotoxy(27, 16);
  edge(lu, ru);
  textbackground(0);
  textcolor(7);
}

}  // namespace

void levelbox() {
  boxopen();
  cprintf("%c        Level %2d        %c", s, level, s);
  boxmiddle();
  cprintf("%c     Taste druecken     %c", s, s);
  boxclose();
}

void lifelostbox() {
  boxopen();
  cprintf("%c        Oh, oh...       %c", s, s);
  boxmiddle();
  cprintf("%c     Sehr ungesund!     %c", s, s);
  boxclose();
}

void gameoverbox() {
  boxopen();
  cprintf("%c       GAME OVER!       %c", s, s);
  boxmiddle();
  cprintf("%c Nochmal spielen? (J/N) %c", s, s);
  boxclose();
}

// "\n" is a line feed alone, so the score's line starts below the end of the first text.
void victorytexts() {
  cprintf("\n\n   Toll! Gewonnen!");
  cprintf("\n\n   %d Punkte!", points);
}

}  // namespace rx
