// tests/framework/windows/fixture.hpp: a headless 25 x 80 screen with the desktop drawn, for the
// window, message box and menu tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"

namespace fw::testing {

using namespace plat::text::literals;

// The desktop as the start-up leaves it: "▒" in W/N over rows 0..23, a blank status row, windows
// restricted to rows 0..23, display class 1.
class Desk : public ::testing::Test {
 protected:
  plat::con::HeadlessConsole con;
  plat::con::ConsoleScope scope{con};

  void SetUp() override {
    resetState();
    PNDISPCLASS = 1;
    PFEGAVGA = true;
    PNROWS = 25;
    PNCOLS = 80;
    PWINIT();
    setBatchMode(false);
    auto& w = con.windows();
    w.fill(0, 0, 23, 79, 177, 0x07);
    w.setBoard(0, 0, 23, 79);
    w.setCursor(0, 0);
  }
  void TearDown() override { setBatchMode(false); }

  // CP866 characters of the composed screen from (r, c), n cells.
  std::string rowPart(int r, int c, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(const_cast<plat::con::HeadlessConsole&>(con).screen().at(r, c + i).ch);
    return s;
  }
  uint8_t attr(int r, int c) const {
    return const_cast<plat::con::HeadlessConsole&>(con).screen().at(r, c).attr;
  }
  uint8_t pal(int palette, int entry) const { return paletteAttr(palette, entry); }
  // Runs `fn` when the key F12 arrives inside a wait (the key itself is swallowed).
  void onF12(std::function<void()> fn) {
    con.keyboard().setHotKey(plat::con::K_F12, [fn](int) { fn(); });
  }
};

}  // namespace fw::testing
