#include "hosts/terminal/terminal_host.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include "hosts/common/monotonic.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/teardown.h"
#include "hosts/terminal/tty_output.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace rx {

namespace {

// The kernel lets a poll oversleep by up to a thousandth of its timeout. A wait longer than
// kLongWaitNs aims short by twice that (1/kShortenBy), then waits out the rest, which is short
// enough to be exact.
constexpr int64_t kLongWaitNs = 100'000'000;
constexpr int64_t kShortenBy = 500;

// The farewell is short and a whole screen's update fits in 64 KiB: reserving keeps the
// game's run free of allocations.
constexpr size_t kStdoutReserve = 256;
constexpr size_t kUpdateReserve = 1 << 16;

// The too-small message has a line or two, more only on a terminal a few columns wide.
constexpr int kMaxMessageLines = 8;

// Bytes taken from the terminal per read; a short read means it held no more.
constexpr size_t kReadChunk = 256;

}  // namespace

TerminalHost::TerminalHost(int tty, bool utf8, TermProfile profile, TermModes modes,
                           const termios& start_mode, const termios& program_mode,
                           ToneOutput& tones)
    : tty_(tty),
      modes_(std::move(modes)),
      start_mode_(start_mode),
      program_mode_(program_mode),
      writer_(std::move(profile), glyphs_),
      decoder_(utf8),
      tones_(tones) {
  for (int b = 0; b < 256; ++b) glyphs_[b] = glyph_for(uint8_t(b), utf8);
  stdout_.reserve(kStdoutReserve);
  out_.reserve(kUpdateReserve);
  take_back();
  fit_to_terminal();
  repaint();
}

int64_t TerminalHost::now_ns() {
  if (skipping_) return skip_ns_;
  return pace_.game_ns(clock_.game_ns(monotonic_ns()));
}

void TerminalHost::tone(int64_t t_ns, uint16_t divisor) {
  divisor_ = divisor;
  if (skipping_) return;
  tones_.tone(clock_.real_ns(pace_.host_ns(t_ns)), divisor);
}

void TerminalHost::write_stdout(const char* data, size_t n) {
  stdout_.append(data, n);
}

// ---- showing the screen -------------------------------------------------------------

void TerminalHost::present(const Screen& s) {
  if (!open_ || clock_.held() || skipping_) return;
  if (shown_.same(s)) return;
  show_cursor(s.cursor_visible);
  shown_.send(writer_, s, out_);
  flush();
}

// Writes the update, waiting at most kStallNs in all. It does not wait once the terminal
// has stalled, nor when a signal asks the program to end. What the terminal did not take is
// lost, and the next update draws everything again.
bool TerminalHost::flush() {
  int64_t give_up = monotonic_ns() + (stalled_ ? 0 : kStallNs);
  bool whole = write_within(tty_, out_.data(), out_.size(), give_up) == out_.size();
  out_.clear();
  stalled_ = !whole;
  if (!whole) forget_shown();
  return whole;
}

void TerminalHost::show_cursor(bool shown) {
  int want = shown ? 1 : 0;
  if (want != cursor_state_) {
    out_ += want ? modes_.show_cursor : modes_.hide_cursor;
    cursor_state_ = want;
  }
}

// What the terminal shows is not known: the next update draws everything and sets the
// cursor's visibility again.
void TerminalHost::forget_shown() {
  writer_.forget();
  shown_.forget();
  cursor_state_ = -1;
}

void TerminalHost::show_too_small() {
  std::vector<std::string> message = too_small_message(lines_, cols_);
  const char* lines[kMaxMessageLines];
  int n = 0;
  for (const std::string& line : message)
    if (n < kMaxMessageLines) lines[n++] = line.c_str();
  show_cursor(false);
  writer_.message(lines, n, out_);
  flush();
}

// Everything again: after a resize, after the program was continued, when the terminal
// comes back from too small.
void TerminalHost::repaint() {
  forget_shown();
  if (clock_.held_by(GameClock::too_small)) {
    show_too_small();
    return;
  }
  present(screen());
}

// Only the 80x25 screen is kept, never the whole terminal: memory does not grow with the
// terminal's size.
void TerminalHost::fit_to_terminal() {
  winsize ws{};
  if (ioctl(tty_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    lines_ = ws.ws_row;
    cols_ = ws.ws_col;
  } else if (lines_ == 0) {
    lines_ = kRows;
    cols_ = kCols;
  }
  place_ = place_screen(lines_, cols_);
  writer_.place(lines_, cols_, place_.top, place_.left);
  if (place_.fits)
    release(GameClock::too_small);
  else
    hold(GameClock::too_small);
}

// ---- the game's clock held ----------------------------------------------------------

void TerminalHost::hold(GameClock::Hold h) {
  int64_t t = monotonic_ns();
  if (!clock_.held() && divisor_) tones_.tone(t, 0);
  clock_.hold(h, t);
}

void TerminalHost::release(GameClock::Hold h) {
  int64_t t = monotonic_ns();
  bool was_held = clock_.held();
  clock_.release(h, t);
  if (!was_held || clock_.held()) return;
  if (divisor_) tones_.tone(t, divisor_);
  // The game goes on from the release, and its next sound is not stamped before the tone
  // just resumed.
  clock_restart();
}

// ---- waiting and input --------------------------------------------------------------

// The tty and the self-pipe are read only when ppoll says they hold something: nothing
// else buffers input, and a tick costs one ppoll and one write.
void TerminalHost::wait_until(int64_t deadline_ns) {
  if (skipping_) {
    if (signals::ending()) service(Wake{false, true});
    skip_ns_ = std::max(skip_ns_, deadline_ns);
    return;
  }
  Wake wake{};
  for (;;) {
    service(wake);
    if (!clock_.held() && now_ns() >= deadline_ns) return;
    int64_t until = decoder_.deadline();
    if (!clock_.held()) until = std::min(until, clock_.real_ns(pace_.host_ns(deadline_ns)));
    wake = sleep_until(until);
  }
}

void TerminalHost::wait_key() {
  Wake wake{};
  for (;;) {
    service(wake);
    if (!clock_.held() && queued_codes() > 0) return;
    wake = sleep_until(decoder_.deadline());
  }
}

TerminalHost::Wake TerminalHost::sleep_until(int64_t real_deadline_ns) {
  pollfd fds[2] = {{tty_, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
  timespec timeout;
  timespec* tp = nullptr;
  if (real_deadline_ns != KeyDecoder::kNever) {
    int64_t left = std::max<int64_t>(0, real_deadline_ns - monotonic_ns());
    if (left > kLongWaitNs) left -= left / kShortenBy;
    timeout = to_timespec(left);
    tp = &timeout;
  }
  Wake wake{};
  if (ppoll(fds, 2, tp, nullptr) > 0) {
    wake.input = fds[0].revents != 0;
    wake.signal = fds[1].revents != 0;
  }
  return wake;
}

void TerminalHost::service(Wake wake) {
  signals::Pending p = signals::take_pending(wake.signal);
  if (p.terminate) end_by(p.terminate);
  if (p.suspend) suspend();
  // SIGCONT after a stop the program does not catch (SIGSTOP, SIGTTOU...): the shell or a
  // program run meanwhile may have changed the terminal's modes.
  if (p.continued) take_back();
  if (p.resized || p.continued) {
    fit_to_terminal();
    repaint();
  }
  if (wake.input) read_input();
  KeyPress out[KeyDecoder::kMaxOut];
  push(out, decoder_.expire(monotonic_ns(), out));
}

void TerminalHost::read_input() {
  uint8_t buf[kReadChunk];
  for (;;) {
    ssize_t n = read(tty_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // End of file or an error: the terminal has hung up.
    if (n <= 0) end_by(SIGHUP);
    int64_t t = monotonic_ns();
    KeyPress out[KeyDecoder::kMaxOut];
    for (ssize_t k = 0; k < n; ++k) push(out, decoder_.feed(buf[k], t, out));
    // A short read took all there was; what comes later wakes the next poll.
    if (size_t(n) < sizeof buf) return;
  }
}

void TerminalHost::push(const KeyPress* presses, int n) {
  if (replaying_) {
    for (int k = 0; k < n; ++k) control(presses[k]);
    return;
  }
  // Keys typed while the game is held would act on a screen the player cannot see.
  if (clock_.held()) return;
  for (int k = 0; k < n; ++k) push_key(presses[k].codes, presses[k].n);
}

// ---- a replay -----------------------------------------------------------------------

void TerminalHost::replay(bool skip) {
  replaying_ = true;
  skipping_ = skip;
  skip_ns_ = now_ns();
}

void TerminalHost::show() {
  if (!skipping_) return;
  skipping_ = false;
  // The game's clock goes on from where the fast-forward left it, now at the pace.
  pace_.set(clock_.game_ns(monotonic_ns()), skip_ns_);
  clock_restart();
  if (divisor_ && !clock_.held()) tones_.tone(monotonic_ns(), divisor_);
  repaint();
}

void TerminalHost::control(const KeyPress& press) {
  switch (control_for(press.codes, press.n)) {
    case ReplayControl::pause:
      if (clock_.held_by(GameClock::paused))
        release(GameClock::paused);
      else
        hold(GameClock::paused);
      return;
    case ReplayControl::faster:
      pace_.change(+1, clock_.game_ns(monotonic_ns()));
      return;
    case ReplayControl::slower:
      pace_.change(-1, clock_.game_ns(monotonic_ns()));
      return;
    case ReplayControl::stop:
      throw ReplayEnded{};
    case ReplayControl::none:
      return;
  }
}

// ---- suspend and the end ------------------------------------------------------------

void TerminalHost::suspend() {
  hold(GameClock::suspended);
  // The shell may already have made its process group the foreground one. Then writing and
  // tcsetattr would raise SIGTTOU, whose stop the SIGCONT would end instead of the suspend.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before);
  give_back();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  signals::stop_self();
  // Continued. The terminal may have been resized, and what it shows is not ours.
  signals::take_pending(true);
  take_back();
  fit_to_terminal();
  release(GameClock::suspended);
  repaint();
}

// The terminal as it was found: sgr0 and rmacs, the cursor at the bottom left (where a
// terminal without an alternate screen goes on), the modes' leave strings, the start's
// termios. The bytes go after the pending output within an update's bound. Past the bound
// queue_restore puts them in its place, by a child process while flow control stops output.
// TCSANOW, not TCSADRAIN: a terminal that stopped reading must not keep the program from
// ending.
void TerminalHost::give_back() {
  writer_.release(out_);
  out_ += writer_.profile().cup(lines_ - 1, 0);
  out_ += modes_.leave;
  std::string restore = out_;
  if (!flush()) queue_restore(tty_, restore.data(), restore.size(), &restore_writer_);
  tcsetattr(tty_, TCSANOW, &start_mode_);
}

// Every mode the program set at start, again: after a suspend, and on SIGCONT after any
// other stop, when the shell or another program may have changed them.
void TerminalHost::take_back() {
  // What the terminal never took from the last give-back is moot now.
  cancel_later(restore_writer_);
  tcsetattr(tty_, TCSANOW, &program_mode_);
  out_ += modes_.enter;
  cursor_state_ = -1;
  flush();
}

void TerminalHost::close_terminal() {
  if (!open_) return;
  open_ = false;
  give_back();
}

void TerminalHost::end_by(int signo) {
  teardown::run();
  signals::die_by(signo);
}

}  // namespace rx
