// tests/framework/calc/fixture.hpp: a headless 25 x 80 console with a fresh interface state and a
// scratch program directory "C:\RVMO\" for the calculator's state file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/calc.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/core/config.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/install.hpp"

namespace calctest {

// Takes the screen text each time F8 is pressed inside a key wait.
class ScreenShot {
 public:
  explicit ScreenShot(plat::con::HeadlessConsole& c) : c_(c) {
    c_.keyboard().setHotKey(plat::con::K_F8, [this](int) {
      shots.push_back(c_.screenText());
      std::vector<std::string> rows;
      for (int r = 0; r < c_.rows(); ++r) {
        std::string row;
        for (int col = 0; col < c_.cols(); ++col) row += char(c_.screen().at(r, col).ch);
        rows.push_back(row);
      }
      cells.push_back(rows);
    });
  }
  ~ScreenShot() { c_.keyboard().setHotKey(plat::con::K_F8, {}); }
  ScreenShot(const ScreenShot&) = delete;
  ScreenShot& operator=(const ScreenShot&) = delete;
  std::vector<std::string> shots;                  // UTF-8 screen text per F8
  std::vector<std::vector<std::string>> cells;     // CP866 rows per F8

 private:
  plat::con::HeadlessConsole& c_;
};

class CalcTest : public ::testing::Test {
 protected:
  CalcTest() : scope(con) {
    dir = testsupport::makeScratchProgramDir("rvmo_calc");
    fw::resetState();
    fw::PWINIT();
    fw::hooks() = fw::Hooks{};
    fw::PCEXEPATH = "C:\\RVMO\\";
    con.windows().setBoard(0, 0, fw::PNROWS - 2, fw::PNCOLS - 1);
    fw::setCalcFieldSource({});
    fw::INITCALC();  // no state file yet: the defaults
  }
  ~CalcTest() override {
    fw::setCalcFieldSource({});
    con.keyboard().clearHotKeys();
    fw::hooks() = fw::Hooks{};
    testsupport::removeScratchProgramDir(dir);
  }

  // Runs the calculator over a key script ending with the key that closes it; → CALC's answer.
  int run(const std::string& keys, bool capture = false) {
    con.feedScript(keys);
    return fw::CALC(capture);
  }
  void script(const std::string& keys) { con.feedScript(keys); }
  std::string rowChars(int r, int c1 = 0, int c2 = 79) {
    std::string s;
    for (int c = c1; c <= c2; ++c) s += char(con.screen().at(r, c).ch);
    return s;
  }
  std::string stateFile() const { return (dir / "vitra.set").string(); }
  static void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int twoClicks() const {
    int n = 0;
    for (const auto& t : con.tones()) n += t.hz == 200;
    return n;
  }

  plat::con::HeadlessConsole con;
  plat::con::ConsoleScope scope;
  std::filesystem::path dir;
};

}  // namespace calctest
