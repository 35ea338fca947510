// The program's entry, the main menu with its settings, and the farewell.
#pragma once

#include <cstdint>

namespace rx {

// Milliseconds per tick of the speeds 1 to 8 that the menu offers.
constexpr int16_t kSpeeds[8] = {500, 300, 200, 150, 100, 75, 50, 50};

// The program: start-up, the menu, games, the farewell. Returns the exit status, 0.
int main();
// neu 1 steps the snake's colour forward, 2 back; anything else only draws the line.
void setcolor(int neu);
// neu 1 toggles the sound effects; anything else only draws the line.
void setsnd(int neu);
void ende();

}  // namespace rx
