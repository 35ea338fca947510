#include "hosts/common/replay_wait.h"

#include "platform/host.h"
#include "platform/keyboard.h"

namespace rx {

bool replay_at_wait(rec::Player& player, WaitKind kind, int64_t show_ns) {
  const bool key_wait = kind == WaitKind::key && queued_codes() == 0;
  const rec::Player::Step s = player.step(waits_begun(), key_wait);
  if (s.over) return false;
  if (key_wait && s.n > 0 && show_ns > 0) {
    Host& h = host();
    h.wait_until(h.now_ns() + show_ns);
  }
  for (int k = 0; k < s.n; ++k) push_key(s.presses[k].codes, s.presses[k].n);
  return true;
}

}  // namespace rx
