// Arbitrary bytes as a recording: the reader refuses them with one line or reads them, and
// what it reads writes back to the same recording. One that reads is replayed through the
// game on the headless host for a bounded number of waits, its presses checked as keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/globals.h"
#include "hosts/common/recording.h"
#include "hosts/common/replay_wait.h"
#include "hosts/headless/headless_host.h"
#include "platform/model.h"
#include "ui/menu.h"

namespace {

constexpr uint32_t kMaxWaits = 3000;

struct Stop {};

rx::rec::Player* player = nullptr;

void at_wait(rx::WaitKind kind) {
  if (rx::waits_begun() > kMaxWaits || !rx::replay_at_wait(*player, kind, 0)) throw Stop{};
}

void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  rx::rec::Parsed p = rx::rec::parse(bytes);
  if (!p.ok) {
    if (p.error.empty() || p.error.find('\n') != std::string::npos) fail("an unclear error");
    return 0;
  }
  for (const rx::rec::Press& k : p.recording.presses)
    if (!rx::rec::is_key_press(k.codes, k.n) || k.wait == 0) fail("a press no key gives");
  rx::rec::Parsed again = rx::rec::parse(rx::rec::to_text(p.recording));
  if (!again.ok || !(again.recording == p.recording)) fail("read back as another recording");

  rx::platform_reset();
  rx::globals_reset();
  rx::HeadlessHost host;
  rx::rec::Player play(std::move(p.recording));
  player = &play;
  rx::set_wait_hook(at_wait);
  try {
    rx::main();
  } catch (const Stop&) {
  } catch (const rx::GameStalled&) {
  }
  rx::set_wait_hook(nullptr);
  return 0;
}
