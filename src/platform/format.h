// Formatting as the standard formatted output does, into a buffer of the caller's, for the
// console and for standard output alike.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace rx {

// The game's longest line is the status line; 256 bytes hold any of its formats.
constexpr int kFormatBuffer = 256;

// Returns the number of bytes formatted (cut to fit), or a negative number on error.
inline int format_into(char (&buf)[kFormatBuffer], const char* fmt, va_list ap) {
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  if (n >= kFormatBuffer) n = kFormatBuffer - 1;
  return n;
}

}  // namespace rx
