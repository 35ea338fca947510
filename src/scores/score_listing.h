// The table as ringelix --scores prints it: in English, each speed under the name the menu
// gives it, dates in local time.
#pragma once

#include <string>

#include "scores/score_store.h"

namespace rx::scores {

// The menu's name of speed 1 to 8.
const char* speed_name(int speed);

// What --scores prints for what look() found at place; ok false when it found something
// other than a table or no file.
struct Listing {
  std::string text;
  bool ok = true;
};
Listing listing(const Place& place, const Found& found);

}  // namespace rx::scores
