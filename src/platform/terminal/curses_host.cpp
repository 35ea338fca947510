#include "platform/terminal/curses_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/audio/audio.h"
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

CursesHost::CursesHost(int tty_in, int tty_out, bool utf8, ColourDepth depth)
    : tty_in_(tty_in), tty_out_(tty_out), utf8_(utf8), depth_(depth), decoder_(utf8) {
  for (int b = 0; b < 256; ++b) glyphs_[b] = glyph_for(uint8_t(b), utf8);
  // The farewell is short; reserving keeps the game's run free of allocations.
  stdout_.reserve(256);
  fit_to_terminal();
  if (clock_.held()) show_too_small();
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
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) {
      const Cell& c = s.cells[y][x];
      if (shown_valid_ && c == shown_[y][x]) continue;
      draw_cell(y, x, c);
      shown_[y][x] = c;
    }
  shown_valid_ = true;
  shown_serial_ = s.serial;
  show_cursor(s);
  wnoutrefresh(stdscr);
  doupdate();
  if (s.bells != shown_bells_) beep();
  shown_bells_ = s.bells;
}

void CursesHost::draw_cell(int y, int x, const Cell& c) {
  const Glyph& g = glyphs_[c.ch];
  CellStyle style = cell_style(c.fg, c.bg, depth_);
  attr_t attrs = (style.bold ? A_BOLD : 0) | (style.reverse ? A_REVERSE : 0);
  int row = place_.top + y;
  int col = place_.left + x;
  if (g.kind == Glyph::Kind::line_drawing) {
    // Errors are ignored: the bottom-right cell reports one although it is drawn.
    mvwaddch(stdscr, row, col, NCURSES_ACS(char(g.value)) | attrs | COLOR_PAIR(style.pair));
    return;
  }
  if (g.kind == Glyph::Kind::solid) attrs |= A_REVERSE;
  wchar_t text[2] = {wchar_t(g.value), 0};
  cchar_t cell;
  setcchar(&cell, text, attrs, short(style.pair), nullptr);
  mvwadd_wch(stdscr, row, col, &cell);
}

void CursesHost::show_cursor(const Screen& s) {
  int want = s.cursor_visible ? 1 : 0;
  if (want != cursor_state_) {
    curs_set(want);
    leaveok(stdscr, want ? FALSE : TRUE);
    cursor_state_ = want;
  }
  if (want) {
    cursor_x_ = s.cx;
    cursor_y_ = s.cy;
    wmove(stdscr, place_.top + s.cy - 1, place_.left + s.cx - 1);
  }
}

void CursesHost::show_too_small() {
  werase(stdscr);
  std::vector<std::string> message = too_small_message(lines_, cols_);
  int top = std::max(0, (lines_ - int(message.size())) / 2);
  for (size_t k = 0; k < message.size() && top + int(k) < lines_; ++k) {
    int left = std::max(0, (cols_ - int(message[k].size())) / 2);
    mvwaddnstr(stdscr, top + int(k), left, message[k].c_str(), cols_ - left);
  }
  curs_set(0);
  leaveok(stdscr, TRUE);
  cursor_state_ = 0;
  wnoutrefresh(stdscr);
  doupdate();
}

// Everything again: after a resize, after the program was continued, when the terminal
// comes back from too small.
void CursesHost::repaint() {
  werase(stdscr);
  clearok(curscr, TRUE);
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
  if (was_held && !clock_.held() && divisor_) audio_tone(t, divisor_);
}

// ---- waiting and input --------------------------------------------------------------

void CursesHost::wait_until(int64_t deadline_ns) {
  for (;;) {
    service();
    if (!clock_.held() && now_ns() >= deadline_ns) return;
    int64_t wake = decoder_.deadline();
    if (!clock_.held()) wake = std::min(wake, clock_.real_ns(deadline_ns));
    sleep_until(wake);
  }
}

void CursesHost::wait_key() {
  for (;;) {
    service();
    if (!clock_.held() && queued_codes() > 0) return;
    sleep_until(decoder_.deadline());
  }
}

void CursesHost::sleep_until(int64_t real_deadline_ns) {
  pollfd fds[2] = {{tty_in_, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
  timespec timeout;
  timespec* tp = nullptr;
  if (real_deadline_ns != KeyDecoder::kNever) {
    int64_t left = std::max<int64_t>(0, real_deadline_ns - real_now());
    timeout = {time_t(left / 1'000'000'000), long(left % 1'000'000'000)};
    tp = &timeout;
  }
  ppoll(fds, 2, tp, nullptr);
}

void CursesHost::service() {
  signals::Pending p = signals::take_pending();
  if (p.terminate) end_by(p.terminate);
  if (p.suspend) suspend();
  if (p.resized || p.continued) {
    fit_to_terminal();
    repaint();
  }
  read_input();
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
  endwin();
  signals::stop_self();
  // Continued. The terminal may have changed size meanwhile, and its screen is not ours.
  signals::take_pending();
  fit_to_terminal();
  release(GameClock::suspended);
  repaint();
}

void CursesHost::close_terminal() {
  if (!open_) return;
  open_ = false;
  audio_close();
  endwin();
}

void CursesHost::end_by(int signo) {
  close_terminal();
  signals::die_by(signo);
}

}  // namespace rx
