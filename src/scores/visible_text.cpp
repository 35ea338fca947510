/*
 * Copies a string in one pass from the left, rewriting what a terminal might act on. utf8_at
 * judges each byte from 0x80 up: a well-formed sequence is handled whole, a broken one costs one
 * escaped byte and the scan resumes at the next.
 */
#include "scores/visible_text.h"

#include <cstdint>
#include <cstdio>

namespace rx::scores {

namespace {

void escape(std::string& out, const char* format, unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format, v);
  out += buf;
}

// The length of the well-formed UTF-8 sequence at s[k] and its code point; 0 when there is
// none (a stray byte, an overlong form, a surrogate, past U+10FFFF).
size_t utf8_at(std::string_view s, size_t k, char32_t& point) {
  auto b = [&](size_t j) { return static_cast<uint8_t>(s[j]); };
  uint8_t lead = b(k);
  // Leads 0x80 to 0xC1 are continuation bytes or could only begin overlong pairs; from 0xF5 the
  // code point would pass U+10FFFF.
  size_t n = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (n == 0 || k + n > s.size()) return 0;
  // Keeps the lead's payload bits: for E2 82 AC the mask is 0x0F, so p goes 0x2, 0x82, 0x20AC.
  char32_t p = lead & (0xFF >> (n + 1));
  for (size_t j = 1; j < n; ++j) {
    if ((b(k + j) & 0xC0) != 0x80) return 0;
    p = (p << 6) | (b(k + j) & 0x3F);
  }
  if ((n == 3 && p < 0x800) || (n == 4 && p < 0x10000) || p > 0x10FFFF ||
      (p >= 0xD800 && p <= 0xDFFF))
    return 0;
  point = p;
  return n;
}

}  // namespace

std::string visible_text(std::string_view s) {
  std::string out;
  size_t k = 0;
  while (k < s.size()) {
    uint8_t c = static_cast<uint8_t>(s[k]);
    if (c < 0x20 || c == 0x7F) {
      escape(out, "\\x%02x", c);
      ++k;
    } else if (c == '\\') {
      // Doubled so that a literal \x1b in the input cannot be taken for an escaped byte.
      out += "\\\\";
      ++k;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++k;
    } else {
      char32_t point = 0;
      size_t n = utf8_at(s, k, point);
      if (n == 0) {
        escape(out, "\\x%02x", c);
        ++k;
      } else if (point >= 0x80 && point <= 0x9F) {
        escape(out, "\\u%04x", static_cast<unsigned>(point));
        k += n;
      } else {
        out.append(s.substr(k, n));
        k += n;
      }
    }
  }
  return out;
}

}  // namespace rx::scores
