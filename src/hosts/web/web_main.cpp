// The page's program: the game's main on the web host, its run recorded for the page, each
// game's end told to the page for its best scores with the game's recording; or, when the
// page gives it one, a recording played back instead.
#include <string>

#include "core/globals.h"
#include "hosts/common/recording.h"
#include "hosts/web/page.h"
#include "hosts/web/web_host.h"
#include "platform/keyboard.h"
#include "platform/wait_hook.h"
#include "scores/game_watch.h"
#include "ui/menu.h"

namespace {

// Read from the game's state at its waits; the page keeps the table.
rx::scores::GameWatch watch;
rx::rec::RecordingWriter writer;
rx::rec::Player* player = nullptr;
// Where the game in play began: the first wait with a level in play after the menu.
uint32_t game_began = 0;
int16_t level_before = rx::kQuit;

void record_press(const uint8_t* codes, int n) {
  char line[rx::rec::kMaxLine];
  rx_page_record(line, writer.press(line, rx::waits_begun(), codes, n));
}

void at_wait(rx::WaitKind kind) {
  if (player) {
    rx::web_host().replay_step(kind);
    return;
  }
  const bool in_game = rx::level >= rx::kFirstLevel && rx::level <= rx::kLastLevel;
  if (in_game && !(level_before >= rx::kFirstLevel && level_before <= rx::kWon))
    game_began = rx::waits_begun();
  level_before = rx::level;
  if (auto end = watch.at_wait(kind, rx::level, rx::points, rx::speedlevel)) {
    char head[rx::rec::kMaxHeader], tail[rx::rec::kMaxLine];
    const size_t head_n = rx::rec::header_text(head, RINGELIX_VERSION, game_began);
    const size_t tail_n = writer.end(tail, rx::waits_begun());
    rx_page_game_recorded(head, head_n, tail, tail_n);
    rx_page_game_ended(end->speed, end->points, end->level);
  }
}

// The recording the page wants played, parsed; false when it gives one that is refused.
bool take_replay() {
  const size_t n = rx_page_replay_size();
  if (n == 0) return true;
  std::string bytes(n, '\0');
  rx_page_replay_copy(bytes.data());
  rx::rec::Parsed parsed = rx::rec::parse(bytes);
  if (!parsed.ok) {
    rx_page_replay_refused(parsed.error.c_str());
    return false;
  }
  if (!parsed.recording.ended && rx_page_replay_whole()) {
    rx_page_replay_refused("the recording in this link is cut short");
    return false;
  }
  static rx::rec::Player played(std::move(parsed.recording));
  player = &played;
  return true;
}

int play_or_record() {
  if (player) {
    rx::web_host().play(player);
  } else {
    char head[rx::rec::kMaxHeader];
    rx_page_record(head, rx::rec::header_text(head, RINGELIX_VERSION));
    rx::set_press_tap(record_press);
  }
  const int status = rx::main();
  if (!player) {
    char tail[rx::rec::kMaxLine];
    rx_page_record(tail, writer.end(tail, rx::waits_begun()));
  }
  return status;
}

}  // namespace

int main() {
  if (!take_replay()) return 2;
  rx::set_wait_hook(at_wait);
  return rx::run_in_page(play_or_record);
}
