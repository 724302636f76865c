// tests/framework/picker/fixture.hpp: a headless 25 x 80 desktop over a scratch installation whose
// drive map has C:, D: and E: in a temporary directory (program directory C:\RVMO\).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/core/config.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/headless.hpp"
#include "tests/support/install.hpp"

namespace pickertest {

using namespace plat::text::literals;
namespace stdfs = std::filesystem;

class PickerDesk : public testsupport::HeadlessDesk {
 protected:
  std::string root;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testsupport::makeScratchInstall(root, "rvmo_picker", "CDE"));
    resetInterface();
    fw::PCEXEPATH = "C:\\RVMO\\";
    openDesktop();
  }
  void TearDown() override {
    fw::setBatchMode(false);
    testsupport::removeScratchInstall(root);
  }

  void touch(const std::string& rel, const std::string& data = "x") {
    const stdfs::path p = root + "/" + rel;
    stdfs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
  }
};

}  // namespace pickertest
