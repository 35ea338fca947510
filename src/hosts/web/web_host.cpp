#include "hosts/web/web_host.h"

#include <cmath>
#include <cstring>

#include "hosts/common/cp437.h"
#include "hosts/common/recording.h"
#include "hosts/common/replay_wait.h"
#include "hosts/web/page.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace rx {

namespace {

static_assert(sizeof(Cell) == 3, "the page reads the cells as three bytes each");

int64_t real_now() {
  return static_cast<int64_t>(rx_page_now_ms() * 1e6);
}

double to_ms(int64_t ns) {
  return static_cast<double>(ns) / 1e6;
}

// A key the page names by its code point, as the terminal's decoder turns a character into
// a key: the control characters as they are, the rest only where the console has a glyph.
void push_char(int32_t point) {
  if (point < 0x20 || point == 0x7F) {
    push_key(static_cast<uint8_t>(point));
    return;
  }
  if (int b = cp437_from_unicode(static_cast<char32_t>(point)); b >= 0)
    push_key(static_cast<uint8_t>(b));
}

}  // namespace

WebHost::WebHost() {
  rx_page_attach(&shown_[0][0].ch, text_);
}

int64_t WebHost::now_ns() {
  if (!player_) return clock_.game_ns(real_now());
  if (unseen_) return unseen_ns_;
  return pace_.game_ns(clock_.game_ns(real_now()));
}

int64_t WebHost::real_ns(int64_t t) const {
  if (!player_) return clock_.real_ns(t);
  return clock_.real_ns(pace_.host_ns(t));
}

void WebHost::tone(int64_t t_ns, uint16_t divisor) {
  divisor_ = divisor;
  if (!clock_.held() && !unseen_) rx_page_tone(to_ms(real_ns(t_ns)), divisor);
}

void WebHost::write_stdout(const char* data, size_t n) {
  rx_page_stdout(data, n);
}

void WebHost::present(const Screen& s) {
  if (clock_.held() || unseen_) return;
  if (s.serial == shown_serial_) return;
  shown_serial_ = s.serial;
  // The menu writes its title every pass, and the program starts by clearing the screen the
  // page already shows; only a real change costs the page a frame.
  if (std::memcmp(shown_, s.cells, sizeof shown_) == 0) return;
  std::memcpy(shown_, s.cells, sizeof shown_);
  size_t n = 0;
  for (int y = 0; y < kRows; ++y) {
    if (y > 0) text_[n++] = '\n';
    for (int x = 0; x < kCols; ++x) n += size_t(utf8_encode(kCp437[shown_[y][x].ch], text_ + n));
  }
  rx_page_show(n);
}

void WebHost::hold(GameClock::Hold why) {
  int64_t t = real_now();
  if (!clock_.held() && divisor_ && !unseen_) rx_page_tone(to_ms(t), 0);
  clock_.hold(why, t);
}

void WebHost::release(GameClock::Hold why) {
  int64_t t = real_now();
  if (!clock_.held_by(why)) return;
  clock_.release(why, t);
  if (clock_.held()) return;
  if (divisor_ && !unseen_) rx_page_tone(to_ms(t), divisor_);
  // The game goes on from the release, and its next sound is not stamped before the tone
  // just resumed.
  clock_restart();
  present(screen());
}

void WebHost::take_events() {
  for (int32_t e; (e = rx_page_next_event()) != page::kNoEvent;) {
    int32_t value = page::event_value(e);
    switch (page::event_kind(e)) {
      case page::kChar:
        if (player_) {
          const uint8_t code = static_cast<uint8_t>(value);
          if (value < 0x80) control(&code, 1);
        } else {
          push_char(value);
        }
        break;
      case page::kScan:
        if (!player_) push_key2(0, static_cast<uint8_t>(value));
        break;
      case page::kRepeat:
        // Only into an empty queue: a held key steps as fast as the game reads it, and
        // stops the moment it is let go, however slowly the game reads.
        if (queued_codes() == 0) push_char(value);
        break;
      case page::kHidden:
        hold(GameClock::suspended);
        break;
      case page::kShown:
        release(GameClock::suspended);
        break;
      default:
        break;
    }
  }
}

void WebHost::wait_until(int64_t deadline_ns) {
  for (;;) {
    take_events();
    if (unseen_) {
      if (deadline_ns > unseen_ns_) unseen_ns_ = deadline_ns;
      return;
    }
    if (!clock_.held() && now_ns() >= deadline_ns) return;
    rx_page_sleep(clock_.held() ? INFINITY : to_ms(real_ns(deadline_ns)));
  }
}

void WebHost::wait_key() {
  for (;;) {
    take_events();
    if (!clock_.held() && queued_codes() > 0) return;
    // A replay pushes its presses as each wait begins: a wait for a key that none ends is
    // past what the recording holds.
    if (player_) replay_over(false);
    rx_page_sleep(INFINITY);
  }
}

void WebHost::play(rec::Player* player) {
  player_ = player;
  pace_ = ReplayPace{};
  unseen_ = !player->at_start(1);
  unseen_ns_ = 0;
  tell_replay_state();
}

void WebHost::replay_step(WaitKind kind) {
  const uint32_t wait = waits_begun();
  if (unseen_ && player_->at_start(wait)) {
    // The game worth watching begins: the game's clock goes on from where the unseen part
    // left it, at the page's pace.
    unseen_ = false;
    pace_.set(clock_.game_ns(real_now()), unseen_ns_);
    if (divisor_) rx_page_tone(rx_page_now_ms(), divisor_);
    present(screen());
  }
  if (!replay_at_wait(*player_, kind, unseen_ ? 0 : kKeyWaitShowNs)) replay_over(false);
}

void WebHost::control(const uint8_t* codes, int n) {
  const int64_t t = clock_.game_ns(real_now());
  switch (control_for(codes, n)) {
    case ReplayControl::pause:
      if (clock_.held_by(GameClock::paused)) {
        release(GameClock::paused);
      } else {
        hold(GameClock::paused);
      }
      break;
    case ReplayControl::faster:
      pace_.change(+1, t);
      break;
    case ReplayControl::slower:
      pace_.change(-1, t);
      break;
    case ReplayControl::stop:
      replay_over(true);  // never returns
    case ReplayControl::none:
      return;
  }
  tell_replay_state();
}

void WebHost::tell_replay_state() {
  rx_page_replay_state(clock_.held_by(GameClock::paused), pace_.words());
}

void WebHost::replay_over(bool stopped) {
  if (divisor_ && !clock_.held()) rx_page_tone(rx_page_now_ms(), 0);
  rx_page_replay_over(stopped);
  // The page starts the next program afresh, from the memory the program began with.
  for (;;) rx_page_sleep(INFINITY);
}

WebHost& web_host() {
  static WebHost host;  // lives on past main: the page may still read its cells
  return host;
}

int run_in_page(int (*game_main)()) {
  WebHost& host = web_host();
  set_host(&host);
  int status = game_main();
  host.present(screen());
  rx_page_ended(status);
  return status;
}

}  // namespace rx
