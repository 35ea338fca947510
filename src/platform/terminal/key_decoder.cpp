#include "platform/terminal/key_decoder.h"

#include "platform/cp437.h"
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

// The keys both sequence forms share: cursor keys, Home/End and F1..F4.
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

// "ESC [ n ~": the editing keys and the function keys, numbered as the VT220 did.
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

// The keypad in application mode ("ESC O p" is its 0): the characters printed on its keys.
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

// A modifier as terminals number them after a key's "1;": Shift is 2, up to all four at 16.
bool is_modifier(int n) {
  return n >= 2 && n <= 16;
}

}  // namespace

int KeyDecoder::feed(uint8_t byte, int64_t now_ns, KeyPress* out) {
  int n = 0;
  if (pending() && now_ns >= deadline()) n = expire(now_ns, out);
  last_ns_ = now_ns;

  switch (state_) {
    case State::ground:
      return n + ground(byte, out + n);

    case State::escape:
      if (byte == '[') {
        start_csi();
      } else if (byte == 'O') {
        state_ = State::ss3;
      } else if (opens_string(byte)) {
        state_ = State::string;
      } else if (byte == 0x1B) {
        // Escape pressed twice: the first one stands alone.
        n += one(kKeyEscape, out + n);
      } else if (byte >= 0x20 && byte <= 0x2F) {
        state_ = State::escape_intermediate;
      } else {
        // Escape with a key: what a terminal sends for Alt and that key. No key of ours.
        reset();
      }
      return n;

    case State::escape_intermediate:
      if (byte >= 0x20 && byte <= 0x2F) return n;
      reset();
      if (byte >= 0x30 && byte <= 0x7E) return n;
      return n + ground(byte, out + n);

    case State::csi:
      if (is_final(byte)) {
        if (byte == '[' && length_ == 0) {
          state_ = State::csi_bracket;
          return n;
        }
        if (byte == 'M' && length_ == 0) {
          // A mouse report: button, column and row follow as three raw bytes.
          state_ = State::mouse;
          payload_ = 3;
          return n;
        }
        reset();
        return foreign_ ? n : n + finish_csi(byte, out + n);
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
        return n;
      }
      // A control byte inside a sequence ends it unfinished; the byte counts on its own.
      reset();
      return n + ground(byte, out + n);

    case State::csi_bracket:
      // The Linux console's F1..F5: "ESC [ [ A" to "ESC [ [ E".
      reset();
      if (byte >= 'A' && byte <= 'E')
        return n + scan(static_cast<uint8_t>(kScanF1 + (byte - 'A')), out + n);
      if (is_final(byte)) return n;
      return n + ground(byte, out + n);

    case State::ss3:
      if (is_final(byte)) {
        reset();
        return n + finish_ss3(byte, out + n);
      }
      // Modifier digits some terminals put before the final byte.
      if (byte >= 0x20 && byte <= 0x3F) return n;
      reset();
      return n + ground(byte, out + n);

    case State::string:
      // Ended by BEL, by ST (ESC \, whose backslash the escape state drops), by 8-bit ST
      // where bytes are not UTF-8, or cancelled by CAN or SUB. The rest is its body.
      if (byte == 0x07 || byte == 0x18 || byte == 0x1A || (!utf8_ && byte == 0x9C))
        reset();
      else if (byte == 0x1B)
        state_ = State::escape;
      return n;

    case State::mouse:
      if (--payload_ == 0) reset();
      return n;

    case State::utf8:
      if ((byte & 0xC0) != 0x80) {
        reset();
        return n + ground(byte, out + n);
      }
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--continuation_ > 0) return n;
      reset();
      if (code_point_ < min_code_point_ || code_point_ > 0x10FFFF ||
          (code_point_ >= 0xD800 && code_point_ <= 0xDFFF))
        return n;
      if (int b = cp437_from_unicode(code_point_); b >= 0)
        return n + one(static_cast<uint8_t>(b), out + n);
      return n;
  }
  return n;
}

int KeyDecoder::ground(uint8_t byte, KeyPress* out) {
  if (byte == 0x1B) {
    state_ = State::escape;
    return 0;
  }
  // Ctrl-@ would be 0, half of a two-code key; the terminal's Backspace sends DEL.
  if (byte == kKeyExtended) return 0;
  if (byte == 0x7F) return one(kKeyBackspace, out);
  if (byte < 0x80) return one(byte, out);
  if (!utf8_) {
    // Outside UTF-8, the 8-bit forms of the sequences' introducers.
    switch (byte) {
      case 0x9B:
        start_csi();
        return 0;
      case 0x8F:
        state_ = State::ss3;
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
    return 0;  // a stray continuation byte or a byte UTF-8 never uses
  }
  state_ = State::utf8;
  return 0;
}

void KeyDecoder::start_csi() {
  state_ = State::csi;
  params_[0] = params_[1] = 0;
  param_count_ = 0;
  first_digits_ = foreign_ = false;
  length_ = 0;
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
  bool lone_escape = state_ == State::escape;
  reset();
  return lone_escape ? one(kKeyEscape, out) : 0;
}

}  // namespace rx
