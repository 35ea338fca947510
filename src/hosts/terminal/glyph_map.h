// How a code page 437 byte is drawn on a terminal: its Unicode character where the locale
// is UTF-8; elsewhere the nearest of the terminal's ACS characters or plain ASCII.
#pragma once

#include <cstdint>

namespace rx {

struct Glyph {
  enum class Kind : uint8_t {
    unicode,       // value: the code point
    line_drawing,  // value: the ACS letter ('q', 'x', 'l', ...), drawn between smacs and rmacs
    ascii,         // value: the character
    solid,         // a reversed blank: a block in the foreground colour on any terminal
  };
  Kind kind;
  char32_t value;
  bool operator==(const Glyph&) const = default;
};

Glyph glyph_for(uint8_t byte, bool utf8);

}  // namespace rx
