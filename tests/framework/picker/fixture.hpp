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

namespace pickertest {

using namespace plat::text::literals;
namespace stdfs = std::filesystem;

class PickerDesk : public ::testing::Test {
 protected:
  plat::con::HeadlessConsole con;
  plat::con::ConsoleScope scope{con};
  std::string root;

  void SetUp() override {
    char tmpl[] = "/tmp/rvmo_picker_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    for (const char* d : {"/inst", "/c", "/d", "/e"}) stdfs::create_directories(root + d);
    plat::config::reset();
    plat::config::setInstallDir(root + "/inst");
    plat::config::setDrive('C', root + "/c");
    plat::config::setDrive('D', root + "/d");
    plat::config::setDrive('E', root + "/e");
    plat::config::setProgramDir("C:\\RVMO\\");
    plat::fs::resetCurrentDirs();
    fw::resetState();
    fw::PNDISPCLASS = 1;
    fw::PFEGAVGA = true;
    fw::PCEXEPATH = "C:\\RVMO\\";
    fw::PWINIT();
    fw::setBatchMode(false);
    auto& w = con.windows();
    w.fill(0, 0, 23, 79, 177, 0x07);
    w.setBoard(0, 0, 23, 79);
  }
  void TearDown() override {
    fw::setBatchMode(false);
    if (::chdir("/") != 0) {}
    std::error_code ec;
    stdfs::remove_all(root, ec);
    plat::config::reset();
    plat::fs::resetCurrentDirs();
  }

  void touch(const std::string& rel, const std::string& data = "x") {
    const stdfs::path p = root + "/" + rel;
    stdfs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
  }
  // CP866 characters of the composed screen from (r, c), n cells.
  std::string chars(int r, int c, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(con.screen().at(r, c + i).ch);
    return s;
  }
  std::string screen() {
    std::string s;
    for (int r = 0; r < 25; ++r) s += chars(r, 0, 80) + "\n";
    return s;
  }
  uint8_t attr(int r, int c) { return con.screen().at(r, c).attr; }
  // Runs `fn` when the key F12 arrives inside a wait (the key itself is swallowed).
  void onF12(std::function<void()> fn) {
    con.keyboard().setHotKey(plat::con::K_F12, [fn](int) { fn(); });
  }
};

}  // namespace pickertest
