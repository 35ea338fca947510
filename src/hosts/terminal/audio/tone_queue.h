// Tone changes handed from the game's thread to the audio thread without a lock: one
// producer, one consumer. The producer never waits; when the ring is full the change is lost.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace rx {

struct ToneEvent {
  int64_t t_ns;  // monotonic time of the change
  uint16_t divisor;
};

class ToneQueue {
 public:
  // Producer side.
  bool push(const ToneEvent& e) {
    uint32_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == kCapacity) return false;
    slots_[head % kCapacity] = e;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  // Consumer side.
  bool pop(ToneEvent& e) {
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (head_.load(std::memory_order_acquire) == tail) return false;
    e = slots_[tail % kCapacity];
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  bool empty() const {
    return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_relaxed);
  }

 private:
  // The longest effect changes pitch 750 times in 750 ms; the consumer takes changes every
  // few milliseconds, so this is room for seconds of them.
  static constexpr uint32_t kCapacity = 1024;
  std::array<ToneEvent, kCapacity> slots_{};
  std::atomic<uint32_t> head_{0};
  std::atomic<uint32_t> tail_{0};
};

}  // namespace rx
