/*
 * Formats text on the stack and passes it to the host.
 */
#include <cstdarg>

#include "platform/format.h"
#include "platform/host.h"
#include "platform/platform.h"

namespace rx {

int printf(const char* fmt, ...) {
  char buf[kFormatBuffer];
  va_list ap;
  va_start(ap, fmt);
  int n = format_into(buf, fmt, ap);
  va_end(ap);
  // Cast to size_t, a negative n would become huge.
  if (n < 0) return n;
  host().write_stdout(buf, static_cast<size_t>(n));
  return n;
}

}  // namespace rx
