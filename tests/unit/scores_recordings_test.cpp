/*
 * Checks the recordings of games from both ends: those kept beside the score table, one file per
 * game, and the one a run writes to a file as it goes. The fixture gives each test a fresh
 * directory, and run_up_to() makes the text that keep_game() stores with a record. Reading back
 * goes through read_recording() or rec::parse(), so what was written must also parse. The size
 * limit is tested in a forked child, because it holds for a whole process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hosts/terminal/run_recording.h"
#include "scores/game_recordings.h"
#include "scores/score_listing.h"
#include "scores/terminal_scores.h"
#include "support/temp_dir.h"

namespace rx::scores {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kStart = 1798070400;  // 2026-12-24T00:00:00Z

// A run's recording as the terminal keeps it, for a game from wait `start` to wait `end`.
std::string run_up_to(uint32_t start, uint32_t end) {
  // The '8' comes one wait before the game starts and belongs to the game's recording all the
  // same: with start 50 the presses lie at waits 49 and 52, and the first test counts both. start
  // must be at least 1, since start - 1 is unsigned and would wrap.
  RunRecording run("2.5.0");
  const uint8_t eight = '8';
  const uint8_t up[2] = {0, 72};
  run.press(start - 1, &eight, 1);
  run.press(start + 2, up, 2);
  return run.game(start, end);
}

class GameRecordings : public ::testing::Test {
 protected:
  GameRecordings() {
    char name[] = "/tmp/rx-recordings-XXXXXX";
    root = mkdtemp(name);
    // The state directory is not made here; the first game kept has to create it.
    place = place_from((root / "state").c_str(), nullptr);
  }
  ~GameRecordings() override {
    std::error_code e;
    // The error_code form does not throw on a failed removal; an exception leaving a destructor
    // would end the whole test program.
    fs::remove_all(root, e);
  }
  fs::path recordings() const { return fs::path(place.dir) / "recordings"; }
  // Keeps a game in a table of two per speed, with its recording beside it.
  Kept keep_game(const Record& r, const std::string& text) {
    // With two places per speed, a third game at the same speed already pushes one out. What
    // keep_recording() says goes to problem, apart from the Kept result, since a lost recording
    // does not undo a kept score.
    return keep(place, r, 2, kLockWaitMs, nullptr, [&](int dir_fd, const Table& t) {
      problem = keep_recording(dir_fd, place.dir, r, text, t);
    });
  }
  fs::path root;
  Place place;
  std::string problem;
};

TEST_F(GameRecordings, EachKeptGameKeepsItsOwnAndLosesItWithItsPlace) {
  const Record first{8, 100, 2, kStart}, second{8, 300, 3, kStart + 1},
      third{8, 200, 2, kStart + 2};
  ASSERT_TRUE(keep_game(first, run_up_to(10, 40)).ok);
  ASSERT_TRUE(keep_game(second, run_up_to(50, 90)).ok);
  EXPECT_EQ(problem, "");
  // The file name is the record's four fields joined by dashes, so it can be told from the table
  // alone.
  EXPECT_TRUE(fs::exists(recordings() / "8-100-2-1798070400"));
  rec::Parsed p = read_recording(place, second);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.recording.start, 50u);
  EXPECT_EQ(p.recording.end_wait, 90u);
  EXPECT_EQ(p.recording.presses.size(), 2u);
  // The third pushes the first out of the table, and its recording goes with it.
  ASSERT_TRUE(keep_game(third, run_up_to(100, 150)).ok);
  EXPECT_FALSE(fs::exists(recordings() / recording_name(first)));
  EXPECT_TRUE(read_recording(place, third).ok);
  EXPECT_EQ(read_recording(place, first).error, "the game has no recording");
  // Only its own names: nothing else in the directory is touched.
  std::ofstream(recordings() / "notes.txt") << "mine\n";
  // The table held 300 and 200 before this game; 400 pushes out the 200, which leaves the
  // recordings of 300 and 400 beside the notes.
  ASSERT_TRUE(keep_game({8, 400, 4, kStart + 3}, run_up_to(160, 170)).ok);
  EXPECT_TRUE(fs::exists(recordings() / "notes.txt"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(recordings())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"8-300-3-1798070401", "8-400-4-1798070403", "notes.txt"}));
}

TEST_F(GameRecordings, ARecordingThatCannotBeKeptCostsNotTheTable) {
  fs::create_directories(place.dir);
  // A plain file under the directory's name makes opening it as a directory fail, while the table
  // next to it can still be written.
  std::ofstream(recordings()) << "a file where the directory goes\n";
  TerminalScores s(place);
  s.game_ended({8, 120, 2}, kStart, run_up_to(10, 40));
  const Found found = look(place);
  ASSERT_EQ(found.kind, Found::Kind::table);
  EXPECT_EQ(found.table.of_speed(8).size(), 1u);
  EXPECT_NE(s.after_farewell().find("ringelix: the game's recording could not be kept: cannot "
                                    "open " +
                                    recordings().string() + ": Not a directory\n"),
            std::string::npos)
      << s.after_farewell();
}

TEST_F(GameRecordings, TheListingMarksOnlyTheGamesThatReplay) {
  const Record kept{8, 300, 3, kStart}, damaged{8, 100, 1, kStart + 1};
  ASSERT_TRUE(keep_game(kept, run_up_to(10, 40)).ok);
  ASSERT_TRUE(keep_game(damaged, run_up_to(50, 60)).ok);
  // This replaces a good recording with one whose third line is wrong. The file still exists under
  // the right name, so a mark given for mere existence would show up in the row of the 100 points.
  std::ofstream(recordings() / recording_name(damaged))
      << "ringelix-recording 1\nprogram 2.5.0 1\nx\n";
  EXPECT_EQ(read_recording(place, damaged).error,
            (recordings() / recording_name(damaged)).string() + ": line 3 is not a key press");
  const Listing l =
      listing(place, look(place), [this](const Record& r) { return read_recording(place, r).ok; });
  EXPECT_NE(l.text.find("     1     300      3  "), std::string::npos);
  std::istringstream lines(l.text);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[4].substr(rows[4].size() - 3), "  *") << rows[4];
  EXPECT_NE(rows[5].back(), '*') << rows[5];
  EXPECT_EQ(rows.back(), "* recorded: ringelix --watch SPEED RANK shows the game again.");
  // Without recordings, the listing is as it always was.
  EXPECT_EQ(listing(place, look(place)).text.find('*'), std::string::npos);
}

TEST_F(GameRecordings, TheFileRecordingStopsAtTheSizeLimitWithWholeLines) {
  const fs::path file = root / "run.rec";
  const pid_t child = fork();
  if (child == 0) {
    // The header (37 bytes) and two lines of eight fill the limit exactly; the third is past it.
    rlimit lim{53, 53};
    // Going past the limit raises SIGXFSZ, which by default ends the process; the parent's
    // WIFEXITED check tells that apart from an ordinary exit.
    setrlimit(RLIMIT_FSIZE, &lim);
    RunRecording run("2.5.0");
    if (!run.open_file(file, false).empty()) _exit(2);
    const uint8_t up[2] = {0, 72};
    for (uint32_t w = 10; w < 100; w += 10) run.press(w, up, 2);
    run.end(120);
    // _exit runs no destructors, so the child leaves the fixture's directory in place for the
    // parent to read.
    _exit(run.problem().find("stopped early: File too large") != std::string::npos ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = slurp(file);
  // Each line gives the waits since the press before it: the presses at 10 and 20 both read as 10.
  // No end line may follow, although end(120) was called after the write had failed.
  EXPECT_EQ(text, "ringelix-recording 1\nprogram 2.5.0 1\n10 0 72\n10 0 72\n");
  rec::Parsed p = rec::parse(text);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_FALSE(p.recording.ended);
}

TEST_F(GameRecordings, TheFileRecordingRefusesWhatItMustNotWriteOver) {
  const fs::path file = root / "mine";
  std::ofstream(file) << "mine\n";
  RunRecording run("2.5.0");
  EXPECT_EQ(run.open_file(file, false), file.string() + " exists; --force writes over it");
  fs::create_symlink(file, root / "link");
  RunRecording through_link("2.5.0");
  EXPECT_EQ(through_link.open_file(root / "link", true),
            (root / "link").string() + " is a symbolic link; it is not written through");
  RunRecording dir("2.5.0");
  EXPECT_EQ(dir.open_file(root, true), "cannot record to " + root.string() + ": Is a directory");
  // Checked before the forced open, so that a refused open which had emptied the file, directly or
  // through the link, would be seen.
  EXPECT_EQ(slurp(file), "mine\n");
  RunRecording forced("2.5.0");
  EXPECT_EQ(forced.open_file(file, true), "");
  forced.end(7);
  EXPECT_EQ(slurp(file), "ringelix-recording 1\nprogram 2.5.0 1\nend 7\n");
}

}  // namespace
}  // namespace rx::scores
