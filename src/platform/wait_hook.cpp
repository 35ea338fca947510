/*
 * Counts the game's waits and hands each one's kind to a single replaceable hook.
 */
#include "platform/wait_hook.h"

namespace rx {

namespace {
WaitHook installed = nullptr;
uint32_t begun = 0;
}  // namespace

void set_wait_hook(WaitHook hook) {
  installed = hook;
}

void run_wait_hook(WaitKind kind) {
  // Counted even with no hook installed.
  ++begun;
  if (installed) installed(kind);
}

uint32_t waits_begun() {
  return begun;
}

void wait_count_reset() {
  // The installed hook stays.
  begun = 0;
}

}  // namespace rx
