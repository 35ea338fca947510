// The game core: the field, the play loop, goodies and scoring, and the flow of a game.
#pragma once

#include <cstdint>

namespace rx {

void reset();
void setfeld();
void putfeld();
void move();
// 1: the next goody is on the field; 2: the level's ninth goody was eaten.
int16_t setgoody();
void game();
void nextlevel();
void ungesund();
void win();

// Puts the cursor on the screen cell of field cell k.
void gotocell(int16_t k);

}  // namespace rx
