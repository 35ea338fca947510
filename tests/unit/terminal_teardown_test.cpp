// The session's undo steps run once, newest first, on every way out; the strings that give
// the terminal back reach it after what it has not yet taken, or in its place when it is full.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hosts/terminal/teardown.h"
#include "hosts/terminal/tty_output.h"

namespace rx {
namespace {

std::string ran;
void undo_a(void*) {
  ran += "a";
}
void undo_b(void*) {
  ran += "b";
}
void undo_c(void*) {
  ran += "c";
}
void crash_a(void*) {
  ran += "A";
}
void crash_c(void*) {
  ran += "C";
}

TEST(TerminalTeardown, StepsRunOnceNewestFirst) {
  ran.clear();
  teardown::push(undo_a, crash_a, nullptr);
  teardown::push(undo_b, nullptr, nullptr);
  teardown::push(undo_c, crash_c, nullptr);
  teardown::run();
  teardown::run();
  teardown::run_from_signal();
  EXPECT_EQ(ran, "cba");

  // A crash runs the signal-safe forms of the steps left, skipping those without one.
  ran.clear();
  teardown::push(undo_a, crash_a, nullptr);
  teardown::push(undo_b, nullptr, nullptr);
  teardown::push(undo_c, crash_c, nullptr);
  teardown::run_from_signal();
  teardown::run();
  EXPECT_EQ(ran, "CA");
}

// The room is for eight steps, as many as the session takes and a few more; a ninth is a
// session built wrong, stopped at once rather than written past the room's end.
constexpr int kRoom = 8;
std::string ran_steps;
void undo_numbered(void* k) {
  ran_steps += char('0' + reinterpret_cast<intptr_t>(k));
}

TEST(TerminalTeardown, EightStepsFitAndANinthStopsTheProgram) {
  ran_steps.clear();
  for (intptr_t k = 1; k <= kRoom; ++k)
    teardown::push(undo_numbered, nullptr, reinterpret_cast<void*>(k));
  teardown::run();
  EXPECT_EQ(ran_steps, "87654321");

  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto trapped = [](int status) {
    return WIFSIGNALED(status) && (WTERMSIG(status) == SIGILL || WTERMSIG(status) == SIGTRAP);
  };
  EXPECT_EXIT(
      {
        for (intptr_t k = 1; k <= kRoom + 1; ++k)
          teardown::push(undo_numbered, nullptr, reinterpret_cast<void*>(k));
        std::exit(0);
      },
      trapped, "");
}

// A pseudo-terminal whose output nobody reads until the test does.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  // What the program side wrote: the kernel passes it on a moment later, so this reads
  // until nothing more comes for a while.
  std::string read_all() {
    std::string got;
    char buf[4096];
    pollfd more = {master, POLLIN, 0};
    while (poll(&more, 1, 200) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }
};

TEST(TerminalTeardown, RestoreQueuedAfterWhatIsPendingOrInItsPlace) {
  const std::string restore = "\x1b[m\x1b[?25h\x1b[?1049l";
  {
    Pty p;
    ASSERT_EQ(write(p.slave, "frame", 5), 5);
    EXPECT_TRUE(queue_restore(p.slave, restore.data(), restore.size(), nullptr));
    EXPECT_EQ(p.read_all(), "frame" + restore);
  }
  {
    Pty p;
    // Full: the kernel moves the bytes on to the reading side a moment after the write, so
    // the test fills until no room comes back.
    std::string frame(1024, 'x');
    size_t pending = 0;
    pollfd room = {p.slave, POLLOUT, 0};
    do {
      for (ssize_t n; (n = write(p.slave, frame.data(), frame.size())) > 0;) pending += size_t(n);
      while (write(p.slave, "x", 1) > 0) ++pending;
    } while (poll(&room, 1, 100) > 0);
    EXPECT_TRUE(queue_restore(p.slave, restore.data(), restore.size(), nullptr));
    // What the reading side's own buffer holds already stays; the rest is dropped.
    std::string got = p.read_all();
    EXPECT_LT(got.size(), pending) << "the output the terminal did not take is dropped";
    EXPECT_TRUE(got.ends_with(restore)) << "and the restore queued after what stays";
  }
}

TEST(TerminalTeardown, OutputStoppedGetsTheRestoreOnceItStarts) {
  const std::string restore = "\x1b[m\x1b[?25h\x1b[?1049l";
  Pty p;
  tcflow(p.slave, TCOOFF);
  pid_t later = 0;
  EXPECT_FALSE(queue_restore(p.slave, restore.data(), restore.size(), &later));
  ASSERT_GT(later, 0);
  EXPECT_EQ(p.read_all(), "");
  // Its wait keeps no directory of the program's busy.
  char cwd[64] = {};
  std::string link = "/proc/" + std::to_string(later) + "/cwd";
  EXPECT_GT(readlink(link.c_str(), cwd, sizeof cwd - 1), 0);
  EXPECT_STREQ(cwd, "/");
  tcflow(p.slave, TCOON);
  int status = -1;
  ASSERT_EQ(waitpid(later, &status, 0), later);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(p.read_all(), restore);

  // Taken back before output starts: the restore never comes.
  tcflow(p.slave, TCOOFF);
  queue_restore(p.slave, restore.data(), restore.size(), &later);
  ASSERT_GT(later, 0);
  cancel_later(later);
  EXPECT_EQ(later, 0);
  tcflow(p.slave, TCOON);
  ASSERT_EQ(write(p.slave, "next", 4), 4);
  EXPECT_EQ(p.read_all(), "next");
}

}  // namespace
}  // namespace rx
