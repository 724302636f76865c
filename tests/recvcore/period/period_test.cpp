// Tests of the period table of a receive over the shipped late-submission admissions: January, the
// admitted late months of an ambulance and a hospital MO, corrections, resubmissions, the
// inter-territorial road, and the protocol's period lines.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "recvcore/period.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"
#include "tests/recvcore/fixture.hpp"

using namespace plat::text::literals;
using namespace rc;
using plat::Value;

namespace {

std::string u8(const std::string& s) { return plat::text::toUtf8(s); }

class PeriodTable : public ::testing::Test {
 protected:
  void SetUp() override {
    rc::resetReceiveState();
    su::resetGlobals();
    t_.open("LPU", {"1,0,Поликлиника,1,T,F,,,,,,,13,2,,20050101,,"_utf8,
                    "161,0,Больница,3,T,F,,,,,,,13,2,,20050101,,"_utf8,
                    "164,0,Скорая,1,T,F,,,,,,,13,2,2,20050101,,"_utf8});
    // The admissions the installation ships (the demo's rows) are the fixture.
    std::istringstream demo(rctest::readSource("data/demo/DAT/LATEADM.csv"));
    std::vector<std::string> rows;
    std::string line;
    std::getline(demo, line);  // header
    while (std::getline(demo, line))
      if (!line.empty()) rows.push_back(line);
    t_.open("LATEADM", rows);
  }
  // A receive of the MO's kind of care in the month (YYYYMM).
  void receive(int mo, int kind, const std::string& month, bool exchange, bool correction = false) {
    su::workspace().at("LPU").seekKey(plat::padl(std::to_string(mo), 4));
    NVID = kind;
    CYEARMONTH = month;
    su::CSETYEAR = month.substr(0, 4);
    su::NSETMONTH = std::stoi(month.substr(4, 2));
    LFILE_MO = exchange;
    LFILE_KORR = correction;
  }
  static PeriodRow row(const std::string& m, bool used, int kind, int usl = 0, int vid = 0,
                       int base = 9) {
    return PeriodRow{m, used, kind, usl, vid, base, "", 0};
  }
  rctest::RcTables t_;
};

TEST_F(PeriodTable, JanuaryHasOnlyTheReceiveMonth) {
  receive(1, 1, "202501", false);
  APR_NOV2 = {Value("202412")};
  APR_NOV3 = {Value("202411")};
  EXPECT_EQ(FPERIOD2(), (std::vector<PeriodRow>{row("202501", true, 0)}));
}

TEST_F(PeriodTable, AdmittedLateMonths) {
  // An ambulance exchange file of MO 164 for April 2024: March for emergency care only.
  receive(164, 4, "202404", true);
  EXPECT_EQ(FPERIOD2(), (std::vector<PeriodRow>{row("202403", false, 0, 4, 2, 0),
                                                row("202404", true, 0)}));
  EXPECT_EQ(APR_NOV0, (std::vector<Value>{Value("202403")}));
  // A hospital exchange file of MO 161 for March 2025: two months with their own restrictions.
  APR_NOV0.clear();
  receive(161, 2, "202503", true);
  EXPECT_EQ(FPERIOD2(), (std::vector<PeriodRow>{row("202501", false, 0, 1, 32, 0),
                                                row("202502", false, 0, 1, 0, 9),
                                                row("202503", true, 0)}));
  // Every earlier month of the year for any MO, and no admission for another kind of care.
  APR_NOV0.clear();
  receive(1, 1, "202403", true);
  EXPECT_EQ(FPERIOD2(), (std::vector<PeriodRow>{row("202401", false, 0, 2, 31, 1),
                                                row("202402", false, 0, 2, 31, 1),
                                                row("202403", true, 0)}));
  APR_NOV0.clear();
  receive(1, 3, "202403", true);
  EXPECT_EQ(FPERIOD2(), (std::vector<PeriodRow>{row("202403", true, 0)}));
}

TEST_F(PeriodTable, CorrectionsAndResubmissions) {
  const std::vector<PeriodRow> corrections = {row("202401", false, 1), row("202402", false, 1),
                                              row("202403", false, 1), row("202404", false, 1),
                                              row("202405", true, 0)};
  receive(1, 1, "202405", true, true);  // a correction file of May
  EXPECT_EQ(FPERIOD2(), corrections);
  receive(1, 1, "202405", false);  // not an exchange file
  EXPECT_EQ(FPERIOD2(), corrections);
  receive(1, 1, "202405", true, false);  // an exchange file that is not a correction file
  EXPECT_EQ(FPERIOD2(), (std::vector<PeriodRow>{row("202405", true, 0)}));
  // A month listed for both resubmissions gives a row of each kind; later months none.
  APR_NOV2 = {Value("202403"), Value("202405")};
  APR_NOV3 = {Value("202403")};
  EXPECT_EQ(FPERIOD2(), (std::vector<PeriodRow>{row("202403", true, 2), row("202403", true, 3),
                                                row("202405", true, 0)}));
}

TEST_F(PeriodTable, InterTerritorialRoad) {
  receive(1, 1, "202405", false);
  LMTR = true;
  APR_NOV0 = {Value("202402")};
  EXPECT_EQ(FPERIOD2(), (std::vector<PeriodRow>{row("202402", true, 0, 0, 0, 0),
                                                row("202405", true, 0)}));
}

TEST_F(PeriodTable, ProtocolLines) {
  receive(1, 1, "202405", true, true);
  std::vector<PeriodRow> rows = FPERIOD2();
  rows[1].used = true;  // February
  rows[3].used = true;  // April
  std::vector<std::string> lines = periodProtocolLines(rows);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(u8(lines[0]), "В отчетном периоде МО может подавать корректировку оплаты МП,"_utf8);
  EXPECT_EQ(u8(lines[1]), "оказанной ранее отч.периода:"_utf8);
  EXPECT_EQ(u8(lines[2]), "- допустимо подавать: Январь; Февраль; Март; Апрель"_utf8);
  EXPECT_EQ(u8(lines[3]), "- фактически подано:  Февраль; Апрель"_utf8);

  // Late submissions and resubmissions, a month of another year named with its year.
  rows = {row("202412", true, 2), row("202411", false, 3), row("202412", false, 0, 4, 2, 0),
          row("202501", true, 0)};
  su::CSETYEAR = "2025";
  lines = periodProtocolLines(rows);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(u8(lines[0]), "В отчетном периоде МО может подавать досылку оплаты МП,"_utf8);
  EXPECT_EQ(u8(lines[2]), "- допустимо подавать: Декабрь,2024"_utf8);
  EXPECT_EQ(u8(lines[3]), "- фактически подано:  "_utf8);
  EXPECT_EQ(u8(lines[4]),
            "В отчетном периоде МО повторно подала записи, снятые ранее с оплаты по причине превышения МЗ"_utf8);
  EXPECT_EQ(u8(lines[5]),
            "В отчетном периоде МО повторно подала записи, оплаченные ранее и снятые с оплаты на повторном МЭК"_utf8);
  EXPECT_TRUE(periodProtocolLines({row("202501", true, 0)}).empty());
}

}  // namespace
