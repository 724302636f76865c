// Tests of the coefficient editors: the save of the tariff-coefficient screen, the copy of a
// month, the report, the screen itself, and the territorial-coefficient screen.
#include "startup/koefedit.hpp"

#include "platform/core/clock.hpp"
#include "platform/fs/files.hpp"
#include "startup/editcommon.hpp"
#include "startup/editors.hpp"
#include "startup/koef.hpp"
#include "tests/startup/editors/fixture.hpp"

namespace sutest {
namespace {

class KoefEdit : public Tables {
 protected:
  void SetUp() override {
    Tables::SetUp();
    add("LPU", {{"NPP", 10}, {"NPPPREV", 0}, {"NAME", std::string("Северогорск"_cp)}});
    add("LPU", {{"NPP", 1}, {"NPPPREV", 10}, {"NAME", std::string("Поликлиника 1"_cp)}});
    add("OPR", {{"NPP", 1}, {"NAME", std::string("Иванова"_cp)}, {"PREDIT", 1}});
    area("OPR").goTop();
  }
  void kft(int year, int month, int mo, int place, const std::string& purpose, double k,
           const std::string& param = " ", int type = 0) {
    add("KFT", {{"YEAR", year}, {"MONTH", month}, {"NPPLPU", mo}, {"PLACE", place},
                {"PURPOSE", purpose}, {"PARAM_EX", param}, {"TYP_CARE", type}, {"KOEFF", k}});
  }
  void setMarch(int code, double v) {
    auto& t = area("TKOEFF");
    ASSERT_TRUE(t.seekKey(" 3"));
    t.put(su::tkoeffField(code), plat::Value(v));
    t.flush();
  }
  const std::string K{"К"_cp};
};

TEST_F(KoefEdit, SaveCreatesOnlyRowsThatDifferFromAllMos) {
  kft(2025, 3, 0, 5, K, 1.1);
  const std::vector<int> codes = su::koefCodes(2025);
  su::loadTkoeff(1, codes);
  area("TKOEFF").seekKey(" 3");
  EXPECT_EQ(area("TKOEFF").get("KOEFF5").number(), 1.1);
  su::PSAVEKFT(1, codes);
  EXPECT_EQ(rows("KFT", {"NPPLPU"}).size(), 1u);

  setMarch(5, 1.15);
  su::FPOSTKOEFF(true, 5, su::koefTwin(5));
  su::PSAVEKFT(1, codes);
  const auto got = rows("KFT", {"YEAR", "MONTH", "NPPLPU", "PLACE", "PURPOSE", "PARAM_EX",
                                "TYP_CARE", "KOEFF"});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], "2025|3|1|5|" + K + "||0|1.15");
  EXPECT_EQ(got[2], "2025|3|1|14|||0|1.15");
  const auto stamps = rows("KFT", {"NPPOPER", "DATEZAP"});
  EXPECT_EQ(stamps[0], "0|");  // the row of all MOs is not touched
  EXPECT_EQ(stamps[1], "1|" + plat::clock().today().dtoc());
  EXPECT_EQ(stamps[2], stamps[1]);
  EXPECT_NEAR(su::GETKOEF(1, 3, 5, K).number(), 1.15, 1e-9);
  // Saving again changes nothing.
  const std::string before = bytes("KFT.DBF");
  su::PSAVEKFT(1, codes);
  EXPECT_EQ(bytes("KFT.DBF"), before);
  su::closeWorkCopy("TKOEFF", "TKOEFF", "TKOEFF1");
}

// The screen's cells of the years from 2015 are editable before October 2016 only.
TEST_F(KoefEdit, ScreenEditOfMarchWritesTheCodeAndItsTwin) {
  su::CSETYEAR = su::CFILEYEAR = "2016";
  kft(2016, 3, 0, 5, K, 1.1);
  // March, the first coefficient column ("КС без к/кур.", code 5): first MO 0's own value.
  con.feedScript("Down Down Right \"1.1\" Enter Esc");
  su::VIEWKOEFTAR(1, "MO 1");
  EXPECT_EQ(rows("KFT", {"NPPLPU"}).size(), 1u);
  con.feedScript("Down Down Right \"1.15\" Enter Esc");
  su::VIEWKOEFTAR(1, "MO 1");
  EXPECT_EQ(rows("KFT", {"YEAR", "MONTH", "NPPLPU", "PLACE", "PURPOSE", "PARAM_EX", "TYP_CARE",
                         "KOEFF"}),
            (std::vector<std::string>{"2016|3|0|5|" + K + "||0|1.1", "2016|3|1|5|" + K + "||0|1.15",
                                      "2016|3|1|14|||0|1.15"}));
  const std::string before = bytes("KFT.DBF");
  // October 2016 cannot be changed; nor can anything on the screen of all MOs.
  con.feedScript("Down Down Down Down Down Down Down Down Down Right \"1.3\" Enter Esc");
  su::VIEWKOEFTAR(1, "MO 1");
  con.feedScript("Down Down Right \"1.3\" Enter Esc");
  su::VIEWKOEFTAR(0, "all");
  EXPECT_EQ(bytes("KFT.DBF"), before);
}

TEST_F(KoefEdit, CopyReplacesTheTargetMonth) {
  kft(2024, 12, 0, 5, K, 1.2);
  kft(2024, 12, 1, 5, K, 1.3);
  kft(2025, 1, 0, 5, K, 1.9);
  EXPECT_TRUE(su::copyKft(2024, 12, 2025, 1));
  const auto got = rows("KFT", {"YEAR", "MONTH", "NPPLPU", "KOEFF"});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[2], "2025|1|0|1.2");
  EXPECT_EQ(got[3], "2025|1|1|1.3");
}

TEST_F(KoefEdit, CopyWithALockedTargetRowChangesNothing) {
  kft(2024, 12, 0, 5, K, 1.2);
  kft(2025, 1, 0, 5, K, 1.9);
  kft(2025, 1, 1, 5, K, 1.8);
  const std::string before = bytes("KFT.DBF");
  Holder h;
  holdRow(h, "KFT.DBF", 3);
  asBatch([] { EXPECT_FALSE(su::copyKft(2024, 12, 2025, 1)); });
  EXPECT_EQ(bytes("KFT.DBF"), before);
}

TEST_F(KoefEdit, ScreenCopyDialogRefusesAMonthNotAfterTheSource) {
  kft(2025, 3, 0, 1, " ", 1.2);
  // From the May row, F5; the source month moved on to June, the target stays June: refused;
  // then Esc out of the form and the screen.
  con.feedScript("Down Down Down Down F5 Space Down Down Down Down Enter F12 Enter Esc Esc");
  std::vector<std::string> shown;
  onF12([&] { shown.push_back(screen()); });
  su::VIEWKOEFTAR(1, "MO 1");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(contains(shown[0], "Параметры для копирования заданы некорректно!"_cp)) << plat::text::toUtf8(shown[0]);
  EXPECT_EQ(rows("KFT", {"NPPLPU"}).size(), 1u);
  EXPECT_FALSE(plat::fs::exists(su::CPATHTMP + "TKOEFF.DBF"));
}

TEST_F(KoefEdit, ReportOfAMonth) {
  kft(2025, 3, 0, 5, K, 1.2);
  kft(2025, 3, 1, 5, K, 1.3);
  std::string text;
  onF12([&] { text = screen(); });
  con.feedScript("F12 Esc");
  su::koefReport(3);
  EXPECT_TRUE(contains(text, "Коэффициенты на тариф, Март 2025 г."_cp)) << plat::text::toUtf8(text);
  EXPECT_TRUE(contains(text, "Все МО, кроме:"_cp));
  EXPECT_TRUE(contains(text, "Поликлиника 1"_cp));
  EXPECT_FALSE(plat::fs::exists(su::CPATHTMP + "SVOD16.TXT"));
}

TEST_F(KoefEdit, TerritorialScreenWritesMonthByMonth) {
  add("KOEFF", {{"COD_TER", 10}, {"YEAR", 2025}, {"MONTH", 2}, {"KOEFF", 1.1}, {"KOEFFS", 1},
                {"KOEFFR", 1}});
  // January polyclinic 1.05; February back to 1 (its row goes); the rest untouched.
  con.feedScript("Right \"1.05\" Enter Down Ctrl+Y \"1\" Enter Esc");
  su::CBEG9K = "202001";
  su::VIEWKOEF(10, 2025, "T", 1);
  const auto got = rows("KOEFF", {"COD_TER", "YEAR", "MONTH", "KOEFF", "KOEFFS", "KOEFFR"});
  ASSERT_EQ(got.size(), 1u) << got.size();
  EXPECT_EQ(got[0], "10|2025|1|1.05|1|1");
}

}  // namespace
}  // namespace sutest
