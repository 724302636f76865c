// tests/support/install.hpp: a scratch installation in a temporary directory.
//
// The root "/tmp/<prefix>_XXXXXX" holds "inst/" (the installation directory) and one host
// directory per mapped drive ("c/" for C:, "d/" for D:, ...); the program directory is C:\RVMO\.
// The settings and the current directories start afresh and are reset again on removal. Users
// link plat_fs and plat_core.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/core/config.hpp"
#include "platform/fs/dospath.hpp"

namespace testsupport {

// Makes the root and maps the installation and the `drives` (letters) into it; `root` gets the
// host path. A fatal failure when the directory cannot be made.
inline void makeScratchInstall(std::string& root, const std::string& prefix,
                               std::string_view drives = "C") {
  std::string tmpl = "/tmp/" + prefix + "_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  root = tmpl;
  std::filesystem::create_directories(root + "/inst");
  for (char d : drives)
    std::filesystem::create_directories(root + "/" + char(std::tolower((unsigned char)d)));
  plat::config::reset();
  plat::config::setInstallDir(root + "/inst");
  for (char d : drives)
    plat::config::setDrive(d, root + "/" + char(std::tolower((unsigned char)d)));
  plat::config::setProgramDir("C:\\RVMO\\");
  plat::fs::resetCurrentDirs();
}

// Leaves the root (the process may have changed into it), removes it and resets the settings.
inline void removeScratchInstall(const std::string& root) {
  if (::chdir("/") != 0) {}
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  plat::config::reset();
  plat::fs::resetCurrentDirs();
}

// A scratch program directory and nothing else: no drive map, the program directory C:\RVMO\ is
// the returned host directory "<tmp>/<prefix>_<random>", the settings and current directories
// start afresh. A fatal failure when it cannot be made.
inline std::filesystem::path makeScratchProgramDir(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "cannot make " << tmpl;
  plat::config::reset();
  plat::config::setInstallDir(tmpl);
  plat::config::setProgramDir("C:\\RVMO\\");
  plat::fs::resetCurrentDirs();
  return tmpl;
}

// Removes a scratch program directory and resets the settings.
inline void removeScratchProgramDir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  plat::config::reset();
}

}  // namespace testsupport
