#include "hosts/terminal/teardown.h"

#include <atomic>

namespace rx::teardown {

namespace {

struct Step {
  Undo undo;
  Undo from_signal;
  void* arg;
};

// Fixed room: a handler may read the steps while the session pushes them.
constexpr int kMaxSteps = 8;
Step steps[kMaxSteps];
// How many steps wait to be run. Taking one is a compare-and-swap, so that a crash while a
// step runs does not run that step again.
std::atomic<int> count{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Whether a way out has begun; set once, never cleared.
std::atomic<bool> started{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The newest step not yet run, now taken; false when none is left.
bool take(Step& step) {
  int n = count.load();
  while (n > 0) {
    if (count.compare_exchange_weak(n, n - 1)) {
      step = steps[n - 1];
      return true;
    }
  }
  return false;
}

}  // namespace

void push(Undo undo, Undo from_signal, void* arg) {
  int n = count.load();
  if (n == kMaxSteps) __builtin_trap();  // a session that takes more than it was built for
  steps[n] = Step{undo, from_signal, arg};
  count.store(n + 1);
}

void run() {
  started.store(true);
  Step step;
  while (take(step)) step.undo(step.arg);
}

bool begin_from_signal() {
  return !started.exchange(true);
}

void run_from_signal() {
  Step step;
  while (take(step))
    if (step.from_signal) step.from_signal(step.arg);
}

}  // namespace rx::teardown
