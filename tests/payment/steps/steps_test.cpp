// tests/payment/steps/steps_test.cpp: the tariff, additional-tariff and sum steps called by name
// through the check environment, as the order of the checks calls them.
#include <gtest/gtest.h>

#include <algorithm>

#include "checks/harness.hpp"
#include "platform/text/literal.hpp"
#include "tests/payment/fixture.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using paytest::codes;
using paytest::d;
using paytest::Fields;
using paytest::with;
using plat::Value;

namespace {

plat::dbf::Structure benchFields() {
  plat::dbf::Structure s = paytest::workCopyFields();
  s.push_back({"N_REC", 'N', 6, 0});
  return s;
}

class Steps : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.open("TAR", {"1001,0,0,0,0,1,Л ,0,0,,,,20250101,,250.00"_utf8,
                    "1002,0,0,0,0,1,Л ,0,0,,,,20250101,,100.00"_utf8,
                    "1002,0,0,0,0,1,Л ,0,0,,,,20250320,,120.00"_utf8});
    t_.open("KSG_BS", {"1,0,25000.00,0,0,20250101,", "3,0,14000.00,0,0,20250101,"});
    t_.open("KSG_SPC", {"77,1,0,0,20200101,", "77,3,0,0,20200101,"});
    t_.open("DTAR");
    t_.open("SPECIAL");
    t_.open("KOEF");
  }
  // The environment over one record of a receive of March 2025 of kind `nvid`.
  chk::CheckEnv& env(int nvid, Fields record) {
    chk::CheckEnv& e = bench_.load({record});
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.NVID = nvid;
    bench_.rcx.CYEARMONTH = "202503";
    bench_.rx = chk::RecordContext{};
    bench_.rx.DDATE_END = d(2025, 3, 10);
    bench_.rx.caseMonth = "202503";
    bench_.rx.periodValid = true;
    bench_.rx.purpose = "Л "_cp;
    rc::AERR.clear();
    rc::CERREDIT.clear();
    return e;
  }
  paytest::PayTables t_;
  testsupport::CheckBench bench_{benchFields()};
};

const Fields poly = {{"COD_LPU", 1}, {"COD_SPEC", 1001}, {"PLACE", 1}, {"PURPOSE", "Л "_cp},
                     {"USL_OK", 3}, {"MUT_FD", 1}};

TEST_F(Steps, TariffStepFillsClearsAndRejects) {
  {
    chk::CheckEnv& e = env(1, with(poly, {{"ATTACH", 7}}));
    e.call("RULE_TARIFFS");
    plat::db::WorkArea& src = e.rec.area();
    EXPECT_TRUE(rc::AERR.empty());
    for (const char* f : {"TARIF", "SUMMA", "SUM_K", "SUMV"}) EXPECT_EQ(src.get(f).number(), 250.0) << f;
    EXPECT_EQ(src.get("PR").number(), 100);
    EXPECT_NE(rc::CERREDIT.find("(стало Tarif=250.00)"_cp), std::string::npos);
  }
  {
    chk::CheckEnv& e = env(1, with(poly, {{"ATTACH", 1}, {"TARIF", 250.0}, {"SUMMA", 250.0}}));
    e.call("RULE_TARIFFS");
    EXPECT_EQ(e.rec.area().get("TARIF").number(), 0.0);
    EXPECT_EQ(e.rec.area().get("SUMMA").number(), 0.0);
    EXPECT_NE(rc::CERREDIT.find("(было Tarif=250.00)"_cp), std::string::npos);
  }
  {
    chk::CheckEnv& e = env(1, with(poly, {{"COD_SPEC", 1002}, {"MUT_FD", 0}, {"TARIF", 100.0}}));
    e.call("RULE_TARIFFS");
    EXPECT_EQ(codes(), (std::vector<int>{247}));
  }
  {
    // A hospital KSG bed the case does not pay, with a tariff.
    chk::CheckEnv& e = env(2, {{"COD_SPEC", 77}, {"PLACE", 5}, {"PURPOSE", "К "_cp}, {"USL_OK", 1},
                               {"KSG", 105}, {"TARIF", 25000.0}});
    e.rx.LKSG = true;
    e.rx.stayType = 1;
    e.call("RULE_TARIFFS");
    EXPECT_EQ(codes(), (std::vector<int>{1647}));
  }
  {
    // A polyclinic day-stay KSG record without a tariff; its profile not admitted in stay type 4.
    chk::CheckEnv& e = env(1, {{"COD_SPEC", 77}, {"PLACE", 6}, {"PURPOSE", "Н "_cp}, {"USL_OK", 2},
                               {"KSG", 105}});
    e.rx.LKSG = true;
    e.rx.stayType = 4;
    e.call("RULE_TARIFFS");
    EXPECT_EQ(codes(), (std::vector<int>{611, 1793}));
  }
}

TEST_F(Steps, AdditionalTariffStepsAtBothPositions) {
  chk::CheckEnv& e = env(1, with(poly, {{"TAR1_T", 6}, {"TAR2_V", 15.0}}));
  bench_.rcx.CYEARMONTH = "202411";
  e.call("PCHTAREX", {1});
  e.call("PCHTAREX", {2});
  EXPECT_EQ(e.rec.area().get("TAR1_T").number(), 0);
  EXPECT_EQ(e.rec.area().get("TAR2_V").number(), 0);
  EXPECT_EQ(rc::CERREDIT, std::string("\r\n        ") + std::string("Очищено поле TAR1_T (было TAR1_T= 6)"_cp) +
                              "\r\n        " + std::string("Очищено поле TAR2_V (было TAR2_V=     15.00)"_cp));
}

// The sums step prices every record it reaches: a KSG record whose stated group is not the
// grouper's (MYKSG) carries the statement check's code and is rejected before the sums, so the sums
// no longer leave one at zero.
TEST_F(Steps, SumsStepPricesEveryRecordItReaches) {
  chk::clearSkipped();
  {
    chk::CheckEnv& e = env(2, {{"USL_OK", 1}, {"PLACE", 5}, {"TARIF", 333.33}, {"PR", 50}});
    e.call("PCALSUMSRC");
    EXPECT_EQ(e.rec.area().get("SUMMA").number(), 166.67);
  }
  {
    chk::CheckEnv& e = env(2, {{"USL_OK", 1}, {"PLACE", 5}, {"TARIF", 25000.0}, {"PR", 100},
                               {"KSG", 105}, {"MODEL_ID", 11}, {"KZ", 1.2}, {"KOEF_U", 1.1},
                               {"KOEFD", 1.0}, {"KOEF_UP", 1.0}, {"SUMMA", 9.0}});
    e.call("PCALSUMSRC");
    // the base rate by the weight; with the level coefficient: 25000 * 1.2 * 1.1
    EXPECT_EQ(e.rec.area().get("SUMMA").number(), 30000.0);
    EXPECT_EQ(e.rec.area().get("SUM_K").number(), 33000.0);
    const auto nb = chk::notBuiltChecks();
    EXPECT_EQ(std::find(nb.begin(), nb.end(), "PCHKPG_KSG"), nb.end());
  }
}

}  // namespace
