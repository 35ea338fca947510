// Everything the game may call on the platform, and nothing else. The console is 80 columns
// by 25 rows, counted from 1; colours are 0 to 15 (foreground) and 0 to 7 (background).
// Only the game calls these, on its one thread; each line says from where and when.
#pragma once

#include <cmath>

#include "platform/keys.h"

namespace rx {

// The console. Output goes to the cursor in the current colours.
void textcolor(int c);       // takes c modulo 16
                             // game: before every text it draws (field, menu, boxes, status)
void textbackground(int c);  // takes c modulo 8
                             // game: the boxes' blue, the snake's colours, black after
void clrscr();               // blanks every cell in the current colours; cursor to (1, 1)
                             // game: the menu, each level's field, a game's end, the farewell
void gotoxy(int x, int y);   // ignores a position off the screen
                             // game: before each cell or line it writes
// Formats as printf does, at most 255 bytes, and writes them at the cursor. BEL (7) rings,
// BS (8) steps back (not past column 1), LF (10) moves down, CR (13) returns to column 1.
// Any other byte is a code page 437 glyph (0 shows blank). After column 80 it wraps; below
// row 25 it scrolls.
// Game: every glyph of the field, the snake, the goodies, the boxes and the status line.
int cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void _setcursortype(int type);  // 0 hides the cursor, anything else shows it
                                // game: once, hidden, as the menu first starts

// The keys, as KeyCode describes them; at most 15 presses wait, a further one is dropped.
int kbhit();  // nonzero while a code waits; never waits
              // game: each tick of play, and each pass of the menu's loop
int getch();  // the oldest code; waits for a key, the screen shown
              // game: after kbhit, in every box and on the victory screen

// The speaker: one tone at a time.
void sound(unsigned short hz);  // sounds until changed; 18 Hz or below changes nothing
                                // game: each note of the sound effects and the start-up sweep
void nosound();                 // game: at the end of each sound effect

// Shows the screen and waits ms milliseconds, queueing keys typed meanwhile. Back-to-back
// delays add up to what they ask for: waking late is made up in the waits after.
// Game: once a tick of play (the speed's milliseconds), in the menu's loop and in each effect.
void delay(unsigned ms);

// 0 to 32767, the same sequence in every run: the game never seeds it.
// Game: where the next goody goes: at a level's start, after a goody or a life lost.
int rand();

using std::sin;  // game: the pitches of the sound of a life lost

// Standard output, apart from the console (the farewell); at most 255 bytes.
// Game: the farewell, once, as the program ends.
int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace rx
