// Every look-up in the terminal description, in one place. Strings come back without their
// padding ("$<5>"). Padding is a delay for slow serial terminals: a pseudo-terminal needs
// none, and written out it would show as text.
#pragma once

#include <string>

namespace rx::terminfo {

// Loads the description named by TERM for the terminal on fd. Returns "" when it is loaded
// and can show the game, or else why not, as one line for the user. Nothing reaches the
// terminal.
std::string load(int fd);
void unload();

// The capability's string without padding; "" when the terminal has none.
std::string str(const char* name);
// The capability's string as the description holds it, padding and parameters still in,
// for fill(); nullptr when the terminal has none. Stays valid until unload().
const char* lookup(const char* name);
// A parameterised string (from lookup) with its parameters filled in, without padding.
std::string fill(const char* capability, int a, int b = 0);
bool flag(const char* name);
int number(const char* name);  // -1 when absent

// Drops the padding from a capability string.
std::string unpad(const char* s);

}  // namespace rx::terminfo
