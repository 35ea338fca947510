// What the process needs before it opens anything or loads a library.
#pragma once

#include <string>

namespace rx {

// Opens /dev/null onto each of standard input, output and error that is closed, so that the
// terminal and the signal pipe never take their numbers and the farewell and the messages
// never go into them.
void fill_standard_descriptors();

// Reading the terminal description takes more than 112 KB of stack (128 KB was enough where
// it was tried); this is twice that.
constexpr long kStackNeededBytes = 256 * 1024;
// Raises the stack's soft limit to kStackNeededBytes where it is lower and the hard limit
// allows. Returns "" when there is room, or else why not, as one line for the user.
std::string make_stack_room();

}  // namespace rx
