// Recordings: a whole run of the program, menu to farewell, kept as the key presses that
// entered the key queue and the wait during which each entered. The game draws its random
// numbers from a fixed start and reads time only through its waits, so the same presses at
// the same waits give the same run, screen for screen and tone for tone.
//
// The format is text, LF-ended lines, decimal numbers without signs or leading zeros:
//
//   ringelix-recording 1      the format's version; a larger one is a newer format
//   program 2.5.0 1           the program that made it, and its play number (kPlayNumber)
//   start W                   optional: the game worth watching begins at wait W
//   D C                       one line per press that entered the queue: D waits begun since
//   D C S                     the previous press (since the start for the first), C its code,
//                             and S the scan code after code 0
//   repeat N                  the press line before it N times more, each D waits after the
//                             last: a key held, a cursor key pressed tick after tick
//   end D                     on a clean end: the waits from the last press to the program's
//                             end
//
// Waits are numbered from 1 as they begin (every delay and every getch; waits_begun()). A
// press that entered while wait N ran is replayed at the start of wait N; no more than the
// key queue holds (kKeyQueueKeys) enter during one wait. A recorder writes one line per press
// as it enters; to_text() writes runs of the same line as repeats, for a file or a link. A file
// without its end line was cut short (a crash, a signal, a full disk): it replays to its last whole
// line, and a final line without its LF is dropped. A link carries the same bytes, base64url-coded
// without padding: ringelix.html#replay=...
//
// The API, for every host:
//   parse(bytes)         a Recording, or a one-line error (never more than kMaxBytes read)
//   to_text(recording)   the file's bytes again, runs as repeats; compact(text) the same
//   header_text / press_line / end_line
//                        the lines one at a time, into a caller's buffer, for a recorder
//                        that writes each as it happens (RecordingWriter does the counting)
//   Player               at the start of each wait, the presses to push then, and when the
//                        replay is over; replay_at_wait() (replay_wait.h) does a wait's step
//   RunLog               the run kept in memory as it is played, and a game of it as a
//                        recording
//   base64url_encode / base64url_decode
//                        the link form
// The platform counts the waits (waits_begun(), wait_hook.h) and tells each press as it
// enters the queue (set_press_tap(), keyboard.h): a recorder hangs on both. The replay's pace
// and its controls are in replay_pace.h; its pause is the hold GameClock::paused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rx::rec {

constexpr int kFormatVersion = 1;
// Changes whenever the program would play the same presses differently: a recording made
// with another play number is refused, naming the program that made it.
constexpr int kPlayNumber = 1;

// Bounds on what is read: a larger file is refused, and so are counts past these.
constexpr size_t kMaxBytes = 1 << 20;
constexpr uint32_t kMaxWaits = 10'000'000;  // about six days of the fastest ticks
constexpr uint32_t kMaxPresses = 262'144;   // as many as 1 MiB of press lines holds
constexpr size_t kMaxVersionBytes = 32;     // of the program's version

// The longest line a press or an end makes, with its LF.
constexpr size_t kMaxLine = 24;
// The longest header, all three lines.
constexpr size_t kMaxHeader = 96;

// A recording with no end line replays this many waits past its last press at most: enough
// for a game to run into its next box, never forever in the menu.
constexpr uint32_t kCutShortWaits = 200;

struct Press {
  uint32_t wait;     // the wait during which it entered the queue, from 1
  uint8_t n;         // 1 or 2 codes
  uint8_t codes[2];  // codes[0], and the scan code after a 0
  bool operator==(const Press&) const = default;
};

struct Recording {
  std::string program;  // the version of the program that made it
  uint32_t start = 0;   // the wait at which the game to watch begins; 0 none
  std::vector<Press> presses;
  bool ended = false;     // it has its end line
  uint32_t end_wait = 0;  // ended: the last wait of the run
  bool operator==(const Recording&) const = default;
};

// Whether codes are a press some key gives: one code 1 to 255, or 0 and a scan code of a
// key (keys.h).
bool is_key_press(const uint8_t* codes, int n);

struct Parsed {
  bool ok = false;
  Recording recording;
  // !ok: what it is, in one line without the file's name: "not a recording", "a recording
  // of a newer format (version 3)", "a recording of ringelix 2.4.0, which plays the keys
  // differently", "line 7 is not a key press", "larger than 1 MiB".
  std::string error;
};
Parsed parse(std::string_view bytes);

// The whole file of a recording, runs of the same press line as repeats. program is written
// as it is: keep it to [0-9A-Za-z.+~-].
std::string to_text(const Recording& r);

// A recording's text with its runs of the same press line as repeats; text that is not a
// recording comes back as it is.
std::string compact(std::string_view text);

// Lines into buf, returning their length (0 when version is too long or has a blank).
size_t header_text(char (&buf)[kMaxHeader], std::string_view version, uint32_t start = 0);
size_t press_line(char (&buf)[kMaxLine], uint32_t delta, const uint8_t* codes, int n);
size_t end_line(char (&buf)[kMaxLine], uint32_t delta);

// The lines of a recording as the run makes them, each ready for one write. Allocates
// nothing.
class RecordingWriter {
 public:
  // A press that entered the queue while wait `wait` ran (waits_begun()).
  size_t press(char (&buf)[kMaxLine], uint32_t wait, const uint8_t* codes, int n);
  // The run ends during wait `wait`.
  size_t end(char (&buf)[kMaxLine], uint32_t wait);
  uint32_t last_wait() const { return last_; }

 private:
  uint32_t last_ = 0;  // the wait of the last press, 0 before the first
};

// The run's presses as they enter the queue, kept in memory as their lines: the run up to a
// game's end, from the wait the game began, as a recording of that game (the best scores', a
// link after a game). Allocates only when it outgrows its reserve; past what a recording may
// hold it keeps no more, and gives no game.
class RunLog {
 public:
  // version: the program's, for the header; reserve: bytes of press lines kept ready.
  explicit RunLog(std::string version, size_t reserve = 64 * 1024);

  // A press entered the queue during wait `wait`: its line, into buf as well, for a file
  // that writes it as it happens. Returns the line's length.
  size_t press(char (&buf)[kMaxLine], uint32_t wait, const uint8_t* codes, int n);
  // The end line for a run that ends during wait `wait`.
  size_t end(char (&buf)[kMaxLine], uint32_t wait) { return writer_.end(buf, wait); }

  // The game that began at wait start (0: the whole run) and ends at wait end_wait: the
  // header with its start line, the presses so far (runs as repeats) and the end. Empty when
  // the run has outgrown what a recording may hold.
  std::string game(uint32_t start, uint32_t end_wait) const;
  const std::string& version() const { return version_; }

 private:
  std::string version_;
  std::string presses_;  // the press lines, one per press
  bool overflowed_ = false;
  RecordingWriter writer_;
};

// Plays a recording back: the host calls step() at the start of every wait (from its wait
// hook, with waits_begun()) and pushes the presses it gives, after showing a wait for a key
// for a moment if it likes (kKeyWaitShowNs in replay_pace.h).
class Player {
 public:
  explicit Player(Recording r) : r_(std::move(r)) {}

  struct Step {
    const Press* presses = nullptr;  // to push now, in order
    int n = 0;
    // The recording has nothing more for this run: the game waits for a key the recording
    // does not have, it runs past the recording's end, or a recording cut short has run
    // kCutShortWaits past its last press. Nothing is to be pushed.
    bool over = false;
  };
  // wait: the wait beginning now; key_wait: it is a wait for a key with none queued, which
  // a press must end.
  Step step(uint32_t wait, bool key_wait);

  const Recording& recording() const { return r_; }
  // Whether the replay has got to the game worth watching (the whole run when it has none).
  bool at_start(uint32_t wait) const { return wait >= r_.start; }

 private:
  Recording r_;
  size_t next_ = 0;
};

// The link form: RFC 4648's URL-safe alphabet, no padding.
std::string base64url_encode(std::string_view bytes);
// false for a character outside the alphabet or a length no encoding has (a link cut
// inside a group of four may still decode, to fewer bytes).
bool base64url_decode(std::string_view text, std::string& out);

}  // namespace rx::rec
