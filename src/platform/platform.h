// Everything the game may call on the platform.
#pragma once

#include <cmath>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/output.h"
#include "platform/random.h"
#include "platform/speaker.h"

namespace rx {

using std::sin;

// The platform as the program finds it at start.
void platform_reset();

}  // namespace rx
