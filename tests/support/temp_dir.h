// The tests' files: a fresh directory for one test, under TMPDIR as every other program's
// temporary files are (/tmp when it is unset), so that a machine that keeps /tmp small or
// shared can move them; and a file read whole.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace rx {

// TMPDIR/<prefix>-XXXXXX as mkdtemp makes it; throws when it cannot be made.
inline std::string make_temp_dir(const char* prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(path.data())) throw std::runtime_error("cannot make a directory like " + path);
  return path;
}

// The whole of a file, "" where there is none.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace rx
