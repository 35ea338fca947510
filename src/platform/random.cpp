#include "platform/random.h"

#include <cstdint>

#include "platform/platform.h"

namespace rx {

namespace {
uint32_t state = 1;  // every run starts here
}

int rand() {
  state = state * 22695477u + 1u;
  return static_cast<int>((state >> 16) & 32767u);
}

void srand(unsigned seed) {
  state = seed;
}

}  // namespace rx
