// Any bytes from a terminal, at any pace: the decoder gives only whole key presses (a
// character's code, or 0 and a scan code, never a lone 0 that would read as half of a cursor
// key), never more than it promises per byte, and always comes back to rest once its
// deadline has passed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/key_decoder.h"

namespace {

void check(const rx::KeyPress* out, int n) {
  if (n < 0 || n > rx::KeyDecoder::kMaxOut) std::abort();
  for (int k = 0; k < n; ++k) {
    const rx::KeyPress& p = out[k];
    if (p.n == 1 && p.codes[0] == 0) std::abort();
    if (p.n == 2 && (p.codes[0] != 0 || p.codes[1] == 0)) std::abort();
    if (p.n != 1 && p.n != 2) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  rx::KeyDecoder decoder(data[0] & 1);
  rx::KeyPress out[rx::KeyDecoder::kMaxOut];
  int64_t t = 0;
  // Pairs of (pause, byte): a pause of 0xF0 or more is (pause - 0xF0) x 10 ms, long enough
  // for a pending Escape to end; anything less is microseconds.
  for (size_t k = 1; k + 1 < size; k += 2) {
    const uint8_t pause = data[k];
    t += pause >= 0xF0 ? int64_t(pause - 0xF0) * 10'000'000 : int64_t(pause) * 1000;
    if (decoder.pending() && t >= decoder.deadline()) check(out, decoder.expire(t, out));
    check(out, decoder.feed(data[k + 1], t, out));
  }
  if (decoder.pending()) {
    t = decoder.deadline();
    check(out, decoder.expire(t, out));
    if (decoder.pending()) std::abort();  // it would wait for ever
  }
  return 0;
}
