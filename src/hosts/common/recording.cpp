/*
 * Converts a run's key presses to a line-based text and back, and feeds a parsed recording to a
 * replay. Presses hold absolute wait numbers in memory but differences in the text, so writers
 * subtract the wait before and parse adds them up again. RunLog collects lines while a run goes
 * on, and its finished text goes through compact, which is parse followed by to_text, to fold
 * equal steps into repeat lines. Player then walks the presses by wait number, which must not go
 * backwards. The base64url pair at the end is independent of the format and carries arbitrary
 * bytes.
 */
#include "hosts/common/recording.h"

#include <cstdio>

#include "platform/keyboard.h"
#include "platform/keys.h"

namespace rx::rec {

namespace {

// The blank at the end belongs to each keyword: header_text and end_line print the value straight
// after it, and parse cuts kMagic off by its size to reach the version number.
constexpr std::string_view kMagic = "ringelix-recording ";
constexpr std::string_view kProgram = "program ";
constexpr std::string_view kStart = "start ";
constexpr std::string_view kEnd = "end ";
constexpr std::string_view kRepeat = "repeat ";

// The scan codes of the keys the hosts decode (keys.h): Shift-Tab, F1 to F10, the cursor and
// editing keys, F11 and F12, and the same with Alt.
bool is_scan_code(uint8_t s) {
  return s == kScanBackTab || (s >= kScanF1 && s <= kScanF10) ||
         (s >= kScanHome && s <= kScanDel) || s == kScanF11 || s == kScanF12 ||
         (s >= kScanAltF1 && s <= kScanAltF1 + 9) || s == kScanAltF11 || s == kScanAltF12 ||
         (s >= kScanAltHome && s <= kScanAltDel);
}

bool version_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '+' || c == '~' || c == '-';
}

// With neither blank nor LF allowed, a version stays one field of one line; header_text refuses to
// write any other.
bool is_version(std::string_view v) {
  if (v.empty() || v.size() > kMaxVersionBytes) return false;
  for (char c : v)
    if (!version_char(c)) return false;
  return true;
}

// A whole field of decimal digits, no sign, no leading zero, at most max; false for anything
// else.
bool number(std::string_view s, uint32_t max, uint32_t& out) {
  // Ten digits fit easily into the 64 bits of v, so it cannot overflow before it is compared with
  // max. "0" passes, "07" does not.
  if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > max) return false;
  out = uint32_t(v);
  return true;
}

// The line's fields, split at single blanks; false for more than three or an empty one.
bool fields(std::string_view line, std::string_view (&f)[3], int& n) {
  // "12 0 72" gives n = 3, while "12 " fails on the empty field after its blank. Entries of f from
  // n on keep what an earlier line left there, so callers check n before they read them.
  n = 0;
  size_t at = 0;
  for (;;) {
    size_t blank = line.find(' ', at);
    std::string_view field =
        line.substr(at, blank == std::string_view::npos ? line.npos : blank - at);
    if (field.empty() || n == 3) return false;
    f[n++] = field;
    if (blank == std::string_view::npos) return true;
    at = blank + 1;
  }
}

Parsed failed(std::string error) {
  Parsed p;
  p.error = std::move(error);
  return p;
}

Parsed bad_line(int line) {
  return failed("line " + std::to_string(line) + " is not a key press");
}

size_t put(char* buf, size_t room, const char* fmt, auto... args) {
  // snprintf returns the length it wanted to write, so a result of room or more means a truncated
  // line. That counts as 0, and no half line gets out.
  int n = std::snprintf(buf, room, fmt, args...);
  return n < 0 || size_t(n) >= room ? 0 : size_t(n);
}

}  // namespace

// A lone kKeyExtended is only the first half of a key and is refused. codes[1] is read only when n
// is 2.
bool is_key_press(const uint8_t* codes, int n) {
  if (n == 1) return codes[0] != kKeyExtended;
  if (n == 2) return codes[0] == kKeyExtended && is_scan_code(codes[1]);
  return false;
}

Parsed parse(std::string_view bytes) {
  if (bytes.size() > kMaxBytes) return failed("larger than 1 MiB");
  // Whole lines only: what follows the last LF was being written when the run was cut short.
  size_t whole = bytes.rfind('\n');
  std::string_view text =
      whole == std::string_view::npos ? std::string_view{} : bytes.substr(0, whole + 1);
  size_t at = 0;
  int line_no = 0;
  // text is empty or ends in LF, so the find cannot fail once at is inside it.
  auto next_line = [&](std::string_view& line) {
    if (at >= text.size()) return false;
    size_t eol = text.find('\n', at);
    line = text.substr(at, eol - at);
    at = eol + 1;
    ++line_no;
    return true;
  };

  std::string_view line;
  // The first line says whether it is a recording at all, even one cut inside that line.
  std::string_view first =
      whole == std::string_view::npos ? bytes : bytes.substr(0, bytes.find('\n'));
  if (first.substr(0, kMagic.size()) != kMagic) return failed("not a recording");
  uint32_t version = 0;
  if (!number(first.substr(kMagic.size()), 999'999'999, version) || version == 0)
    return failed("not a recording");
  if (version > uint32_t(kFormatVersion))
    return failed("a recording of a newer format (version " + std::to_string(version) + ")");
  // The result can be ignored: without any LF, text is empty, and the next call fails too and
  // reports the missing program line.
  next_line(line);

  Parsed p;
  Recording& r = p.recording;
  if (!next_line(line)) return failed("a recording cut short before its program line");
  std::string_view f[3];
  int n = 0;
  uint32_t play = 0;
  if (line.substr(0, kProgram.size()) != kProgram || !fields(line, f, n) || n != 3 ||
      !is_version(f[1]) || !number(f[2], 999'999'999, play))
    return failed("line 2 is not a program line");
  r.program = std::string(f[1]);
  if (play != uint32_t(kPlayNumber))
    return failed("a recording of ringelix " + r.program + ", which plays the keys differently");

  uint32_t wait = 0;
  bool first_entry = true;
  uint32_t last_delta = 0;
  int at_this_wait = 0;  // presses entered during `wait`
  // One more press, d waits after the last; false past a bound.
  auto add = [&](uint32_t d, const Press& like) {
    // wait never exceeds kMaxWaits, so this subtraction cannot wrap, as the sum wait + d could.
    if (d > kMaxWaits - wait || r.presses.size() >= kMaxPresses) return false;
    // A difference of 0 puts the press into the same wait as the one before. Such presses are all
    // queued together, so their number is held to what the key queue takes.
    at_this_wait = d == 0 ? at_this_wait + 1 : 1;
    if (at_this_wait > kKeyQueueKeys) return false;
    wait += d;
    Press press = like;
    press.wait = wait;
    r.presses.push_back(press);
    return true;
  };
  while (next_line(line)) {
    if (r.ended) return failed("line " + std::to_string(line_no) + " comes after the end");
    if (!fields(line, f, n)) return bad_line(line_no);
    uint32_t d = 0;
    // Only the first entry may be a start line; a later one falls through to the press check and
    // fails there. 0 is refused because header_text expresses it by leaving the line out.
    if (first_entry && n == 2 && f[0] == "start") {
      first_entry = false;
      if (!number(f[1], kMaxWaits, r.start) || r.start == 0) return bad_line(line_no);
      continue;
    }
    first_entry = false;
    if (n == 2 && f[0] == "end") {
      if (!number(f[1], kMaxWaits - wait, d)) return bad_line(line_no);
      r.ended = true;
      r.end_wait = wait + d;
      continue;
    }
    if (n == 2 && f[0] == "repeat") {
      uint32_t times = 0;
      if (r.presses.empty() || !number(f[1], kMaxPresses, times) || times == 0)
        return bad_line(line_no);
      // A copy, not a reference: add appends to the same vector, which may move its elements
      // between rounds.
      const Press like = r.presses.back();
      // After "5 13" as the first entry, "repeat 3" adds presses at waits 10, 15 and 20. A bound
      // passed in add ends the loop early, whatever the count says.
      for (uint32_t k = 0; k < times; ++k)
        if (!add(last_delta, like)) return bad_line(line_no);
      continue;
    }
    Press press{};
    uint32_t c = 0;
    uint32_t s = 0;
    if (n < 2 || !number(f[0], kMaxWaits, d) || !number(f[1], 255, c) ||
        (n == 3 && !number(f[2], 255, s)))
      return bad_line(line_no);
    // "12 32" is one code, 32, twelve waits on; a third field makes it two codes. With one code s
    // is still 0, so codes[1] is 0 and to_text can compare both codes without looking at n again.
    press.n = uint8_t(n - 1);
    press.codes[0] = uint8_t(c);
    press.codes[1] = uint8_t(s);
    // Keys enter the queue only inside a wait: the first press comes after one at least.
    if (!is_key_press(press.codes, press.n) || wait + uint64_t(d) == 0 || !add(d, press))
      return bad_line(line_no);
    last_delta = d;
  }
  // Bytes after the end line are not a recording's, whole lines or not.
  if (r.ended && whole + 1 != bytes.size())
    return failed("line " + std::to_string(line_no + 1) + " comes after the end");
  if (r.start > 0 && r.ended && r.start > r.end_wait) return failed("its start is after its end");
  p.ok = true;
  return p;
}

size_t header_text(char (&buf)[kMaxHeader], std::string_view version, uint32_t start) {
  if (!is_version(version)) return 0;
  size_t n = put(buf, sizeof buf, "%.*s%d\n%.*s%.*s %d\n", int(kMagic.size()), kMagic.data(),
                 kFormatVersion, int(kProgram.size()), kProgram.data(), int(version.size()),
                 version.data(), kPlayNumber);
  // The start line is written over the NUL that ended the first two, which joins them. If it does
  // not fit, the whole header counts as failed.
  if (n == 0 || start == 0) return n;
  size_t m =
      put(buf + n, sizeof buf - n, "%.*s%u\n", int(kStart.size()), kStart.data(), unsigned(start));
  return m == 0 ? 0 : n + m;
}

size_t press_line(char (&buf)[kMaxLine], uint32_t delta, const uint8_t* codes, int n) {
  if (n == 2) return put(buf, sizeof buf, "%u %u %u\n", unsigned(delta), codes[0], codes[1]);
  return put(buf, sizeof buf, "%u %u\n", unsigned(delta), codes[0]);
}

size_t end_line(char (&buf)[kMaxLine], uint32_t delta) {
  return put(buf, sizeof buf, "%.*s%u\n", int(kEnd.size()), kEnd.data(), unsigned(delta));
}

std::string to_text(const Recording& r) {
  char head[kMaxHeader];
  std::string out(head, header_text(head, r.program, r.start));
  char line[kMaxLine];
  uint32_t last = 0;
  size_t k = 0;
  while (k < r.presses.size()) {
    const Press& p = r.presses[k];
    // Unsigned, so the presses must be in rising or equal order of wait, as parse leaves them.
    const uint32_t d = p.wait - last;
    out.append(line, press_line(line, d, p.codes, p.n));
    // The presses after it with the same codes, each the same number of waits later.
    size_t run = k + 1;
    while (run < r.presses.size() && r.presses[run].n == p.n &&
           r.presses[run].codes[0] == p.codes[0] && r.presses[run].codes[1] == p.codes[1] &&
           r.presses[run].wait - r.presses[run - 1].wait == d)
      ++run;
    // run - k includes the press already written. Code 13 at waits 5, 10, 15 and 20 becomes "5 13"
    // and "repeat 3".
    if (run - k > 1) {
      out += kRepeat;
      out += std::to_string(run - k - 1);
      out += '\n';
    }
    last = r.presses[run - 1].wait;
    k = run;
  }
  if (r.ended) out.append(line, end_line(line, r.end_wait - last));
  return out;
}

// Text that parse refuses comes back unchanged. From a recording cut short, the unfinished last
// line is dropped.
std::string compact(std::string_view text) {
  Parsed p = parse(text);
  return p.ok ? to_text(p.recording) : std::string(text);
}

// wait must not be lower than at the call before, since the difference is unsigned.
size_t RecordingWriter::press(char (&buf)[kMaxLine], uint32_t wait, const uint8_t* codes, int n) {
  size_t len = press_line(buf, wait - last_, codes, n);
  last_ = wait;
  return len;
}

size_t RecordingWriter::end(char (&buf)[kMaxLine], uint32_t wait) {
  return end_line(buf, wait - last_);
}

RunLog::RunLog(std::string version, size_t reserve) : version_(std::move(version)) {
  presses_.reserve(reserve);
}

size_t RunLog::press(char (&buf)[kMaxLine], uint32_t wait, const uint8_t* codes, int n) {
  const size_t len = writer_.press(buf, wait, codes, n);
  // Room for the header and the end line is kept free, so that game's text stays within what parse
  // accepts. The flag is never cleared: leaving out one line and keeping later ones would shift
  // every press after the gap.
  if (!overflowed_ && presses_.size() + len + kMaxHeader + kMaxLine > kMaxBytes) overflowed_ = true;
  if (!overflowed_) presses_.append(buf, len);
  return len;
}

// Empty once the log has overflowed. The end line goes into a local text only, so the log itself
// can take further presses afterwards.
std::string RunLog::game(uint32_t start, uint32_t end_wait) const {
  if (overflowed_) return "";
  char head[kMaxHeader];
  std::string out(head, header_text(head, version_, start));
  out += presses_;
  char line[kMaxLine];
  out.append(line, end_line(line, end_wait - writer_.last_wait()));
  return compact(out);
}

// Hands out all presses of this wait at once, as a pointer into the recording's own vector. next_
// moves only past presses that match, so one whose wait was skipped stays in front and ends the
// replay: with a press at 9 still due, step(10) sets over.
Player::Step Player::step(uint32_t wait, bool key_wait) {
  Step s;
  const std::vector<Press>& ps = r_.presses;
  size_t first = next_;
  while (next_ < ps.size() && ps[next_].wait == wait) ++next_;
  if (next_ > first) {
    s.presses = &ps[first];
    s.n = int(next_ - first);
    return s;
  }
  const uint32_t last = ps.empty() ? 0 : ps.back().wait;
  // In the run recorded, a wait for a key with none queued ended with a press during it.
  s.over = key_wait || (next_ < ps.size() && ps[next_].wait < wait) ||
           (r_.ended && wait > r_.end_wait) ||
           (!r_.ended && next_ == ps.size() && wait > last + kCutShortWaits);
  return s;
}

namespace {
// A character's position is its value; sextet is the inverse and must change with it.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}
}  // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  size_t k = 0;
  for (; k + 3 <= bytes.size(); k += 3) {
    // The casts through uint8_t keep bytes from 128 up from being sign-extended over their
    // neighbours.
    uint32_t v = uint32_t(uint8_t(bytes[k])) << 16 | uint32_t(uint8_t(bytes[k + 1])) << 8 |
                 uint8_t(bytes[k + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  size_t left = bytes.size() - k;
  if (left > 0) {
    uint32_t v = uint32_t(uint8_t(bytes[k])) << 16;
    if (left == 2) v |= uint32_t(uint8_t(bytes[k + 1])) << 8;
    // One byte left gives two characters, two give three, and no padding follows: "A" becomes
    // "QQ".
    for (size_t s = 0; s <= left; ++s) out += kAlphabet[(v >> (18 - 6 * s)) & 63];
  }
  return out;
}

bool base64url_decode(std::string_view text, std::string& out) {
  out.clear();
  // A single character left over carries 6 bits, too few for a byte, so no encoding has this
  // length.
  if (text.size() % 4 == 1) return false;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t v = 0;
  int bits = 0;
  for (char c : text) {
    int s = sextet(c);
    if (s < 0) return false;
    // v is never masked: old bits run out at the top, and at most the low 12 are still in use. For
    // "QQ" the second character makes 12 bits, 8 go out as "A" and the last 4 are dropped.
    v = (v << 6) | uint32_t(s);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((v >> bits) & 0xFF);
    }
  }
  return true;
}

}  // namespace rx::rec
