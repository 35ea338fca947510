// The pseudo-random generator behind rand: a fixed sequence.
#pragma once

namespace rx {

void srand(unsigned seed);  // called by platform_reset(), with 1

}  // namespace rx
