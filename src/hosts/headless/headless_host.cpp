/*
 * Virtual time stands still while the game computes; the two waits and stall() move it. Presses
 * sit in script_, sorted by due time, until a wait finds them due and passes them to the keyboard
 * queue. A driver's key() calls during a wait take the same path, so they keep their order among
 * scripted presses. The text functions read the console's screen, not anything the host stores.
 */
#include "hosts/headless/headless_host.h"

#include <algorithm>

#include "hosts/common/cp437.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"

namespace rx {

double ToneChange::hz() const {
  return divisor_hz(divisor);
}

HeadlessHost::HeadlessHost() {
  set_host(this);
}

// Clears the host whichever one is set, so the lifetimes of two hosts must not overlap.
HeadlessHost::~HeadlessHost() {
  set_host(nullptr);
}

void HeadlessHost::key_at(int64_t at_ns, std::vector<uint8_t> codes) {
  Scripted k{at_ns, order_++, std::move(codes)};
  auto pos = std::upper_bound(script_.begin(), script_.end(), k, [](const auto& a, const auto& b) {
    return a.at_ns != b.at_ns ? a.at_ns < b.at_ns : a.order < b.order;
  });
  script_.insert(pos, std::move(k));
}

void HeadlessHost::keys(const std::string& plain) {
  for (unsigned char c : plain) key({c});
}

// The tests read the screen model itself; nothing is shown.
void HeadlessHost::present(const Screen&) {}

// Relies on the sort order: the due presses are a prefix of script_, so the scan stops at the
// first later one and erases once.
void HeadlessHost::deliver_due() {
  size_t k = 0;
  while (k < script_.size() && script_[k].at_ns <= now_) {
    push_key(script_[k].codes.data(), static_cast<int>(script_[k].codes.size()));
    ++k;
  }
  script_.erase(script_.begin(), script_.begin() + static_cast<long>(k));
}

void HeadlessHost::call_driver(Wait w) {
  if (driver_) driver_(*this, w);
}

void HeadlessHost::set_late_wakeups(uint64_t seed, int64_t max_ns) {
  late_state_ = seed;
  late_max_ns_ = max_ns;
}

// Called only by a wait that sleeps: a deadline already past does not wake late.
void HeadlessHost::wake_late() {
  if (late_max_ns_ < 0) return;
  // splitmix64: small, and the same on every platform.
  uint64_t z = (late_state_ += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  z ^= z >> 31;
  // The + 1 makes max_ns itself reachable; a maximum of 0 adds nothing.
  now_ += int64_t(z % uint64_t(late_max_ns_ + 1));
}

void HeadlessHost::wait_until(int64_t deadline_ns) {
  ++waits_;
  last_deadline_ns_ = deadline_ns;
  deliver_due();
  call_driver(Wait::delay);
  // Tested after the driver ran, since a stall() there may have passed the deadline. From 10 ms to
  // a deadline of 65 ms, delayed_ns_ grows by 55 ms, and lateness is not counted.
  if (deadline_ns > now_) {
    delayed_ns_ += deadline_ns - now_;
    now_ = deadline_ns;
    wake_late();
  }
  if (now_ > limit_ns_) throw TimeLimitReached("virtual time limit reached");
  deliver_due();
}

void HeadlessHost::wait_key() {
  ++waits_;
  deliver_due();
  // The driver is asked once per wait, and only if no code is queued; after that the clock jumps
  // from one scripted press to the next.
  if (queued_codes() == 0) call_driver(Wait::key);
  while (queued_codes() == 0) {
    if (script_.empty())
      throw GameStalled("the game waits for a key that neither the script nor the driver gives");
    if (script_.front().at_ns > now_) {
      now_ = script_.front().at_ns;
      wake_late();
    }
    if (now_ > limit_ns_) throw TimeLimitReached("virtual time limit reached");
    deliver_due();
  }
}

void HeadlessHost::tone(int64_t t_ns, uint16_t divisor) {
  tones_.push_back({t_ns, divisor, now_});
}

void HeadlessHost::write_stdout(const char* data, size_t n) {
  stdout_.append(data, n);
}

// Columns count from 1, and text past the right edge is cut off, not wrapped.
std::string HeadlessHost::text_at(int x, int y, int len) {
  std::string out;
  char buf[4];
  for (int c = x; c < x + len && c <= kCols; ++c) {
    out.append(buf, static_cast<size_t>(utf8_encode(kCp437[screen().at(c, y).ch], buf)));
  }
  return out;
}

std::string HeadlessHost::row_text(int y) {
  return text_at(1, y, kCols);
}

std::string HeadlessHost::text() {
  std::string out;
  for (int y = 1; y <= kRows; ++y) {
    out += row_text(y);
    if (y < kRows) out += '\n';
  }
  return out;
}

std::string HeadlessHost::fg_row(int y) {
  std::string out;
  for (int x = 1; x <= kCols; ++x) out += "0123456789abcdef"[screen().at(x, y).fg];
  return out;
}

std::string HeadlessHost::bg_row(int y) {
  std::string out;
  for (int x = 1; x <= kCols; ++x) out += static_cast<char>('0' + screen().at(x, y).bg);
  return out;
}

}  // namespace rx
