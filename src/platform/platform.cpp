/*
 * Returns the models to their start state, rand's seed 1 included.
 */
#include "platform/model.h"

namespace rx {

void platform_reset() {
  console_reset();
  keyboard_reset();
  speaker_reset();
  clock_reset();
  srand(1);
}

}  // namespace rx
