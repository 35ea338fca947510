/*
 * Holds a single hook pointer that setting replaces and a wait calls directly.
 */
#include "platform/wait_hook.h"

namespace rx {

namespace {
WaitHook installed = nullptr;
}  // namespace

void set_wait_hook(WaitHook hook) {
  installed = hook;
}

void run_wait_hook(WaitKind kind) {
  if (installed) installed(kind);
}

}  // namespace rx
