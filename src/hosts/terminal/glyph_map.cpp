#include "hosts/terminal/glyph_map.h"

#include "hosts/common/cp437.h"

namespace rx {

namespace {

Glyph line(char letter) {
  return {Glyph::Kind::line_drawing, static_cast<char32_t>(letter)};
}
Glyph ascii(char c) {
  return {Glyph::Kind::ascii, static_cast<char32_t>(c)};
}

// The box-drawing characters, single and double, onto the ACS's single lines: a box framed
// in single lines still reads as a box.
Glyph box_fallback(char32_t u) {
  switch (u) {
    case 0x2500:
    case 0x2550:
      return line('q');
    case 0x2502:
    case 0x2551:
      return line('x');
    case 0x250C:
    case 0x2552:
    case 0x2553:
    case 0x2554:
      return line('l');
    case 0x2510:
    case 0x2555:
    case 0x2556:
    case 0x2557:
      return line('k');
    case 0x2514:
    case 0x2558:
    case 0x2559:
    case 0x255A:
      return line('m');
    case 0x2518:
    case 0x255B:
    case 0x255C:
    case 0x255D:
      return line('j');
    case 0x251C:
    case 0x255E:
    case 0x255F:
    case 0x2560:
      return line('t');
    case 0x2524:
    case 0x2561:
    case 0x2562:
    case 0x2563:
      return line('u');
    case 0x252C:
    case 0x2564:
    case 0x2565:
    case 0x2566:
      return line('w');
    case 0x2534:
    case 0x2567:
    case 0x2568:
    case 0x2569:
      return line('v');
    case 0x253C:
    case 0x256A:
    case 0x256B:
    case 0x256C:
      return line('n');
    default:
      return ascii('?');
  }
}

// Accented letters lose their accent; the rest of the upper half keeps a look-alike.
constexpr char kUpperHalf[129] =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--%%!<>"   // 0xA0
    "                "   // 0xB0 (shades and boxes: handled apart)
    "                "   // 0xC0
    "                "   // 0xD0
    "aBGpSsmtFTOd8fen"   // 0xE0
    "=+><||/~o..vn2o ";  // 0xF0

Glyph fallback(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return ascii(static_cast<char>(byte));
  switch (byte) {
    case 0:
    case 0xFF:
      return ascii(' ');
    case 1:
    case 2:
      return ascii('@');  // the faces: the snake's head
    case 3:
      return ascii('*');  // the heart: the extra life
    case 4:
      return line('`');  // diamond
    case 7:
    case 9:
    case 0xF9:
    case 0xFA:
      return line('~');  // bullet
    case 16:
    case 26:
      return ascii('>');
    case 17:
    case 27:
      return ascii('<');
    case 24:
    case 30:
      return ascii('^');
    case 25:
    case 31:
      return ascii('v');
    case 0x7F:
      return ascii('^');
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return line('a');  // the shades: the checkerboard
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return {Glyph::Kind::solid, U' '};
    default:
      break;
  }
  if (byte < 0x20) return ascii('*');
  char32_t u = kCp437[byte];
  if (u >= 0x2500 && u <= 0x257F) return box_fallback(u);
  return ascii(kUpperHalf[byte - 0x80]);
}

}  // namespace

Glyph glyph_for(uint8_t byte, bool utf8) {
  if (!utf8) return fallback(byte);
  return {Glyph::Kind::unicode, kCp437[byte]};
}

}  // namespace rx
