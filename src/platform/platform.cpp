/*
 * Resets the platform's state for a fresh program start.
 */
#include "platform/model.h"
#include "platform/wait_hook.h"

namespace rx {

void platform_reset() {
  console_reset();
  keyboard_reset();
  speaker_reset();
  clock_reset();
  wait_count_reset();
  // 1 is also the generator's initial state, so rand repeats.
  srand(1);
}

}  // namespace rx
