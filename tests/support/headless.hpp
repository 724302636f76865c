// tests/support/headless.hpp: the base of the interface test fixtures, a headless 25 x 80 console
// made current for the test, with the desktop background and readers of the composed screen.
//
// A fixture resets the interface state, sets what its tests need and opens the desktop:
//   resetInterface(); ...; openDesktop();
// Users link framework and plat_console.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"

namespace testsupport {

class HeadlessDesk : public ::testing::Test {
 protected:
  plat::con::HeadlessConsole con;
  plat::con::ConsoleScope scope{con};

  // A fresh interface state on display class 1 (EGA/VGA).
  void resetInterface() {
    fw::resetState();
    fw::PNDISPCLASS = 1;
    fw::PFEGAVGA = true;
  }
  // The windows started, batch mode off, the desktop drawn.
  void openDesktop() {
    fw::PWINIT();
    fw::setBatchMode(false);
    drawDesktop();
  }
  // The desktop as the start-up draws it: "▒" in W/N over rows 0..23, windows restricted to them.
  void drawDesktop() {
    auto& w = con.windows();
    w.fill(0, 0, 23, 79, 177, 0x07);
    w.setBoard(0, 0, 23, 79);
  }

  // CP866 characters of the composed screen from (r, c), n cells.
  std::string chars(int r, int c, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(con.screen().at(r, c + i).ch);
    return s;
  }
  // The whole screen, each row ended by "\n".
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

}  // namespace testsupport
