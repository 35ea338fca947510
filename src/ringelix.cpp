// The process entry: hands the game's main to the terminal host.
#include "platform/terminal/terminal_host.h"

namespace rx {
int main();
}

int main() { return rx::run_on_terminal(rx::main); }
