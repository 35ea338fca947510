// A host without a terminal, for tests: a virtual clock that waits advance at once, keys
// from a script or from a driver, a log of tone changes and captured standard output.
// A whole game runs in virtual time and never sleeps.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/wait_hook.h"

namespace rx {

// Thrown when the game waits for a key that neither the script nor the driver gives.
struct GameStalled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown when the virtual clock passes the run's time limit.
struct TimeLimitReached : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ToneChange {
  int64_t t_ns;
  uint16_t divisor;   // 0: silence
  int64_t made_ns{};  // the virtual time at which the program made the change
  double hz() const;
};

constexpr int64_t kMs = 1000000;

class HeadlessHost : public Host {
 public:
  using Wait = WaitKind;
  // Called at every wait with what the game waits for; it may push keys (push_key) or throw.
  using Driver = std::function<void(HeadlessHost&, Wait)>;

  HeadlessHost();
  ~HeadlessHost() override;

  // A key press of one or two codes, due at virtual time at_ns. Keys are queued once the
  // clock reaches their time, in order of time (ties in order of scripting).
  void key_at(int64_t at_ns, std::vector<uint8_t> codes);
  // A key press due right away (at the current virtual time).
  void key(std::vector<uint8_t> codes) { key_at(now_, std::move(codes)); }
  void keys(const std::string& plain);  // one press per character, due now

  void set_driver(Driver d) { driver_ = std::move(d); }
  void set_time_limit(int64_t t_ns) { limit_ns_ = t_ns; }
  // From now on every wait that sleeps wakes late, by a random 0 to max_ns, as on a busy
  // machine; the same seed gives the same wake-ups.
  void set_late_wakeups(uint64_t seed, int64_t max_ns = 3 * kMs);
  // Time passes without the program waiting: work, or a stall.
  void stall(int64_t ns) { now_ += ns; }

  int64_t now_ns() override { return now_; }
  void present(const Screen& s) override;
  void wait_until(int64_t deadline_ns) override;
  void wait_key() override;
  void tone(int64_t t_ns, uint16_t divisor) override;
  void write_stdout(const char* data, size_t n) override;

  const std::vector<ToneChange>& tones() const { return tones_; }
  const std::string& stdout_text() const { return stdout_; }
  uint64_t waits() const { return waits_; }
  // Virtual time spent in delay() waits, summed.
  int64_t delayed_ns() const { return delayed_ns_; }
  // The deadline of the last delay() wait.
  int64_t last_deadline_ns() const { return last_deadline_ns_; }

  // The console now, one line per row (UTF-8 glyphs), rows joined with '\n'.
  static std::string text();
  static std::string row_text(int y);
  // Text of the cells (x .. x+len-1, y).
  static std::string text_at(int x, int y, int len);
  // One character per cell: the foreground as a hex digit 0..f; and the background 0..7.
  static std::string fg_row(int y);
  static std::string bg_row(int y);

 private:
  struct Scripted {
    int64_t at_ns;
    uint64_t order;
    std::vector<uint8_t> codes;
  };
  void deliver_due();
  void call_driver(Wait w);
  void wake_late();

  int64_t now_ = 0;
  int64_t limit_ns_ = INT64_MAX;
  uint64_t order_ = 0;
  uint64_t waits_ = 0;
  int64_t delayed_ns_ = 0;
  int64_t last_deadline_ns_ = 0;
  uint64_t late_state_ = 0;       // of the random late wake-ups
  int64_t late_max_ns_ = -1;      // -1: every wait wakes on time
  std::vector<Scripted> script_;  // kept sorted by (at, order)
  Driver driver_;
  std::vector<ToneChange> tones_;
  std::string stdout_;
};

}  // namespace rx
