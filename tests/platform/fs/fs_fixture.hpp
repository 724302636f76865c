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

namespace fstest {

namespace stdfs = std::filesystem;

// Temporary root with "inst/" (installation) and "c/" (drive C:); program directory C:\RVMO\.
class FsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/rvmo_fs_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    stdfs::create_directories(root + "/inst");
    stdfs::create_directories(root + "/c");
    plat::config::reset();
    plat::config::setInstallDir(root + "/inst");
    plat::config::setDrive('C', root + "/c");
    plat::config::setProgramDir("C:\\RVMO\\");
    plat::fs::resetCurrentDirs();
  }
  void TearDown() override {
    if (::chdir("/") != 0) {}
    std::error_code ec;
    stdfs::remove_all(root, ec);
    plat::config::reset();
    plat::fs::resetCurrentDirs();
  }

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
