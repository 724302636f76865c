// tests/payment/tariffs/tariffs_test.cpp: the tariff checks of outpatient, high-tech, KSG and
// dialysis records against fixture tariff tables (the fill and the clearing of a polyclinic
// tariff, the month-keyed look-up's hiding row), and the choice of the tariff size.
#include <gtest/gtest.h>

#include <functional>

#include "payment/tariffs.hpp"
#include "platform/text/literal.hpp"
#include "tests/payment/fixture.hpp"

using namespace plat::text::literals;
using paytest::d;
using paytest::codes;
using paytest::Fields;
using paytest::with;
using plat::Value;

namespace {

// SetUp pins the two globals the checks read, the reporting month and rc::NVID, before opening the
// fixture tables. A test that needs another NVID assigns it before its first call, and a test that
// checks several records clears rc::AERR between them because findings accumulate there.
class Tariffs : public ::testing::Test {
 protected:
  void SetUp() override {
    rc::CYEARMONTH = "202503";
    rc::NVID = 1;
    t_.open("TAR", {
        "1001,0,0,0,0,1,Л ,0,0,,,,20250101,,250.00"_utf8,
        "1001,0,0,0,0,1,Л ,1,0,,,,20250101,,1350.00"_utf8,  // appeals and their visits
        // Two rows of one key in one month: the later one hides the earlier in March.
        "1002,0,0,0,0,1,Л ,0,0,,,,20250101,20250319,100.00"_utf8,
        "1002,0,0,0,0,1,Л ,0,0,,,,20250320,,120.00"_utf8,
        "1003,0,0,0,0,1,Л ,0,0,,,,20250101,,0"_utf8,
        "1001,0,0,0,0,20,Л ,0,0,1,7,,20250101,,3100.00"_utf8,
    });
    // The record of COD_LPU 1 with HMP_ID 401 must be matched to the 180000.00 row. The 170000.00
    // row is open at the same date, so stating that amount shows whether the look-up picks the
    // wrong row: it has to give 542.
    t_.open("HMP_TAR", {"401,0,1,180000.00,20250101,", "401,1,1,170000.00,20220101,"});
    // The first column corresponds to the second argument of PKSGTARIF and the second to the
    // speciality. The 1800.00 row for speciality 300 is bait: a KSG bed of that speciality is
    // still held to the 25000.00 of speciality 0.
    t_.open("KSG_BS", {"1,0,25000.00,0,0,20250101,", "1,300,1800.00,0,0,20220101,",
                       "3,0,14000.00,0,0,20250101,"});
    t_.open("DTAR", {"1,300,250.50,20250101,"});
  }
  plat::db::WorkArea& record(Fields f) { return t_.work({f}); }
  // Sets the date alone and leaves the other flags at their defaults, so a test switches on just
  // the one it is about, such as levac or ldialsluch.
  pay::TariffFlags at(plat::Date date) {
    pay::TariffFlags f;
    f.date = date;
    return f;
  }
  paytest::PayTables t_;
};

// Base record that fits the 250.00 row of speciality 1001. It states neither a tariff nor an
// attachment; each test adds or replaces fields through with().
const Fields poly = {{"COD_LPU", 1}, {"COD_SPEC", 1001}, {"PLACE", 1}, {"PURPOSE", "Л "_cp},
                     {"USL_OK", 3}, {"MUT_FD", 1}};

// ATTACH 7 differs from COD_LPU 1, so the missing tariff is filled in instead of being reported:
// four money fields become 250.00, PR becomes 100, and DATE_TAR takes the start of the tariff row,
// 1 January, not the 10 March of the visit.
TEST_F(Tariffs, PolyclinicTariffFilledForAnUnattachedPatient) {
  plat::db::WorkArea& src = record(with(poly, {{"ATTACH", 7}}));
  pay::PTARIF(src, "Л "_cp, at(d(2025, 3, 10)));
  EXPECT_TRUE(rc::AERR.empty());
  for (const char* f : {"TARIF", "SUMMA", "SUM_K", "SUMV"}) EXPECT_EQ(src.get(f).number(), 250.0) << f;
  EXPECT_EQ(src.get("PR").number(), 100);
  EXPECT_EQ(src.get("DATE_TAR").date(), d(2025, 1, 1));
  // The correction goes to rc::CERREDIT, not to the error list. Comparing the whole string, line
  // break and indent included, also proves that exactly one note was written.
  EXPECT_EQ(rc::CERREDIT,
            std::string("\r\n        ") +
                std::string("Не заполнено поле TARIF, при оказании мед.помощи неприкрепленному пациенту (стало Tarif=250.00)"_cp));
}

// The mirror case: ATTACH equals COD_LPU, so a stated 250.00 is wiped from the same four fields
// and the note gives the old amount.
TEST_F(Tariffs, PolyclinicTariffClearedForAnAttachedPatient) {
  plat::db::WorkArea& src = record(with(poly, {{"ATTACH", 1}, {"TARIF", 250.0}, {"SUMMA", 250.0},
                                               {"SUM_K", 250.0}, {"SUMV", 250.0}}));
  pay::PTARIF(src, "Л "_cp, at(d(2025, 3, 10)));
  EXPECT_TRUE(rc::AERR.empty());
  for (const char* f : {"TARIF", "SUMMA", "SUM_K", "SUMV"}) EXPECT_EQ(src.get(f).number(), 0.0) << f;
  EXPECT_EQ(rc::CERREDIT,
            std::string("\r\n        ") +
                std::string("Очищено поле TARIF при оказании мед.помощи прикрепленному пациенту (было Tarif=250.00)"_cp));
}

TEST_F(Tariffs, OutpatientTariffFindings) {
  struct Case {
    const char* what;
    Fields record;
    plat::Date date;
    std::vector<int> codes;
    std::string_view detail;
  };
  // In the first case both 1002 rows touch March 2025, and the look-up by month keeps the one
  // starting on 20 March. On 10 March that row is not yet valid and the earlier one is hidden, so
  // even the matching amount 100.00 yields 247. On 25 March the later row applies and 120.00
  // passes.
  const Case cases[] = {
      {"row beginning later in the month hides the earlier row",
       with(poly, {{"COD_SPEC", 1002}, {"MUT_FD", 0}, {"TARIF", 100.0}}), d(2025, 3, 10), {247},
       "(TARIF=    100.00, COD_SPEC=1002, PLACE= 1, PURPOSE=Л , CATEGORY=0, MUT_FD=0, OBR_VIS=0, CNT_VIS= 0)"_cp},
      {"the later row serves its own days", with(poly, {{"COD_SPEC", 1002}, {"MUT_FD", 0}, {"TARIF", 120.0}}),
       d(2025, 3, 25), {}, ""},
      {"a stated tariff that differs",
       with(poly, {{"MUT_FD", 0}, {"TARIF", 260.0}}), d(2025, 3, 10), {128},
       "(TARIF=    260.00, д.б. 250.00, COD_SPEC=1001, PLACE= 1, PURPOSE=Л , CATEGORY=0, MUT_FD=0, OBR_VIS=0, CNT_VIS= 0)"_cp},
      {"missing for a patient without attachment data", with(poly, {{"MUT_FD", 0}}), d(2025, 3, 10),
       {1640}, ""},
      {"a visit of an appeal carries no tariff", with(poly, {{"MUT_FD", 0}, {"OBR_VIS", 2}, {"TARIF", 250.0}}),
       d(2025, 3, 10), {1644}, "(TARIF=    250.00)"},
      {"dialysis case", with(poly, {{"TARIF", 10.0}}), d(2025, 3, 10), {1642}, "(TARIF=     10.00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rc::AERR.clear();
    plat::db::WorkArea& src = record(c.record);
    pay::TariffFlags f = at(c.date);
    // The dialysis flag hangs on the case title, so renaming that title here or in the table alone
    // would leave the flag off and the case would no longer test 1642.
    f.ldialsluch = std::string(c.what) == "dialysis case";
    pay::PTARIF(src, "Л "_cp, f);
    EXPECT_EQ(codes(), c.codes);
    // An empty detail means the text is not compared, unlike in the loop of the high-tech test
    // below.
    if (!c.detail.empty() && !rc::AERR.empty()) {
      EXPECT_EQ(rc::AERR[0].detail, c.detail);
    }
  }
}

// The only row for place 20 names sending institution 7. With LPU_FROM 8 the check finds nothing
// and reports 247 with LPU_FROM in the text; changing that one field to 7 on the same record makes
// 3100.00 acceptable.
TEST_F(Tariffs, EvacuationTariffByItsOwnOrder) {
  rc::NVID = 4;
  plat::db::WorkArea& src = record({{"COD_LPU", 1}, {"COD_SPEC", 1001}, {"PLACE", 20},
                                    {"PURPOSE", "Л "_cp}, {"LPU_FROM", 8}, {"TARIF", 3100.0}});
  pay::TariffFlags f = at(d(2025, 3, 10));
  f.levac = true;
  pay::PTARIF(src, "Л "_cp, f);
  EXPECT_EQ(codes(), (std::vector<int>{247}));
  EXPECT_EQ(rc::AERR[0].detail,
            "(TARIF=   3100.00, COD_SPEC=1001, PLACE=20, PURPOSE=Л , LPU_FROM=   8)"_cp);
  rc::AERR.clear();
  src.put("LPU_FROM", 7);
  pay::PTARIF(src, "Л "_cp, f);
  EXPECT_TRUE(rc::AERR.empty());
  EXPECT_EQ(src.get("DATE_TAR").date(), d(2025, 1, 1));
  EXPECT_EQ(su::workspace().at("TAR").order(), 1);  // the order it found is put back
}

TEST_F(Tariffs, HighTechAndKsgAndDialysisTariffs) {
  rc::NVID = 2;
  // Each case carries the function to call, so three different checks share one loop and one way
  // of comparing findings.
  struct Case {
    const char* what;
    Fields record;
    std::function<void(plat::db::WorkArea&, pay::TariffFlags&)> call;
    std::vector<int> codes;
    std::string_view detail;
  };
  auto hmp = [](plat::db::WorkArea& s, pay::TariffFlags& f) { pay::PHMPTARIF(s, 1, f); };
  auto ksg = [](plat::db::WorkArea& s, pay::TariffFlags& f) { pay::PKSGTARIF(s, 1, f); };
  auto dop = [](plat::db::WorkArea& s, pay::TariffFlags& f) { pay::PDOPTARIF(s, f); };
  // For KSG beds the payment flag decides first: without KSG_OPLAT a stated tariff gives 1647 and
  // an absent one is fine, while with it an absent tariff gives 1793 and a wrong one 1823.
  const Case cases[] = {
      {"high-tech regional row", {{"COD_LPU", 1}, {"HMP_ID", 401}, {"TARIF", 180000.0}}, hmp, {}, ""},
      {"high-tech differs", {{"COD_LPU", 1}, {"HMP_ID", 401}, {"TARIF", 170000.0}}, hmp, {542},
       "(TARIF= 170000.00, д.б. 180000.00)"_cp},
      {"high-tech without a row", {{"COD_LPU", 1}, {"HMP_ID", 402}, {"TARIF", 1.0}}, hmp, {2034},
       "(TARIF=      1.00)"},
      {"KSG bed the case does not pay", {{"KSG", 105}, {"TARIF", 25000.0}}, ksg, {1647},
       "(Tarif=25000.00)"},
      {"KSG bed paid, base rate", {{"KSG", 105}, {"KSG_OPLAT", 1}, {"TARIF", 25000.0}}, ksg, {}, ""},
      {"KSG bed on the speciality-0 rate only",
       {{"KSG", 105}, {"KSG_OPLAT", 1}, {"COD_SPEC", 300}, {"TARIF", 1800.0}}, ksg, {1823},
       "(Tarif=1800.00, д.б. 25000.00)"_cp},
      {"KSG bed paid without a tariff", {{"KSG", 105}, {"KSG_OPLAT", 1}}, ksg, {1793}, "(Tarif=0.00)"},
      {"unpaid KSG bed without a tariff", {{"KSG", 105}}, ksg, {}, ""},
      {"additional dialysis tariff where none belongs", {{"TARIF_DOP", 10.0}}, dop, {1424},
       "(TARIF_DOP=10.00)"},
      {"additional dialysis tariff differs",
       {{"COD_LPU", 1}, {"COD_SPEC", 300}, {"DETAIL", 3}, {"DIAL", 1}, {"USL_OK", 2}, {"TARIF_DOP", 250.0}},
       dop, {652}, "(TARIF_DOP=250.00, д.б. 250.50)"_cp},
      {"additional dialysis tariff missing",
       {{"COD_LPU", 1}, {"COD_SPEC", 300}, {"DETAIL", 3}, {"DIAL", 1}, {"USL_OK", 2}}, dop, {1648}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rc::AERR.clear();
    plat::db::WorkArea& src = record(c.record);
    pay::TariffFlags f = at(d(2025, 3, 10));
    c.call(src, f);
    EXPECT_EQ(codes(), c.codes);
    // The detail is compared whenever there is a finding, so an empty expected text, as for 1648,
    // demands an empty detail.
    if (!rc::AERR.empty()) {
      EXPECT_EQ(rc::AERR[0].detail, c.detail);
    }
    // An accepted tariff must also have stamped the start date of its row. The unpaid bed without
    // a tariff is left out because no row is applied to it.
    if (c.codes.empty() && src.get("TARIF").number() != 0) {
      EXPECT_FALSE(src.get("DATE_TAR").date().empty());
    }
  }
  // Polyclinic day-stay KSG without a tariff: 1793 whatever the payment flag.
  rc::NVID = 1;
  rc::AERR.clear();
  plat::db::WorkArea& src = record({{"KSG", 105}, {"PLACE", 6}});
  pay::PKSGTARIF(src, 3, at(d(2025, 3, 10)));
  EXPECT_EQ(codes(), (std::vector<int>{1793}));
}

// ---- tariff size ---------------------------------------------------------------------------------

class Sizes : public ::testing::Test {
 protected:
  void SetUp() override {
    rc::CYEARMONTH = "202503";
    rc::NVID = 2;
    t_.open("KSG", {"1,19,105,st19.001,st19.001,Группа,11,1,1,1,0,,20220101,"_utf8,
                    "2,19,105,ds19.001,ds19.001,Группа,11,1,1,1,0,,20220101,"_utf8,
                    "1,19,106,st19.002,st19.002,Группа,11,1,1,1,0,{DRUG_MODE},20220101,"_utf8});
    // The columns used here are stay kind, group, results, interruption codes, size id, condition
    // and start date. A quoted cell is a list of accepted values, and group 0 stands for any
    // group.
    t_.open("SIZECMB", {
        "0,1,105,1,0,1,,20220101,",          // result 1 of group 105: id 1
        "0,2,105,1,0,1,,20220101,",          // day stay, result 1 only
        "0,1,107,1,0,3,,20220101,",          // two fitting ids for group 107
        "0,1,107,1,0,5,,20220101,",
        "0,1,108,\"0,2\",0,4,{KSG_OPLAT=1},20220101,",
        "0,1,109,1,0,6,{DRUG_MODE=1},20220101,",
        "0,1,110,1,0,7,,20220101,",
        "0,1,0,\"1,2,3\",\"0,1\",2,,20220101,",  // any group
    });
    t_.open("SZTAR", {"1,0,0,100,20220101,", "2,0,0,80,20220101,", "3,0,0,50,20220101,",
                      "4,0,0,60,20220101,", "5,0,0,70,20220101,", "6,0,0,100,20220101,",
                      "7,0,0,100,20240101,20241231", "7,0,0,90,20250101,"});
  }
  // Returns the percent, or 0 when no size could be determined. The group number is taken from the
  // first field of the record, so KSG must come first in the list.
  int size(Fields f, plat::Date date, int result, int interrupt = 0, int stay = 1) {
    rc::AERR.clear();
    // The size context is shared between calls, so it is reset before each one to keep an earlier
    // record's settings from leaking in.
    pay::SizeContext& c = pay::sizeContext();
    c = pay::SizeContext{};
    c.lksg = true;
    c.date = date;
    plat::db::WorkArea& src = t_.work({f});
    // Kept so that a test can read back what the call wrote to the record.
    src_ = &src;
    return pay::DEFSIZETAR(src, 1, f.front().second.number() ? int(f.front().second.number()) : 0,
                           interrupt, result, stay, 0, 0, 1);
  }
  paytest::PayTables t_;
  plat::db::WorkArea* src_ = nullptr;
};

// KSG stays in front because size() reads the group from there; extra fields belong at the end.
Fields bed(int ksg, int usl = 1) {
  return {{"KSG", ksg}, {"USL_OK", usl}, {"TARIF", 25000.0}, {"BED_STAT", 5}, {"OVER_BASE", 0}};
}

// Read as 1, result 9 meets the row of group 105 with id 1 and gives 100. A day earlier than
// November it stays 9, which no row lists, hence 616. The day stay also has a row for result 1, so
// its 0 shows that no such replacement took place.
TEST_F(Sizes, ResultNineIsOneForTwentyFourHourStaysFromNovember2022) {
  EXPECT_EQ(size(bed(105), d(2022, 11, 15), 9), 100);
  EXPECT_EQ(src_->get("PR").number(), 100);
  EXPECT_EQ(src_->get("SIZETAR_ID").number(), 1);
  EXPECT_EQ(size(bed(105), d(2022, 10, 31), 9), 0);
  EXPECT_EQ(codes(), (std::vector<int>{616}));
  EXPECT_EQ(rc::AERR[0].detail, "Rslt= 9, Cod_Prer= 0, Ksg=105");
  // A day stay keeps result 9 before April 2025.
  EXPECT_EQ(size(bed(105, 2), d(2022, 11, 15), 9, 0, 2), 0);
  EXPECT_EQ(codes(), (std::vector<int>{616}));
}

TEST_F(Sizes, TwoFittingIdsAreAmbiguous) {
  EXPECT_EQ(size(bed(107), d(2025, 3, 1), 1), 0);
  // ASSERT stops the test here if there is no finding, since the next check indexes the first one.
  ASSERT_EQ(codes(), (std::vector<int>{616}));
  EXPECT_EQ(rc::AERR[0].detail,
            "неоднозначный выбор кода размера тарифа (SizeTar_Id м.б.  3 или  5, Rslt= 1, Cod_Prer= 0, Ksg=107)"_cp);
  EXPECT_EQ(src_->get("PR").number(), 0);  // left as it was
}

// The row of group 108 accepts results 0 and 2 and requires KSG_OPLAT=1. The paid record gets 60
// with result 0, yet fails with result 2 although the list contains it, because the flag is then
// taken as 0.
TEST_F(Sizes, PaymentFlagConditionFitsOnlyResultZero) {
  Fields paid = bed(108);
  paid.push_back({"KSG_OPLAT", 1});
  EXPECT_EQ(size(paid, d(2025, 3, 1), 0), 60);
  EXPECT_EQ(size(bed(108), d(2025, 3, 1), 0), 0);  // flag 0
  // A find result of 0 means the message begins with this text; whatever follows it is left open.
  EXPECT_EQ(rc::AERR[0].detail.find("не удалось определить код размера тарифа (Rslt= 0, Cod_Prer= 0, Ksg=108, Bed=     5, Drug_Mode=0, Ksg_Oplat=0"_cp),
            0u);
  EXPECT_EQ(size(paid, d(2025, 3, 1), 2), 0);  // any other result compares flag 0
}

// The record states DRUG_MODE 1 on both dates. Until 31 March 2024 that is enough for 100; from 1
// April the group itself must have the mode, and group 109 has no row in the KSG table, so the
// condition fails.
TEST_F(Sizes, DrugModeConditionNeedsTheGroupsDrugModeFromApril2024) {
  Fields drug = bed(109);
  drug.push_back({"DRUG_MODE", 1});
  EXPECT_EQ(size(drug, d(2024, 3, 31), 1), 100);
  EXPECT_EQ(size(drug, d(2024, 4, 1), 1), 0);
  EXPECT_EQ(codes(), (std::vector<int>{616}));
}

TEST_F(Sizes, PercentOfTheRowValidAtTheDate) {
  EXPECT_EQ(size(bed(110), d(2024, 6, 1), 1), 100);
  EXPECT_EQ(size(bed(110), d(2025, 2, 1), 1), 90);
  EXPECT_EQ(src_->get("PR").number(), 90);
}

// A grouper candidate (mode 2) notes its size id on the record but leaves the percent alone.
TEST_F(Sizes, GrouperCandidateWritesTheSizeIdOnly) {
  rc::AERR.clear();
  pay::SizeContext& c = pay::sizeContext();
  c = pay::SizeContext{};
  c.lksg = true;
  c.date = d(2025, 2, 1);
  Fields f = bed(110);
  // A starting percent other than zero makes an untouched field distinguishable from one that was
  // never filled.
  f.push_back({"PR", 30});
  plat::db::WorkArea& src = t_.work({f});
  EXPECT_EQ(pay::DEFSIZETAR(src, 2, 110, 0, 1, 1, 5, 2, 1), 90);
  EXPECT_EQ(src.get("SIZETAR_ID").number(), 7);
  EXPECT_EQ(src.get("PR").number(), 30);
}

// Group 111 has no rows, so the group 0 row decides: result 3 with interruption 1 is in its lists
// and gives id 2, 80 percent, while result 4 is not. The last call uses an accepted result but
// stay kind 3, which no row has, and its message names group 0.
TEST_F(Sizes, CombinationsOfAnyGroupWhenTheGroupHasNone) {
  EXPECT_EQ(size(bed(111), d(2025, 3, 1), 3, 1), 80);
  EXPECT_EQ(size(bed(111), d(2025, 3, 1), 4, 0), 0);
  EXPECT_EQ(rc::AERR[0].detail, "Rslt= 4, Cod_Prer= 0 (Ksg=111)");
  EXPECT_EQ(size(bed(111), d(2025, 3, 1), 1, 0, 3), 0);
  EXPECT_EQ(rc::AERR[0].detail,
            "Rslt= 1, Cod_Prer= 0, Stac_Id=3, Ksg=  0, Over_Base= 0, Date_End=01.03.2025");
}

}  // namespace
