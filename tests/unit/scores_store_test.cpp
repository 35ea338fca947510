/*
 * Runs the score store on real directories and checks what each outcome leaves there: the table,
 * its new copy, the lock and a file moved aside. keep() adds a game, look() reads the table back,
 * and the fixture gives each test a place of its own. An fsync defined here stands in front of the
 * system's, which lets a test step in between the writing of a new table and its rename. Tests
 * that need rival processes, limits or mounts fork, and the child answers by exit status or
 * through a pipe, because a check that fails in a child is not counted in the parent.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "scores/score_store.h"
#include "support/temp_dir.h"

// Every fsync of this test program passes here: a test sees what reached the disk, in which
// order, and can act at that moment as another program would.
namespace {
// The fsync below has no object to ask, so its switch, its log and its callback are globals.
// SyncWatch sets and clears them; with the switch off, a sync passes straight through.
bool watching_syncs = false;
std::vector<std::string> synced;
std::function<void(const std::string&)> at_sync;
}  // namespace

// With C linkage and the library's signature, this definition is the one the linker binds the
// store's calls to, with no change to the store.
extern "C" int fsync(int fd) {
  if (watching_syncs) {
    char path[512] = {};
    // Linux keeps a link in /proc/self/fd for each open descriptor. It gives the file's name at
    // this moment, so a file synced before its rename shows up under its temporary name.
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminating zero; the zeroed buffer and the one byte held back supply it.
    // On failure the path is logged as empty.
    if (readlink(link.c_str(), path, sizeof path - 1) < 0) path[0] = 0;
    synced.push_back(path);
    // The callback runs before the real sync, while the caller is still waiting in fsync, so
    // whatever it changes on disk is there when the caller goes on.
    if (at_sync) at_sync(path);
  }
  // The system call is made directly, since calling fsync here would call this function again.
  return int(syscall(SYS_fsync, fd));
}

namespace rx::scores {
namespace {

namespace fs = std::filesystem;
constexpr std::time_t kStart = 1798070400;  // 2026-12-24T00:00:00Z

void spit(const fs::path& p, const std::string& text) {
  // The stream is a temporary and closes at the end of the statement, so the text is in the file
  // when spit returns. An existing file is emptied first.
  std::ofstream(p, std::ios::binary) << text;
}

class ScoreStore : public ::testing::Test {
 protected:
  ScoreStore() {
    root = make_temp_dir("rx-scores");
    // Only the root exists so far; the state directory is left for keep() to make, or for a test
    // that needs something in it beforehand.
    place = place_from((root / "state").c_str(), nullptr);
  }
  ~ScoreStore() override {
    std::error_code e;
    fs::remove_all(root, e);
  }
  fs::path file() const { return place.file(); }
  fs::path root;
  Place place;
};

// While it lives, each fsync is noted and handed to on_sync.
struct SyncWatch {
  explicit SyncWatch(std::function<void(const std::string&)> on_sync = nullptr) {
    synced.clear();
    at_sync = std::move(on_sync);
    // Switched on last, when the log is empty and the callback in place.
    watching_syncs = true;
  }
  // Runs also when a failed ASSERT leaves the test early, so no callback outlives its test.
  // Callbacks hold references to locals, which must therefore be declared before the watch: they
  // are then destroyed after it.
  ~SyncWatch() {
    watching_syncs = false;
    at_sync = nullptr;
  }
};

TEST(ScorePlace, FromTheEnvironment) {
  // The first argument plays XDG_STATE_HOME, the second HOME; the first wins when it is an
  // absolute path.
  EXPECT_EQ(place_from("/s", "/h").dir, "/s/ringelix");
  EXPECT_EQ(place_from("relative", "/h").dir, "/h/.local/state/ringelix")
      << "a relative XDG_STATE_HOME counts as unset";
  EXPECT_EQ(place_from("", "/h").dir, "/h/.local/state/ringelix");
  EXPECT_EQ(place_from(nullptr, nullptr).problem, "HOME is not set");
  EXPECT_EQ(place_from(nullptr, "").problem, "HOME is not set");
  // The escape byte comes back as the two characters \e, so printing the message sends the
  // terminal no control sequence.
  EXPECT_EQ(place_from(nullptr, "h\x1b[2J").problem, "HOME (h\\e[2J) is not an absolute path");
}

TEST_F(ScoreStore, MakesItsDirectoryPrivateAndKeepsEveryGameInOrder) {
  // None of a, b and ringelix exists yet. The loop below checks all three, as a parent directory
  // made on the way must be as private as the last one.
  place = place_from((root / "a" / "b").c_str(), nullptr);
  Kept k = keep(place, {8, 585, 3, kStart});
  ASSERT_TRUE(k.ok) << k.problem;
  EXPECT_EQ(k.rank, 1);
  for (const fs::path& d : {root / "a", root / "a" / "b", root / "a" / "b" / "ringelix"})
    EXPECT_EQ(fs::status(d).permissions(), fs::perms::owner_all) << d;
  EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(keep(place, {8, 600, 4, kStart + 1}).rank, 1);
  // The order is now 600, 585, 585: a tie goes behind the game that was there first, which gives
  // rank 3 and leaves the older 585 at index 1.
  EXPECT_EQ(keep(place, {8, 585, 2, kStart + 2}).rank, 3);
  Found f = look(place);
  ASSERT_EQ(f.kind, Found::Kind::table) << f.detail;
  ASSERT_EQ(f.table.of_speed(8).size(), 3u);
  EXPECT_EQ(f.table.of_speed(8)[1], (Record{8, 585, 3, kStart}));
  EXPECT_EQ(slurp(file()).substr(0, 18), "ringelix scores 1\n");
  EXPECT_FALSE(fs::exists(place.dir + "/scores.new")) << "no copy left behind";
}

// What is at the file's place before a game ends, and what the end must do with it.
struct Occupant {
  const char* name;
  // Called with the path of the table once its directory exists, and with nothing there yet.
  std::function<void(const fs::path&)> make;
  Found::Kind kind;
  bool moved_aside;  // a regular file that is not a table: kept as scores.bad
  // Compared as the text right after the path and " is ", so the beginning of the description is
  // enough.
  const char* said;  // what --scores says it is
};
void PrintTo(const Occupant& o, std::ostream* out) {
  *out << o.name;
}

class ScoreOccupant : public ScoreStore, public ::testing::WithParamInterface<Occupant> {};

// The length is given because the text holds zero bytes, at which a C string would end: 1 byte,
// ELF, two zeros, the escape byte and [2J make 10. The literal is split after \x7f because the E
// would be read as one more hex digit.
const std::string kGarbage = std::string(
                                 "\x7f"
                                 "ELF\0\0\x1b[2J",
                                 10) +
                             "garbage\n";

TEST_P(ScoreOccupant, IsLeftAsItIsAndNeverWrittenOver) {
  fs::create_directories(place.dir);
  GetParam().make(file());
  // symlink_status looks at the link itself and not at its target, so the link to a table counts
  // as a link here and is not slurped as a regular file.
  const fs::file_type type = fs::symlink_status(file()).type();
  const bool regular = type == fs::file_type::regular;
  const std::string before = regular ? slurp(file()) : "";

  Found f = look(place);
  EXPECT_EQ(f.kind, GetParam().kind) << f.detail;
  EXPECT_NE(f.detail.find(place.file() + " is " + GetParam().said), std::string::npos) << f.detail;

  // Opening a FIFO for reading normally waits until someone writes to it, so a plain open of the
  // occupant would stall the end of the game.
  const auto started = std::chrono::steady_clock::now();
  Kept k = keep(place, {5, 100, 2, kStart});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500))
      << "nothing waits on what is there";
  if (GetParam().moved_aside) {
    ASSERT_TRUE(k.ok) << k.problem;
    EXPECT_EQ(slurp(place.dir + "/scores.bad"), before) << "kept whole under another name";
    EXPECT_EQ(look(place).table.of_speed(5).size(), 1u) << "and a new table begun";
    // A second bad file finds scores.bad taken: both stay as they are.
    spit(file(), "second\n");
    // Moving this file aside as well would destroy the first one under scores.bad, so the game's
    // score is given up instead.
    Kept again = keep(place, {5, 200, 2, kStart});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(slurp(file()), "second\n");
    EXPECT_EQ(slurp(place.dir + "/scores.bad"), before);
  } else {
    EXPECT_FALSE(k.ok);
    EXPECT_FALSE(k.problem.empty());
    EXPECT_EQ(fs::symlink_status(file()).type(), type);
    if (regular) {
      EXPECT_EQ(slurp(file()), before);
    }
    EXPECT_FALSE(fs::exists(place.dir + "/scores.bad"));
  }
  EXPECT_FALSE(fs::exists(place.dir + "/scores.new"));
}

// A regular file that is no table, or is too large for one, is moved aside and a new table begun.
// A table of a newer format is regular too but stays in place, and so does whatever is not a
// regular file; in those cases the score is not kept.
INSTANTIATE_TEST_SUITE_P(
    Places, ScoreOccupant,
    ::testing::Values(
        Occupant{"garbage", [](const fs::path& p) { spit(p, kGarbage); }, Found::Kind::not_a_table,
                 true, "not a score table (line 1"},
        Occupant{"a foreign table", [](const fs::path& p) { spit(p, "8 585 3 yesterday\n"); },
                 Found::Kind::not_a_table, true, "not a score table (line 1"},
        Occupant{"a huge table",
                 [](const fs::path& p) {
                   // Whole lines of a table, past the size any table of ours can have.
                   std::string t = "ringelix scores 1\n";
                   while (t.size() <= 4 * kMaxFileBytes) t += "8 1 1 2026-12-24T00:00:00Z\n";
                   spit(p, t);
                 },
                 Found::Kind::not_a_table, true, "larger than 64 KiB"},
        Occupant{"a newer version",
                 [](const fs::path& p) { spit(p, "ringelix scores 2\n{8: [585]}\n"); },
                 Found::Kind::future_version, false, "a score table of a newer format (version 2)"},
        Occupant{"a directory", [](const fs::path& p) { fs::create_directory(p); },
                 Found::Kind::not_regular, false, "a directory"},
        Occupant{"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                 Found::Kind::not_regular, false, "a FIFO"},
        Occupant{"a device",
                 [](const fs::path& p) {
                   // Making a device needs privilege. The link used otherwise is not regular
                   // either, and both descriptions begin with "a ", which is why no more than that
                   // is expected.
                   if (mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                     fs::create_symlink("/dev/null", p);  // without the right to make one
                 },
                 Found::Kind::not_regular, false, "a "},
        Occupant{"a link to a table",
                 [](const fs::path& p) {
                   // The target is a valid table, so the refusal is due to the link and not to
                   // what it leads to.
                   spit(p.string() + ".real", "ringelix scores 1\n");
                   fs::create_symlink(p.string() + ".real", p);
                 },
                 Found::Kind::not_regular, false, "a symbolic link"}));

// Many games ending at once, each in its own process: every one is in the table, in order.
void games_end_at_once(const Place& place, int games, int kept_per_speed,
                       const std::function<Record(int)>& record) {
  // The pipe is a starting gate: nothing is written to it, and a read on it ends once every copy
  // of its write end is closed.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int g = 0; g < games; ++g) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A child that kept its own copy of the write end would wait for itself and never start.
      close(gate[1]);
      char c;
      // End of file returns 0 and ends the loop; a negative result, such as an interrupted read,
      // is tried again.
      while (read(gate[0], &c, 1) < 0) {
      }
      // A hundred games queue for the lock one after another, each with its fsyncs: on a busy
      // machine that can take longer than a player's bound, which its own test checks.
      Kept k = keep(place, record(g), kept_per_speed, 60000);
      if (!k.ok) std::fprintf(stderr, "game %d: %s\n", g, k.problem.c_str());
      // _exit skips the fixture's destructor, which would otherwise remove the directory while
      // other children still write to it.
      _exit(k.ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // all of them go at once
  int failed = 0;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  EXPECT_EQ(failed, 0);
}

TEST_F(ScoreStore, AHundredGamesEndingAtOnceAreAllKept) {
  const auto started = std::chrono::steady_clock::now();
  // 37 and 100 share no factor, so the hundred games score each of 0 to 99 once, in mixed order:
  // 0, 37, 74, 11 and so on. A game overwritten by another therefore shows as a gap in the list.
  games_end_at_once(place, 100, 100, [](int g) { return Record{3, (g * 37) % 100, 1, kStart}; });
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::printf("100 games kept at once in %.0f ms\n", ms);
  Found f = look(place, 100);
  ASSERT_EQ(f.kind, Found::Kind::table) << f.detail;
  std::vector<int32_t> points;
  for (const Record& r : f.table.of_speed(3)) points.push_back(r.points);
  std::vector<int32_t> expected;
  for (int p = 99; p >= 0; --p) expected.push_back(p);
  EXPECT_EQ(points, expected);
}

TEST_F(ScoreStore, AHundredGamesAtOnceOverAllSpeedsKeepTheBestTenOfEach) {
  games_end_at_once(place, 100, kKeptPerSpeed, [](int g) {
    // Games 0 to 99 go round the eight speeds, so each speed gets 12 or 13 and has to drop some.
    // Speed 1 gets 0, 8 and so on up to 96, and keeps 96 down to 24.
    return Record{g % 8 + 1, g, 1 + g % 10, kStart};
  });
  Found f = look(place);
  ASSERT_EQ(f.kind, Found::Kind::table) << f.detail;
  for (int sp = 1; sp <= kSpeedCount; ++sp) {
    std::vector<int32_t> points, expected;
    for (const Record& r : f.table.of_speed(sp)) points.push_back(r.points);
    for (int g = 99; g >= 0 && expected.size() < 10; --g)
      if (g % 8 + 1 == sp) expected.push_back(g);
    EXPECT_EQ(points, expected) << "speed " << sp;
  }
}

TEST_F(ScoreStore, ALockHeldTooLongIsGivenUpOnWithinItsBound) {
  fs::create_directories(place.dir);
  // The lock is a file beside the table. flock ties a lock to one opening of the file, so an
  // opening of its own in keep() has to wait for this one.
  int fd = open((place.dir + "/scores.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const auto started = std::chrono::steady_clock::now();
  // In a child, which an alarm ends should it wait on without a bound.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The bound is turned into whole seconds with three to spare; the alarm's signal then shows as
    // a failure in WIFEXITED below.
    alarm(kLockWaitMs / 1000 + 3);
    Kept k = keep(place, {1, 5, 1, kStart});
    _exit(!k.ok && k.problem.find("stayed locked") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto took = std::chrono::steady_clock::now() - started;
  close(fd);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not given up on as locked";
  // Giving up too early is as wrong as too late: the wait must last the full bound and end within
  // a second after it.
  EXPECT_GE(took, std::chrono::milliseconds(kLockWaitMs));
  EXPECT_LT(took, std::chrono::milliseconds(kLockWaitMs + 1000));
  EXPECT_FALSE(fs::exists(file()));
}

// Runs body in a child with a mount namespace of its own and a small tmpfs on dir; skips
// where mounting is not allowed (not root, or a container without the right).
void on_small_tmpfs(const fs::path& dir, const std::function<std::string()>& body) {
  // The child's findings come back through this pipe as text: empty means all was well, a text
  // beginning with "skip: " skips the test, and anything else fails it.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(report[0]);
    std::string result;
    // Making the whole tree private keeps the mount below from spreading back into the parent's
    // namespace. The mount goes away with the child, so nothing has to be unmounted.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
      result = "skip: no mount namespace of our own";
    else if (mount("rx-scores", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
      result = "skip: cannot mount a tmpfs";
    else
      result = body();
    if (write(report[1], result.data(), result.size()) < 0) _exit(2);
    _exit(0);
  }
  // The parent's copy of the write end must go, or the read loop below would never reach the end
  // of the file.
  close(report[1]);
  std::string result;
  char buf[512];
  ssize_t n;
  while ((n = read(report[0], buf, sizeof buf)) > 0) result.append(buf, size_t(n));
  close(report[0]);
  waitpid(pid, nullptr, 0);
  // GTEST_SKIP returns from this function and not from the test, so the call to on_small_tmpfs
  // belongs at the end of a test.
  if (result.rfind("skip: ", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "") << "the child found this";
}

TEST_F(ScoreStore, AFullDirectoryKeepsTheOldTableWhole) {
  fs::create_directories(root / "state");
  // The body runs in the child, so it hands back its findings as text instead of using EXPECT. All
  // of them are gathered, so that one failure does not hide the next.
  on_small_tmpfs(root / "state", [this]() -> std::string {
    Kept first = keep(place, {2, 10, 1, kStart});
    if (!first.ok) return "first game: " + first.problem;
    const std::string before = slurp(file());
    {  // Every block of the filesystem taken.
      std::ofstream fill(root / "state" / "fill", std::ios::binary);
      std::string block(4096, 'x');
      // Writes until one fails. The stream closes with its block, and the file stays to hold the
      // space while the next game is kept.
      while (fill.write(block.data(), block.size())) {
      }
    }
    Kept k = keep(place, {2, 20, 1, kStart + 1});
    std::string out;
    if (k.ok) out += "a full disk kept the score; ";
    if (k.problem.find("No space left on device") == std::string::npos)
      out += "problem: " + k.problem + "; ";
    if (slurp(file()) != before) out += "the table changed; ";
    if (fs::exists(place.dir + "/scores.new")) out += "scores.new left behind; ";
    return out;
  });
}

TEST_F(ScoreStore, AReadOnlyDirectoryIsSaidSoAndLeftAsItIs) {
  fs::create_directories(root / "state");
  on_small_tmpfs(root / "state", [this]() -> std::string {
    Kept first = keep(place, {2, 10, 1, kStart});
    if (!first.ok) return "first game: " + first.problem;
    const std::string before = slurp(file());
    // The remount has to wait until the first game has written its table; without a table there
    // would be nothing to compare.
    if (mount(nullptr, (root / "state").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return "skip: cannot remount read-only";
    Kept k = keep(place, {2, 20, 1, kStart + 1});
    std::string out;
    if (k.ok) out += "a read-only directory kept the score; ";
    if (k.problem.find("Read-only file system") == std::string::npos)
      out += "problem: " + k.problem + "; ";
    if (slurp(file()) != before) out += "the table changed; ";
    return out;
  });
}

TEST_F(ScoreStore, TheNewTableIsOnDiskBeforeItReplacesTheOld) {
  // The first round finds no table and the second replaces one; the same two syncs in the same
  // order are expected of both. Were the rename to come before the file's sync, a crash could
  // leave the table's name on a file with missing contents.
  for (int game = 0; game < 2; ++game) {
    SyncWatch watch;
    Kept k = keep(place, {4, 10 + game, 1, kStart});
    ASSERT_TRUE(k.ok) << k.problem;
    // The new file's own sync, while it still has its own name; then the rename's.
    EXPECT_EQ(synced, (std::vector<std::string>{place.dir + "/scores.new", place.dir}))
        << "game " << game;
  }
}

// Another program that takes no lock puts a table of its own in place, by a rename, while
// the game writes its new one.
void put_another_table(const std::string& dir, const std::string& text) {
  // Written under another name and then renamed, the table appears whole and as a new file, not as
  // an edit of the old one.
  spit(dir + "/other.tmp", text);
  fs::rename(dir + "/other.tmp", dir + "/scores");
}

TEST_F(ScoreStore, ATablePutInPlaceByAnotherProgramMeanwhileIsReadAgain) {
  ASSERT_TRUE(keep(place, {8, 100, 1, kStart}).ok);
  // The other table holds this game's 100 points and one record at speed 7, so a store that wrote
  // its earlier reading back would lose the speed 7 record.
  std::string other = slurp(file()) + "7 50 2 2026-12-24T00:00:00Z\n";
  {
    bool once = false;
    SyncWatch watch([&](const std::string& path) {
      // The sync of scores.new falls after the old table was read and before the rename. Stepping
      // in just once lets the next attempt succeed.
      if (path.ends_with("/scores.new") && !once) {
        once = true;
        put_another_table(place.dir, other);
      }
    });
    Kept k = keep(place, {8, 200, 1, kStart + 1});
    ASSERT_TRUE(k.ok) << k.problem;
    EXPECT_EQ(k.rank, 1);
  }
  Found f = look(place);
  ASSERT_EQ(f.kind, Found::Kind::table) << f.detail;
  EXPECT_EQ(f.table.of_speed(7).size(), 1u) << "the other program's record is kept";
  EXPECT_EQ(f.table.of_speed(8).size(), 2u) << "and this game's";

  // Changed at every read: said so, and the other program's table left as it put it.
  other += "6 40 1 2026-12-24T00:00:00Z\n";
  {
    SyncWatch watch([&](const std::string& path) {
      // Without the once flag each attempt meets a fresh change, so keep() has to stop trying at
      // some point and report it.
      if (path.ends_with("/scores.new")) put_another_table(place.dir, other);
    });
    Kept k = keep(place, {8, 300, 1, kStart + 2});
    EXPECT_FALSE(k.ok);
    EXPECT_NE(k.problem.find("changed by another program"), std::string::npos) << k.problem;
  }
  // other was built before the 200 was kept and has neither the 200 nor the 300; it must come
  // through byte for byte.
  EXPECT_EQ(slurp(file()), other);
  EXPECT_FALSE(fs::exists(place.dir + "/scores.new"));
}

TEST_F(ScoreStore, ADirectoryWhereTheNewTableGoesIsNamed) {
  ASSERT_TRUE(keep(place, {8, 100, 1, kStart}).ok);
  const std::string before = slurp(file());
  fs::create_directory(place.dir + "/scores.new");
  Kept k = keep(place, {8, 200, 1, kStart + 1});
  EXPECT_FALSE(k.ok);
  EXPECT_EQ(k.problem, "cannot write " + place.file() + ": " + place.dir +
                           "/scores.new is a directory, in the way of the new table");
  // The directory in the way is not removed, as it might be someone's own.
  EXPECT_TRUE(fs::is_directory(place.dir + "/scores.new"));
  EXPECT_EQ(slurp(file()), before);
}

// A file-size limit (ulimit -f) smaller than the new table: the write fails as a write, the
// game goes on and the old table stays whole. In a child, whose limit is its own.
TEST_F(ScoreStore, AFileSizeLimitFailsTheWriteAndEndsNothing) {
  // A limit of 0 refuses the first byte, while 40 lets part of the table through. Even one record
  // makes 45 bytes, 18 for the heading and 27 for the line, so both limits are too small for any
  // table written here.
  for (rlim_t limit : {rlim_t(0), rlim_t(40)}) {
    ASSERT_TRUE(keep(place, {8, int(limit), 1, kStart}).ok);
    const std::string before = slurp(file());
    ASSERT_GT(before.size(), size_t(limit));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The default action is set explicitly, as a disposition inherited as ignored would hide a
      // signal that ought to end the child.
      signal(SIGXFSZ, SIG_DFL);
      const rlimit small = {limit, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &small);
      Kept k = keep(place, {8, 1000, 1, kStart + 1});
      // A signal that was blocked during the write and left pending would strike as soon as it was
      // unblocked, so its absence is checked as well.
      sigset_t pending;
      sigpending(&pending);
      _exit(k.ok                                                      ? 2
            : k.problem.find(": File too large") == std::string::npos ? 3
            : sigismember(&pending, SIGXFSZ)                          ? 4
                                                                      : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "limit " << limit << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "limit " << limit << ": 2 kept, 3 another problem, "
                                      << "4 the signal left pending";
    EXPECT_EQ(slurp(file()), before);
    EXPECT_FALSE(fs::exists(place.dir + "/scores.new"));
  }
}

// The game ending (a signal) while another game holds the lock: the wait ends at once, not at
// its bound.
volatile sig_atomic_t asked_to_end = 0;
// Set in the child alone; -1 means there is nothing, or nothing more, to report.
int waiting_gate = -1;
// Passed to keep(), which asks it during the lock wait whether to give up. The first call also
// sends the parent one byte; later calls just return the flag that the signal handler sets.
bool ending_asked() {
  if (waiting_gate >= 0) {  // the first look: the child is in the lock's wait
    char c = 'w';
    if (write(waiting_gate, &c, 1) != 1) _exit(5);
    close(waiting_gate);
    waiting_gate = -1;
  }
  return asked_to_end != 0;
}

TEST_F(ScoreStore, AnEndAskedForCutsTheLockWaitShort) {
  fs::create_directories(place.dir);
  int fd = open((place.dir + "/scores.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(gate[0]);
    waiting_gate = gate[1];
    // The handler is in place before keep() runs, and the parent sends the signal after the byte
    // from ending_asked(), so the signal cannot arrive too early and end the child.
    signal(SIGUSR1, [](int) { asked_to_end = 1; });
    Kept k = keep(place, {1, 5, 1, kStart}, kKeptPerSpeed, kLockWaitMs, ending_asked);
    _exit(!k.ok && k.problem.find("the game ended") != std::string::npos ? 0 : 1);
  }
  // With this copy closed, a child that ends without asking gives the read an end of file, and the
  // test fails instead of hanging.
  close(gate[1]);
  char c;
  ASSERT_EQ(read(gate[0], &c, 1), 1);
  close(gate[0]);
  // Timed from here, when the child is known to be waiting, so the fork and the start of the wait
  // do not count.
  const auto asked = std::chrono::steady_clock::now();
  kill(pid, SIGUSR1);
  int status = 0;
  waitpid(pid, &status, 0);
  const auto took = std::chrono::steady_clock::now() - asked;
  close(fd);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not said as an end";
  EXPECT_LT(took, std::chrono::milliseconds(kLockWaitMs / 2)) << "waited for the lock's bound";
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ScoreStore, AHomeThatIsAFileIsSaidSo) {
  spit(root / "home", "not a directory\n");
  // With no XDG_STATE_HOME the place lies below HOME, which is a regular file here, so no
  // directory can be made in it.
  Kept k = keep(place_from(nullptr, (root / "home").c_str()), {1, 5, 1, kStart});
  EXPECT_FALSE(k.ok);
  EXPECT_NE(k.problem.find("Not a directory"), std::string::npos) << k.problem;
  EXPECT_EQ(slurp(root / "home"), "not a directory\n");
}

}  // namespace
}  // namespace rx::scores
