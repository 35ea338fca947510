// The seven sound effects. All but the start-up sweep stay silent while sounds is 0.
#pragma once

namespace rx {

void sndstart();
void sndgoody();
void sndtot();
void sndlevel();
void sndlive();
void sndwin();
void sndgameover();

}  // namespace rx
