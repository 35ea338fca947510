#include "platform/terminal/terminal_host.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio/audio.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/terminal/colour_map.h"
#include "platform/terminal/curses_host.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/term_profile.h"
// Last: term.h defines macros with everyday names.
#include <term.h>

namespace rx {

namespace {

struct Tty {
  FILE* out = nullptr;
  FILE* in = nullptr;
  ~Tty() {
    if (out) std::fclose(out);
    if (in) std::fclose(in);
  }
};

int refuse(const std::string& why) {
  std::fprintf(stderr, "ringelix: %s\n", why.c_str());
  return 1;
}

// Why the terminal named by TERM cannot show the game, or "" when it can. Asks the terminal
// database only; nothing reaches the terminal.
std::string unusable_term(int fd) {
  const char* term = std::getenv("TERM");
  if (!term || !*term) return "TERM is not set; cannot play without knowing the terminal";
  int err = 0;
  if (setupterm(term, fd, &err) != OK)
    return std::string("unknown terminal type '") + term + "' (TERM); cannot play on it";
  const char* cup = tigetstr("cup");
  bool addressable = cup && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable)
    return std::string("terminal type '") + term +
           "' (TERM) cannot position the cursor; cannot play on it";
  return "";
}

std::string capability(const char* name) {
  const char* s = tigetstr(name);
  return s && s != reinterpret_cast<char*>(-1) ? s : "";
}

void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

}  // namespace

int run_on_terminal(int (*game_main)()) {
  std::setlocale(LC_ALL, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  Tty tty;
  tty.out = std::fopen("/dev/tty", "w");
  tty.in = tty.out ? std::fopen("/dev/tty", "r") : nullptr;
  if (!tty.in)
    return refuse(std::string("no terminal to play on: /dev/tty: ") + std::strerror(errno));
  int out_fd = fileno(tty.out);
  int in_fd = fileno(tty.in);
  if (std::string why = unusable_term(out_fd); !why.empty()) return refuse(why);

  signals::note_start(out_fd);
  SCREEN* term_screen = newterm(nullptr, tty.out, tty.in);
  if (!term_screen)
    return refuse(std::string("cannot open the terminal (TERM=") + std::getenv("TERM") + ")");
  set_term(term_screen);
  // A crash restores what a signal handler can: attributes off, cursor shown, keypad back in
  // its usual mode, the user's screen back.
  signals::set_reset_sequence(
      (capability("sgr0") + capability("cnorm") + capability("rmkx") + capability("rmcup"))
          .c_str());

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Ctrl-S would stop the game's output while its clock runs on; as a key it does nothing.
  // Saved as the program's mode, so that it holds again after a suspend.
  termios mode;
  if (tcgetattr(in_fd, &mode) == 0) {
    mode.c_iflag &= ~tcflag_t(IXON);
    tcsetattr(in_fd, TCSANOW, &mode);
    def_prog_mode();
  }
  // The keypad in application mode, so that its Enter is told from Ctrl-J and its keys from
  // the digits' row alike on every terminal. The host reads the tty's bytes itself; curses
  // never reads them and must not hold a refresh back while some wait.
  keypad(stdscr, TRUE);
  typeahead(-1);
  fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
  // The host's writer sends the terminal's colour strings itself; the terminal library's
  // colour pairs are not used.
  ColourDepth depth = colour_depth(has_colors(), tigetnum("colors"));
  leaveok(stdscr, TRUE);

  signals::install();
  // Wake-ups on time to the microsecond, not within the kernel's default 50 us of slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  audio_open();

  TermProfile profile = load_term_profile(depth);
  CursesHost host(in_fd, out_fd, utf8, profile);
  set_host(&host);
  int status;
  try {
    status = game_main();
  } catch (...) {
    host.close_terminal();
    signals::uninstall();
    throw;
  }
  // Where the terminal has no screen of its own for programs (the Linux console), what the
  // game drew last stays: its final clear, not the frame before it.
  host.present(screen());
  host.close_terminal();
  delscreen(term_screen);
  signals::uninstall();

  const std::string& farewell = host.stdout_bytes();
  write_all(STDOUT_FILENO, farewell);
  // On a terminal the shell's prompt must not run into the farewell's last line.
  if (!farewell.empty() && farewell.back() != '\n' && isatty(STDOUT_FILENO))
    write_all(STDOUT_FILENO, "\n");
  return status;
}

}  // namespace rx
