// Tests of the MO attributes over time: history values with their exclusive end, fund-holding,
// level rows, age group, ambulance care and register dates; the coefficient set of a receive with
// its protocol lines; and the old-year coefficient slots of the reports.
#include <gtest/gtest.h>

#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "recvcore/moattr.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"
#include "tests/recvcore/fixture.hpp"

using namespace plat::text::literals;
using namespace rc;
using plat::Value;
using rctest::d;

namespace {

std::string u8(const std::string& s) { return plat::text::toUtf8(s); }

class MoAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    rc::resetReceiveState();
    su::resetGlobals();
    su::CBEGATTACH = "200801";
    su::CENDATTACH = "201212";
    // NPP, NPPPREV, NAME, CATEGORY, FOMC, MASTER, VEDOMST, NOR_PAY, SELF_STOM, TYPE1, TYPE2, ZATO,
    // OKFS, AGE, SKOR_MP, DATE_BEG, DATE_END, FIN_END
    t_.open("LPU", {
        "10,0,Город,,F,F,,,,,,,,,,20050101,,"_utf8,
        "1,10,Поликлиника,1,T,T,,2,,,,,13,2,,20050101,,"_utf8,
        "2,10,Больница,3,T,F,,,,,,,13,2,,20050101,,"_utf8,
        "3,10,Станция,3,T,F,,,,,,,13,0,2,20050101,20250615,"_utf8,
        "4,10,Не финансируется,2,F,F,,2,,,,,13,2,,20050101,,"_utf8,
    });
    // NPP, NAME_FLD, TYPE_FLD, DATE_BEG, DATE_END, VAL_N, VAL_C, VAL_D, VAL_L
    t_.open("LPUHIST", {
        "3,CATEGORY,N,20250101,20250401,2.00,,,",
        "3,AGE,N,20250101,,1,,,",            // no end: never applies
        "3,SKOR_MP,X,20250101,20260101,0,,,",  // a type without a value field
        "3,DATE_BEG,D,20250616,20260101,,,20250701,",
        "3,DATE_END,D,20250616,20260101,,,20261231,",
        "1,NOR_PAY,N,20240101,20250101,1,,,",
    });
    // COD_LPU, LVL, CATEGORY, PODR, USL_OK, HMP, DATEBEG, DATEEND
    t_.open("LVL", {
        "0,2.0,2,,1,0,20190101,", "0,3.0,3,,1,0,20190101,", "0,2.0,2,,2,0,20190101,",
        "0,3.0,3,,2,0,20190101,", "2,3.1,3,,1,0,20230101,", "2,3.2,3,12,1,1,20230101,20231231",
    });
    lpu().goTo(2);
  }
  plat::db::WorkArea& lpu() { return su::workspace().at("LPU"); }
  rctest::RcTables t_;
};

TEST_F(MoAttributes, HistoryValuesEndTheDayBefore) {
  lpu().goTo(4);  // MO 3
  EXPECT_EQ(SEEKLPUHIST("CATEGORY", d(2025, 1, 1)).number(), 2);
  EXPECT_EQ(SEEKLPUHIST("CATEGORY", d(2025, 3, 31)).number(), 2);
  EXPECT_TRUE(SEEKLPUHIST("CATEGORY", d(2025, 4, 1)).isNil());  // the end is exclusive
  EXPECT_TRUE(SEEKLPUHIST("CATEGORY", d(2024, 12, 31)).isNil());
  EXPECT_TRUE(SEEKLPUHIST("AGE", d(2025, 3, 1)).isNil());      // no end: never
  EXPECT_TRUE(SEEKLPUHIST("SKOR_MP", d(2025, 3, 1)).isNil());  // type "X": no value
  EXPECT_TRUE(SEEKLPUHIST("NOR_PAY", d(2025, 3, 1)).isNil());  // another MO's attribute
  EXPECT_EQ(lpu().recNo(), 4);
  // The level rows carry the history level in March, the MO's own from April.
  EXPECT_EQ(DEFCATEGORY(3, "202503").front().level, 2);
  EXPECT_EQ(DEFCATEGORY(3, "202504").front().level, 3);
  EXPECT_EQ(DEFLPU_AGE(3, "202503"), 0);  // LPU's AGE, the history row has no end
  EXPECT_EQ(DEFSKOR_MP(3, "202503"), 2);
  EXPECT_EQ(DEFSKOR_MP(3, "202507"), 0);  // left the register in June
  EXPECT_EQ(DEFLPU_AGE(1, "202503"), 2);
  EXPECT_EQ(DEFLPU_AGE(4, "202503"), 0);  // not financed: does not count
  EXPECT_EQ(DEFLPU_AGE(99, "202503"), 0);
  EXPECT_EQ(lpu().recNo(), 4);
  EXPECT_EQ(lpu().order(), 1);
}

TEST_F(MoAttributes, FundHoldingByKindAndPeriod) {
  EXPECT_TRUE(DEFMASTER(1, "202503", 1));
  EXPECT_FALSE(DEFMASTER(1, "202503", 2));  // outside the attachment period
  EXPECT_TRUE(DEFMASTER(1, "201006", 2));
  EXPECT_FALSE(DEFMASTER(1, "202412", 1));  // the history rule 1 of 2024
  EXPECT_FALSE(DEFMASTER(2, "202503", 1));
  EXPECT_FALSE(DEFMASTER(4, "202503", 1));  // not financed
}

TEST_F(MoAttributes, LevelRowsOwnBeforeAllMo) {
  const std::vector<LevelRow> want = {{3, "3.1", 1, 0, 0},
                                      {3, "3.0", 2, 0, 0},
                                      {3, "   ", 3, 0, 0},
                                      {3, "   ", 4, 0, 0}};
  EXPECT_EQ(DEFCATEGORY(2, "202503"), want);
  // A high-tech row with its department in 2023.
  const std::vector<LevelRow> in2023 = {{3, "3.1", 1, 0, 0},
                                        {3, "3.2", 1, 1, 12},
                                        {3, "3.0", 2, 0, 0},
                                        {3, "   ", 3, 0, 0},
                                        {3, "   ", 4, 0, 0}};
  EXPECT_EQ(DEFCATEGORY(2, "202306"), in2023);
  const std::vector<LevelRow> missing = {{0, "   ", 3, 0, 0}, {0, "   ", 4, 0, 0}};
  EXPECT_EQ(DEFCATEGORY(99, "202503"), missing);
}

TEST_F(MoAttributes, RegisterDates) {
  RegisterDates r = DEFLPU_BE(3, d(2025, 6, 1));
  EXPECT_EQ(r.begin, Value(d(2005, 1, 1)));
  EXPECT_EQ(r.end, Value(d(2025, 6, 15)));
  r = DEFLPU_BE(3, d(2025, 7, 1));  // outside LPU's dates: the history
  EXPECT_EQ(r.begin, Value(d(2025, 7, 1)));
  EXPECT_EQ(r.end, Value(d(2026, 12, 31)));
  r = DEFLPU_BE(3, d(2026, 2, 1));
  EXPECT_TRUE(r.begin.isNil());
  EXPECT_TRUE(r.end.isNil());
  r = DEFLPU_BE(99, d(2025, 6, 1));
  EXPECT_EQ(r.begin, Value(plat::Date()));
  EXPECT_EQ(r.end, Value(plat::Date()));
}

TEST_F(MoAttributes, CoefficientSetAndItsProtocolLines) {
  // TYP, TYP2, USL_OK, COD_LPU, LVL, DATEBEG, DATEEND, KOEF, KOEF1, KOEF2, COMMENT, ID, PARAM_EX
  t_.open("KOEF", {
      "1,0,1,2,3.1,20250101,,1.32,1.1,1.2,К1,2,"_utf8,
      "1,0,1,0,3.1,20250101,,1.5,1.5,1,К0,4,"_utf8,       // the MO's own row hides it
      "1,0,2,0,3,20250101,,1.1,1.1,1.0,К2,1,"_utf8,        // sub-level 3.0 is sought as "3  "
      "1,0,2,0,3.0,20250101,,1.9,1.9,1.0,Никогда,9,"_utf8,
      "2,0,2,0,,20250101,,1.0,,,Дневной,3,"_utf8,
      "2,0,2,2,,20250101,,1.05,,,Дневной МО,5,"_utf8,      // type 2 takes both
      "3,1,1,0,,20250101,20250228,1.2,,,Старый,6,"_utf8,   // ended before March
      "1,1,1,2,3.2,20230101,,1.2,1.2,1,ВМП,7,"_utf8,
  });
  const auto levels = DEFCATEGORY(2, "202503");
  KoeffSet set = DEFKOEF16(2, 2, "202503", levels);
  EXPECT_EQ(set.month, "202503");
  ASSERT_EQ(set.entries.size(), 4u);
  const KoeffEntry& e = set.entries[0];
  EXPECT_DOUBLE_EQ(e.value, 1.1 * 1.2);
  EXPECT_EQ(e.product, "1.1*1.2");
  EXPECT_FALSE(e.used);
  EXPECT_EQ(u8(e.comment), "К1 (МО 3 уровня, 3.1 ур./подур. оказания МП)"_utf8);
  EXPECT_EQ(e.id, 2);
  EXPECT_EQ(e.codLpu, 2);
  EXPECT_EQ(e.lvl, "3.1");
  EXPECT_EQ(e.dateBeg, d(2025, 1, 1));
  EXPECT_EQ(set.entries[1].id, 1);
  EXPECT_EQ(set.entries[1].product, "");  // 1.1 x 1.0: no product text
  EXPECT_DOUBLE_EQ(set.entries[1].value, 1.1);
  EXPECT_EQ(set.entries[2].id, 5);
  EXPECT_EQ(set.entries[3].id, 3);
  EXPECT_EQ(u8(set.entries[3].comment), "Дневной"_utf8);

  NVID = 2;
  std::vector<std::string> lines;
  AKOEFF = {set};
  PPRINTKOEF(lines);
  EXPECT_TRUE(lines.empty());  // nothing used: nothing printed
  AKOEFF[0].entries[0].used = true;
  AKOEFF[0].entries[3].used = true;
  PPRINTKOEF(lines);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(u8(lines[1]), "Данные были приняты со следующими коэффициентами индексации:"_utf8);
  EXPECT_EQ(u8(lines[2]), "Март, 2025"_utf8);
  EXPECT_EQ(u8(lines[3]), "- К1 (МО 3 уровня, 3.1 ур./подур. оказания МП) 1.32 (1.1*1.2)"_utf8);
  EXPECT_EQ(u8(lines[4]), "- Дневной 1"_utf8);
  lines.clear();
  NVID = 3;
  PPRINTKOEF(lines);
  EXPECT_TRUE(lines.empty());

  // A level row with a department names it; other kinds of care have no set.
  const auto in2023 = DEFCATEGORY(2, "202306");
  set = DEFKOEF16(2, 2, "202306", in2023);
  ASSERT_EQ(set.entries.size(), 1u);
  EXPECT_EQ(u8(set.entries[0].comment),
            "ВМП (МО 3 уровня, 3.2 ур./подур. оказания МП в отделении 12, оказывающем ВМП)"_utf8);
  EXPECT_EQ(set.entries[0].hmp, 1);
  EXPECT_EQ(set.entries[0].podr, 12);
  EXPECT_TRUE(DEFKOEF16(2, 3, "202503", levels).entries.empty());
  EXPECT_TRUE(DEFKOEF16(2, 4, "202503", levels).entries.empty());
  // Polyclinic: condition 2 only.
  set = DEFKOEF16(2, 1, "202503", levels);
  ASSERT_EQ(set.entries.size(), 3u);
  EXPECT_EQ(set.entries[0].id, 1);
}

TEST_F(MoAttributes, OldYearSlots) {
  t_.open("PLACE", {"5,Круглосуточный стационар,КС,4,20050101,"_utf8, "6,Дневной стационар,ДС,4,20050101,"_utf8,
                    "10,Параклиника,Пар,5,20050101,"_utf8});
  t_.open("KOEFF");
  // YEAR, MONTH, NPPLPU, PLACE, PURPOSE, PARAM_EX, TYP_CARE, KOEFF
  t_.open("KFT", {"2015,3,2,5,К,,0,1.2,,,"_utf8, "2015,3,2,5,Д,{DIAL=1},0,1.1,,,"_utf8});
  su::CSETYEAR = "2025";
  EXPECT_FALSE(DEFKOEFF_(2, 4, "201503").has_value());
  auto set = DEFKOEFF_(2, 2, "201503");
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(su::CSETYEAR, "2025");
  EXPECT_EQ(set->month, "201503");
  const auto& s5 = set->slots[4];
  EXPECT_DOUBLE_EQ(s5.value, 1.2);
  EXPECT_EQ(s5.text, "1.2");
  EXPECT_EQ(u8(s5.comment), u8(plat::padr("КС без к/кур."_cp, 44)));
  EXPECT_EQ(u8(set->slots[21].comment), u8(plat::padr("ДС при КС,гемодиализ"_cp, 44)));
  EXPECT_DOUBLE_EQ(set->slots[21].value, 1.1);
  EXPECT_EQ(set->slots[0].comment, "");  // a slot this kind does not use
  set = DEFKOEFF_(2, 1, "201503");
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(u8(set->slots[5].comment), u8(plat::padr("Дневной стационар (кроме диализа,ЭКО)"_cp, 48)));
  EXPECT_EQ(u8(set->slots[15].comment), u8(plat::padr("Дневной стационар, гемодиализ"_cp, 48)));
  EXPECT_EQ(u8(set->slots[17].comment), u8(plat::padr("Дневной стационар, ЭКО"_cp, 48)));
  // Before 2014 the care-bed slot takes slot 5's coefficients.
  set = DEFKOEFF_(2, 2, "201303");
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(u8(set->slots[2].comment), u8(plat::padr("Койки по уходу"_cp, 44)));
  EXPECT_EQ(u8(set->slots[4].comment), u8(plat::padr("Круглосуточный стационар, КС"_cp, 44)));
  set = DEFKOEFF_(2, 3, "201405");
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(u8(set->slots[9].comment), u8(plat::padr("Параклиника (кроме диализа)"_cp, 40)));
}

}  // namespace
