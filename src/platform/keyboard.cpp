#include "platform/keyboard.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/wait_hook.h"

namespace rx {

namespace {

constexpr int kCapacity = 2 * kKeyQueueKeys;

struct Queue {
  uint8_t code[kCapacity];
  bool last[kCapacity];  // this code ends its key press
  int head = 0;          // oldest code
  int count = 0;
  int keys = 0;
} q;

PressTap tap = nullptr;

}  // namespace

void set_press_tap(PressTap t) {
  tap = t;
}

void keyboard_reset() {
  q = Queue{};
}

int queued_codes() {
  return q.count;
}

bool push_key(const uint8_t* codes, int n) {
  if (n < 1 || q.keys >= kKeyQueueKeys || q.count + n > kCapacity) return false;
  for (int k = 0; k < n; ++k) {
    int slot = (q.head + q.count) % kCapacity;
    q.code[slot] = codes[k];
    q.last[slot] = k == n - 1;
    ++q.count;
  }
  ++q.keys;
  if (tap) tap(codes, n);
  return true;
}

bool push_key(uint8_t code) {
  return push_key(&code, 1);
}

bool push_key2(uint8_t code, uint8_t scan) {
  const uint8_t codes[2] = {code, scan};
  return push_key(codes, 2);
}

int kbhit() {
  return q.count > 0;
}

int getch() {
  const bool waited = q.count == 0;
  // The hook comes after the screen is shown: whatever it does, the player already sees
  // what the game waits on. A code already queued is a wait too, only a short one.
  if (waited) host().present(screen());
  run_wait_hook(WaitKind::key);
  while (q.count == 0) {
    Host& h = host();
    h.present(screen());
    h.wait_key();
  }
  // However short the wait for the key was, what follows it is timed from the key.
  if (waited) clock_restart();
  int c = q.code[q.head];
  if (q.last[q.head]) --q.keys;
  q.head = (q.head + 1) % kCapacity;
  --q.count;
  return c;
}

}  // namespace rx
