// The models behind the game's seam, for hosts and tests only: the screen, the key queue,
// the speaker's divisor, and the resets that give a fresh program start.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/speaker.h"

namespace rx {

// The platform as the program finds it at start. Called by the tests, the fuzz targets and
// the benchmarks before each fresh program start.
void platform_reset();

}  // namespace rx
