// The terminal description's strings for drawing, read once the terminal is open.
#pragma once

#include "platform/terminal/tty_writer.h"

namespace rx {

// Needs the terminal library set up on the terminal (newterm).
TermProfile load_term_profile(ColourDepth depth);

}  // namespace rx
