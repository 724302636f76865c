// tests/framework/calc/capture_test.cpp: capture mode over a real form: Alt+F3 in an input field
// takes its value, F10 writes the result back and the form redisplays.
#include "fixture.hpp"
#include "framework/browse.hpp"
#include "framework/form.hpp"
#include "framework/window.hpp"
#include "platform/console/keys.hpp"

namespace calctest {
namespace {

namespace con = plat::con;
using namespace plat::text::literals;

fw::FormElement numberField(int row, std::string label, plat::Value& var, std::string picture) {
  fw::FormElement e;
  e.labelRow = row;
  e.labelCol = 1;
  e.label = std::move(label);
  e.data = fw::GetSet::of(var);
  e.picture = std::move(picture);
  return e;
}

class CaptureForm : public CalcTest {
 protected:
  CaptureForm() {
    fw::WindowRecord r;
    r.height = 8;
    r.width = 40;
    r.top = 2;
    r.left = 2;
    r.frame = true;
    fw::XPWOPEN(r);
  }
  ~CaptureForm() override { fw::XPWCLOSE(); }
  bool tone(int hz) const {
    for (const auto& t : con.tones())
      if (t.hz == hz) return true;
    return false;
  }
};

TEST_F(CaptureForm, AltF3InANumericFieldExportsAndTheFormShowsIt) {
  plat::Value sum = plat::Value::num(12.5, 8, 2);
  auto form = fw::XPNEWGET({numberField(1, "Сумма"_utf8, sum, "99999.99")});
  // Alt+F3 opens the calculator with 12.5; "*2=" and F10 export 25 (2000 Hz); the form then
  // redisplays and shows it; F10 leaves the form.
  ScreenShot shot(con);
  con.clearTones();
  script("Alt+F3 \"*2=\" F10 F8 F10");
  fw::XPRUNGET(form);
  EXPECT_EQ(sum.number(), 25);
  EXPECT_TRUE(tone(2000));
  ASSERT_EQ(shot.shots.size(), 1u);
  EXPECT_NE(shot.shots[0].find("   25.00"), std::string::npos);
  EXPECT_EQ(fw::calcState().displayValue, 25);
}

TEST_F(CaptureForm, TheEditedBufferIsTheStartingValue) {
  plat::Value sum = plat::Value::num(0, 8, 2);
  auto form = fw::XPNEWGET({numberField(1, "Сумма"_utf8, sum, "99999.99")});
  script("\"40\" F12 \"+2=\" F10 F10");  // typed but not yet left: 40 + 2
  fw::XPRUNGET(form);
  EXPECT_EQ(sum.number(), 42);
}

TEST_F(CaptureForm, TextFieldGetsTheEntryRightAligned) {
  plat::Value code(std::string("     7"));
  auto form = fw::XPNEWGET({numberField(1, "Код"_utf8, code, "")});
  script("Alt+F3 \"*6=\" F10 F10");
  fw::XPRUNGET(form);
  EXPECT_EQ(code.text(), "42.000");  // the entry cut to the field's six places
}

TEST_F(CaptureForm, EscLeavesTheFieldUnchanged) {
  plat::Value sum = plat::Value::num(12.5, 8, 2);
  auto form = fw::XPNEWGET({numberField(1, "Сумма"_utf8, sum, "99999.99")});
  con.clearTones();
  script("Alt+F3 \"*2=\" Esc F10");
  fw::XPRUNGET(form);
  EXPECT_EQ(sum.number(), 12.5);
  EXPECT_FALSE(tone(2000));
}

TEST_F(CaptureForm, BrowseHooksAreFilledByInit) {
  auto& h = fw::browseHooks();
  ASSERT_TRUE(h.isCalcKey && h.calcAmbient && h.calcCapture);
  EXPECT_TRUE(h.isCalcKey(con::K_ALT_F3));
  EXPECT_FALSE(h.isCalcKey(con::K_F11));
  // Ambient mode while a table waits: the capture keys are keys of the table.
  h.calcAmbient(true);
  script("F12");
  EXPECT_EQ(con.keyboard().inkey(0), con::K_F12);
  h.calcAmbient(false);
  // The cell editor's capture answer: the calculator over the active field (none here).
  script("Esc");
  EXPECT_EQ(h.calcCapture(fw::K_CALC_PUTBACK), 0);
}

}  // namespace
}  // namespace calctest
