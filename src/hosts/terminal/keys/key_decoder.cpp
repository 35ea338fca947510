#include "hosts/terminal/keys/key_decoder.h"

#include "hosts/common/cp437.h"
#include "platform/keys.h"

namespace rx {

namespace {

int one(uint8_t code, KeyPress* out) {
  *out = KeyPress{{code, 0}, 1};
  return 1;
}

int scan(uint8_t code, KeyPress* out) {
  *out = KeyPress{{kKeyExtended, code}, 2};
  return 1;
}

// The final bytes CSI and SS3 share: cursor keys, Home/End and F1..F4.
int common_final(uint8_t final_byte, KeyPress* out) {
  switch (final_byte) {
    case 'A':
      return scan(kScanUp, out);
    case 'B':
      return scan(kScanDown, out);
    case 'C':
      return scan(kScanRight, out);
    case 'D':
      return scan(kScanLeft, out);
    case 'H':
      return scan(kScanHome, out);
    case 'F':
      return scan(kScanEnd, out);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return scan(static_cast<uint8_t>(kScanF1 + (final_byte - 'P')), out);
    default:
      return 0;
  }
}

// "ESC [ n ~": the editing keys and the function keys, by their usual numbers.
int tilde_key(int n, KeyPress* out) {
  switch (n) {
    case 1:
    case 7:
      return scan(kScanHome, out);
    case 2:
      return scan(kScanIns, out);
    case 3:
      return scan(kScanDel, out);
    case 4:
    case 8:
      return scan(kScanEnd, out);
    case 5:
      return scan(kScanPgUp, out);
    case 6:
      return scan(kScanPgDn, out);
    case 23:
      return scan(kScanF11, out);
    case 24:
      return scan(kScanF12, out);
    default:
      break;
  }
  if (n >= 11 && n <= 15) return scan(static_cast<uint8_t>(kScanF1 + (n - 11)), out);
  if (n >= 17 && n <= 21) return scan(static_cast<uint8_t>(kScanF6 + (n - 17)), out);
  return 0;
}

// The keypad in application keypad mode ("ESC O p" is its 0): the characters on its keys.
int keypad_key(uint8_t final_byte, KeyPress* out) {
  if (final_byte >= 'p' && final_byte <= 'y')
    return one(static_cast<uint8_t>('0' + (final_byte - 'p')), out);
  switch (final_byte) {
    case 'M':
      return one(kKeyEnter, out);
    case 'k':
      return one('+', out);
    case 'm':
      return one('-', out);
    case 'j':
      return one('*', out);
    case 'o':
      return one('/', out);
    case 'n':
      return one('.', out);
    case 'l':
      return one(',', out);
    case 'X':
      return one('=', out);
    default:
      return 0;
  }
}

// A numeric parameter stops growing here: no key's number has four digits, and a larger
// one need only stay too large to be a key.
constexpr int kParameterCap = 1000;

bool is_final(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// What follows ESC to open a string: DCS, SOS, OSC, PM, APC.
bool opens_string(uint8_t b) {
  return b == 'P' || b == 'X' || b == ']' || b == '^' || b == '_';
}

// A key's modifier parameter, as in "1;m": 1 plus a bit each for Shift, Alt, Ctrl, Meta.
bool is_modifier(int n) {
  return n >= 2 && n <= 16;
}

// Alt with a key that has a scan code, as the console gives it; 0 where there is none.
uint8_t alt_scan(uint8_t code) {
  if (code >= kScanF1 && code <= kScanF10) return uint8_t(kScanAltF1 + (code - kScanF1));
  if (code == kScanF11) return kScanAltF11;
  if (code == kScanF12) return kScanAltF12;
  if (code >= kScanHome && code <= kScanDel) return uint8_t(code + (kScanAltHome - kScanHome));
  return 0;
}

constexpr uint8_t kCan = 0x18, kSub = 0x1A, kDel = 0x7F;

}  // namespace

int KeyDecoder::feed(uint8_t byte, int64_t now_ns, KeyPress* out) {
  int n = 0;
  if (pending() && now_ns >= deadline()) n = expire(now_ns, out);
  last_ns_ = now_ns;
  return n + step(byte, out + n);
}

int KeyDecoder::step(uint8_t byte, KeyPress* out) {
  switch (state_) {
    case State::ground:
      return ground(byte, out);
    case State::escape:
      return escape(byte, out);
    case State::escape_intermediate:
      return escape_intermediate(byte, out);
    case State::csi:
      return csi(byte, out);
    case State::csi_bracket:
      return csi_bracket(byte, out);
    case State::ss3:
      return ss3(byte, out);
    case State::string:
      return string(byte);
    case State::mouse:
      return mouse(byte, out);
    case State::utf8:
      return utf8(byte, out);
  }
  return 0;
}

int KeyDecoder::ground(uint8_t byte, KeyPress* out) {
  if (byte == 0x1B) {
    state_ = State::escape;
    return 0;
  }
  // NUL (Ctrl-@) would be half of a two-code key. DEL is what Backspace sends.
  if (byte == kKeyExtended) return 0;
  if (byte == kDel) return one(kKeyBackspace, out);
  if (byte < 0x80) return one(byte, out);
  if (!utf8_) {
    // Outside UTF-8, the 8-bit forms of the sequences' introducers.
    switch (byte) {
      case 0x9B:
        start_csi();
        return 0;
      case 0x8F:
        start_ss3();
        return 0;
      case 0x90:
      case 0x98:
      case 0x9D:
      case 0x9E:
      case 0x9F:
        state_ = State::string;
        return 0;
      default:
        break;
    }
    // Outside UTF-8 a terminal sends Latin-1, whose code points are the bytes themselves.
    int b = cp437_from_unicode(byte);
    return b >= 0 ? one(static_cast<uint8_t>(b), out) : 0;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    continuation_ = 1;
    min_code_point_ = 0x80;
    code_point_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    continuation_ = 2;
    min_code_point_ = 0x800;
    code_point_ = byte & 0x0F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    continuation_ = 3;
    min_code_point_ = 0x10000;
    code_point_ = byte & 0x07;
  } else {
    return 0;  // a stray continuation byte (0x9B among them) or a byte UTF-8 never uses
  }
  state_ = State::utf8;
  return 0;
}

int KeyDecoder::escape(uint8_t byte, KeyPress* out) {
  if (byte == '[') {
    start_csi();
    return 0;
  }
  if (byte == 'O') {
    start_ss3();
    return 0;
  }
  int n = 0;
  if (byte == 0x1B) {
    // Escape again: the one before may be Alt for a sequence this one opens. Of three in a
    // row the first stands alone.
    if (alt_) n = one(kKeyEscape, out);
    alt_ = true;
    return n;
  }
  // Nothing but a key sequence makes the Escape before this one Alt: it stands alone.
  if (alt_) n = one(kKeyEscape, out);
  alt_ = false;
  if (opens_string(byte))
    state_ = State::string;
  else if (byte >= 0x20 && byte <= 0x2F)
    state_ = State::escape_intermediate;
  else
    reset();  // Escape with a key: what a terminal sends for Alt and that key. No key of ours.
  return n;
}

int KeyDecoder::escape_intermediate(uint8_t byte, KeyPress* out) {
  if (byte >= 0x20 && byte <= 0x2F) return 0;
  if (control_inside(byte)) return 0;
  reset();
  if (byte >= 0x30 && byte <= 0x7E) return 0;
  return ground(byte, out);
}

// A C0 control or DEL inside a sequence, as a terminal's parser takes it. ESC starts the next
// sequence; CAN and SUB cancel this one; any other is swallowed and makes it no key. False
// for a byte that is not a control.
bool KeyDecoder::control_inside(uint8_t byte) {
  if (byte == 0x1B) {
    reset();
    state_ = State::escape;
  } else if (byte == kCan || byte == kSub) {
    reset();
  } else if (byte < 0x20 || byte == kDel) {
    foreign_ = true;
  } else {
    return false;
  }
  return true;
}

int KeyDecoder::csi(uint8_t byte, KeyPress* out) {
  if (is_final(byte)) {
    if (byte == '[' && length_ == 0) {
      state_ = State::csi_bracket;
      return 0;
    }
    if (byte == 'M' && length_ == 0) {
      // A mouse report: button, column and row follow as three values.
      state_ = State::mouse;
      payload_ = 3;
      continuation_ = 0;
      return 0;
    }
    return foreign_ ? finish(0, out) : finish(finish_csi(byte, out), out);
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    // However long, the sequence is one: it ends only at its final byte.
    length_ = 1;
    if (byte >= '0' && byte <= '9') {
      if (param_count_ == 0) param_count_ = 1;
      if (param_count_ <= 2) {
        int& p = params_[param_count_ - 1];
        if (p < kParameterCap) p = p * 10 + (byte - '0');
      }
      if (param_count_ == 1) first_digits_ = true;
    } else if (byte == ';' || byte == ':') {
      if (param_count_ < 3) param_count_ = (param_count_ == 0 ? 1 : param_count_) + 1;
    } else {
      foreign_ = true;  // a private marker or an intermediate: a report, never a key
    }
    return 0;
  }
  if (control_inside(byte)) return 0;
  // A byte above 127 ends the sequence unfinished and counts on its own.
  reset();
  return ground(byte, out);
}

int KeyDecoder::csi_bracket(uint8_t byte, KeyPress* out) {
  // The Linux console's F1..F5: "ESC [ [ A" to "ESC [ [ E".
  if (byte >= 'A' && byte <= 'E')
    return finish(scan(static_cast<uint8_t>(kScanF1 + (byte - 'A')), out), out);
  // Anything else is no key, to its own final byte.
  state_ = State::csi;
  foreign_ = true;
  length_ = 1;
  return csi(byte, out);
}

int KeyDecoder::ss3(uint8_t byte, KeyPress* out) {
  if (is_final(byte)) return foreign_ ? finish(0, out) : finish(finish_ss3(byte, out), out);
  // Modifier parameters some terminals put before SS3's final byte.
  if (byte >= 0x20 && byte <= 0x3F) return 0;
  if (control_inside(byte)) return 0;
  reset();
  return ground(byte, out);
}

int KeyDecoder::string(uint8_t byte) {
  // Ended by BEL, by ST (ESC \, whose backslash the escape state drops), by 8-bit ST
  // where bytes are not UTF-8, or cancelled by CAN or SUB. The rest is its body.
  if (byte == 0x07 || byte == kCan || byte == kSub || (!utf8_ && byte == 0x9C))
    reset();
  else if (byte == 0x1B)
    state_ = State::escape;
  return 0;
}

int KeyDecoder::mouse(uint8_t byte, KeyPress* out) {
  if (continuation_ > 0) {
    continuation_ = 0;
    // The second byte of a value above 127 in the 1005 form.
    if ((byte & 0xC0) == 0x80) {
      if (payload_ == 0) reset();
      return 0;
    }
    // The value before was a raw byte after all; this one is the next value, or a key.
    if (payload_ == 0) {
      reset();
      return ground(byte, out);
    }
  }
  --payload_;
  // In UTF-8 the 1005 form may follow this first byte of a value with a second; of the
  // last value, a second byte on its own in ground is a stray one, dropped there too.
  if (utf8_ && byte >= 0xC2 && byte <= 0xDF && payload_ > 0) {
    continuation_ = 1;
    return 0;
  }
  if (payload_ == 0) reset();
  return 0;
}

int KeyDecoder::utf8(uint8_t byte, KeyPress* out) {
  if ((byte & 0xC0) != 0x80) {
    reset();
    return ground(byte, out);
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--continuation_ > 0) return 0;
  reset();
  if (code_point_ < min_code_point_ || code_point_ > 0x10FFFF ||
      (code_point_ >= 0xD800 && code_point_ <= 0xDFFF))
    return 0;
  if (int b = cp437_from_unicode(code_point_); b >= 0) return one(static_cast<uint8_t>(b), out);
  return 0;
}

void KeyDecoder::start_csi() {
  state_ = State::csi;
  params_[0] = params_[1] = 0;
  param_count_ = 0;
  first_digits_ = foreign_ = false;
  length_ = 0;
}

void KeyDecoder::start_ss3() {
  state_ = State::ss3;
  foreign_ = false;
}

// The end of a key sequence that made n presses in out (0 or 1): back to ground, and with an
// Escape before the sequence, Alt with that key. Alt with a key that has no Alt code, or with
// a character, is no key.
int KeyDecoder::finish(int n, KeyPress* out) {
  bool alt = alt_;
  reset();
  if (!alt || n == 0) return n;
  uint8_t code = out->n == 2 ? alt_scan(out->codes[1]) : 0;
  if (code == 0) return 0;
  out->codes[1] = code;
  return 1;
}

int KeyDecoder::finish_csi(uint8_t final_byte, KeyPress* out) {
  if (final_byte == '~') return first_digits_ ? tilde_key(params_[0], out) : 0;
  if (final_byte == 'Z') return scan(kScanBackTab, out);
  // "ESC [ row ; column R" reports the cursor's place; F1..F4 with a modifier is "1;m".
  if (final_byte >= 'P' && final_byte <= 'S' && param_count_ >= 2 &&
      !(param_count_ == 2 && params_[0] == 1 && is_modifier(params_[1])))
    return 0;
  return common_final(final_byte, out);
}

int KeyDecoder::finish_ss3(uint8_t final_byte, KeyPress* out) {
  if (int n = common_final(final_byte, out)) return n;
  return keypad_key(final_byte, out);
}

int KeyDecoder::expire(int64_t now_ns, KeyPress* out) {
  if (!pending() || now_ns < deadline()) return 0;
  // Escape, or Escape twice, with nothing after it.
  int escapes = state_ == State::escape ? (alt_ ? 2 : 1) : 0;
  reset();
  for (int k = 0; k < escapes; ++k) one(kKeyEscape, out + k);
  return escapes;
}

}  // namespace rx
