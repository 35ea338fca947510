// What the platform's models ask of the machine: the interface every host implements.
// Every service (screen, keys, speaker, clock, standard output) reaches the machine only
// through the Host installed with set_host(). The game never sees it: it calls the seam,
// platform.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rx {

struct Screen;

class Host {
 public:
  virtual ~Host() = default;

  // Monotonic time in nanoseconds.
  // Called by the clock (delay, the speaker's stamps) at every wait and tone change.
  virtual int64_t now_ns() = 0;

  // Show the screen model. Called by delay() and getch() before every wait, so one tick is
  // one update; by the terminal session once more at the end, so that its last clear stays.
  virtual void present(const Screen& screen) = 0;

  // Collect typed keys into the key queue until the monotonic clock reaches deadline_ns.
  // Called by delay(), after present(): each tick of play, menu pass and effect note.
  virtual void wait_until(int64_t deadline_ns) = 0;

  // Collect typed keys until the key queue holds at least one code.
  // Called by getch() while the queue is empty, after present(): the boxes, the victory screen.
  virtual void wait_key() = 0;

  // The speaker changed: divisor of the 1193181 Hz clock, 0 for silence. t_ns is when the
  // change is due on the clock's schedule: never after now_ns(), never more than kCatchUpNs
  // before it, never before an earlier stamp. A host that holds its clock calls
  // clock_restart() on release, so that no stamp falls before the release.
  // Called by sound() and nosound() when the divisor changes.
  virtual void tone(int64_t t_ns, uint16_t divisor) = 0;

  // Bytes for standard output (the farewell). Called by printf(), once, as the game ends.
  virtual void write_stdout(const char* data, size_t n) = 0;
};

// The host in force; set once before the game runs.
void set_host(Host* h);  // by each host's entry point (or constructor) before rx::main
Host& host();            // by the models, at each wait, tone change and write

}  // namespace rx
