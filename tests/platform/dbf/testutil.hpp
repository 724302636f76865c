// tests/platform/dbf/testutil.hpp: scratch directories and file helpers for the table tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace dbftest {

// A fresh directory under the test temp dir, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
    // Counts the directories made by this process, so two of them in one test do not collide.
    static int n = 0;
    // There is no current test outside a running one, and then the plain name "dbf" is used.
    const auto* ti = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = ti ? std::string(ti->test_suite_name()) + "_" + ti->name() : "dbf";
    // Names of parameterized tests contain slashes, which would be taken for subdirectories.
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::path(::testing::TempDir()) /
            ("dbf_" + std::to_string(::getpid()) + "_" + std::to_string(n++) + "_" + name);
    // A process id can come round again, so leftovers of an earlier run are cleared first.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string, not as an error.
inline std::string readFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string rtrimCopy(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace dbftest
