// The framed message boxes in the middle of the screen and the texts of the victory screen.
#pragma once

namespace rx {

void levelbox();
void lifelostbox();
void gameoverbox();
void victorytexts();

}  // namespace rx
