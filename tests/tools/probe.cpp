// A test tool, not part of the game: draws a few glyphs in a few colours through the
// platform services and shows the codes of the keys it reads, the game clock and its pid,
// so that end-to-end tests can check the terminal host from the outside.
//
// Keys: q leaves with the farewell on standard output; A aborts; S raises SIGSEGV; T raises it
// on a thread of its own; O overflows the stack; b rings the bell. Every key's codes are shown on
// row 6.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "hosts/terminal/terminal_session.h"
#include "platform/host.h"
#include "platform/model.h"

namespace {

struct Sample {
  int column;
  unsigned char glyph;
  int fg;
  int bg;
};

// Row 2: the glyphs the game uses, and a few more, each in colours of its own.
constexpr Sample kSamples[] = {
    {10, 2, 14, 0},   {11, 3, 4, 0},    {12, 219, 1, 0},  {13, 201, 10, 0},
    {14, 205, 10, 0}, {15, 187, 10, 0}, {16, 186, 11, 1}, {17, 200, 12, 6},
    {18, 188, 13, 7}, {19, 1, 9, 2},    {20, 132, 7, 0},  {21, 'A', 8, 0},
};

char keys_text[80];

// Never reached: keeps the compiler from seeing a recursion without end.
volatile int overflow_limit = 1 << 30;

// Recurses until the stack overflows: a crash whose handler can run only on a stack of its
// own.
int overflow(int depth) {
  volatile char frame[1024];
  frame[0] = char(depth);
  if (depth >= overflow_limit) return 0;
  return overflow(depth + 1) + frame[0];
}

void draw_fixed() {
  rx::textcolor(15);
  rx::gotoxy(1, 1);
  rx::cprintf("probe");
  rx::textcolor(7);
  rx::gotoxy(1, 2);
  rx::cprintf("glyphs:");
  for (const Sample& s : kSamples) {
    rx::gotoxy(s.column, 2);
    rx::textcolor(s.fg);
    rx::textbackground(s.bg);
    rx::cprintf("%c", s.glyph);
  }
  // Row 3: X in every foreground on black; row 4: blanks in every background.
  rx::textbackground(0);
  rx::textcolor(7);
  rx::gotoxy(1, 3);
  rx::cprintf("fg:");
  for (int c = 0; c < 16; ++c) {
    rx::textcolor(c);
    rx::gotoxy(10 + c, 3);
    rx::cprintf("X");
  }
  rx::textcolor(7);
  rx::gotoxy(1, 4);
  rx::cprintf("bg:");
  for (int c = 0; c < 8; ++c) {
    rx::textbackground(c);
    rx::gotoxy(10 + c, 4);
    rx::cprintf(" ");
  }
  rx::textbackground(0);
  rx::gotoxy(1, 9);
  rx::cprintf("pid: %d", int(getpid()));
  rx::gotoxy(1, 24);
  rx::cprintf("bottom");
}

void show_key(int code) {
  size_t len = std::strlen(keys_text);
  char add[8];
  int n = std::snprintf(add, sizeof add, " %d", code);
  // Keep the newest codes: drop the oldest when the row would overflow.
  while (len + size_t(n) > 70) {
    const char* next = std::strchr(keys_text + 1, ' ');
    std::memmove(keys_text, next, std::strlen(next) + 1);
    len = std::strlen(keys_text);
  }
  std::strcat(keys_text, add);
  rx::textcolor(7);
  rx::gotoxy(1, 6);
  rx::cprintf("keys:%-74s", keys_text);
}

int probe_main() {
  rx::_setcursortype(0);
  draw_fixed();
  show_key(-1);
  int64_t start = rx::host().now_ns();
  for (;;) {
    while (rx::kbhit()) {
      int c = rx::getch();
      show_key(c);
      // The scan code after a 0 is no command: Delete's 83 is no "S".
      if (c == 0) {
        show_key(rx::getch());
        continue;
      }
      if (c == 'q') {
        rx::textbackground(0);
        rx::textcolor(7);
        rx::clrscr();
        rx::printf("\nRingelix beendet\n\n    Adios, Amigo!");
        return 0;
      }
      if (c == 'A') std::abort();
      if (c == 'S') std::raise(SIGSEGV);
      if (c == 'T') std::thread([] { std::raise(SIGSEGV); }).join();
      if (c == 'O') overflow(0);
      if (c == 'b') rx::cprintf("\a");
    }
    rx::textcolor(7);
    rx::gotoxy(1, 8);
    rx::cprintf("clock: %lld", (long long)((rx::host().now_ns() - start) / 1000000));
    rx::delay(50);
  }
}

}  // namespace

int main() {
  return rx::run_on_terminal(probe_main);
}
