// The tty's input bytes to key codes, without a terminal library. The host feeds each byte
// with the time it arrived and gets whole key presses back. A character key is one code;
// any other key is 0 and its scan code.
// An escape sequence the decoder does not know is dropped whole, never read as Escape and
// letters: a CSI up to its final byte, however long; a control string (OSC, DCS, APC, PM,
// SOS) up to BEL or ST; a mouse report with its payload (in UTF-8, mode 1005's two-byte
// values too). Inside a sequence a C0 control or DEL is swallowed, ESC starts the next
// sequence, and CAN and SUB cancel it.
// Escape before a key's sequence is Alt with that key ("ESC ESC [ A" is Alt+Up).
// A sequence that stops for the Escape wait is dropped: a string introducer typed as Alt
// and a key must not swallow the keys after it.
// In UTF-8 a raw 0x9B is a stray byte, dropped alone; outside UTF-8 it is the 8-bit CSI.
#pragma once

#include <cstdint>
#include <limits>

namespace rx {

struct KeyPress {
  uint8_t codes[2];
  uint8_t n;  // 1 or 2
  bool operator==(const KeyPress&) const = default;
};

class KeyDecoder {
 public:
  // A lone Escape is told from the start of a sequence once this long has passed without
  // another byte; a sequence left unfinished that long is dropped.
  static constexpr int64_t kEscapeWaitNs = 25'000'000;
  // At most this many presses come out of one feed() or expire(): two Escapes that waited
  // to see whether a sequence came after them, and the key the byte makes.
  static constexpr int kMaxOut = 3;

  // utf8: the terminal sends UTF-8; otherwise bytes above 127 are Latin-1 characters.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // One byte that arrived at now_ns. Writes the presses it completes to out; returns how many.
  int feed(uint8_t byte, int64_t now_ns, KeyPress* out);

  // Ends a pending sequence whose time is up (a lone Escape gives 27). Returns the presses.
  int expire(int64_t now_ns, KeyPress* out);

  // When expire() has something to do; no deadline while nothing is pending.
  int64_t deadline() const { return pending() ? last_ns_ + kEscapeWaitNs : kNever; }
  bool pending() const { return state_ != State::ground; }

  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

 private:
  enum class State {
    ground,
    escape,
    escape_intermediate,  // "ESC ( B" and its kind: intermediates, then one final byte
    csi,
    csi_bracket,
    ss3,
    string,  // a terminal's string, up to BEL or ST
    mouse,   // the payload of "ESC [ M"
    utf8
  };

  // One method for each state: the byte in that state, the presses it completes.
  int step(uint8_t byte, KeyPress* out);
  int ground(uint8_t byte, KeyPress* out);
  int escape(uint8_t byte, KeyPress* out);
  int escape_intermediate(uint8_t byte, KeyPress* out);
  int csi(uint8_t byte, KeyPress* out);
  int csi_bracket(uint8_t byte, KeyPress* out);
  int ss3(uint8_t byte, KeyPress* out);
  int string(uint8_t byte);
  int mouse(uint8_t byte, KeyPress* out);
  int utf8(uint8_t byte, KeyPress* out);

  bool control_inside(uint8_t byte);
  int finish(int n, KeyPress* out);
  int finish_csi(uint8_t final_byte, KeyPress* out);
  int finish_ss3(uint8_t final_byte, KeyPress* out);
  void start_csi();
  void start_ss3();
  void reset() {
    state_ = State::ground;
    alt_ = false;
  }

  bool utf8_;
  State state_ = State::ground;
  int64_t last_ns_ = 0;
  // An Escape came before this sequence (in the escape state: before this Escape).
  bool alt_ = false;
  // CSI: the first two numeric parameters, how many there are (up to 3), whether the
  // first has digits, and whether a byte no key sends (a private marker, an intermediate, a
  // control byte; in SS3 a control byte) was among them.
  int params_[2] = {0, 0};
  int param_count_ = 0;
  bool first_digits_ = false;
  bool foreign_ = false;
  int length_ = 0;  // 0 until the first byte after "ESC ["
  // The mouse report's payload values still due.
  int payload_ = 0;
  // UTF-8: the code point so far and how many continuation bytes are still due (in a mouse
  // report, of the value just counted).
  char32_t code_point_ = 0;
  int continuation_ = 0;
  char32_t min_code_point_ = 0;
};

}  // namespace rx
