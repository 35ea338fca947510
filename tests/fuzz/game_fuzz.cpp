// Whole games from arbitrary key scripts through the headless host, for a bounded number of
// ticks, with the tick invariants checked at the end of every tick.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/globals.h"
#include "hosts/headless/headless_host.h"
#include "platform/model.h"
#include "support/invariants.h"
#include "support/predicates.h"
#include "ui/menu.h"

namespace rx {
namespace {

// The keys a player can press, as the key queue receives them. The order is what the
// corpus and the regressions mean: an input byte picks a key by its place.
const std::vector<uint8_t> kKeys[] = {{kKeyExtended, kScanUp},
                                      {kKeyExtended, kScanLeft},
                                      {kKeyExtended, kScanRight},
                                      {kKeyExtended, kScanDown},
                                      {kKeyEscape},
                                      {'l'},
                                      {'j'},
                                      {'n'},
                                      {kKeyEnter},
                                      {'L'},
                                      {'H'},
                                      {'K'},
                                      {'M'},
                                      {'P'},
                                      {' '},
                                      {'+'},
                                      {'-'},
                                      {'s'},
                                      {kKeyExtended, kScanF1},
                                      {'y'},
                                      {'1'},
                                      {'2'},
                                      {'3'},
                                      {'4'},
                                      {'5'},
                                      {'6'},
                                      {'7'},
                                      {'8'}};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
constexpr int64_t kMaxTicks = 2000;

}  // namespace

}  // namespace rx

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rx::platform_reset();
  rx::globals_reset();
  rx::HeadlessHost host;
  int64_t t = 0;
  for (size_t k = 0; k + 1 < size; k += 2) {
    t += int64_t(data[k]) * 10 * rx::kMs;
    uint8_t b = data[k + 1];
    if (b < 4 * rx::kKeyCount)
      host.key_at(t, rx::kKeys[b % rx::kKeyCount]);
    else
      host.key_at(t, {b});  // any other code, as an odd key would give it
  }
  // The menu polls forever; after the last key it gets ten seconds of virtual time.
  host.set_time_limit(t + 10000 * rx::kMs);
  rx::TickInvariants invariants;
  int64_t ticks = 0;
  host.set_driver([&](rx::HeadlessHost&, rx::HeadlessHost::Wait w) {
    if (w != rx::HeadlessHost::Wait::delay || !rx::at_tick_end()) return;
    std::string fault = invariants.check();
    if (!fault.empty()) {
      std::fprintf(stderr, "tick %lld: %s\n", static_cast<long long>(ticks), fault.c_str());
      std::abort();
    }
    if (++ticks > rx::kMaxTicks) throw rx::TimeLimitReached("enough ticks");
  });
  try {
    rx::main();
  } catch (const rx::GameStalled&) {
  } catch (const rx::TimeLimitReached&) {
  }
  return 0;
}
