// tests/framework/forms/fixture.hpp: a headless 25 x 80 desktop with one framed window open at
// row 2, column 5 (20 x 60), in which the forms and the editor run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/form.hpp"
#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/headless.hpp"

namespace fw::testing {

using namespace plat::text::literals;

class FormDesk : public testsupport::HeadlessDesk {
 protected:
  int win = 0;

  void SetUp() override {
    resetInterface();
    openDesktop();
    readSettings() = ReadSettings{};
    WindowRecord r;
    r.top = 2;
    r.left = 5;
    r.height = 20;
    r.width = 60;
    r.frame = true;
    win = XPWOPEN(r);
    ASSERT_GT(win, 0);
  }
  void TearDown() override {
    readSettings() = ReadSettings{};
    setBatchMode(false);
  }

  // Inner origin of the window on the screen.
  int top() { return con.windows().rect(win).top + con.windows().margins(win).top; }
  int left() { return con.windows().rect(win).left + con.windows().margins(win).left; }
  // CP866 characters of the composed screen at window-relative (r, c), n cells.
  std::string at(int r, int c, int n) { return chars(top() + r, left() + c, n); }
  uint8_t attrAt(int r, int c) { return attr(top() + r, left() + c); }
  uint8_t pal(int entry) { return paletteAttr(4, entry); }
  void script(std::string_view s) { con.feedScript(s); }
};

// A plain input element with its label at (row, 1) over a variable of the test.
inline FormElement field(int row, std::string label, plat::Value& var, std::string picture = {}) {
  FormElement e;
  e.labelRow = row;
  e.labelCol = 1;
  e.label = std::move(label);
  e.data = GetSet::of(var);
  e.picture = std::move(picture);
  return e;
}

inline FormElement button(int row, int col, std::string caption, std::function<plat::Value()> act,
                          int key = 0) {
  FormElement e;
  e.labelRow = row;
  e.labelCol = col;
  e.label = std::move(caption);
  e.kind = ElementKind::Button;
  e.cargo.action = Action(std::move(act));
  e.cargo.key = key;
  return e;
}

}  // namespace fw::testing
