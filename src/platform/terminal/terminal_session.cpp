#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/audio/audio.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/term_profile.h"
#include "platform/terminal/terminal_host.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/visible_text.h"

namespace rx {

namespace {

struct Tty {
  int fd = -1;
  ~Tty() {
    if (fd >= 0) close(fd);
  }
};

int refuse(const std::string& why) {
  std::fprintf(stderr, "ringelix: %s\n", visible(why).c_str());
  return 1;
}

// The program's mode: keys one at a time and unechoed, Enter as 13, no output translation
// (the writer positions the cursor itself), and Ctrl-S a key that does nothing rather than
// one that stops the game's output while its clock runs on. Ctrl-C and Ctrl-Z still signal.
termios program_mode(termios mode) {
  mode.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL);
  mode.c_lflag |= ISIG;
  mode.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON);
  mode.c_oflag &= ~tcflag_t(ONLCR);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

// Standard output's bytes, all of them or an error.
bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

int run_on_terminal(int (*game_main)()) {
  std::setlocale(LC_ALL, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // One descriptor for both ways, non-blocking: no write to the terminal may wait on it
  // without a bound, and the host reads what is there.
  Tty tty;
  tty.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty.fd < 0)
    return refuse(std::string("no terminal to play on: /dev/tty: ") + std::strerror(errno));
  if (std::string why = terminfo::load(tty.fd); !why.empty()) return refuse(why);

  signals::note_start(tty.fd);
  termios start{};
  if (tcgetattr(tty.fd, &start) != 0) {
    int e = errno;
    terminfo::unload();
    return refuse(std::string("cannot set the terminal's mode: ") + std::strerror(e));
  }
  if (!signals::install()) {
    int e = errno;
    terminfo::unload();
    return refuse(std::string("cannot watch for signals: ") + std::strerror(e));
  }
  TermModes modes = load_term_modes();
  TermProfile profile = load_term_profile();
  // A crash restores what a signal handler can: attributes off, cursor shown, keypad back in
  // its usual mode, the user's screen back.
  signals::set_reset_sequence((profile.sgr0 + modes.leave).c_str());

  // Wake-ups on time to the microsecond, not within the kernel's default 50 us of slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  // No audio, whatever the reason, is a silent game.
  audio_open();

  TerminalHost host(tty.fd, utf8, std::move(profile), std::move(modes), start, program_mode(start));
  set_host(&host);
  int status;
  try {
    status = game_main();
  } catch (...) {
    host.close_terminal();
    signals::uninstall();
    terminfo::unload();
    throw;
  }
  // Where the terminal has no screen of its own for programs (the Linux console), what the
  // game drew last stays: its final clear, not the frame before it.
  host.present(screen());
  host.close_terminal();
  signals::uninstall();
  terminfo::unload();

  std::string farewell = host.stdout_bytes();

  // On a terminal the shell's prompt must not run into the farewell's last line.
  if (!farewell.empty() && farewell.back() != '\n' && isatty(STDOUT_FILENO)) farewell += '\n';
  if (!write_all(STDOUT_FILENO, farewell)) {
    std::fprintf(stderr, "ringelix: write error: %s\n", visible(std::strerror(errno)).c_str());
    return 1;
  }
  return status;
}

}  // namespace rx
