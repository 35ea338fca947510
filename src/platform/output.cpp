#include "platform/output.h"

#include <cstdarg>
#include <cstdio>

#include "platform/host.h"

namespace rx {

int printf(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return n;
  if (n >= static_cast<int>(sizeof buf)) n = sizeof buf - 1;
  host().write_stdout(buf, static_cast<size_t>(n));
  return n;
}

}  // namespace rx
