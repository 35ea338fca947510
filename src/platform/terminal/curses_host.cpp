#include "platform/terminal/curses_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/audio/audio.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/terminal/signals.h"
// After the platform's headers: curses defines getch as a macro.
#include <curses.h>

namespace rx {

namespace {

int64_t real_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

CursesHost::CursesHost(int tty_in, int tty_out, bool utf8, const TermProfile& profile)
    : tty_in_(tty_in), tty_out_(tty_out), utf8_(utf8), writer_(profile, glyphs_), decoder_(utf8) {
  for (int b = 0; b < 256; ++b) glyphs_[b] = glyph_for(uint8_t(b), utf8);
  // The farewell is short and a whole screen fits in 64 KiB; reserving keeps the game's run
  // free of allocations.
  stdout_.reserve(256);
  out_.reserve(1 << 16);
  fit_to_terminal();
  repaint();
}

int64_t CursesHost::now_ns() {
  return clock_.game_ns(real_now());
}

void CursesHost::tone(int64_t t_ns, uint16_t divisor) {
  divisor_ = divisor;
  audio_tone(clock_.real_ns(t_ns), divisor);
}

void CursesHost::write_stdout(const char* data, size_t n) {
  stdout_.append(data, n);
}

// ---- showing the screen -------------------------------------------------------------

void CursesHost::present(const Screen& s) {
  if (!open_ || clock_.held()) return;
  bool cursor_moved = s.cursor_visible && (s.cx != cursor_x_ || s.cy != cursor_y_);
  if (shown_valid_ && s.serial == shown_serial_ && s.bells == shown_bells_ && !cursor_moved) return;
  show_cursor(s);
  writer_.frame(s, out_);
  if (s.cursor_visible) {
    cursor_x_ = s.cx;
    cursor_y_ = s.cy;
    writer_.park(s.cy - 1, s.cx - 1, out_);
  }
  if (s.bells != shown_bells_) out_ += '\a';
  shown_bells_ = s.bells;
  shown_valid_ = true;
  shown_serial_ = s.serial;
  flush();
}

void CursesHost::flush() {
  size_t done = 0;
  while (done < out_.size()) {
    ssize_t n = write(tty_out_, out_.data() + done, out_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p = {tty_out_, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) break;
    done += size_t(n);
  }
  out_.clear();
}

void CursesHost::show_cursor(const Screen& s) {
  int want = s.cursor_visible ? 1 : 0;
  // Through the terminal library, which writes it at once, so that it knows what to give
  // back at the end.
  if (want != cursor_state_) {
    curs_set(want);
    cursor_state_ = want;
  }
}

void CursesHost::show_too_small() {
  std::vector<std::string> message = too_small_message(lines_, cols_);
  const char* lines[8];
  int n = 0;
  for (const std::string& line : message)
    if (n < 8) lines[n++] = line.c_str();
  if (cursor_state_ != 0) {
    curs_set(0);
    cursor_state_ = 0;
  }
  writer_.message(lines, n, out_);
  flush();
}

// Everything again: after a resize, after the program was continued, when the terminal
// comes back from too small.
void CursesHost::repaint() {
  // One update through the terminal library puts the terminal back into the program's modes
  // (the alternate screen, the keypad) after a suspend; its own picture is always blank.
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  writer_.forget();
  shown_valid_ = false;
  cursor_state_ = -1;
  if (clock_.held_by(GameClock::too_small)) {
    show_too_small();
    return;
  }
  present(screen());
}

void CursesHost::fit_to_terminal() {
  winsize ws{};
  if (ioctl(tty_out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS))
    resizeterm(ws.ws_row, ws.ws_col);
  lines_ = LINES;
  cols_ = COLS;
  place_ = place_screen(lines_, cols_);
  writer_.place(lines_, cols_, place_.top, place_.left);
  if (place_.fits)
    release(GameClock::too_small);
  else
    hold(GameClock::too_small);
}

// ---- the game's clock held ----------------------------------------------------------

void CursesHost::hold(GameClock::Hold h) {
  int64_t t = real_now();
  if (!clock_.held() && divisor_) audio_tone(t, 0);
  clock_.hold(h, t);
}

void CursesHost::release(GameClock::Hold h) {
  int64_t t = real_now();
  bool was_held = clock_.held();
  clock_.release(h, t);
  if (!was_held || clock_.held()) return;
  if (divisor_) audio_tone(t, divisor_);
  // The game goes on from the release, and its next sound is not stamped before the tone
  // just resumed.
  clock_restart();
}

// ---- waiting and input --------------------------------------------------------------

// The terminal and the signals' pipe are read only when ppoll says they hold something:
// nothing else buffers input, and a tick then costs one ppoll and one write.
void CursesHost::wait_until(int64_t deadline_ns) {
  Wake wake{};
  for (;;) {
    service(wake);
    if (!clock_.held() && now_ns() >= deadline_ns) return;
    int64_t until = decoder_.deadline();
    if (!clock_.held()) until = std::min(until, clock_.real_ns(deadline_ns));
    wake = sleep_until(until);
  }
}

void CursesHost::wait_key() {
  Wake wake{};
  for (;;) {
    service(wake);
    if (!clock_.held() && queued_codes() > 0) return;
    wake = sleep_until(decoder_.deadline());
  }
}

CursesHost::Wake CursesHost::sleep_until(int64_t real_deadline_ns) {
  pollfd fds[2] = {{tty_in_, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
  timespec timeout;
  timespec* tp = nullptr;
  if (real_deadline_ns != KeyDecoder::kNever) {
    int64_t left = std::max<int64_t>(0, real_deadline_ns - real_now());
    // The kernel lets a poll sleep a thousandth of its timeout too long; a long wait stops
    // short by twice that and then waits the rest, which is short enough to be exact.
    if (left > 100'000'000) left -= left / 500;
    timeout = {time_t(left / 1'000'000'000), long(left % 1'000'000'000)};
    tp = &timeout;
  }
  Wake wake{};
  if (ppoll(fds, 2, tp, nullptr) > 0) {
    wake.input = fds[0].revents != 0;
    wake.signal = fds[1].revents != 0;
  }
  return wake;
}

void CursesHost::service(Wake wake) {
  signals::Pending p = signals::take_pending(wake.signal);
  if (p.terminate) end_by(p.terminate);
  if (p.suspend) suspend();
  // Continued after a stop that could not be caught: the shell may have set its own mode.
  if (p.continued) reset_prog_mode();
  if (p.resized || p.continued) {
    fit_to_terminal();
    repaint();
  }
  if (wake.input) read_input();
  KeyPress out[KeyDecoder::kMaxOut];
  push(out, decoder_.expire(real_now(), out));
}

void CursesHost::read_input() {
  uint8_t buf[256];
  for (;;) {
    ssize_t n = read(tty_in_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // End of file or an error: the terminal has hung up.
    if (n <= 0) end_by(SIGHUP);
    int64_t t = real_now();
    KeyPress out[KeyDecoder::kMaxOut];
    for (ssize_t k = 0; k < n; ++k) push(out, decoder_.feed(buf[k], t, out));
    // A short read took all there was; what comes later wakes the next poll.
    if (size_t(n) < sizeof buf) return;
  }
}

void CursesHost::push(const KeyPress* presses, int n) {
  // Keys typed while the game is held would act on a screen the player cannot see.
  if (clock_.held()) return;
  for (int k = 0; k < n; ++k) push_key(presses[k].codes, presses[k].n);
}

// ---- suspend and the end ------------------------------------------------------------

void CursesHost::suspend() {
  hold(GameClock::suspended);
  writer_.release(out_);
  flush();
  endwin();
  signals::stop_self();
  // Continued. The terminal may have changed size meanwhile, and its screen is not ours.
  signals::take_pending(true);
  fit_to_terminal();
  release(GameClock::suspended);
  repaint();
}

void CursesHost::close_terminal() {
  if (!open_) return;
  open_ = false;
  audio_close();
  writer_.release(out_);
  flush();
  endwin();
}

void CursesHost::end_by(int signo) {
  close_terminal();
  signals::die_by(signo);
}

}  // namespace rx
