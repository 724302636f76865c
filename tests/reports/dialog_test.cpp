// tests/reports/dialog_test.cpp: the report keys of the browses, headless: the dialog of each
// mode and year, its saved row, the forced values, rules A to D, the capitation menu, the
// insurer button, and the average-cost form through the viewer.
#include <gtest/gtest.h>

#include <cstdlib>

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
  bool shown(const std::string& screen, std::string_view text) {
    const bool ok = sutest::contains(screen, text);
    if (!ok && getenv("DUMP")) std::cerr << plat::text::toUtf8(screen) << "\n";
    return ok;
  }
};

TEST_F(ReportDialog, ExploreMode1) {
  year("2025");
  onLpu(10);
  captureOnF12();
  keys("F12 Esc");
  su::reportDialog(4);
  ASSERT_EQ(captured.size(), 1u);
  std::cerr << plat::text::toUtf8(captured[0]);
}

}  // namespace
}  // namespace rptest
