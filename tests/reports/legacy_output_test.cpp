// tests/reports/legacy_output_test.cpp: the statements of earlier years as the operator gets them:
// each through the dispatcher into its viewer (title on the screen, work tables gone afterwards),
// each written as the viewer writes it (batch: no printer codes) and compared with a golden file
// whose numbers are the hand-worked ones of the other legacy tests, and the dental body work table
// read back by an independent DBF reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/viewer.hpp"
#include "platform/core/config.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dental.hpp"
#include "reports/dispatch.hpp"
#include "reports/form9.hpp"
#include "reports/methodology.hpp"
#include "startup/globals.hpp"
#include "startup/lpubrowse.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

namespace fsys = std::filesystem;

class LegacyOutput : public ReportInstall {
 protected:
  LegacyOutput() { fixtureDir = "legacy"; }
  void SetUp() override {
    ReportInstall::SetUp();
    su::CBEGATTACH = "200912";
    su::CENDATTACH = "201012";
    su::CNOVOROGD = "2101";
  }
  rp::DialogValues values(int mode, int y, int kvart, int nbeg, int nend) {
    year(std::to_string(y));
    rp::DialogValues v = rp::defaultValues(mode, y);
    v.mode = mode;
    v.kvart = kvart;
    v.nbeg = nbeg;
    v.nend = nend;
    v.typ = 0;
    v.vid = 1;
    v.vidoth = 1;
    v.vidatt = 1;
    rp::deriveSettings(v);
    return v;
  }
  bool tabl3Empty() const { return fsys::is_empty(root / "drive_c" / "TMP" / "TABL3"); }
  // The dispatcher on the current `LPU` row; the viewer's screen is captured, then left.
  std::string viewed(const rp::DialogValues& v) {
    captured.clear();
    captureOnF12();
    keys("F12 Esc");
    rp::MAKEDOC(v);
    return captured.empty() ? std::string() : plat::text::toUtf8(captured[0]);
  }
};

TEST_F(LegacyOutput, EachStatementEndsInItsViewer) {
  struct Case {
    int mode, year, kvart, month, lpu;
    std::string_view title;
  } cases[] = {
      {8, 2007, 0, 3, 200, "Расчет суммы финансирования по методике"_utf8},
      {9, 2011, 0, 1, 200, "Справка об оплате мед.услуг общ."_utf8},
      {11, 2011, 1, 0, 210, "Справка об оплате стоматологии"_utf8},
  };
  for (const Case& c : cases) {
    const rp::DialogValues v = values(c.mode, c.year, c.kvart, c.month, c.month);
    onLpu(c.lpu);
    const std::string screen = viewed(v);
    EXPECT_NE(screen.find(c.title), std::string::npos) << c.mode << "\n" << screen;
    EXPECT_TRUE(tabl3Empty()) << c.mode;
    EXPECT_FALSE(fsys::exists(tmpFile("SVOD.TXT"))) << c.mode;
  }
}

TEST_F(LegacyOutput, PrintedStatementsEqualTheirGoldenFiles) {
  // Form 8, March 2007: MO 200 (polyclinic) and MO 400 (hospital).
  values(8, 2007, 0, 3, 3);
  for (auto [lpu, kind, name] : {std::tuple{200, 1, "form8_poly.txt"}, std::tuple{400, 2, "form8_hosp.txt"}}) {
    onLpu(lpu);
    rp::MethodStatement s = rp::methodStatement(0, 0, kind);
    const fw::ReportRecord r = fw::MYGENER1(s.heading, s.groups, {}, s.columns, s.rows, "");
    expectGolden(name, written(s.reportId, r));
    fw::PDELTABL3();
  }
  // Form 9, January 2011, MO 200.
  values(9, 2011, 0, 1, 1);
  onLpu(200);
  rp::Form9Result f = rp::form9Statement(rp::Form9Args{});
  ASSERT_EQ(f.tables.size(), 1u);
  const fw::ReportRecord r9 = fw::MYGENER1(f.tables[0].heading, f.layout.groups, {}, f.layout.columns, f.tables[0].rows, "");
  expectGolden("form9_poly.txt", written(f.reportId, r9));
  fw::PDELTABL3();
  // Dental, first quarter 2011, MO 210; its body table read by another DBF reader.
  values(11, 2011, 1, 0, 0);
  onLpu(210);
  const rp::DentalStatement d = rp::dentalStatement(1, 0, 1);
  const fw::ReportRecord rd = rp::dentalReport(d);
  const std::vector<std::string> body = fw::reportBodyLines(rd, "|");
  ASSERT_EQ(body.size(), 1u);
  if (haveDbfread()) {
    const auto host = plat::fs::hostPath(rd.body.table);
    ASSERT_TRUE(host.has_value()) << rd.body.table;
    std::string cells;
    std::vector<std::string> parts{""};
    for (char ch : body[0]) {
      if (ch == '|') parts.emplace_back();
      else parts.back() += ch;
    }
    for (const std::string& c : parts) {
      const std::string t = plat::alltrim(c);
      if (!cells.empty() || !t.empty()) cells += (cells.empty() ? "" : "|") + t;
    }
    while (!cells.empty() && cells.back() == '|') cells.pop_back();
    EXPECT_EQ(dbfread(*host, "COL1,COL2,COL3,COL4,COL5,COL6,COL7", true), plat::text::toUtf8(cells) + "\n");
  }
  expectGolden("dental_q1.txt", written(1301, rd));
  fw::PDELTABL3();
}

// From the MO browse: F6, the item of the statement, "~Создание" (the first quarter where the
// dialog offers quarters), the viewer, F5 saving it into the documents, F9 printing to lpt1 mapped
// to a file, out again: the saved copy and the printed bytes are the same.
TEST_F(LegacyOutput, StatementsFromTheBrowseKeys) {
  const std::string lpt = (root / "lpt1.bin").string();
  plat::config::setValue("printers", "lpt1", "file:" + lpt);
  struct Case {
    int year, downs;
    std::string dialog, print;
    std::string_view title, printed;
    std::string golden;  // the printed bytes hold the golden file's between the printer codes
  } cases[] = {
      {2007, 1, "Enter PgDn Enter", "F9 F12 F10 F12", "Расчет суммы финансирования по методике"_utf8, "111375", "form8_poly.txt"},
      {2011, 1, "Down Enter Space PgDn Enter", "F9 F12", "Справка об оплате мед.услуг общ."_utf8, "Итого по договорам"_utf8, ""},
      {2011, 2, "Down Down Down Enter Space PgDn Enter", "F9 F12", "Справка об оплате стоматологии"_utf8, "2951", "dental_q1.txt"},
  };
  for (const Case& c : cases) {
    year(std::to_string(c.year));
    con.clock().set(plat::Date::fromYmd(c.year, 4, 15), 10 * 3600);
    std::filesystem::remove(lpt);
    const auto saved = plat::fs::hostPath(fw::reportContext().docDir + "report.lex");
    ASSERT_TRUE(saved.has_value());
    std::filesystem::remove(*saved);
    captured.clear();
    captureOnF12();
    std::string k;
    for (int i = 0; i < c.downs; ++i) k += "Down ";
    // F12 in the viewer; F5 saves as "report" (Enter accepts the name, Enter closes the note); F9
    // prints (the first print of the session asks first, F10 answers); out of the viewer and the browse.
    keys(k + "F6 " + c.dialog + " F12 F5 Enter Enter " + c.print + " Esc Esc");
    su::moBrowse(10, std::string("г. Северогорск"_cp));
    ASSERT_GE(captured.size(), 1u) << c.year << " " << c.dialog;
    EXPECT_NE(plat::text::toUtf8(captured[0]).find(c.title), std::string::npos) << plat::text::toUtf8(captured[0]);
    if (getenv("DUMP")) for (const auto& sc : captured) std::fprintf(stderr, "SCREEN\n%s\n", plat::text::toUtf8(sc).c_str());
    EXPECT_TRUE(con.scriptEmpty()) << c.dialog;
    EXPECT_NE(plat::text::toUtf8(readBytes(lpt)).find(c.printed), std::string::npos) << c.dialog;
    EXPECT_TRUE(tabl3Empty()) << c.dialog;
    const std::string copy = readBytes(*saved);
    EXPECT_NE(plat::text::toUtf8(copy).find(c.printed), std::string::npos) << c.dialog;
    EXPECT_TRUE(copy == readBytes(lpt)) << c.dialog;
    if (!c.golden.empty()) {
      const std::string golden = readBytes(std::string(RVMO_SOURCE_DIR) + "/tests/reports/golden/" + c.golden);
      ASSERT_FALSE(golden.empty()) << c.golden;
      EXPECT_NE(readBytes(lpt).find(golden), std::string::npos) << c.golden;
      auto& o = area("OPR");
      const std::string on = plat::rtrim(o.get("FILE_ON").text()), off = plat::rtrim(o.get("FILE_OFF").text());
      EXPECT_TRUE(copy == on + golden + off) << c.golden << "\n" << plat::text::toUtf8(copy);
    }
  }
}

}  // namespace
}  // namespace rptest
