// What the web host asks of its page (host_library.js): the browser's clock, a wait that
// yields to the browser, the page's queue of events, the canvas, Web Audio and the farewell.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rx::page {

// One event from the page's queue: its kind in the high half, its value in the low half.
enum EventKind : int32_t {
  kNoEvent = 0,
  kChar = 1,    // a key that makes a character; the value is its code point
  kScan = 2,    // a key that makes none; the value is its scan code
  kHidden = 3,  // the tab was hidden
  kShown = 4,   // the tab is visible again
  kRepeat = 5,  // a held key's repeat, of a key that makes a character; the value as kChar
};
constexpr int32_t event_kind(int32_t e) {
  return e >> 16;
}
constexpr int32_t event_value(int32_t e) {
  return e & 0xFFFF;
}

}  // namespace rx::page

extern "C" {
// The page's clock, performance.now(): milliseconds, monotonic.
double rx_page_now_ms();
// Hands the browser its thread until the page's clock reaches deadline_ms (Infinity: no
// deadline) or an event comes. The only call that yields.
void rx_page_sleep(double deadline_ms);
// The oldest event of the page's queue, taken from it; kNoEvent when there is none.
int32_t rx_page_next_event();
// Where the page reads the screen from: 80x25 cells of three bytes (glyph, foreground,
// background) and the screen's text (UTF-8, rows joined by newlines). Until the first
// rx_page_show the page shows a cleared screen: blanks, light grey on black.
void rx_page_attach(const uint8_t* cells, const char* text);
// The cells and the text changed: text_len bytes of it are valid. The page draws them with
// the display's next frame.
void rx_page_show(size_t text_len);
// A speaker change at page time t_ms: a divisor of 1193181 Hz, 0 for silence.
void rx_page_tone(double t_ms, uint16_t divisor);
// Bytes of standard output.
void rx_page_stdout(const char* data, size_t n);
// The program ended with status.
void rx_page_ended(int status);
// A game ended (the last life lost, or the victory screen left): its speed 1 to 8, its
// points and the last level played, for the page's best scores.
void rx_page_game_ended(int speed, int32_t points, int level);

// Recordings (hosts/common/recording.h has the format).
// A line of the run's recording, as the run makes it: the header first, then each press.
void rx_page_record(const char* line, size_t n);
// The recording of the game that just ended, told before its score: head, the header that
// names where the game began, then every press of the run so far, then tail, its end.
void rx_page_game_recorded(const char* head, size_t head_n, const char* tail, size_t tail_n);
// The bytes of the recording the page wants played, 0 for a normal run; copied into dst.
size_t rx_page_replay_size();
void rx_page_replay_copy(char* dst);
// Whether the recording must be whole, with its end: a link's is; a file cut short by a
// crash plays to its last whole line.
int rx_page_replay_whole();
// The recording is not played: why, in one line.
void rx_page_replay_refused(const char* why);
// The replay's pause and pace ("1/4x" ... "16x"), at its start and on each change.
void rx_page_replay_state(int paused, const char* pace);
// The replay is over, played to its end or stopped; the program waits for ever after.
void rx_page_replay_over(int stopped);
}
