// tests/checks/tarex/tarex_test.cpp: the additional tariffs of a record by receive month and MO,
// the per-capita tariff look-up, the long-stay coefficient and the level setter.
#include <gtest/gtest.h>

#include "checks/tarex.hpp"
#include "platform/text/literal.hpp"
#include "tests/payment/fixture.hpp"

using namespace plat::text::literals;
using paytest::d;
using paytest::codes;
using paytest::Fields;
using paytest::with;
using plat::Value;

namespace {

// The rc:: variables outlive a test, so a test sets the receive month it needs and asks record()
// for emptied reports. Tables needed by one test alone (TARPF, KSG) are opened in that test
// through t_.
class Tarex : public ::testing::Test {
 protected:
  void SetUp() override {
    // 420 stands under TAREXP1 with no end date, while 468 stands under TAREXREAB until 20221231.
    // The rehabilitation test moves from 202210 to 202301 to cross that end.
    t_.open("EXCLIST", {"TAREXP1,420,,,,", "TAREXP7,183,,,,", "TAREXS,165,,,,", "TAREXREAB,468,,,20221231,"});
    t_.open("TAR_TYP", {"3,1,Медицинская реабилитация"_utf8, "6,1,Выездная работа"_utf8});
    t_.open("TAREX", {
        // 202412: MO 420, place 1, any purpose.
        "6,1,0,,420,,1,,0,,,0,,20241201,20241231,150.00",
        // rehabilitation at MO 468, speciality 77, place 5, purpose К.
        "3,1,0,,468,77,5,К,0,,,0,,20200101,,900.00"_utf8,
    });
    // The rehabilitation test sets this to 2, so it is put back here to keep the result of a test
    // independent of the order they run in.
    rc::NVID = 1;
  }
  // The two reports are emptied before the record is loaded, so what codes() and CERREDIT show
  // afterwards belongs to this record. Call it before a check whose reports are compared.
  plat::db::WorkArea& record(Fields f) {
    rc::AERR.clear();
    rc::CERREDIT.clear();
    return t_.work({f});
  }
  // The case month comes from the date: 5 November 2024 gives "20241105" and so "202411". The
  // receive month is separate and is read from rc::CYEARMONTH, which the test sets itself.
  chk::TarexInputs in(plat::Date date, bool lksg = false, std::string param = {}) {
    chk::TarexInputs i;
    i.date = date;
    i.caseMonth = date.dtos().substr(0, 6);
    i.lksg = lksg;
    i.paramEx = std::move(param);
    return i;
  }
  paytest::PayTables t_;
};

// This base fits the December 2024 row of TAREX and raises no code by itself, so the codes
// expected below come from the fields a case changes.
const Fields mo420 = {{"COD_LPU", 420}, {"PLACE", 1}, {"PURPOSE", "Л "_cp}, {"COD_SMO", "57"},
                      {"TARIF", 300.0}, {"COD_SPEC", 1001}};

// The same type in position 2 is treated in two ways by month: November 2024 clears the fields and
// logs the edit without an error, December 2024 reports 2185 and keeps the type.
TEST_F(Tarex, SecondPositionIsClearedOrRejected) {
  rc::CYEARMONTH = "202411";
  plat::db::WorkArea& src = record(with(mo420, {{"TAR2_T", 6}, {"TAR2_V", 150.0}}));
  chk::PCHTAREX(src, 2, in(d(2024, 11, 5)));
  EXPECT_TRUE(rc::AERR.empty());
  EXPECT_EQ(src.get("TAR2_T").number(), 0);
  EXPECT_EQ(src.get("TAR2_V").number(), 0);
  // A log entry starts with a line break and eight blanks. The old type is printed two wide (" 6")
  // and the old value ten wide with two decimals ("    150.00").
  EXPECT_EQ(rc::CERREDIT, std::string("\r\n        ") + std::string("Очищено поле TAR2_T (было TAR2_T= 6)"_cp) +
                              "\r\n        " + std::string("Очищено поле TAR2_V (было TAR2_V=    150.00)"_cp));

  rc::CYEARMONTH = "202412";
  plat::db::WorkArea& src2 = record(with(mo420, {{"TAR2_T", 6}}));
  chk::PCHTAREX(src2, 2, in(d(2024, 12, 5)));
  EXPECT_EQ(codes(), (std::vector<int>{2185}));
  EXPECT_EQ(rc::AERR[0].detail,
            "(тип доп.тарифа TAR2_T= 6, значение доп.тарифа TAR2_V=0.00, сумма по доп.тарифу TAR2_S=0.00)"_cp);
  EXPECT_EQ(src2.get("TAR2_T").number(), 6);
}

TEST_F(Tarex, DecemberListOfPolyclinicMos) {
  rc::CYEARMONTH = "202412";
  struct Case {
    const char* what;
    Fields record;
    bool applies;
    std::vector<int> codes;
  };
  // That a tariff applies does not mean the record passes: a stated 140.00 against the table's
  // 150.00 applies and still gives 726. A zero base tariff gives 728 even though the stated 150.00
  // matches.
  const Case cases[] = {
      {"listed MO, place 1, not an appeal", mo420, true, {}},
      {"appeal record takes none", with(mo420, {{"OBR_VIS", 1}}), false, {}},
      {"MO not listed", with(mo420, {{"COD_LPU", 421}}), false, {}},
      {"uninsured", with(mo420, {{"COD_SMO", "0 "}}), false, {}},
      {"stated value equals the table", with(mo420, {{"TAR1_T", 6}, {"TAR1_V", 150.0}}), true, {}},
      {"stated value differs", with(mo420, {{"TAR1_T", 6}, {"TAR1_V", 140.0}}), true, {726}},
      {"type without value", with(mo420, {{"TAR1_T", 6}}), true, {723}},
      {"unknown kind", with(mo420, {{"TAR1_T", 9}, {"TAR1_V", 1.0}}), true, {729}},
      {"no base tariff", with(mo420, {{"TARIF", 0.0}, {"TAR1_T", 6}, {"TAR1_V", 150.0}}), true, {728}},
      {"a sum without a value", with(mo420, {{"TAR1_S", 5.0}}), true, {2187}},
      {"not listed, a value stated", with(mo420, {{"COD_LPU", 421}, {"TAR1_V", 5.0}}), false, {2186}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::db::WorkArea& src = record(c.record);
    // The question is put before PCHTAREX runs, because that call can write the TAR1 fields of the
    // same record.
    EXPECT_EQ(chk::tarexApplies(src, 1, in(d(2024, 12, 5))), c.applies);
    chk::PCHTAREX(src, 1, in(d(2024, 12, 5)));
    EXPECT_EQ(codes(), c.codes);
    EXPECT_EQ(rc::CERREDIT, "");
  }
  plat::db::WorkArea& src = record(with(mo420, {{"TAR1_T", 6}, {"TAR1_V", 140.0}}));
  chk::PCHTAREX(src, 1, in(d(2024, 12, 5)));
  EXPECT_EQ(rc::AERR[0].detail,
            "№1 \"Выездная работа\" (тип доп.тарифа TAR1_T= 6, значение доп.тарифа TAR1_V=140.00, д.б. 150.00)"_cp);
  // The date is the start of the table row found, 1 December, and not the 5 December of the case.
  EXPECT_EQ(src.get("TAR1_D").date(), d(2024, 12, 1));
}

TEST_F(Tarex, RehabilitationTariffFilledFromTheTable) {
  rc::CYEARMONTH = "202210";
  rc::NVID = 2;
  // These values fit the second TAREX row and state no TAR1 field, so the type, value and date
  // checked below must have been filled by the call.
  const Fields bed = {{"COD_LPU", 468}, {"PLACE", 5}, {"PURPOSE", "К "_cp}, {"COD_SMO", "57"},
                      {"TARIF", 25000.0}, {"COD_SPEC", 77}};
  plat::db::WorkArea& src = record(bed);
  chk::PCHTAREX(src, 1, in(d(2022, 10, 3), true, "{REABIL=1}"));
  EXPECT_TRUE(rc::AERR.empty());
  EXPECT_EQ(src.get("TAR1_T").number(), 3);
  EXPECT_EQ(src.get("TAR1_V").number(), 900.0);
  EXPECT_EQ(src.get("TAR1_D").date(), d(2020, 1, 1));
  // Filling fields that were empty is not logged as an edit, whereas clearing a stated value below
  // is.
  EXPECT_EQ(rc::CERREDIT, "");
  // From 2023 the list no longer applies: a stated tariff is cleared.
  rc::CYEARMONTH = "202301";
  // The TAREX row has no end date and would still fit in 2023, so the clearing comes from the end
  // of the list entry.
  plat::db::WorkArea& src2 = record(with(bed, {{"TAR1_T", 3}, {"TAR1_V", 900.0}}));
  chk::PCHTAREX(src2, 1, in(d(2023, 1, 3), true, "{REABIL=1}"));
  EXPECT_EQ(src2.get("TAR1_V").number(), 0.0);
  EXPECT_NE(rc::CERREDIT.find("TAR1_V"), std::string::npos);
}

TEST_F(Tarex, PerCapitaTariffAtTheDate) {
  // The first row ends on 14 March and the next starts on 16 March, which leaves 15 March
  // uncovered. An empty end date leaves a row open, and 0.0 is the answer when no row fits.
  t_.open("TARPF", {"1,5,20250101,20250314,100.00", "1,5,20250316,,120.00", "1,6,20250316,,50.00"});
  EXPECT_EQ(chk::FSEEKTARPF(1, 5, d(2025, 3, 10)), 100.0);
  EXPECT_EQ(chk::FSEEKTARPF(1, 5, d(2025, 3, 15)), 0.0);  // the gap between the rows
  EXPECT_EQ(chk::FSEEKTARPF(1, 5, d(2025, 3, 16)), 120.0);
  EXPECT_EQ(chk::FSEEKTARPF(1, 6, d(2025, 3, 15)), 0.0);  // the only row begins the day after
  EXPECT_EQ(chk::FSEEKTARPF(2, 5, d(2025, 3, 16)), 0.0);
}

TEST_F(Tarex, LongStayCoefficient) {
  t_.open("KSG", {"1,5,12,st05.001,st05.001,Группа,9,1,1,1,0,{NKD=10},20170101,"_utf8,
                  "1,5,13,st05.002,st05.002,Группа,9,1,1,1,0,{NKD=0},20170101,"_utf8,
                  "1,5,14,st05.003,st05.003,Группа,9,1,1,1,0,,20170101,"_utf8});
  // The last argument, 15, is above the group's NKD of 10 and gives 1.13. A stay of exactly 10
  // gives 1.0, so the limit itself does not count as long.
  EXPECT_EQ(chk::FDEFKSLP_SD("К "_cp, 5, 12, d(2019, 5, 1), 15), 1.13);
  EXPECT_EQ(chk::FDEFKSLP_SD("К "_cp, 5, 12, d(2019, 5, 1), 10), 1.0);
  EXPECT_EQ(chk::FDEFKSLP_SD("К "_cp, 5, 13, d(2019, 5, 1), 15), 1.0);  // "{NKD=0}" gives 1
  EXPECT_EQ(chk::FDEFKSLP_SD("К "_cp, 5, 14, d(2019, 5, 1), 40), 1.0);
  EXPECT_EQ(chk::FDEFKSLP_SD("К "_cp, 5, 12, d(2016, 5, 1), 15), 1.0);  // no group at the date
}

TEST_F(Tarex, LevelOfTheMonthByCareTypeAndDepartment) {
  auto row = [](std::string lvl, int usl, int hmp, int dept) {
    return Value::array({Value(1), Value(lvl), Value(usl), Value(hmp), Value(dept)});
  };
  const Value cats = Value::array(
      {Value::array({Value("202203"), Value::array({row("1.1", 1, 0, 0), row("1.3", 1, 0, 12),
                                                    row("2.1", 2, 0, 0)})})});
  // The starting "9.9" equals no level in the rows, so an unchanged field can be told from a
  // written one. USL_OK 1 keeps the "2.1" row of care type 2 out.
  plat::db::WorkArea& src = record({{"USL_OK", 1}, {"LVL", "9.9"}});
  chk::PDEFLVL(src, cats, "202203", 0, 12);
  EXPECT_EQ(src.get("LVL").text(), "1.3");
  chk::PDEFLVL(src, cats, "202203", 0, 7);  // no row of that department: department 0
  EXPECT_EQ(src.get("LVL").text(), "1.1");
  // The call before left "1.1" in the field, so the marker value is put back to show that a month
  // without an entry writes nothing.
  src.put("LVL", "9.9");
  chk::PDEFLVL(src, cats, "202204", 0, 0);  // no entry for the month: unchanged
  EXPECT_EQ(src.get("LVL").text(), "9.9");
}

}  // namespace
