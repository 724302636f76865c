// tests/reports/form6ext_test.cpp: form 6 on the out-of-town register of 2019: an MO of territory
// 27 with hospital care of patients from two districts and from a settlement the region does not
// list; the breakdown by the patients' territories, the region-level code left out on request, and
// the year register back under `VED` on every way out.
#include <gtest/gtest.h>

#include "framework/viewer.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/form6.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"
#include "startup/registers.hpp"
#include "tests/reports/form4/fixture.hpp"

namespace rptest {
namespace {

std::string U(std::string_view cp) { return plat::text::toUtf8(cp); }
std::string C(const char* utf8) { return plat::text::fromUtf8(utf8); }

class Form6Ext : public ReportInstall {
 protected:
  void SetUp() override {
    ReportInstall::SetUp();
    if (HasFatalFailure()) return;
    year("2019");
    if (HasFatalFailure()) return;
    su::setHomeRegion("56");
    su::LEXTMAIN = true;
    add("LPU", {{"NPP", plat::Value(2702)}, {"NPPPREV", plat::Value(27)}, {"NAME", plat::Value(C("Лесной район"_utf8))},
                {"FOMC", plat::Value(true)}});
    add("LPU", {{"NPP", plat::Value(2711)}, {"NPPPREV", plat::Value(2701)}, {"NAME", plat::Value(C("МО ДЕЛЬТА"_utf8))},
                {"FOMC", plat::Value(true)}});
    settlement("56240000000", 2701, 2701);
    settlement("56250000000", 2702, 2702);
    su::POPENEXT();
    struct Case {
      const char* city;
      double visit, days, sum, sumK;
    } rows[] = {{"56240000000", 2, 20, 40000, 44000}, {"56250000000", 1, 8, 16000, 17600}, {"56000000", 1, 5, 9000, 9900}};
    for (const Case& r : rows)
      add("VED", {{"NPPLPU", plat::Value(2711)}, {"MONTH", plat::Value(3)}, {"PLACE", plat::Value(5)},
                  {"PURPOSE", plat::Value(C("К "_utf8))}, {"NPPDOCTOR", plat::Value(2001)}, {"NPPSMO", plat::Value(57)},
                  {"SMOFIN", plat::Value("57_2_57")}, {"SMOFIN1", plat::Value("57_2_57")},
                  {"CODCITY", plat::Value(r.city)}, {"VISIT", plat::Value(r.visit)}, {"BED_DAY", plat::Value(r.days)},
                  {"BED_STAT", plat::Value(r.days)}, {"VISIT_STAT", plat::Value(r.visit)},
                  {"SUMMA", plat::Value(r.sum)}, {"SUM_K", plat::Value(r.sumK)}});
    su::POPENVED();
    onLpu(2711);
  }
  rp::DialogValues values(int region = 0, int financing = 3) {
    rp::DialogValues v = rp::defaultValues(6, 2019);
    v.kvart = 0;
    v.nbeg = v.nend = 3;
    v.typ = 0;
    v.vid = 2;
    v.vidext = 1;
    v.vidrazr = 2;
    v.vidreg = region;
    v.vidfin = financing;
    v.vidpop = 3;
    v.vidtar = 1;
    v.vidmz = 2;
    v.vidstac = 0;
    return v;
  }
  // The body rows of table 1 as "name n n n n sum" and the totals line's numbers.
  static std::vector<std::string> rowsOf(const rp::SvodTable& t) {
    std::vector<std::string> out;
    for (const std::string& l : fw::reportBodyLines(t.report, "|")) {
      std::string r;
      for (const auto& c : plat::tokens(l, "|")) {
        const std::string s = plat::alltrim(c);
        if (!s.empty()) r += (r.empty() ? "" : " ") + U(s);
      }
      out.push_back(r);
    }
    return out;
  }
  static std::string totalsOf(const rp::SvodTable& t) {
    for (const std::string& l : t.report.footer) {
      const std::string s = fw::replaceBoxCodes(l, true);
      if (s.find_first_of("0123456789") != std::string::npos) {
        // The numbers after the "ИТОГО :" caption, blank-separated.
        std::string r;
        for (const auto& x : plat::tokens(s.substr(s.find(':') + 1), " |"))
          if (!x.empty()) r += (r.empty() ? "" : " ") + x;
        return r;
      }
    }
    return {};
  }
  bool yearRegisterUnderVed() {
    auto& ved = area("VED");
    return plat::text::lower(ved.table().hostPath()).find("ved2019") != std::string::npos && ved.order() == 1;
  }
};

TEST_F(Form6Ext, PatientsTerritoriesOfOneMo) {
  rp::settings() = rp::ReportSettings{};
  rp::deriveSettings(values());
  const rp::Form6Run run = rp::form6ExtRows(values());
  ASSERT_FALSE(run.ended);
  ASSERT_TRUE(run.oneMo);
  const auto tables = rp::form6ExtTables(run, 2);
  ASSERT_EQ(tables.size(), 1u);  // one MO: the territories' table alone
  EXPECT_EQ(U(tables[0].item), "Сводный отчет в разрезе территорий"_utf8);
  const std::vector<std::string> want = {"56000000 1 5 1 5 9900.00 9000.00 9900.00",
                                         "Дальний район 2 20 2 20 44000.00 40000.00 44000.00"_utf8,
                                         "Лесной район 1 8 1 8 17600.00 16000.00 17600.00"_utf8};
  EXPECT_EQ(rowsOf(tables[0]), want);
  EXPECT_EQ(totalsOf(tables[0]), "4 33 4 33 71500.00 65000.00 71500.00");
}

TEST_F(Form6Ext, MoWithItsPatientsTerritoriesUnderIt) {
  rp::settings() = rp::ReportSettings{};
  rp::deriveSettings(values());
  const rp::Form6Run run = rp::form6ExtRows(values());
  const auto tables = rp::form6ExtTables(run, 1);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(U(tables[1].item), "Сводный отчет в разрезе МО, территорий"_utf8);
  // The MO's line is text (left out of the totals), its territories' lines are summed.
  const std::vector<std::string> want = {"МО ДЕЛЬТА 4 33 4 33 71500.00 65000.00 71500.00"_utf8,
                                         "-56000000 1 5 1 5 9900.00 9000.00 9900.00",
                                         "-Дальний район 2 20 2 20 44000.00 40000.00 44000.00"_utf8,
                                         "-Лесной район 1 8 1 8 17600.00 16000.00 17600.00"_utf8};
  EXPECT_EQ(rowsOf(tables[1]), want);
  EXPECT_EQ(totalsOf(tables[1]), "4 33 4 33 71500.00 65000.00 71500.00");
}

TEST_F(Form6Ext, OtherRegionsLeftOut) {
  rp::settings() = rp::ReportSettings{};
  rp::deriveSettings(values(1));
  const rp::Form6Run run = rp::form6ExtRows(values(1));
  const auto tables = rp::form6ExtTables(run, 2);
  ASSERT_EQ(tables.size(), 1u);
  const auto rows = rowsOf(tables[0]);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].rfind("Дальний район"_utf8, 0), 0u);
  EXPECT_EQ(totalsOf(tables[0]), "3 28 3 28 61600.00 56000.00 61600.00");
  EXPECT_NE(U(run.layout.title).find("(иногородние,б/з др.регионов и безадресных)"_utf8), std::string::npos);
}

TEST_F(Form6Ext, YearRegisterComesBackAfterTheViewerAndAfterEsc) {
  captured.clear();
  captureOnF12();
  keys("Esc");  // the viewer at once (no question with financing all)
  rp::MAKEDOC(values());
  EXPECT_TRUE(yearRegisterUnderVed());
  EXPECT_EQ(rp::lastOfferedItems().size(), 1u);
  // Financing 1: "Нет" to the insurer question, then Esc in the picker ends the form.
  keys("Right Enter Esc");
  rp::MAKEDOC(values(0, 1));
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_TRUE(yearRegisterUnderVed());
}

}  // namespace
}  // namespace rptest
