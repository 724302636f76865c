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
#include "tests/support/headless.hpp"

namespace fw::testing {

using namespace plat::text::literals;

// The desktop as the start-up leaves it: "▒" in W/N over rows 0..23, a blank status row, windows
// restricted to rows 0..23, display class 1.
class Desk : public testsupport::HeadlessDesk {
 protected:
  void SetUp() override {
    resetInterface();
    PNROWS = 25;
    PNCOLS = 80;
    openDesktop();
    con.windows().setCursor(0, 0);
  }
  void TearDown() override { setBatchMode(false); }

  uint8_t pal(int palette, int entry) const { return paletteAttr(palette, entry); }
};

}  // namespace fw::testing
