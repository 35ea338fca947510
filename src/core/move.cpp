#include "core/game.h"
#include "core/globals.h"
#include "platform/platform.h"
#include "sounds/sounds.h"

namespace rx {

namespace {

// The head glyph on a collision: red, on a background that tells wall from body.
void crash(int16_t background) {
  lives -= 1;
  if (lives < 1) level = kGameOver;
  textcolor(4);
  textbackground(background);
  cprintf("%c", 2);
  textcolor(farbe);
  textbackground(0);
  ungesund();
}

}  // namespace

void move() {
  int16_t x = 2;
  int16_t y = 2;
  int16_t dir = kScanRight;
  int16_t erg = 1;
  int16_t esc = 0;  // neither code is cleared between ticks: an unread one keeps its value
  int16_t key = 0;
  int16_t slot = 0;
  int16_t head = 0;
  // A pass never reads the ring slots of the pass before. The key l raises the level early
  // in a tick, and that tick still grows the snake to actlgt 0; without this the first tick
  // here would erase the old pass's last head cell, a wall, heart or goody of the new level.
  actlgt = -1;
  setgoody();
  textcolor(farbe);
  while (erg == 1) {
    if (kbhit()) esc = static_cast<int16_t>(getch());
    if (kbhit()) key = static_cast<int16_t>(getch());
    if (esc == kKeyEscape) {
      erg = 0;
      level = kQuit;
    }
    if (esc == kKeyL) {
      erg = 2;
      nextlevel();
    }
    if (key == kScanUp || key == kScanLeft || key == kScanRight || key == kScanDown ||
        key == kKeyEscape)
      dir = key;
    switch (dir) {
      case kScanUp:
        y -= 1;
        break;
      case kScanLeft:
        x -= 1;
        break;
      case kScanRight:
        x += 1;
        break;
      case kScanDown:
        y += 1;
        break;
      default:  // kKeyEscape: the head stands still
        break;
    }
    head = static_cast<int16_t>((y - 1) * 80 + x - 1);
    lgtfeld[actlgtpos] = head;
    actlgtpos += 1;
    if (actlgtpos == kRingSlots) actlgtpos = 0;
    // The tail trails the head by length + 1 ticks; until the snake has reached its length
    // it grows instead.
    if (actlgt == length) {
      slot = static_cast<int16_t>(actlgtpos - length - 2);
      if (length + 2 > actlgtpos) slot += kRingSlots;
      tail = lgtfeld[slot];
      feld[tail] = kEmpty;
      gotocell(tail);
      cprintf(" ");
    } else {
      actlgt += 1;
    }
    if (actlgt > 0) {
      slot = static_cast<int16_t>(actlgtpos - 2);
      if (actlgtpos < 2) slot += kRingSlots;
      tailf = lgtfeld[slot];
      feld[tailf] = kBody;
      gotocell(tailf);
      cprintf("%c", 219);
    }
    gotoxy(x, y);
    switch (feld[head]) {
      case kEmpty:
        cprintf("%c", 2);
        break;
      case kWall:
        erg = -1;
        crash(1);
        break;
      case kGoody:
        // The eaten goody's cell is cleared only after the next goody is placed, so that the
        // next one never lands under the head, where the trail would swallow it unseen.
        erg = setgoody();
        feld[head] = kEmpty;
        gotoxy(x, y);
        cprintf("%c", 2);
        sndgoody();
        if (erg == 2) nextlevel();
        break;
      case kBody:
        erg = -1;
        crash(farbe);
        break;
      case kExtraLife:
        feld[head] = kEmpty;
        lives += 1;
        extralive = level;
        livelast = lives;
        gotoxy(x, y);
        cprintf("%c", 2);
        sndlive();
        break;
      default:
        break;
    }
    gotoxy(1, 25);
    textcolor(7);
    cprintf("Punkte %6d   Laenge %d   Goodies %3d   Leben %d   Level %d", points, length, goodies,
            lives, level);
    textcolor(farbe);
    delay(static_cast<unsigned>(speed));
  }
}

}  // namespace rx
