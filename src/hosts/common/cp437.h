// Code page 437: the glyph of every byte the console holds, as Unicode.
#pragma once

namespace rx {

extern const char32_t kCp437[256];

// The byte that shows u, taking printable ASCII and 128..255 only; -1 where there is none.
int cp437_from_unicode(char32_t u);

// UTF-8 of a code point below U+10000 into out (3 bytes at most); returns the length.
int utf8_encode(char32_t u, char* out);

}  // namespace rx
