/*
 * Walks the input once, left to right, copying printable ASCII and accepted multi-byte characters
 * and escaping the rest. The UTF-8 check only measures: a length moves the walk past a whole
 * character, while 0 sends just the byte at hand to be escaped.
 */
#include "hosts/common/visible_text.h"

#include <langinfo.h>

#include <cstring>

namespace rx {

namespace {

void escape(unsigned char b, std::string& out) {
  char named = 0;
  switch (b) {
    case 0x07:
      named = 'a';
      break;
    case 0x08:
      named = 'b';
      break;
    case 0x09:
      named = 't';
      break;
    case 0x0A:
      named = 'n';
      break;
    case 0x0B:
      named = 'v';
      break;
    case 0x0C:
      named = 'f';
      break;
    case 0x0D:
      named = 'r';
      break;
    case 0x1B:
      named = 'e';
      break;
    default:
      break;
  }
  out += '\\';
  if (named) {
    out += named;
    return;
  }
  // Always two digits, so 0x01 gives \x01 and 0x9B gives \x9b.
  static const char kHex[] = "0123456789abcdef";
  out += 'x';
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// The length of the valid UTF-8 character at text[at], or 0 when it is not one.
size_t utf8_length(std::string_view text, size_t at) {
  unsigned char b = static_cast<unsigned char>(text[at]);
  size_t n;
  char32_t min;
  char32_t cp;
  // C0 and C1 could only begin overlong ASCII, and F5 upwards lies past U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, min = 0x80, cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, min = 0x800, cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, min = 0x10000, cp = b & 0x07;
  } else {
    return 0;
  }
  if (at + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    unsigned char c = static_cast<unsigned char>(text[at + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms and surrogates pass the byte checks above: E0 80 AF decodes to 0x2F, below min
  // 0x800, and ED A0 80 to 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp <= 0x9F) return 0;  // C1, which a terminal acts on in UTF-8 too
  return n;
}

}  // namespace

bool locale_is_utf8() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

std::string visible(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[k]);
    if (b == '\\') {
      out += "\\\\";
      ++k;
    } else if (b >= 0x20 && b < 0x7F) {
      out += char(b);
      // After a bad byte the scan resumes at the very next one, so E2 82 41 comes out as
      // \xe2\x82A.
      ++k;
    } else if (size_t n = utf8 && b >= 0x80 ? utf8_length(text, k) : 0) {
      out.append(text.substr(k, n));
      k += n;
    } else {
      escape(b, out);
      ++k;
    }
  }
  return out;
}

}  // namespace rx
