// The pseudo-random generator: a fixed sequence, never seeded by the game.
#pragma once

#include <cstdint>

namespace rx {

int rand();
void srand(unsigned seed);

}  // namespace rx
