#include "hosts/web/web_host.h"

#include <cmath>
#include <cstring>

#include "hosts/common/cp437.h"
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
  return clock_.game_ns(real_now());
}

void WebHost::tone(int64_t t_ns, uint16_t divisor) {
  divisor_ = divisor;
  if (!clock_.held()) rx_page_tone(to_ms(clock_.real_ns(t_ns)), divisor);
}

void WebHost::write_stdout(const char* data, size_t n) {
  rx_page_stdout(data, n);
}

void WebHost::present(const Screen& s) {
  if (clock_.held()) return;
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

void WebHost::hold() {
  int64_t t = real_now();
  if (!clock_.held() && divisor_) rx_page_tone(to_ms(t), 0);
  clock_.hold(GameClock::suspended, t);
}

void WebHost::release() {
  int64_t t = real_now();
  if (!clock_.held()) return;
  clock_.release(GameClock::suspended, t);
  if (divisor_) rx_page_tone(to_ms(t), divisor_);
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
        push_char(value);
        break;
      case page::kScan:
        push_key2(0, static_cast<uint8_t>(value));
        break;
      case page::kRepeat:
        // Only into an empty queue: a held key steps as fast as the game reads it, and
        // stops the moment it is let go, however slowly the game reads.
        if (queued_codes() == 0) push_char(value);
        break;
      case page::kHidden:
        hold();
        break;
      case page::kShown:
        release();
        break;
      default:
        break;
    }
  }
}

void WebHost::wait_until(int64_t deadline_ns) {
  for (;;) {
    take_events();
    if (!clock_.held() && now_ns() >= deadline_ns) return;
    rx_page_sleep(clock_.held() ? INFINITY : to_ms(clock_.real_ns(deadline_ns)));
  }
}

void WebHost::wait_key() {
  for (;;) {
    take_events();
    if (!clock_.held() && queued_codes() > 0) return;
    rx_page_sleep(INFINITY);
  }
}

int run_in_page(int (*game_main)()) {
  static WebHost host;  // lives on past main: the page may still read its cells
  set_host(&host);
  int status = game_main();
  host.present(screen());
  rx_page_ended(status);
  return status;
}

}  // namespace rx
