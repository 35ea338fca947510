// Arbitrary console output from arbitrary cursor positions and colours: the cursor never
// leaves the screen and every cell keeps a valid glyph and colour pair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hosts/headless/headless_host.h"
#include "platform/model.h"

namespace {

void check_screen() {
  const rx::Screen& s = rx::screen();
  if (s.cx < 1 || s.cx > rx::kCols || s.cy < 1 || s.cy > rx::kRows) std::abort();
  if (s.fg > 15 || s.bg > 7) std::abort();
  for (const auto& row : s.cells)
    for (const auto& c : row)
      if (c.fg > 15 || c.bg > 7) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rx::HeadlessHost host;
  rx::platform_reset();
  size_t k = 0;
  auto next = [&]() -> int { return k < size ? data[k++] : 0; };
  while (k < size) {
    switch (next() % 6) {
      case 0:  // any position, on the screen or not
        rx::gotoxy(static_cast<int8_t>(next()), static_cast<int8_t>(next()));
        break;
      case 1:
        rx::textcolor(next() % 16);
        break;
      case 2:
        rx::textbackground(next());
        break;
      case 3:
        rx::clrscr();
        break;
      default: {  // a run of raw bytes through the formatter
        char run[64];
        int n = 0;
        for (int want = next() % 64; n < want && k < size; ++n) run[n] = static_cast<char>(next());
        if (n % 2 == 0) {
          // One by one through %c, where a NUL is a byte like any other: each is one byte
          // out, and each that is not a control lands where the cursor stood.
          for (int j = 0; j < n; ++j) {
            const rx::Screen& s = rx::screen();
            const uint8_t b = static_cast<uint8_t>(run[j]), fg = s.fg, bg = s.bg;
            int x = s.cx, y = s.cy;
            if (rx::cprintf("%c", b) != 1) std::abort();
            if (b == 7 || b == 8 || b == 10 || b == 13) continue;
            if (x == rx::kCols && y == rx::kRows) y = rx::kRows - 1;  // the write scrolled
            if (!(s.cells[y - 1][x - 1] == rx::Cell{b, fg, bg})) std::abort();
          }
        } else {
          // As one string through %s: it ends at the first NUL.
          run[n] = 0;
          if (rx::cprintf("%s", run) != static_cast<int>(std::strlen(run))) std::abort();
        }
        int w = next() % 8;
        rx::cprintf("%*d", w, static_cast<int16_t>(next() << 8 | next()));
        break;
      }
    }
    check_screen();
  }
  return 0;
}
