// tests/support/tempdir.hpp: a scratch directory for one test, removed with its contents.
//
// The directory is made with mkdtemp under the system's temporary directory and named after the
// owner ("<prefix>.XXXXXX"), so that a leftover shows which tests made it. Standard library only.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "rvmotest") {
    std::string t = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
    char* p = mkdtemp(t.data());
    if (!p) std::abort();
    dir_ = p;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The host path of `name` inside the directory.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace testsupport
