// The table as ringelix --scores prints it: in English, each speed under the name the menu
// gives it, dates in local time.
#pragma once

#include <functional>
#include <string>

#include "scores/score_store.h"

namespace rx::scores {

// The menu's name of speed 1 to 8.
const char* speed_name(int speed);

// What --scores prints for what look() found at place; ok false when it found something
// other than a table or no file. A game for which watchable says yes is marked, and a line
// after the table says how to watch it.
struct Listing {
  std::string text;
  bool ok = true;
};
using Watchable = std::function<bool(const Record& r)>;
Listing listing(const Place& place, const Found& found, const Watchable& watchable = {});

}  // namespace rx::scores
