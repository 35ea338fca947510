// The page's program: the game's main on the web host, and each game's end told to the page
// for its best scores.
#include "core/globals.h"
#include "hosts/web/page.h"
#include "hosts/web/web_host.h"
#include "platform/wait_hook.h"
#include "scores/game_watch.h"
#include "ui/menu.h"

namespace {

// Read from the game's state at its waits; the page keeps the table.
rx::scores::GameWatch watch;

void at_wait(rx::WaitKind kind) {
  if (auto end = watch.at_wait(kind, rx::level, rx::points, rx::speedlevel))
    rx_page_game_ended(end->speed, end->points, end->level);
}

}  // namespace

int main() {
  rx::set_wait_hook(at_wait);
  return rx::run_in_page(rx::main);
}
