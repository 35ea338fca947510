// The process entry: answers --help, --version and --scores without touching the terminal,
// refuses any other argument, and otherwise hands the game's main to the terminal host, with
// the best scores and the run's recording kept beside it; or replays a recording, on the
// terminal or into an asciicast file.
#include <fcntl.h>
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
#include "hosts/common/recording.h"
#include "hosts/common/replay_pace.h"
#include "hosts/common/replay_wait.h"
#include "hosts/common/visible_text.h"
#include "hosts/terminal/cast_host.h"
#include "hosts/terminal/own_window.h"
#include "hosts/terminal/process_start.h"
#include "hosts/terminal/run_recording.h"
#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/terminal_session.h"
#include "platform/keyboard.h"
#include "platform/model.h"
#include "platform/wait_hook.h"
#include "scores/game_recordings.h"
#include "scores/game_watch.h"
#include "scores/score_listing.h"
#include "scores/terminal_scores.h"
#include "ui/menu.h"

namespace {

constexpr const char* kHelp =
    "Usage: ringelix [OPTION]...\n"
    "A snake game for an 80x25 colour text screen.\n"
    "\n"
    "  -h, --help           show this help and exit\n"
    "  --version            show the version and exit\n"
    "  --scores             show the best scores and exit; * marks the games that\n"
    "                       can be watched\n"
    "  --record FILE        play, and record the run in FILE as it goes\n"
    "  --force              with --record: write over a FILE that exists\n"
    "  --replay FILE        show a recording, with its sounds\n"
    "  --watch SPEED RANK   show a game of the best scores again\n"
    "  --window             play in a terminal window of its own, as the desktop\n"
    "                       entry starts it: the window is asked for 80x25, and\n"
    "                       closes only at a key\n"
    "  --cast OUT           with --replay or --watch: write it as an asciicast v2\n"
    "                       file instead (80x25, xterm-256color), at once; - for\n"
    "                       standard output\n"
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
    "Keys in a replay:\n"
    "  Space        pause and go on\n"
    "  + and -      double or halve the pace (1/4x to 16x)\n"
    "  Escape       end the replay\n"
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
    "Each game kept there keeps its recording beside it, in recordings/.\n"
    "\n"
    "A recording is text: the line \"ringelix-recording 1\", the program's version,\n"
    "then one line per key press with the number of the game's waits before it.\n"
    "\n"
    "Exit status: 0 when left with Escape from the menu or when a replay ends; 1\n"
    "when there is no terminal to play on, standard output cannot be written,\n"
    "--scores finds no table to read, or a recording cannot be written, read or\n"
    "replayed; 2 when the command line is wrong; 128 plus the signal's number when\n"
    "ended by a signal.\n";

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

// A game of the table can be watched when its recording is there and replays.
bool watchable(const rx::scores::Place& place, const rx::scores::Record& r) {
  return rx::scores::read_recording(place, r).ok;
}

int show_scores() {
  rx::scores::Place place = score_place();
  rx::scores::Listing l =
      rx::scores::listing(place, rx::scores::look(place),
                          [&place](const rx::scores::Record& r) { return watchable(place, r); });
  int status = answer(l.text.c_str());
  return status != 0 ? status : l.ok ? 0 : 1;
}

// The run's recording: every press as it enters the key queue. A game that ends among the
// best scores is kept with the run up to its end, from the wait at which it began.
std::optional<rx::RunRecording> recording;
rx::scores::GameStart game_start;

void note_press(const uint8_t* codes, int n) {
  recording->press(rx::waits_begun(), codes, n);
}

// The game's end is read from its state at the waits it makes; the score is kept at the
// wait for a key that follows, so that the file's work never runs in the game's time.
rx::scores::GameWatch watch;
std::optional<rx::scores::TerminalScores> kept_scores;

void at_wait(rx::WaitKind kind) {
  game_start.at_wait(rx::level, rx::waits_begun());
  if (auto end = watch.at_wait(kind, rx::level, rx::points, rx::speedlevel))
    kept_scores->game_ended(*end, std::time(nullptr),
                            recording->game(game_start.wait(), rx::waits_begun()));
}

// A replay on the terminal: the player's presses at their waits, the earlier games of a
// watched one run unseen.
std::optional<rx::rec::Player> player;
rx::TerminalHost* replay_host = nullptr;
bool showing = false;

void replay_wait(rx::WaitKind kind) {
  if (!showing && player->at_start(rx::waits_begun())) {
    showing = true;
    replay_host->show();
  }
  if (!rx::replay_at_wait(*player, kind, showing ? rx::kKeyWaitShowNs : 0)) throw rx::ReplayEnded{};
}

void ready_to_replay(rx::TerminalHost& host) {
  replay_host = &host;
  host.replay(!showing);
}

// What each option does; the options with an argument take the next one or two.
enum class Action { play, help, version, scores, record, force, replay, watch, cast, window };

// Every option there is: its long name, its short letter (0 for none), what it does, and
// how many arguments it takes.
struct Option {
  const char* name;
  char letter;
  Action action;
  int arguments;
};
constexpr Option kOptions[] = {
    {"--help", 'h', Action::help, 0},   {"--version", 0, Action::version, 0},
    {"--scores", 0, Action::scores, 0}, {"--record", 0, Action::record, 1},
    {"--force", 0, Action::force, 0},   {"--replay", 0, Action::replay, 1},
    {"--watch", 0, Action::watch, 2},   {"--cast", 0, Action::cast, 1},
    {"--window", 0, Action::window, 0},
};

const Option* find_option(const char* arg) {
  for (const Option& o : kOptions) {
    if (std::strcmp(arg, o.name) == 0) return &o;
    if (o.letter && arg[0] == '-' && arg[1] == o.letter && arg[2] == 0) return &o;
  }
  return nullptr;
}

// The command line as read: the first of --help, --version and --scores answers; else it
// plays, records, replays or casts.
struct CommandLine {
  Action answer = Action::play;  // help, version or scores: answered, all else unused
  const char* record = nullptr;
  bool force = false;
  const char* replay = nullptr;
  int watch_speed = 0;
  int watch_rank = 0;
  const char* cast = nullptr;
  bool window = false;  // a terminal window of the game's own (the desktop entry)
};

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

int usage_error(const std::string& what) {
  std::fprintf(stderr,
               "ringelix: %s\n"
               "Try 'ringelix --help' for more information.\n",
               what.c_str());
  return kUsageStatus;
}

// A failure of what the command line asked for: status 1.
int failed(const std::string& what) {
  std::fprintf(stderr, "ringelix: %s\n", what.c_str());
  return 1;
}

// A whole number from first to last, nothing else; 0 for anything else.
int small_number(const char* arg, int first, int last) {
  if (arg[0] < '1' || arg[0] > '9' || std::strlen(arg) > 2) return 0;
  const int n = std::atoi(arg);
  return n >= first && n <= last ? n : 0;
}

// Reads argv into line; returns 0, or the usage error's status once it has said it.
int read_command_line(int argc, char** argv, CommandLine& line) {
  for (int k = 1; k < argc; ++k) {
    const Option* o = find_option(argv[k]);
    if (!o) return usage_error(std::string("unrecognized option '") + rx::visible(argv[k]) + "'");
    if (argc - 1 - k < o->arguments)
      return usage_error(std::string("option '") + o->name + "' requires " +
                         (o->arguments == 1 ? "an argument" : "two arguments"));
    const char* arg = o->arguments > 0 ? argv[k + 1] : nullptr;
    switch (o->action) {
      case Action::help:
      case Action::version:
      case Action::scores:
        if (line.answer == Action::play) line.answer = o->action;
        break;
      case Action::record:
        line.record = arg;
        break;
      case Action::force:
        line.force = true;
        break;
      case Action::replay:
        line.replay = arg;
        break;
      case Action::watch:
        line.watch_speed = small_number(argv[k + 1], 1, rx::scores::kSpeedCount);
        line.watch_rank = small_number(argv[k + 2], 1, rx::scores::kKeptPerSpeed);
        if (!line.watch_speed || !line.watch_rank)
          return usage_error("--watch takes a speed (1 to 8) and a rank (1 to 10), not '" +
                             rx::visible(argv[k + 1]) + " " + rx::visible(argv[k + 2]) + "'");
        break;
      case Action::cast:
        line.cast = arg;
        break;
      case Action::window:
        line.window = true;
        break;
      case Action::play:
        break;
    }
    k += o->arguments;
  }
  if (line.answer != Action::play) return 0;
  if (line.replay && line.watch_speed) return usage_error("--replay and --watch go one at a time");
  if (line.record && (line.replay || line.watch_speed))
    return usage_error("--record goes with neither --replay nor --watch");
  if (line.force && !line.record) return usage_error("--force goes with --record");
  if (line.cast && !line.replay && !line.watch_speed)
    return usage_error("--cast goes with --replay or --watch");
  return 0;
}

// The recording that --replay or --watch names, read; "" or what is wrong with it.
std::string load_recording(const CommandLine& line) {
  rx::rec::Parsed p;
  if (line.replay) {
    std::string bytes;
    if (std::string why = rx::scores::read_recording_file(line.replay, bytes); !why.empty())
      return why;
    p = rx::rec::parse(bytes);
    if (!p.ok) return rx::visible(line.replay) + ": " + p.error;
  } else {
    rx::scores::Place place = score_place();
    rx::scores::Found found = rx::scores::look(place);
    const char* speed = rx::scores::speed_name(line.watch_speed);
    if (found.kind != rx::scores::Found::Kind::table ||
        int(found.table.of_speed(line.watch_speed).size()) < line.watch_rank)
      return "the best scores hold no game of rank " + std::to_string(line.watch_rank) +
             " at speed " + std::to_string(line.watch_speed) + " (" + speed + ")";
    const rx::scores::Record& r = found.table.of_speed(line.watch_speed)[line.watch_rank - 1];
    p = rx::scores::read_recording(place, r);
    if (!p.ok)
      return "the game of rank " + std::to_string(line.watch_rank) + " at speed " +
             std::to_string(line.watch_speed) + " cannot be watched: " + p.error;
  }
  player.emplace(std::move(p.recording));
  showing = player->at_start(1);
  return "";
}

// The replay as an asciicast, at once: the game on a virtual clock, its updates as events.
int cast(const char* out_path) {
  const bool to_stdout = std::strcmp(out_path, "-") == 0;
  std::FILE* out = stdout;
  if (!to_stdout) {
    int fd = open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 || !(out = fdopen(fd, "w"))) {
      const int e = errno;
      if (fd >= 0) close(fd);
      return failed("cannot write " + rx::visible(out_path) + ": " + rx::visible(std::strerror(e)));
    }
  }
  bool ok = rx::cast_replay(out, *player, rx::main);
  const int e = errno;
  if (!to_stdout && std::fclose(out) != 0) ok = false;
  if (!ok)
    return failed("write error on " +
                  (to_stdout ? std::string("standard output") : rx::visible(out_path)) + ": " +
                  rx::visible(std::strerror(e)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a descriptor the program opens must not become its
  // standard input, output or error.
  rx::fill_standard_descriptors();
  // The locale's character set decides which bytes of an argument or a path can be shown
  // as they are.
  std::setlocale(LC_CTYPE, "");
  CommandLine line;
  if (int status = read_command_line(argc, argv, line); status != 0) return status;
  if (line.answer == Action::help) return answer(kHelp);
  if (line.answer == Action::version) return answer(kVersion);
  if (line.answer == Action::scores) return show_scores();
  const bool replaying = line.replay || line.watch_speed;
  if (replaying) {
    if (std::string why = load_recording(line); !why.empty()) return failed(why);
    if (line.cast) return cast(line.cast);
  }
  if (std::string why = rx::make_stack_room(); !why.empty()) return failed(why);
  if (replaying) {
    rx::set_wait_hook(replay_wait);
    int status = rx::run_on_terminal(rx::main, ready_to_replay, line.window);
    rx::set_wait_hook(nullptr);
    if (line.window) rx::own_window::keep_until_a_key();
    return status;
  }
  recording.emplace(RINGELIX_VERSION);
  if (line.record)
    if (std::string why = recording->open_file(line.record, line.force); !why.empty())
      return failed(why);
  // A request to end does not wait for the score file's lock.
  kept_scores.emplace(score_place(), [] { return rx::signals::ending() != 0; });
  rx::set_press_tap(note_press);
  rx::set_wait_hook(at_wait);
  int status = rx::run_on_terminal(rx::main, nullptr, line.window);
  rx::set_wait_hook(nullptr);
  rx::set_press_tap(nullptr);
  recording->end(rx::waits_begun());
  std::string said = kept_scores->after_farewell();
  if (!recording->problem().empty()) said += "ringelix: " + recording->problem() + "\n";
  say_after_farewell(said);
  if (line.window) rx::own_window::keep_until_a_key();
  return status;
}
