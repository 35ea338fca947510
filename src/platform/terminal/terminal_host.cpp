// Placeholder: replaced by the curses host.
#include "platform/terminal/terminal_host.h"

#include <cstdio>

namespace rx {

int run_on_terminal(int (*)()) {
  std::fputs("ringelix: no terminal host yet\n", stderr);
  return 1;
}

}  // namespace rx
