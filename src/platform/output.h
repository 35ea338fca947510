// Standard output, apart from the console. Used once, for the farewell.
#pragma once

namespace rx {

int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace rx
