// Text from outside the program (the terminal's name, an argument, a library's error text)
// made safe to print on a terminal. Control characters become visible escapes: an escape
// sequence in a name must not switch screens, hide the cursor or set the title.
#pragma once

#include <string>
#include <string_view>

namespace rx {

// Whether the locale's characters are UTF-8 (after setlocale).
bool locale_is_utf8();

// The text with every control character written as a C escape (\e, \n, \x9b ...). C0 and
// DEL always. With utf8, bytes that are not valid UTF-8, and C1 (U+0080 to U+009F) encoded
// in it. Otherwise every byte above 127, which an 8-bit terminal may take for C1. A
// backslash is doubled, so that the escapes read back unambiguously.
std::string visible(std::string_view text, bool utf8 = locale_is_utf8());

}  // namespace rx
