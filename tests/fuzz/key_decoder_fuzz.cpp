// Any bytes from a terminal, at any pace: the decoder gives only whole key presses (a
// character's code, or 0 and a scan code, never a lone 0 that would read as half of a cursor
// key), never more than it promises per byte, and always comes back to rest once its
// deadline has passed. Between them come control sequences a terminal sends on its own
// (reports, replies, strings, mouse reports), made from the input: bytes inside a control
// sequence never yield a key, and the decoder is at rest after the sequence's last byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hosts/terminal/keys/key_decoder.h"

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

// A byte of a string's body: anything but what ends the string.
uint8_t body_byte(uint8_t b, bool utf8) {
  if (b == 0x1B || b == 0x07 || b == 0x18 || b == 0x1A || (!utf8 && b == 0x9C)) return 'x';
  return b;
}

// A parameter or intermediate byte of a control sequence.
uint8_t param_byte(uint8_t b) {
  return uint8_t(0x20 + b % 0x20);
}

// One control sequence of the given kind, its variable part taken from body[0..length).
std::string control_sequence(uint8_t kind, const uint8_t* body, size_t length, bool utf8) {
  std::string s;
  auto string_body = [&] {
    for (size_t k = 0; k < length; ++k) s += char(body_byte(body[k], utf8));
  };
  auto params = [&] {
    for (size_t k = 0; k < length; ++k) s += char(param_byte(body[k]));
  };
  static const char kStringOpeners[] = {'P', 'X', ']', '^', '_'};
  switch (kind % 8) {
    case 0:  // a string ended by ST
    case 1:  // a string ended by BEL
      s = "\x1b";
      s += kStringOpeners[(kind / 8) % 5];
      string_body();
      s += kind % 8 == 0 ? "\x1b\\" : "\x07";
      break;
    case 2:  // a report with a private marker: never a key whatever its final byte
      s = "\x1b[";
      s += "<=>?"[(kind / 8) % 4];
      params();
      s += char(0x40 + (kind / 32) % 0x3F);
      break;
    case 3:  // a cursor-position report: a row other than 1, any column
      s = "\x1b[" + std::to_string(2 + (length ? body[0] : 0)) + ";" + std::to_string(kind / 8) +
          "R";
      break;
    case 4:  // a mouse report: three values of any size up to 255, raw outside UTF-8,
             // in UTF-8 in the 1005 form, whose values above 127 take two bytes
      s = "\x1b[M";
      for (size_t k = 0; k < 3; ++k) {
        uint8_t v = k < length ? body[k] : ' ';
        if (utf8 && v >= 0x80) {
          s += char(0xC0 | (v >> 6));
          s += char(0x80 | (v & 0x3F));
        } else {
          s += char(v);
        }
      }
      break;
    case 5:  // an escape sequence with intermediates
      s = "\x1b";
      s += char(0x20 + (kind / 8) % 0x10);
      s += char(0x30 + (length ? body[0] : 0) % 0x4F);
      break;
    case 6:  // SGR mouse, a CSI of any length
      s = "\x1b[<";
      params();
      s += (kind / 8) % 2 ? 'M' : 'm';
      break;
    default:  // outside UTF-8, the 8-bit forms
      if (utf8) return "\x1b]" + std::string(length, 'x') + "\x07";
      s = (kind / 8) % 2 ? "\x9d" : "\x90";
      string_body();
      s += "\x9c";
      break;
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool utf8 = data[0] & 1;
  rx::KeyDecoder decoder(utf8);
  rx::KeyPress out[rx::KeyDecoder::kMaxOut];
  int64_t t = 0;
  // Pairs of (pause, byte): a pause of 0xF0 or more is (pause - 0xF0) x 10 ms, long enough
  // for a pending Escape to end; 0xE0 to 0xEF sends a control sequence instead, whose kind
  // is the byte, whose length the next byte gives and whose body follows; anything less is
  // microseconds.
  for (size_t k = 1; k + 1 < size; k += 2) {
    const uint8_t pause = data[k];
    if (pause >= 0xE0 && pause < 0xF0) {
      const uint8_t kind = data[k + 1];
      size_t length = k + 2 < size ? data[k + 2] : 0;
      const uint8_t* body = data + k + 3;
      length = k + 3 + length <= size ? length : (size > k + 3 ? size - (k + 3) : 0);
      // From rest: whatever was pending ends first, as it would after a pause.
      if (decoder.pending()) {
        t = decoder.deadline();
        check(out, decoder.expire(t, out));
      }
      t += 1000;
      for (unsigned char b : control_sequence(kind, body, length, utf8))
        if (decoder.feed(b, t, out) != 0) std::abort();  // a byte inside it gave a key
      if (decoder.pending()) std::abort();               // its last byte did not end it
      k += 1 + length;
      continue;
    }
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
