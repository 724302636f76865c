// tests/payment/stays/ksgstatement_test.cpp: what a hospital record states of its KSG against the
// group table and the grouper: a group not valid at the date, another group than the grouper's, the
// speciality's in-vitro stage, the weight, the managerial coefficient (closed-town MOs, the April
// 2025 replacement), the wage-share flag, the reanimation days, and a group stated where none
// belongs.
#include <gtest/gtest.h>

#include "checks/harness.hpp"
#include "platform/text/literal.hpp"
#include "tests/payment/stays/stayfixture.hpp"

using namespace plat::text::literals;
using paytest::d;
using paytest::Fields;
using plat::Value;

namespace {

// An expected entry, from UTF-8 or CP866 text.
struct Entry {
  std::string text;
  Entry(const char* t) : text(t) {}
  Entry(std::string_view t) : text(t) {}
};

class KsgStatement : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.open("SPECIAL", {"1130,Хирургия,1,0,,0,0,0,0,К ,0"_utf8, "1140,ЭКО,2,0,{EKO=1}{IVF=3},0,0,0,0,Д ,0"_utf8});
    t_.open("KSG", {"1,10,403,st10.003,st10.003,Аппендицит (терапевтическое лечение),13,0.95,1,1,0,,20250101,"_utf8,
                    "1,10,404,st10.004,st10.004,Аппендэктомия,13,1.10,1,1.1,0,,20250101,"_utf8,
                    "1,10,405,st10.005,st10.005,Операции на кишечнике,13,1.50,1,1,0.6,,20250101,"_utf8,
                    "1,20,411,st20.011,st20.011,Гипертоническая болезнь,13,0.60,1,1,0,,20250101,"_utf8,
                    "1,21,413,st21.013,st21.013,Пневмония,13,0.80,1,1,0,{BED_REAN=1},20250101,"_utf8,
                    "2,2,201,ds02.010,ds02.010,ЭКО (этапы 1-2),13,1.20,1,1,0,{EKO=1}{IVF=1-2},20250101,"_utf8,
                    "2,2,202,ds02.011,ds02.011,ЭКО (этап 3),13,1.30,1,1,0,{EKO=1}{IVF=3},20250101,"_utf8});
    t_.open("KSG_MAP", {"1,,K35.8,,,,,,,,403,st10.003,1,20250101,",
                        "1,A16.18.009,K35.8,,,,,,,,404,st10.004,2,20250101,",
                        "1,A16.18.009,,,,,,,,,405,st10.005,3,20250101,",
                        "1,,I10,,,,,,,,411,st20.011,4,20250101,",
                        "1,,J18.9,,,,,,,,413,st21.013,5,20250101,",
                        "2,,N97.0,,,,,,,,201,ds02.010,6,20250101,"});
    t_.open("KSG_SPC", {"1130,1,0,0,20250101,", "1140,2,0,0,20250101,"});
    t_.open("USLUGI");
    t_.open("MKB", {"I10,Гипертония,9,20000101,,,,,,"_utf8, "K35.8,Аппендицит,11,20000101,,,,,,"_utf8,
                    "J18.9,Пневмония,10,20000101,,,,,,"_utf8, "N97.0,Бесплодие,14,20000101,,,,,,"_utf8});
    t_.open("KSG_BS", {"1,0,25000.00,0,0,20250101,", "2,0,15000.00,0,0,20250101,"});
    t_.open("SIZECMB", {"0,1,0,101,0,1,,20250101,", "0,2,0,201,0,1,,20250101,"});
    t_.open("SZTAR", {"1,0,0,100,20250101,"});
    t_.open("KOEF");
    t_.open("EXCLIST");
    t_.open("LPU", {"2,1,МО 2,3,T,F,0,0,0,0,0,0,0,0,0,20190101,,"_utf8,
                    "3,1,МО 3,3,T,F,0,0,0,0,0,1,0,0,0,20190101,,"_utf8});
  }

  struct Row {
    std::string name;
    Fields stated;            // the record's fields over a surgical bed of 03.03-10.03.2025
    std::vector<Entry> want;  // "code detail" entries
    bool ksgBed = true;
    std::string rm = "202503";
    int mo = 2;
    std::string specParam = {};
    plat::Date care = d(2025, 3, 10);
  };

  chk::CheckEnv& run(const Row& r) {
    Fields f = staytest::bed("G1", d(2025, 3, 3), r.care,
                             {{"COD_MKB", "K35.8"}, {"DATE", d(1980, 1, 1)}, {"SEX", 1},
                              {"BED_STAT", int(r.care - d(2025, 3, 3))}, {"RSLT", 101}, {"ISHOD", 101},
                              {"KPG", 10}, {"KSG", 403}, {"KZ", 0.95}, {"KOEF_UP", 1.0}, {"K_ZP", 1}});
    f = paytest::with(f, r.stated);
    chk::CheckEnv& e = bench_.load({f});
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.NVID = 2;
    bench_.rcx.CYEARMONTH = r.rm;
    bench_.rcx.mo = r.mo;
    bench_.rx = chk::RecordContext{};
    bench_.rx.DDATE_END = r.care;
    bench_.rx.caseMonth = r.care.dtos().substr(0, 6);
    bench_.rx.CMEDUS_IDSRC = plat::rtrim(e.rec.text("MEDUS_ID"));
    bench_.rx.CPARAM_EX = r.specParam;
    bench_.rx.LKSG = r.ksgBed;
    bench_.rx.LHMP = e.rec.inum("HMP_ID") != 0;
    bench_.rx.stayType = plat::textEq(e.rec.text("PURPOSE"), "Д"_cp) ? 2 : 1;
    rc::AERR.clear();
    rc::CERREDIT.clear();
    e.call("PCHKPG_KSG", {bench_.rx.stayType});
    return e;
  }

  paytest::PayTables t_;
  testsupport::CheckBench bench_{staytest::fields()};
};

std::vector<std::string> entries() {
  std::vector<std::string> out;
  for (const auto& x : rc::AERR) out.push_back(std::to_string(x.code) + " " + x.detail);
  return out;
}

TEST_F(KsgStatement, StatedGroupAgainstTheTableAndTheGrouper) {
  const Fields appendectomy = {{"MEDUS_ID", "A16.18.009"}, {"KSG", 404}, {"KZ", 1.1}};
  const Fields day = {{"PURPOSE", "Д "_cp}, {"USL_OK", 2}, {"PLACE", 5}, {"COD_SPEC", 1140},
                      {"COD_MKB", "N97.0"}, {"KPG", 2}, {"KSG", 201}, {"KZ", 1.2}, {"RSLT", 201},
                      {"ISHOD", 201}};
  const std::vector<Row> rows = {
      {"the grouper's group, its weight and coefficients", {}, {}},
      {"model 9: not checked", {{"MODEL_ID", 9}, {"KPG", 0}}, {}},
      {"no profile group", {{"KPG", 0}, {"KSG", 404}}, {"564 : KPG=  0, KSG=404"}},
      {"a group of another profile group", {{"KPG", 10}, {"KSG", 411}}, {"497 : KPG= 10, KSG=411"}},
      {"another group than the grouper's", {{"MEDUS_ID", "A16.18.009"}},
       {"629 : KSG=403, д.б. st10.004(st10.004) 'Аппендэктомия', мод.13 (код 404)"_cp}},
      {"another weight", paytest::with(appendectomy, {{"KZ", 1.2}}), {"1223 (KZ='1.200', д.б. '1.100')"_cp}},
      {"another managerial coefficient", {{"KOEF_UP", 1.2}}, {"1229 (Koef_Up='1.200', д.б. '1.000')"_cp}},
      {"another managerial coefficient received in April 2025", {{"KOEF_UP", 1.2}}, {}, true, "202504"},
      {"another managerial coefficient of a case of April 2025", {{"KOEF_UP", 1.2}}, {}, true, "202505", 2, "",
       d(2025, 4, 10)},
      {"a closed-town MO stating the ordinary coefficient", appendectomy,
       {"1229 (Koef_Up='1.000', д.б. '1.100')"_cp}, true, "202503", 3},
      {"no wage-share flag at model 13", {{"K_ZP", 0}}, {"2039 (K_ZP='0', д.б. '1')"_cp}},
      {"no wage-share flag at model 11", {{"K_ZP", 0}, {"MODEL_ID", 11}}, {}},
      {"a group for reanimation days without them",
       {{"COD_MKB", "J18.9"}, {"KPG", 21}, {"KSG", 413}, {"KZ", 0.8}, {"BED_REAN", 0}},
       {"1082 (Bed_Rean=0)"}},
      {"an in-vitro stage outside the stated group's", day,
       {"1656 (ds02.011(ds02.011) 'ЭКО (этап 3)', мод.13 (код 202))"_cp}, true, "202503", 2,
       "{EKO=1}{IVF=3}"},
      {"a group on a bed without one", {{"KPG", 20}, {"KSG", 411}, {"KZ", 0.6}, {"KOEF_UP", 0.0}},
       {"496 : KPG= 20, KSG=411", "1224 (KZ='0.600')"}, false},
      {"a profile group on a high-tech bed", {{"KPG", 10}, {"KSG", 0}, {"KZ", 0.0}, {"KOEF_UP", 0.0}, {"HMP_ID", 7}},
       {"552 : KPG= 10, KSG=  0"}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    chk::CheckEnv& e = run(r);
    std::vector<std::string> want;
    for (const Entry& w : r.want) want.push_back(w.text);
    EXPECT_EQ(entries(), want);
    if (r.name == "another managerial coefficient received in April 2025" ||
        r.name == "another managerial coefficient of a case of April 2025") {
      EXPECT_DOUBLE_EQ(e.rec.num("KOEF_UP"), 1.0);
      EXPECT_TRUE(rc::CERREDIT.empty()) << rc::CERREDIT;
    }
    if (r.name == "the grouper's group, its weight and coefficients") {
      EXPECT_EQ(e.rec.inum("MYKSG"), 403);
    }
  }
}

// The statement check is built: it no longer notes itself as not built.
TEST_F(KsgStatement, StepIsBuilt) {
  chk::clearSkipped();
  run({"one bed", {}, {}});
  EXPECT_EQ(chk::notBuiltText().find("PCHKPG_KSG"), std::string::npos) << chk::notBuiltText();
}

}  // namespace
