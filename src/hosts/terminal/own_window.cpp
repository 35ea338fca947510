#include "hosts/terminal/own_window.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "hosts/common/monotonic.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/tty_output.h"

namespace rx::own_window {

namespace {

// The X library's few calls used here, loaded at run time: a game on a terminal without a
// display needs no X library, and the package does not depend on it. Only plain values
// cross: the display is opaque, a window is a number.
struct XLibrary {
  using ErrorHandler = int (*)(void*, void*);
  void* (*open_display)(const char*);
  int (*get_geometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*,
                      unsigned*, unsigned*);
  int (*resize_window)(void*, unsigned long, unsigned, unsigned);
  ErrorHandler (*set_error_handler)(ErrorHandler);
  int (*close_display)(void*);
};

template <typename Fn>
bool find(void* handle, Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  return fn != nullptr;
}

// The library's default handler ends the program on a window that is gone.
int ignore_error(void*, void*) {
  return 0;
}

// The terminal's window on the X server, grown by whole cells. Only a window whose size is the
// one the terminal gives its pty in pixels is taken for the terminal's: a WINDOWID inherited
// from another terminal (the game in tmux in an xterm) names a window that is not ours. Its
// cell is taken as its size over its cells, rounded down: at least the real cell, since any
// border and bar only add.
void resize_x_window(const winsize& ws, int want_rows, int want_cols) {
  const int rows = ws.ws_row, cols = ws.ws_col;
  const char* display_name = std::getenv("DISPLAY");
  const char* window_id = std::getenv("WINDOWID");
  if (!display_name || !*display_name || !window_id || !*window_id) return;
  char* end = nullptr;
  const unsigned long window = std::strtoul(window_id, &end, 0);
  if (*end || window == 0) return;
  void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return;
  XLibrary x{};
  if (find(handle, x.open_display, "XOpenDisplay") &&
      find(handle, x.get_geometry, "XGetGeometry") &&
      find(handle, x.resize_window, "XResizeWindow") &&
      find(handle, x.set_error_handler, "XSetErrorHandler") &&
      find(handle, x.close_display, "XCloseDisplay")) {
    if (void* display = x.open_display(display_name)) {
      XLibrary::ErrorHandler before = x.set_error_handler(ignore_error);
      unsigned long root = 0;
      int left = 0, top = 0;
      unsigned width = 0, height = 0, border = 0, depth = 0;
      if (x.get_geometry(display, window, &root, &left, &top, &width, &height, &border, &depth) &&
          width == ws.ws_xpixel && height == ws.ws_ypixel) {
        const unsigned cell_w = width / unsigned(cols), cell_h = height / unsigned(rows);
        if (cell_w > 0 && cell_h > 0)
          x.resize_window(display, window, width + unsigned(want_cols - cols) * cell_w,
                          height + unsigned(want_rows - rows) * cell_h);
      }
      x.close_display(display);  // sends the request, and takes its errors here
      x.set_error_handler(before);
    }
  }
  dlclose(handle);
}

// A signal that ends the program, noted while the last words wait for their key.
volatile sig_atomic_t ending_signal = 0;
void note_ending(int signo) {
  ending_signal = signo;
}
constexpr int kEnding[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

constexpr char kCloseLine[] = "\nTaste druecken, um das Fenster zu schliessen.";

}  // namespace

void ask_for_size(int tty, int want_rows, int want_cols, int wake_fd, long long wait_ns) {
  winsize ws{};
  if (ioctl(tty, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  const int rows = ws.ws_row, cols = ws.ws_col;
  if (rows >= want_rows && cols >= want_cols) return;
  want_rows = std::max(rows, want_rows);
  want_cols = std::max(cols, want_cols);
  // Both ways at once: each asks for the same size from the same start, so a terminal that
  // follows both ends as one that follows either.
  char request[32];
  const int n = std::snprintf(request, sizeof request, "\x1b[8;%d;%dt", want_rows, want_cols);
  write_within(tty, request, size_t(n), monotonic_ns() + TerminalHost::kStallNs);
  resize_x_window(ws, want_rows, want_cols);
  // A terminal that follows neither leaves the game to say what size it needs.
  pollfd fd{wake_fd, POLLIN, 0};
  const timespec timeout = to_timespec(wait_ns);
  ppoll(&fd, 1, &timeout, nullptr);
}

void keep_until_a_key() {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty < 0) return;
  termios before{};
  if (tcgetattr(tty, &before) != 0) {
    close(tty);
    return;
  }
  // The ending signals are taken only inside the wait (ppoll's mask), so that one that comes
  // before it is not lost; each one found at its default action and not blocked.
  sigset_t ending, outside;
  sigemptyset(&ending);
  pthread_sigmask(SIG_BLOCK, nullptr, &outside);
  struct sigaction found[std::size(kEnding)];
  for (size_t k = 0; k < std::size(kEnding); ++k) {
    sigaction(kEnding[k], nullptr, &found[k]);
    if (found[k].sa_handler != SIG_DFL || sigismember(&outside, kEnding[k])) continue;
    sigaddset(&ending, kEnding[k]);
    struct sigaction sa {};
    sa.sa_handler = note_ending;
    sigemptyset(&sa.sa_mask);
    sigaction(kEnding[k], &sa, nullptr);
  }
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  termios quiet = before;
  quiet.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  tcsetattr(tty, TCSANOW, &quiet);
  tcflush(tty, TCIFLUSH);  // a key typed before the line says what it does
  write_within(tty, kCloseLine, sizeof kCloseLine - 1, monotonic_ns() + TerminalHost::kStallNs);

  sigset_t inside = outside;
  for (int s : kEnding)
    if (sigismember(&ending, s)) sigdelset(&inside, s);
  pollfd fd{tty, POLLIN, 0};
  while (!ending_signal) {
    int r = ppoll(&fd, 1, nullptr, &inside);
    // A key, the end of the terminal, or an error: nothing more to wait for.
    if (r > 0 || (r < 0 && errno != EINTR)) break;
  }
  // The key is taken here, not left for the shell.
  char key[64];
  while (read(tty, key, sizeof key) > 0) continue;
  tcsetattr(tty, TCSANOW, &before);
  close(tty);
  for (size_t k = 0; k < std::size(kEnding); ++k) sigaction(kEnding[k], &found[k], nullptr);
  if (ending_signal) signals::die_by(ending_signal);
  pthread_sigmask(SIG_SETMASK, &outside, nullptr);
}

}  // namespace rx::own_window
