#include "hosts/common/replay_wait.h"

#include "platform/host.h"
#include "platform/keyboard.h"

namespace rx {

bool replay_at_wait(rec::Player& player, WaitKind kind, int64_t show_ns) {
  const bool key_wait = kind == WaitKind::key && queued_codes() == 0;
  const rec::Player::Step s = player.step(waits_begun(), key_wait);
  // The box that a press ends, or the last one, is read before the replay goes on.
  if (key_wait && show_ns > 0 && (s.n > 0 || s.over)) {
    Host& h = host();
    h.wait_until(h.now_ns() + show_ns);
  }
  if (s.over) return false;
  for (int k = 0; k < s.n; ++k) push_key(s.presses[k].codes, s.presses[k].n);
  return true;
}

}  // namespace rx
