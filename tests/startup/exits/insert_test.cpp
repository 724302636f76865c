// The framework's start-up turns insert mode on: a main function started by XPMAIN finds every
// input field in insert mode. Run in a child process, whose hooks are those of a program start.
#include <gtest/gtest.h>

#include <cstdio>

#include "framework/desktop.hpp"
#include "framework/getfield.hpp"
#include "platform/console/console.hpp"
#include "platform/console/line.hpp"
#include "tests/support/process.hpp"

namespace {

TEST(StartUp, InsertModeIsOnInsideTheMainFunction) {
  const pid_t child = testsupport::spawn([] {
    std::FILE* out = std::fopen("/dev/null", "w");
    plat::con::LineConsole line(out);
    plat::con::ConsoleScope scope(line);
    fw::readSettings().insert = false;
    fw::registerMain("Probe", [](const std::vector<std::string>&) {
      std::fflush(nullptr);
      _exit(fw::readSettings().insert ? 0 : 3);
    });
    fw::setCommandLine({});
    fw::XPMAIN("Probe", [] {});
    return false;  // the main function did not run
  });
  EXPECT_EQ(testsupport::waitFor(child), 0) << "3: insert mode off inside the main function";
}

}  // namespace
