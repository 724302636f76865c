// tests/framework/desktop/fixture.hpp: a headless 25 x 80 console with a fresh interface state,
// a scratch directory that stands for the program directory "C:\RVMO\", and screen helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/desktop.hpp"
#include "framework/services.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/core/config.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/install.hpp"
#include "tests/support/headless.hpp"

namespace fwtest {

// Thrown by the exit hook so that the ends of the program can be observed.
struct Exited {
  int code;
};

class DesktopTest : public testsupport::HeadlessDesk {
 protected:
  DesktopTest() {
    dir = testsupport::makeScratchProgramDir("rvmo_desktop");
    fw::resetState();
    fw::PWINIT();
    fw::hooks() = fw::Hooks{};
    fw::hooks().exitProgram = [](int code) { throw Exited{code}; };
    fw::setCommandLine({});
  }
  ~DesktopTest() override {
    fw::hooks() = fw::Hooks{};
    testsupport::removeScratchProgramDir(dir);
  }

  // The characters of a screen row (CP866), or of its columns c1..c2.
  std::string rowChars(int r, int c1 = 0, int c2 = 79) { return chars(r, c1, c2 - c1 + 1); }
  std::string host(const std::string& name) const { return (dir / name).string(); }
  static void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir;
};

}  // namespace fwtest
