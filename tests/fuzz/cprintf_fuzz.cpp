// Arbitrary console output from arbitrary cursor positions and colours: the cursor never
// leaves the screen and every cell keeps a valid glyph and colour pair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/headless/headless_host.h"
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
      default: {  // a run of raw bytes, NUL included, through the formatter
        int n = next() % 64;
        for (int j = 0; j < n && k < size; ++j) {
          int b = next();
          if (b == 0)
            rx::cprintf("%c", 0);
          else
            rx::cprintf("%c", b);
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
