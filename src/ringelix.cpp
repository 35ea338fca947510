// The process entry: answers --help, --version and --scores without touching the terminal,
// refuses any other argument, and otherwise hands the game's main to the terminal host, with
// the best scores kept beside it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "core/globals.h"
#include "hosts/common/visible_text.h"
#include "hosts/terminal/own_window.h"
#include "hosts/terminal/process_start.h"
#include "hosts/terminal/terminal_session.h"
#include "platform/wait_hook.h"
#include "scores/game_watch.h"
#include "scores/score_listing.h"
#include "scores/terminal_scores.h"
#include "ui/menu.h"

namespace {

constexpr const char* kHelp =
    "Usage: ringelix [OPTION]\n"
    "A snake game for an 80x25 colour text screen.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --scores    show the best scores and exit\n"
    "  --window    play in a terminal window of its own, as the desktop entry starts\n"
    "              it: the window is asked for 80x25, and closes only at a key\n"
    "\n"
    // keys: from data/keys.toml
    "Keys in the menu:\n"
    "  1 to 8       start a game at that speed (1 slowest, 8 fastest)\n"
    "  + and -      change the snake's colour\n"
    "  s            switch the sound effects on or off (they are off at start)\n"
    "  Escape       leave the game; its farewell stays on the screen\n"
    "Keys in play:\n"
    "  cursor keys  steer the snake\n"
    "  Escape       back to the menu\n"
    "  l            skip to the next level\n"
    // keys: end
    "\n"
    "Speeds (milliseconds per step; the number also multiplies the score):\n"
    "  1 500   2 300   3 200   4 150   5 100   6 75   7 50   8 50\n"
    "\n"
    "The terminal needs at least 80 columns and 25 rows; in a smaller one the game\n"
    "waits until it is large enough. A UTF-8 locale shows the real glyphs; elsewhere\n"
    "they fall back to line-drawing characters and ASCII.\n"
    "\n"
    "Environment:\n"
    "  TERM            the terminal type; it must be able to position the cursor\n"
    "  LANG, LC_ALL    the locale; UTF-8 for the real glyphs\n"
    "  RINGELIX_AUDIO  where the sound goes: unset, ALSA's default device (which\n"
    "                  PipeWire or PulseAudio take over where they run); \"none\", no\n"
    "                  sound, the audio library not even loaded; any other value, an\n"
    "                  ALSA PCM name or definition (e.g. plughw:1). Without a device\n"
    "                  the game runs silent.\n"
    "\n"
    "Best scores: the best 10 games of each speed are kept in\n"
    "$XDG_STATE_HOME/ringelix/scores (~/.local/state/ringelix/scores when\n"
    "XDG_STATE_HOME is unset or not an absolute path). Where that cannot be written\n"
    "the game plays as always and says why after its farewell, on standard error.\n"
    "\n"
    "Exit status: 0 when left with Escape from the menu; 1 when there is no terminal\n"
    "to play on, standard output cannot be written or --scores finds no table to\n"
    "read; 2 when the command line is wrong; 128 plus the signal's number when ended\n"
    "by a signal.\n";

constexpr const char* kVersion =
    "ringelix " RINGELIX_VERSION
    "\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Prints text on standard output; a write error is reported as command-line tools do.
int answer(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "ringelix: write error: %s\n", rx::visible(std::strerror(errno)).c_str());
  return 1;
}

rx::scores::Place score_place() {
  return rx::scores::place_from(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

int show_scores() {
  rx::scores::Place place = score_place();
  rx::scores::Listing l = rx::scores::listing(place, rx::scores::look(place));
  int status = answer(l.text.c_str());
  return status != 0 ? status : l.ok ? 0 : 1;
}

// The game's end is read from its state at the waits it makes; the score is kept at the
// wait for a key that follows, so that the file's work never runs in the game's time.
rx::scores::GameWatch watch;
std::optional<rx::scores::TerminalScores> kept_scores;

void at_wait(rx::WaitKind kind) {
  if (auto end = watch.at_wait(kind, rx::level, rx::points, rx::speedlevel))
    kept_scores->game_ended(*end, std::time(nullptr));
}

enum class Action { play, help, version, scores, window };

// Every option there is: its long name, its short letter (0 for none), what it does.
struct Option {
  const char* name;
  char letter;
  Action action;
};
constexpr Option kOptions[] = {
    {"--help", 'h', Action::help},
    {"--version", 0, Action::version},
    {"--scores", 0, Action::scores},
    {"--window", 0, Action::window},
};

const Option* find_option(const char* arg) {
  for (const Option& o : kOptions) {
    if (std::strcmp(arg, o.name) == 0) return &o;
    if (o.letter && arg[0] == '-' && arg[1] == o.letter && arg[2] == 0) return &o;
  }
  return nullptr;
}

// Whether two descriptors are the same file: 2>&1 into a file or a pipe.
bool same_file(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// What is said after the farewell. Off a terminal the farewell ends without a newline; on
// the same file as standard output, the first line said must not run on from it.
void say_after_farewell(std::string said) {
  if (said.empty()) return;
  if (!isatty(STDOUT_FILENO) && same_file(STDOUT_FILENO, STDERR_FILENO)) said.insert(0, "\n");
  std::fputs(said.c_str(), stderr);
}

// Command-line conventions: a wrong argument is named, with where to find help, and ends
// the program with status 2 before the terminal is touched.
constexpr int kUsageStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a descriptor the program opens must not become its
  // standard input, output or error.
  rx::fill_standard_descriptors();
  // The locale's character set decides which bytes of an argument or a path can be shown
  // as they are.
  std::setlocale(LC_CTYPE, "");
  Action action = Action::play;
  bool in_own_window = false;
  for (int k = 1; k < argc; ++k) {
    const Option* o = find_option(argv[k]);
    if (!o) {
      std::fprintf(stderr,
                   "ringelix: unrecognized option '%s'\n"
                   "Try 'ringelix --help' for more information.\n",
                   rx::visible(argv[k]).c_str());
      return kUsageStatus;
    }
    if (o->action == Action::window)
      in_own_window = true;
    else if (action == Action::play)
      action = o->action;
  }
  if (action == Action::help) return answer(kHelp);
  if (action == Action::version) return answer(kVersion);
  if (action == Action::scores) return show_scores();
  if (std::string why = rx::make_stack_room(); !why.empty()) {
    std::fprintf(stderr, "ringelix: %s\n", why.c_str());
    return 1;
  }
  kept_scores.emplace(score_place());
  rx::set_wait_hook(at_wait);
  int status = rx::run_on_terminal(rx::main, in_own_window);
  rx::set_wait_hook(nullptr);
  say_after_farewell(kept_scores->after_farewell());
  if (in_own_window) rx::own_window::keep_until_a_key();
  return status;
}
