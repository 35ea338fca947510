// The key queue behind kbhit and getch: codes of keys pressed and not yet read, oldest
// first. A key that makes a character is one code; any other key is 0 and its scan code.
#pragma once

#include <cstdint>

namespace rx {

// At most this many key presses wait in the queue, so that a held key cannot pile up
// seconds of lag; a press that does not fit is dropped whole.
constexpr int kKeyQueueKeys = 15;

// Queue one key press of one or two codes. Returns false when the press was dropped.
// Called by a host, inside wait_until() or wait_key(), for each key it has read.
bool push_key(const uint8_t* codes, int n);
bool push_key(uint8_t code);
bool push_key2(uint8_t code, uint8_t scan);  // a two-code key: push_key2(kKeyExtended, kScanUp)

// Told of every press that enters the queue, as it enters: a press the queue drops is not
// told. nullptr (the start) for none. For a recording of the run.
using PressTap = void (*)(const uint8_t* codes, int n);
void set_press_tap(PressTap tap);

// Codes waiting. Called by a host's wait_key() to know when the wait is over.
int queued_codes();

void keyboard_reset();  // called by platform_reset()

}  // namespace rx
