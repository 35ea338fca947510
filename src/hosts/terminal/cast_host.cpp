/*
 * Replays a recorded game on a virtual clock and writes its screen updates as timed JSON lines.
 * cast_replay installs the host and the wait hook, then runs the game; cast_wait steps the replay
 * at each wait and throws ReplayEnded when it is over. Changed screens pass through present to
 * event. The hook finds its player and host in the file-wide casting, so only one replay can run
 * at a time.
 */
#include "hosts/terminal/cast_host.h"

#include <algorithm>

#include "hosts/common/replay_pace.h"
#include "hosts/common/replay_wait.h"
#include "hosts/terminal/terminal_host.h"
#include "platform/wait_hook.h"

namespace rx {

namespace {
constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?12l\x1b[?25h";
}  // namespace

CastHost::CastHost(std::FILE* out, bool skip)
    : out_(out), skipping_(skip), writer_(xterm_profile(), glyphs_) {
  for (int b = 0; b < 256; ++b) glyphs_[b] = glyph_for(uint8_t(b), true);
  writer_.place(kRows, kCols, 0, 0);
  ok_ = std::fputs(
            "{\"version\": 2, \"width\": 80, \"height\": 25, \"title\": \"ringelix\", "
            "\"env\": {\"TERM\": \"xterm-256color\"}}\n",
            out_) >= 0;
}

void CastHost::present(const Screen& s) {
  if (skipping_) return;
  if (shown_.same(s)) return;
  const int want = s.cursor_visible ? 1 : 0;
  // cursor_state_ starts at -1, equal to neither value, so the first update always sets the
  // cursor.
  if (want != cursor_state_) {
    update_ += want ? kShowCursor : kHideCursor;
    cursor_state_ = want;
  }
  shown_.send(writer_, s, update_);
  event(update_);
  update_.clear();
}

void CastHost::wait_until(int64_t deadline_ns) {
  // A deadline already past leaves the clock alone, so stamps never run backwards.
  now_ = std::max(now_, deadline_ns);
}

void CastHost::wait_key() {
  throw ReplayEnded{};
}

void CastHost::show() {
  if (!skipping_) return;
  skipping_ = false;
  origin_ = now_;
  writer_.forget();
  shown_.forget();
}

bool CastHost::finish() {
  std::string bytes;
  writer_.release(bytes);
  bytes += writer_.profile().cup(kRows - 1, 0);
  bytes += kShowCursor;
  // The terminal's line discipline makes each LF of standard output a CR LF.
  for (char c : farewell_) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  event(bytes);
  // ok_ stays false once a write fails, so an early failure is reported even if the flush
  // succeeds.
  return std::fflush(out_) == 0 && ok_;
}

// One event: [time, "o", data], the bytes as a JSON string (UTF-8 as it is, the control
// characters escaped).
void CastHost::event(const std::string& bytes) {
  if (bytes.empty()) return;
  std::string line;
  line.reserve(bytes.size() + 32);
  char stamp[40];
  // With now_ 5000001999 and origin_ 3000000000 the stamp is 2.000001: nanoseconds are cut, not
  // rounded.
  const int64_t t = now_ - origin_;
  std::snprintf(stamp, sizeof stamp, "[%lld.%06lld, \"o\", \"",
                static_cast<long long>(t / 1000000000),
                static_cast<long long>(t % 1000000000 / 1000));
  line += stamp;
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      line += '\\';
      line += char(c);
    } else if (c < 0x20 || c == 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      line += esc;
    } else {
      line += char(c);
    }
  }
  line += "\"]\n";
  if (std::fwrite(line.data(), 1, line.size(), out_) != line.size()) ok_ = false;
}

}  // namespace rx

namespace rx {

namespace {

struct Casting {
  rec::Player* player;
  CastHost* host;
  void (*also)(WaitKind kind);
  bool showing;
} casting;

void cast_wait(WaitKind kind) {
  Casting& c = casting;
  // Showing begins before this wait is replayed, so the wait where the recording starts already
  // gets kKeyWaitShowNs.
  if (!c.showing && c.player->at_start(waits_begun())) {
    c.showing = true;
    c.host->show();
  }
  if (!replay_at_wait(*c.player, kind, c.showing ? kKeyWaitShowNs : 0)) throw ReplayEnded{};
  if (c.also) c.also(kind);
}

}  // namespace

bool cast_replay(std::FILE* out, rec::Player& player, int (*game_main)(),
                 void (*also)(WaitKind kind)) {
  const bool from_start = player.at_start(1);
  CastHost host(out, !from_start);
  casting = {&player, &host, also, from_start};
  set_host(&host);
  set_wait_hook(cast_wait);
  try {
    game_main();
  } catch (const ReplayEnded&) {
  }
  set_wait_hook(nullptr);
  // Catches what was drawn since the last present; finish must follow, as it gives the terminal
  // back.
  host.present(screen());
  const bool ok = host.finish();
  // host lives in this stack frame, so it is unregistered before returning.
  set_host(nullptr);
  return ok;
}

}  // namespace rx
