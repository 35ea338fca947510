#include "hosts/terminal/terminal_session.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "hosts/common/monotonic.h"
#include "hosts/common/visible_text.h"
#include "hosts/terminal/audio/audio.h"
#include "hosts/terminal/own_window.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/teardown.h"
#include "hosts/terminal/term_profile.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/terminfo.h"
#include "hosts/terminal/tty_output.h"
#include "platform/console.h"
#include "platform/host.h"

namespace rx {

namespace {

// How long a window asked to grow is given before the game starts at the size it has.
constexpr long long kGrowWaitNs = 300'000'000;

int refuse(const std::string& why) {
  std::fprintf(stderr, "ringelix: %s\n", visible(why).c_str());
  return 1;
}

// The speaker on the audio device, which the session opens and closes.
class AudioTones final : public ToneOutput {
 public:
  void tone(int64_t t_ns, uint16_t divisor) override { audio_tone(t_ns, divisor); }
};

// What a fault's handler gives back, made at start since a handler cannot allocate: sgr0
// and the modes' leave strings, and the start's termios.
struct CrashRestore {
  int tty = -1;
  pid_t writer = 0;
  std::string bytes;
  termios mode{};
};
CrashRestore crash_restore;

// The undo steps, one for each thing taken.
void close_tty(void* fd) {
  close(*static_cast<int*>(fd));
}
void unload_terminfo(void*) {
  terminfo::unload();
}
void uninstall_signals(void*) {
  signals::uninstall();
}
void close_audio(void*) {
  audio_close();
}
void kill_audio(void*) {
  audio_kill_from_signal();
}
void give_terminal_back_from_signal(void*) {
  queue_restore(crash_restore.tty, crash_restore.bytes.data(), crash_restore.bytes.size(),
                &crash_restore.writer);
  tcsetattr(crash_restore.tty, TCSANOW, &crash_restore.mode);
}
// Once the host stands, it gives back what it set. Before that (its constructor sets the
// modes), the fault's restore does.
void give_terminal_back(void* host) {
  auto& h = *static_cast<std::optional<TerminalHost>*>(host);
  if (h)
    h->close_terminal();
  else
    give_terminal_back_from_signal(nullptr);
}

// Writes all the bytes to standard output or standard error, or returns false. A terminal
// gets them within an update's bound, and none once it has stalled: the exit never waits on
// it. A terminal is written through a descriptor of the program's own: O_NONBLOCK on it
// leaves the shell's open file description untouched.
bool write_out(int fd, const std::string& bytes, bool terminal_stalled) {
  int own = -1;
  if (isatty(fd)) {
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    own = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own >= 0) fd = own;
  }
  int64_t give_up = monotonic_ns() + (terminal_stalled ? 0 : TerminalHost::kStallNs);
  bool whole = write_within(fd, bytes.data(), bytes.size(), give_up) == bytes.size();
  int e = errno;
  if (own >= 0) close(own);
  errno = e;
  return whole;
}

}  // namespace

// Non-canonical and unechoed: keys byte by byte, Enter as CR. No ONLCR: the writer positions
// the cursor itself. No IXON: Ctrl-S is a key, not flow control that stops the game's output
// while its clock runs on. ISIG stays: Ctrl-C and Ctrl-Z still signal.
termios program_mode(termios mode) {
  mode.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL);
  mode.c_lflag |= ISIG;
  mode.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON);
  mode.c_oflag &= ~tcflag_t(ONLCR);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

int run_on_terminal(int (*game_main)(), void (*ready)(TerminalHost& host), bool in_own_window) {
  std::setlocale(LC_ALL, "");
  const bool utf8 = locale_is_utf8();

  // One descriptor for both ways, non-blocking: no write to the terminal may wait on it
  // without a bound, and the host reads what is there.
  static int tty = -1;
  tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty < 0)
    return refuse(std::string("no terminal to play on: /dev/tty: ") + std::strerror(errno));
  teardown::push(close_tty, nullptr, &tty);

  // Each refusal gives back what was taken so far.
  auto refuse_after = [](const std::string& why) {
    teardown::run();
    return refuse(why);
  };
  if (std::string why = terminfo::load(tty); !why.empty()) return refuse_after(why);
  teardown::push(unload_terminfo, nullptr, nullptr);

  termios start{};
  if (tcgetattr(tty, &start) != 0)
    return refuse_after(std::string("cannot set the terminal's mode: ") + std::strerror(errno));
  signals::note_start();
  if (!signals::install())
    return refuse_after(std::string("cannot watch for signals: ") + std::strerror(errno));
  teardown::push(uninstall_signals, nullptr, nullptr);

  TermModes modes = load_term_modes();
  TermProfile profile = load_term_profile();
  crash_restore.tty = tty;
  crash_restore.bytes = profile.sgr0 + modes.leave;
  crash_restore.mode = start;

  // A window opened at the terminal's default size, often a row short, may grow before the
  // host reads its size; the wait is short, since a terminal that follows does at once.
  if (in_own_window) own_window::ask_for_size(tty, kRows, kCols, signals::wake_fd(), kGrowWaitNs);

  // Wake-ups on time to the microsecond, not within the kernel's default 50 us of slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  // No audio, whatever the reason, is a silent game.
  audio_open();
  teardown::push(close_audio, kill_audio, nullptr);
  AudioTones tones;

  std::optional<TerminalHost> host;
  teardown::push(give_terminal_back, give_terminal_back_from_signal, &host);
  int status;
  try {
    host.emplace(tty, utf8, std::move(profile), std::move(modes), start, program_mode(start),
                 tones);
    set_host(&*host);
    if (ready) ready(*host);
    status = game_main();
  } catch (const ReplayEnded&) {
    status = 0;
  } catch (...) {
    teardown::run();
    throw;
  }
  // Where the terminal has no alternate screen (the Linux console), what the game drew last
  // stays: its final clear, not the frame before it.
  host->present(screen());
  teardown::run();
  // Asked to end while the terminal was given back: ended by that signal, as in play.
  if (int signo = signals::ending()) signals::die_by(signo);

  std::string farewell = host->stdout_bytes();
  // On a terminal the shell's prompt must not run into the farewell's last line.
  if (!farewell.empty() && farewell.back() != '\n' && isatty(STDOUT_FILENO)) farewell += '\n';
  if (!write_out(STDOUT_FILENO, farewell, host->stalled())) {
    // A terminal that takes no output gets the message only where it has room for it.
    const char* why = errno == EAGAIN ? "the terminal takes no output" : std::strerror(errno);
    write_out(STDERR_FILENO, std::string("ringelix: write error: ") + visible(why) + "\n", true);
    return 1;
  }
  return status;
}

}  // namespace rx
