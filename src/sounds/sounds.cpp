#include "sounds/sounds.h"

#include "core/globals.h"
#include "platform/platform.h"

namespace rx {

namespace {

void note(unsigned short hz, unsigned ms) {
  sound(hz);
  delay(ms);
}

}  // namespace

void sndstart() {
  for (i = 500; i < 1000; i += 3) note(static_cast<unsigned short>(i), 1);
  nosound();
}

void sndgoody() {
  if (sounds != 1) return;
  note(500, 75);
  nosound();
}

// Sines of whole radians jump about, so the pitch does too; below 19 Hz a step is not heard
// and the step before sounds on.
void sndtot() {
  if (sounds != 1) return;
  const float scale = 1000.0f;
  for (i = 1; i < 750; i++) {
    const int16_t hz = static_cast<int16_t>(sin(static_cast<double>(i)) * scale + scale);
    note(static_cast<unsigned short>(hz), 1);
  }
  nosound();
}

void sndlevel() {
  if (sounds != 1) return;
  for (i = 1000; i < 2000; i += 4) note(static_cast<unsigned short>(i), 1);
  for (i = 2000; i > 1000; i -= 4) note(static_cast<unsigned short>(i), 1);
  nosound();
}

void sndlive() {
  if (sounds != 1) return;
  note(1500, 50);
  nosound();
  delay(50);
  note(1500, 50);
  nosound();
}

void sndwin() {
  if (sounds != 1) return;
  note(1000, 100);
  note(500, 50);
  note(1000, 100);
  note(500, 50);
  note(1000, 100);
  nosound();
}

void sndgameover() {
  if (sounds != 1) return;
  note(500, 75);
  note(400, 75);
  note(300, 75);
  note(200, 250);
  nosound();
}

}  // namespace rx
