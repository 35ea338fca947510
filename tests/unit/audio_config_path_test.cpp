// Which lists of ALSA configuration files the audio output is willing to hand the library:
// a device or a FIFO read as the configuration would never end or would take the keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/terminal/audio/alsa_library.h"
#include "support/temp_dir.h"

namespace rx {
namespace {

class AudioConfigPath : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("rx-conf");
    file_ = dir_ + "/asound.conf";
    fifo_ = dir_ + "/fifo";
    std::FILE* f = std::fopen(file_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
  }
  void TearDown() override {
    unlink(file_.c_str());
    unlink(fifo_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_, file_, fifo_;
};

TEST_F(AudioConfigPath, OnlyFilesAndDirectories) {
  struct Case {
    const char* what;
    std::string list;
    bool usable;
  };
  const Case cases[] = {
      {"a file", file_, true},
      {"a directory", dir_, true},
      {"a name that is not there", dir_ + "/missing", true},
      {"empty", "", true},
      {"a FIFO", fifo_, false},
      {"/dev/zero", "/dev/zero", false},
      {"/dev/tty", "/dev/tty", false},
      {"a FIFO after a file, by colon", file_ + ":" + fifo_, false},
      {"a FIFO after a file, by space", file_ + " " + fifo_, false},
      {"a device before a file", "/dev/null:" + file_, false},
      {"two files and empty entries", ":" + file_ + "::" + file_ + " ", true},
      {"a name longer than a path can be", "/" + std::string(5000, 'x'), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(alsa_config_path_usable(c.list.c_str()), c.usable) << c.what;
  EXPECT_TRUE(alsa_config_path_usable(nullptr)) << "unset";
}

}  // namespace
}  // namespace rx
