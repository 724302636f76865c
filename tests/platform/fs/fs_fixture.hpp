// tests/platform/fs/fs_fixture.hpp: a scratch installation with drive C: in a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/config.hpp"
#include "platform/fs/dospath.hpp"
#include "tests/support/install.hpp"

namespace fstest {

namespace stdfs = std::filesystem;

// Temporary root with "inst/" (installation) and "c/" (drive C:); program directory C:\RVMO\.
class FsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testsupport::makeScratchInstall(root, "rvmo_fs"));
  }
  void TearDown() override { testsupport::removeScratchInstall(root); }

  static void writeHost(const std::string& path, const std::string& data) {
    stdfs::create_directories(stdfs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
  }
  static std::string readHost(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

  std::string root;
};

}  // namespace fstest
