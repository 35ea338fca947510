// The pseudo-random generator behind rand: a fixed sequence.
#pragma once

namespace rx {

void srand(unsigned seed);

}  // namespace rx
