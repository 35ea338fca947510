// The page's program: the game's main on the web host.
#include "platform/web/web_host.h"
#include "ui/menu.h"

int main() {
  return rx::run_in_page(rx::main);
}
