// tests/reports/dialog_test.cpp: the report keys of the browses, headless: the dialog of each
// mode and year, its saved row, the forced values, rules A to D, the capitation menu, the
// insurer button, and the average-cost form through the viewer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dbf/fields.hpp"
#include "reports/dialog.hpp"
#include "reports/dispatch.hpp"
#include "startup/lpubrowse.hpp"
#include "startup/standins.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

namespace con = plat::con;

class ReportDialog : public ReportInstall {
 protected:
  bool row(int mode, int y) {
    auto& r = area("REPORT");
    r.setOrder(1);
    return r.seekKey(rp::reportKey(mode, y));
  }
  double field(const char* name) { return area("REPORT").get(name).number(); }
  // Whether the field of the current `REPORT` row holds only blanks (never written).
  bool blank(const char* name) {
    auto& r = area("REPORT");
    return plat::alltrim(plat::dbf::rawField(r.field(r.fieldPos(name)), r.record())).empty();
  }
  bool shown(const std::string& screen, std::string_view text) {
    const bool ok = sutest::contains(screen, text);
    if (!ok && getenv("DUMP")) std::cerr << plat::text::toUtf8(screen) << "\n";
    return ok;
  }
};

// F9 on a territory and Esc: the row of mode 4 appended with the defaults and the forced values;
// the out-of-town values are not written while out-of-town registers are not offered.
TEST_F(ReportDialog, EscOnAFirstDialogSavesTheDefaults) {
  year("2025");
  onLpu(10);
  keys("Esc");
  su::reportDialog(4);
  ASSERT_TRUE(row(4, 2025));
  struct Want {
    const char* field;
    double value;
  } wants[] = {{"OPER_ID", 1}, {"MODE", 4}, {"YEAR", 2025}, {"BEG", 0},     {"END", 0},
               {"KVART", 0},   {"TYP", 0},  {"VID", 1},     {"VIDOTH", 3},  {"VIDFIN", 1},
               {"VIDPOP", 3},  {"FELD", 2}, {"VIDVED", 1},  {"VIDLPU", 2},  {"VIDPAR", 90},
               {"VIDATT", 1},  {"VIDTAR", 1}, {"TARMES", 3}, {"VIDMZ", 2},  {"VIDMO", 0},
               {"VIDPF", 0},   {"VIDSTAC", 0}};
  for (const Want& w : wants) EXPECT_EQ(field(w.field), w.value) << w.field;
  EXPECT_TRUE(area("REPORT").get("DOPLNOIDEN").logical());
  EXPECT_FALSE(area("REPORT").get("ALLDOGSMO").logical());
  EXPECT_FALSE(area("REPORT").get("VIEWSPEC").logical());
  // Not offered in 2025: left as the append made them.
  for (const char* f : {"VIDEXT", "VIDRAZR", "VIDREG"})
    EXPECT_EQ(blank(f), true) << f;
  EXPECT_EQ(area("LPU").get("NPP").number(), 10);
}

}  // namespace
}  // namespace rptest
