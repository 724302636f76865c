// tests/reports/form7_test.cpp: form 7, the register of financing contracts, on the report
// fixture's contracts: which contracts are in force in which months, their order and printed
// cells, the insurer limit, the per-MO form of the years before 2010 and the driver by mode.
#include <gtest/gtest.h>

#include "framework/viewer.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/form7.hpp"
#include "startup/insurers.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

std::string U(std::string_view cp) { return plat::text::toUtf8(cp); }

class Form7 : public ReportInstall {
 protected:
  void months(int from, int to, int insurer = 0) {
    rp::settings() = rp::ReportSettings{};
    rp::settings().nbeg = from;
    rp::settings().nend = to;
    rp::settings().ncodsmo = insurer;
  }
  // The body lines of a table as UTF-8, cells trimmed and joined by " | ".
  static std::vector<std::string> body(const rp::SvodTable& t) {
    std::vector<std::string> out;
    for (const std::string& l : fw::reportBodyLines(t.report, "|")) {
      std::string row;
      const std::vector<std::string> cells = plat::tokens(l, "|");
      for (size_t i = 0; i < cells.size(); ++i) row += (i ? " | " : "") + plat::alltrim(cells[i]);
      out.push_back(U(row));
    }
    return out;
  }
  static std::string heading(const rp::SvodTable& t) {
    std::string all;
    for (const std::string& l : t.report.heading) all += fw::replaceBoxCodes(l, true) + "\n";
    return U(all);
  }
};

// The contracts of the fixture (fund level): 57 for 57 working and non-working since 2019-01,
// 3 for 3 since 2019-01, 39 for 39 2019-01 to 2023-12, 57 for kind 97 since 2024-01, 57 for kind
// 99 non-working since 2025-01.
TEST_F(Form7, FundContractsInForceSortedByPayerAndInsurer) {
  year("2025");
  const std::string payer57 = U(su::SEEKSMO(57)), payer3 = U(su::SEEKSMO(3));
  months(1, 12);
  std::string title;
  const auto tables = rp::form7Tables2010(0, title);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(U(tables[0].item), "Реестр договоров по финансированию"_utf8);
  EXPECT_EQ(tables[0].fileName, "SVOD1.TXT");
  const std::vector<std::string> want = {
      payer57 + " | " + payer57 + " | МО | раб. | 2019 | 1 |  | "_utf8,
      payer57 + " | " + payer57 + " | МО | нераб. | 2019 | 1 |  | "_utf8,
      payer57 + " | всех СМО | МО | нераб. | 2025 | 1 |  | "_utf8,
      payer57 + " | недейств.СМО+незастр. | МО | все | 2024 | 1 |  | "_utf8,
      payer3 + " | " + payer3 + " | МО | все | 2019 | 1 |  | "_utf8,
  };
  EXPECT_EQ(body(tables[0]), want);
  const std::string h = heading(tables[0]);
  for (const char* s : {"Реестр договоров по финансированию"_utf8, "Январь-Декабрь 2025 г."_utf8, "Начало"_utf8, "Оконч."_utf8, "финанс."_utf8, "Наименование СМО"_utf8, "Договор"_utf8, "Население"_utf8})
    EXPECT_NE(h.find(s), std::string::npos) << s << "\n" << h;
}

TEST_F(Form7, MonthsAndInsurerLimitTheList) {
  struct Case {
    const char* year;
    int from, to, insurer;
    size_t rows;
  } cases[] = {
      {"2025", 1, 1, 0, 5},    // every contract of 2025 began by January
      {"2025", 6, 6, 3, 1},    // only the paying insurer 3
      {"2025", 1, 12, 39, 0},  // 39's contract ended in 2023
      {"2019", 1, 12, 39, 1},  // ... and was in force in 2019
      {"2019", 1, 12, 0, 4},   // 2019: neither the kind 97 (2024) nor 99 (2025) rows yet
  };
  for (const Case& c : cases) {
    year(c.year);
    months(c.from, c.to, c.insurer);
    std::string title;
    const auto tables = rp::form7Tables2010(0, title);
    const size_t n = tables.empty() ? 0 : body(tables[0]).size();
    EXPECT_EQ(n, c.rows) << c.year << " " << c.from << "-" << c.to << " " << c.insurer;
    if (c.insurer == 3) {
      EXPECT_NE(U(title).find(" СМО "_utf8 + U(su::SEEKSMO(3))), std::string::npos) << U(title);
    }
  }
}

TEST_F(Form7, ContractEndingInTheMonthCountsAndLaterMonthsNot) {
  year("2025");
  auto& f = area("FNS");
  ASSERT_TRUE(f.append());
  f.put("NPPLPU", plat::Value(0));
  f.put("SMOFIN", plat::Value(30));
  f.put("SMO", plat::Value(30));
  f.put("STAC", plat::Value(0));
  f.put("POP", plat::Value(2));
  f.put("YEARBEG", plat::Value(2024));
  f.put("MONTHBEG", plat::Value(7));
  f.put("YEAREND", plat::Value(2025));
  f.put("MONTHEND", plat::Value(3));
  f.flush();
  for (auto [from, to, in] : {std::tuple{3, 3, true}, {4, 12, false}, {1, 12, true}}) {
    months(from, to, 30);
    std::string title;
    const auto tables = rp::form7Tables2010(0, title);
    ASSERT_EQ(tables.size(), in ? 1u : 0u) << from << "-" << to;
    if (in) {
      EXPECT_EQ(body(tables[0]).front(),
                U(su::SEEKSMO(30)) + " | " + U(su::SEEKSMO(30)) + " | пол-ке | все | 2024 | 7 | 2025 | 3"_utf8);
    }
  }
}

TEST_F(Form7, BeforeTwentyTenTheContractsOfTheMos) {
  year("2009");
  onLpu(1);
  months(1, 1);
  rp::settings().lter = false;
  std::string title;
  const auto tables = rp::form7Tables(0, 0, title);
  ASSERT_EQ(tables.size(), 1u);  // one MO: only the MO-first grouping
  EXPECT_EQ(U(tables[0].item), "Реестр договоров по финансированию в разрезе МО, СМО"_utf8);
  const auto rows = body(tables[0]);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "Поликлиника №1 |  |  |  |  |  |  | "_utf8);
  EXPECT_EQ(rows[1], " |  |  |  |  |  |  | ");
  EXPECT_EQ(rows[2], U(su::SEEKSMO(57)) + " | " + U(su::SEEKSMO(57)) + " | стац-ру | раб. | 2009 | 1 | 2009 | 1"_utf8);
  // February: the contract ended with January.
  months(2, 2);
  EXPECT_TRUE(rp::form7Tables(0, 0, title).empty());
}

TEST_F(Form7, DriverShowsTheMessageWithoutContracts) {
  year("2025");
  onLpu(1);
  rp::DialogValues v = rp::defaultValues(7, 2025);
  v.kvart = 0;
  v.nbeg = 1;
  v.nend = 12;
  rp::settings() = rp::ReportSettings{};
  rp::settings().ncodsmo = 39;
  captureOnF12();
  keys("F12 Enter");
  rp::MAKEDOC(v);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(U(captured[0]).find("Нет данных по выбранным критериям"_utf8), std::string::npos);
  EXPECT_TRUE(rp::lastOfferedItems().empty());
}

}  // namespace
}  // namespace rptest
