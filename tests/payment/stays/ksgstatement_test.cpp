// tests/payment/stays/ksgstatement_test.cpp: what a hospital record states of its KSG against the
// group table and the grouper: a group not valid at the date, another group than the grouper's, the
// speciality's in-vitro stage, the weight, the managerial coefficient (closed-town MOs, the April
// 2025 replacement), the wage-share flag, the reanimation days, and a group stated where none
// belongs.
#include <gtest/gtest.h>

#include "checks/harness.hpp"
#include "payment/stays.hpp"
#include "platform/text/literal.hpp"
#include "tests/payment/stays/stayfixture.hpp"

using namespace plat::text::literals;
using paytest::d;
using paytest::Fields;
using plat::Date;
using plat::Value;

namespace {

// An expected entry, from UTF-8 or CP866 text.
struct Entry {
  // Stored without conversion, so a detail with Cyrillic letters has to be written with _cp, while
  // a plain literal serves for ASCII text such as "1082 (Bed_Rean=0)".
  std::string text;
  // Both constructors stay implicit so that one braced list can mix plain literals and _cp views;
  // std::string by itself has no implicit conversion from std::string_view.
  Entry(const char* t) : text(t) {}
  Entry(std::string_view t) : text(t) {}
};

// GoogleTest builds a new fixture for each test, so tables and bench start afresh there. The rows
// inside one test share them, and rc::AERR and rc::CERREDIT are global, which is why run() resets
// its state before each check.
class KsgStatement : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.open("SPECIAL", {"1130,Хирургия,1,0,,0,0,0,0,К ,0"_utf8, "1140,ЭКО,2,0,{EKO=1}{IVF=3},0,0,0,0,Д ,0"_utf8,
                        "1150,Терапия,2,0,,0,0,0,0,Д ,0"_utf8});
    // Each row begins with the stay type, the profile group and the group code; the model and the
    // weight follow the name. Code 404 has 1.1 in the tenth column where the others have 1, and
    // the closed-town row needs that. Groups 901 and 902 end on 31.12.2022, so the rows using them
    // need a date of care in 2022.
    t_.open("KSG", {"1,10,403,st10.003,st10.003,Аппендицит (терапевтическое лечение),13,0.95,1,1,0,,20250101,"_utf8,
                    "1,10,404,st10.004,st10.004,Аппендэктомия,13,1.10,1,1.1,0,,20250101,"_utf8,
                    "1,10,405,st10.005,st10.005,Операции на кишечнике,13,1.50,1,1,0.6,,20250101,"_utf8,
                    "1,20,411,st20.011,st20.011,Гипертоническая болезнь,13,0.60,1,1,0,,20250101,"_utf8,
                    "1,21,413,st21.013,st21.013,Пневмония,13,0.80,1,1,0,{BED_REAN=1},20250101,"_utf8,
                    "2,2,201,ds02.010,ds02.010,ЭКО (этапы 1-2),13,1.20,1,1,0,{EKO=1}{IVF=1-2},20250101,"_utf8,
                    "2,2,202,ds02.011,ds02.011,ЭКО (этап 3),13,1.30,1,1,0,{EKO=1}{IVF=3},20250101,"_utf8,
                    "1,20,415,st20.015,st20.015,Нарушения голоса,13,0.70,1,1,0,{VOICE=1},20250101,"_utf8,
                    "1,38,480,st38.001,st38.001,Гериатрия,13,1.50,1,1,0,{GERIATR=1},20250101,"_utf8,
                    "1,99,901,st99.001,st99.001,Гемодиализ,10,0.20,1,1,0,{MEDUS=A18.05.002},20220101,20221231"_utf8,
                    "1,99,902,st99.002,st99.002,Гемофильтрация,10,0.30,1,1,0,{MEDUS=A18.05.004},20220101,20221231"_utf8,
                    "2,25,251,ds25.001,ds25.001,Диагностическое обследование,13,0.40,1,1,0,,20250101,"_utf8,
                    "2,20,421,ds20.001,ds20.001,Гипертоническая болезнь (дневной стационар),13,0.95,1,1,0,,20250101,"_utf8});
    // K35.8 alone leads to 403, K35.8 with service A16.18.009 to 404, and the service alone to
    // 405. Adding only the service to the default bed therefore moves the expected group from 403
    // to 404. No row here leads to 202, 901 or 902; the tests bring these up through the
    // speciality's parameters.
    t_.open("KSG_MAP", {"1,,K35.8,,,,,,,,403,st10.003,1,20250101,",
                        "1,A16.18.009,K35.8,,,,,,,,404,st10.004,2,20250101,",
                        "1,A16.18.009,,,,,,,,,405,st10.005,3,20250101,",
                        "1,,I10,,,,,,,,411,st20.011,4,20250101,",
                        "1,,J18.9,,,,,,,,413,st21.013,5,20250101,",
                        "2,,N97.0,,,,,,,,201,ds02.010,6,20250101,",
                        "1,,J38.0,,,,,,,,415,st20.015,7,20250101,",
                        "1,,R54,,,,,,,,480,st38.001,8,20250101,",
                        "2,,R07.4,,,,,,,,251,ds25.001,9,20250101,",
                        "2,,I10,,,,,,,,421,ds20.001,10,20250101,"});
    t_.open("KSG_SPC", {"1130,1,0,0,20250101,", "1140,2,0,0,20250101,", "1150,2,0,0,20250101,"});
    t_.open("USLUGI");
    t_.open("MKB", {"I10,Гипертония,9,20000101,,,,,,"_utf8, "K35.8,Аппендицит,11,20000101,,,,,,"_utf8,
                    "J18.9,Пневмония,10,20000101,,,,,,"_utf8, "N97.0,Бесплодие,14,20000101,,,,,,"_utf8,
                    "J38.0,Паралич голосовых складок,10,20000101,,,,,,"_utf8,
                    "R54,Старость,18,20000101,,,,,,"_utf8, "R07.4,Боль в груди,18,20000101,,,,,,"_utf8});
    t_.open("KSG_BS", {"1,0,25000.00,0,0,20250101,", "2,0,15000.00,0,0,20250101,"});
    t_.open("SIZECMB", {"0,1,0,101,0,1,,20250101,", "0,2,0,201,0,1,,20250101,"});
    t_.open("SZTAR", {"1,0,0,100,20250101,"});
    t_.open("KOEF");
    t_.open("EXCLIST");
    // Apart from number and name, MO 3 differs from MO 2 by a single 1 among the flag columns. The
    // closed-town row depends on it: for group 404 a coefficient of 1.0 passes at MO 2, while MO 3
    // is expected to state 1.1.
    t_.open("LPU", {"2,1,МО 2,3,T,F,0,0,0,0,0,0,0,0,0,20190101,,"_utf8,
                    "3,1,МО 3,3,T,F,0,0,0,0,0,1,0,0,0,20190101,,"_utf8});
  }

  struct Row {
    std::string name;
    Fields stated;            // the record's fields over a surgical bed of 03.03-10.03.2025
    std::vector<Entry> want;  // "code detail" entries
    // Becomes rx.LKSG. Rows turn it off for beds that are not to be paid by a KSG, such as
    // high-tech beds, beds above the base programme and records of a dialysis stay.
    bool ksgBed = true;
    // The receive month as YYYYMM, set apart from the case month that run() takes from care. One
    // row uses "202505" with care on 10.04.2025 to show that the case month alone is enough for
    // the April 2025 replacement.
    std::string rm = "202503";
    int mo = 2;
    // Goes straight into rx.CPARAM_EX, so a row can give the speciality's parameters without
    // changing COD_SPEC or the SPECIAL table.
    std::string specParam = {};
    plat::Date care = d(2025, 3, 10);
    bool dialKsg = false;    // a dialysis service priced by a group
    bool dialStay = false;   // a record of a dialysis stay
  };

  // Runs PCHKPG_KSG once on a single loaded bed, with the receive and record contexts filled by
  // hand instead of by the record loop. The returned environment belongs to the bench and is
  // loaded again by the next run(), so read the record's fields before that.
  chk::CheckEnv& run(const Row& r) {
    // The defaults describe a bed without faults: K35.8 leads to group 403, whose weight is 0.95.
    // BED_STAT is the plain difference of the dates, so 03.03 to 10.03 gives 7, and care on
    // 10.04.2025 gives 38.
    Fields f = staytest::bed("G1", d(2025, 3, 3), r.care,
                             {{"COD_MKB", "K35.8"}, {"DATE", d(1980, 1, 1)}, {"SEX", 1},
                              {"BED_STAT", int(r.care - d(2025, 3, 3))}, {"RSLT", 101}, {"ISHOD", 101},
                              {"KPG", 10}, {"KSG", 403}, {"KZ", 0.95}, {"KOEF_UP", 1.0}, {"K_ZP", 1}});
    // The row's fields are laid over the defaults last and win, so a row needs to name just what
    // differs from the bed without faults.
    f = paytest::with(f, r.stated);
    chk::CheckEnv& e = bench_.load({f});
    // Both contexts are replaced whole rather than field by field, so no flag of the previous row
    // can leak into this one.
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.NVID = 2;
    bench_.rcx.CYEARMONTH = r.rm;
    bench_.rcx.mo = r.mo;
    bench_.rx = chk::RecordContext{};
    bench_.rx.DDATE_END = r.care;
    // dtos() gives YYYYMMDD, and its first six characters are the case month: 10.04.2025 becomes
    // "202504".
    bench_.rx.caseMonth = r.care.dtos().substr(0, 6);
    // Taken from the loaded record, not from f, so this has to stay after load(); the same holds
    // for LHMP and stayType below.
    bench_.rx.CMEDUS_IDSRC = plat::rtrim(e.rec.text("MEDUS_ID"));
    bench_.rx.CPARAM_EX = r.specParam;
    bench_.rx.LKSG = r.ksgBed;
    bench_.rx.LHMP = e.rec.inum("HMP_ID") != 0;
    bench_.rx.LDIALKSG = r.dialKsg;
    bench_.rx.LDIALSLUCH = r.dialStay;
    // 2 for a day stay and 1 otherwise, the same numbers that begin the KSG and KSG_MAP rows. The
    // value is passed to the check as its argument too, so the two cannot disagree.
    bench_.rx.stayType = plat::textEq(e.rec.text("PURPOSE"), "Д"_cp) ? 2 : 1;
    // Cleared right before the call, so that what the tests read afterwards comes from this check
    // and not from an earlier row.
    rc::AERR.clear();
    rc::CERREDIT.clear();
    e.call("PCHKPG_KSG", {bench_.rx.stayType});
    return e;
  }

  // Declared before bench_, hence constructed first and destroyed last: the tables outlive the
  // bench that works with them.
  paytest::PayTables t_;
  testsupport::CheckBench bench_{staytest::fields()};
};

// Keeps the order in which the check added its entries. The tests compare whole vectors, so a
// changed order or an extra entry fails a row just as a missing one does.
std::vector<std::string> entries() {
  std::vector<std::string> out;
  for (const auto& x : rc::AERR) out.push_back(std::to_string(x.code) + " " + x.detail);
  return out;
}
// The texts of expected entries.
std::vector<std::string> texts(const std::vector<Entry>& want) {
  std::vector<std::string> out;
  for (const Entry& w : want) out.push_back(w.text);
  return out;
}

TEST_F(KsgStatement, StatedGroupAgainstTheTableAndTheGrouper) {
  // The service together with K35.8 is the mapping of 404, and 1.1 is that group's weight. Rows
  // built on it agree with the grouper and can then vary one thing, such as the weight or the MO.
  const Fields appendectomy = {{"MEDUS_ID", "A16.18.009"}, {"KSG", 404}, {"KZ", 1.1}};
  // Group 201 covers in-vitro stages 1-2. Its row passes stage 3 as the speciality's parameter, so
  // the check is expected to name group 202, the one with IVF=3.
  const Fields day = {{"PURPOSE", "Д "_cp}, {"USL_OK", 2}, {"PLACE", 5}, {"COD_SPEC", 1140},
                      {"COD_MKB", "N97.0"}, {"KPG", 2}, {"KSG", 201}, {"KZ", 1.2}, {"RSLT", 201},
                      {"ISHOD", 201}};
  // Fields after want are positional: ksgBed, rm, mo, specParam, care. To reach a later one a row
  // must repeat the defaults before it, as the row for the case of April 2025 does with mo 2 and
  // an empty specParam. Numbers in the expected details are padded, so a profile group of 0 reads
  // "KPG=  0".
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
    EXPECT_EQ(entries(), texts(r.want));
    // These extra checks are tied to the row names. Renaming a row without changing the text here
    // drops its checks without any failure.
    if (r.name == "another managerial coefficient received in April 2025" ||
        r.name == "another managerial coefficient of a case of April 2025") {
      // The row stated 1.2. From April 2025 the check writes the proper coefficient into the
      // record instead of adding entry 1229, so the empty error list alone would not prove the
      // replacement.
      EXPECT_DOUBLE_EQ(e.rec.num("KOEF_UP"), 1.0);
      EXPECT_TRUE(rc::CERREDIT.empty()) << rc::CERREDIT;
    }
    if (r.name == "the grouper's group, its weight and coefficients") {
      // Besides raising no error, the check leaves the grouper's own result in MYKSG.
      EXPECT_EQ(e.rec.inum("MYKSG"), 403);
    }
  }
}

// The speciality's own groups, a dialysis service of the second half of 2022 against the
// speciality's services, and the groups or coefficients stated where no group belongs: each fault
// with its clean twin.
TEST_F(KsgStatement, SpecialityGroupsDialysisServicesAndRecordsWithoutAGroup) {
  const Fields voice = {{"COD_MKB", "J38.0"}, {"KPG", 20}, {"KSG", 415}, {"KZ", 0.7}};
  const Fields geriatric = {{"COD_MKB", "R54"}, {"KPG", 38}, {"KSG", 480}, {"KZ", 1.5}};
  const Fields dialysis = {{"COD_MKB", "N18.5"}, {"KPG", 99}, {"KSG", 901}, {"KZ", 0.2}, {"MODEL_ID", 10}};
  // The zeros are needed: without them the default bed's group 403, weight 0.95 and coefficient
  // 1.0 would remain stated.
  const Fields noGroup = {{"KPG", 0}, {"KSG", 0}, {"KZ", 0.0}, {"KOEF_UP", 0.0}};
  // Weight and coefficient are zero so that the group itself is the one fault, with no further
  // entry for a weight or coefficient without a group.
  const Fields stated = {{"KPG", 20}, {"KSG", 411}, {"KZ", 0.0}, {"KOEF_UP", 0.0}};
  const Date oct2022 = d(2022, 10, 10);
  // Designated initialisers have to follow the order of Row's members. In the dialysis pair the
  // record states 901, whose service is A18.05.002: the parameter list holding that code passes,
  // while A18.05.004 points to 902 and gives 1908. A weight and coefficient without a group give
  // 1906 and 1907 for 2022-10, but 1224 and 1396 for 2023-01.
  const std::vector<Row> rows = {
      {.name = "a voice speciality stating another group",
       .stated = {},
       .want = {"824 (st20.015(st20.015) 'Нарушения голоса', мод.13 (код 415))"_cp},
       .specParam = "{VOICE=1}"},
      {.name = "a voice speciality stating its group", .stated = voice, .want = {}, .specParam = "{VOICE=1}"},
      {.name = "a geriatric speciality stating another group",
       .stated = {},
       .want = {"1072 (st38.001(st38.001) 'Гериатрия', мод.13 (код 480))"_cp},
       .specParam = "{GERIATR=1}"},
      {.name = "a geriatric speciality stating its group", .stated = geriatric, .want = {},
       .specParam = "{GERIATR=1}"},
      {.name = "a dialysis service whose group is not the speciality's service",
       .stated = dialysis,
       .want = {"1908 (д.б. КСГst99.002(st99.002) 'Гемофильтрация', мод.10 (код 902))"_cp},
       .ksgBed = false, .rm = "202210", .specParam = "{MEDUS=A18.05.004}", .care = oct2022, .dialKsg = true},
      {.name = "a dialysis service whose group is the speciality's service",
       .stated = dialysis, .want = {}, .ksgBed = false, .rm = "202210",
       .specParam = "{MEDUS=A18.05.003,A18.05.002}", .care = oct2022, .dialKsg = true},
      {.name = "a group above the base programme", .stated = paytest::with(stated, {{"OVER_BASE", 1}}),
       .want = {"565 : KPG= 20, KSG=411"}, .ksgBed = false},
      {.name = "no group above the base programme", .stated = paytest::with(noGroup, {{"OVER_BASE", 1}}),
       .want = {}, .ksgBed = false},
      {.name = "a group on a record of a dialysis stay", .stated = stated, .want = {"1365 : KPG= 20, KSG=411"},
       .ksgBed = false, .dialStay = true},
      {.name = "no group on a record of a dialysis stay", .stated = noGroup, .want = {}, .ksgBed = false,
       .dialStay = true},
      {.name = "a weight and a coefficient without a group, 2022-10",
       .stated = paytest::with(noGroup, {{"KZ", 0.6}, {"KOEF_UP", 1.0}}),
       .want = {"1906 (KZ='0.600')", "1907 (Koef_Up='1.000')"},
       .ksgBed = false, .rm = "202210", .care = oct2022},
      {.name = "a weight and a coefficient without a group, 2023-01",
       .stated = paytest::with(noGroup, {{"KZ", 0.6}, {"KOEF_UP", 1.0}}),
       .want = {"1224 (KZ='0.600')", "1396 (Koef_Up='1.000')"},
       .ksgBed = false, .rm = "202301", .care = d(2023, 1, 10)},
      {.name = "neither without a group, 2022-10", .stated = noGroup, .want = {}, .ksgBed = false, .rm = "202210",
       .care = oct2022},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    chk::CheckEnv& e = run(r);
    EXPECT_EQ(entries(), texts(r.want));
    // the clean dialysis service takes its stated group as the fund's
    if (r.name == "a dialysis service whose group is the speciality's service") {
      // Also tied to the row's name. 901 and 99 are the group and profile group of the KSG row
      // whose service is A18.05.002.
      EXPECT_EQ(e.rec.inum("MYKSG"), 901);
      EXPECT_EQ(e.rec.inum("MYKPG"), 99);
    }
  }
}

// A day stay of two KSG beds whose first bed states "ds25.001": that group is the stay's only one,
// so each bed of another group is named on it.
TEST_F(KsgStatement, ASingleGroupStayNamesTheBedsOfOtherGroups) {
  // Uses its own loop instead of run(), because the rule compares beds and so needs two chained
  // records and the stay's history.
  struct Stay {
    std::string name;
    Fields second;  // what the second bed states
    std::vector<std::vector<std::string>> want;  // per record
  };
  const std::vector<Stay> stays = {
      {"a second bed of another group",
       {{"COD_MKB", "I10"}, {"KPG", 20}, {"KSG", 421}, {"KZ", 0.95}},
       {{std::string("859 на записи # 2 G2 КСГds20.001(ds20.001) 'Гипертоническая болезнь (дневной стационар)', "
         "мод.13 (код 421)"_cp)},
        {}}},
      {"a second bed of the same group", {}, {{}, {}}},
  };
  for (const Stay& st : stays) {
    SCOPED_TRACE(st.name);
    // DATE_POST and DATE_VIPIS span the whole stay, 03.03 to 14.03, and are the same on both
    // records, unlike the dates of each bed.
    const Fields day = {{"PURPOSE", "Д "_cp}, {"USL_OK", 2}, {"COD_SPEC", 1150}, {"COD_MKB", "R07.4"},
                        {"DATE", d(1980, 1, 1)}, {"SEX", 1}, {"KPG", 25}, {"KSG", 251}, {"KZ", 0.4},
                        {"KOEF_UP", 1.0}, {"K_ZP", 1}, {"DATE_POST", d(2025, 3, 3)}, {"DATE_VIPIS", d(2025, 3, 14)}};
    // Day stays count both end days: 03.03 to 07.03 is 5 and 07.03 to 14.03 is 8. Only the last
    // bed takes the closing result and outcome of 201.
    std::vector<Fields> recs = {
        paytest::with(staytest::bed("G1", d(2025, 3, 3), d(2025, 3, 7), day), {{"BED_STAT", 5}}),
        paytest::with(staytest::bed("G2", d(2025, 3, 7), d(2025, 3, 14), day),
                      paytest::with({{"BED_STAT", 8}, {"RSLT", 201}, {"ISHOD", 201}}, st.second))};
    chk::CheckEnv& e = bench_.load(recs);
    staytest::chainOrders(e.rec.area(), bench_.dir());
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.NVID = 2;
    bench_.rcx.CYEARMONTH = "202503";
    bench_.rcx.mo = 2;
    bench_.totals = chk::ReceiveTotals{};
    std::vector<std::vector<std::string>> got;
    for (long n = 1; n <= 2; ++n) {
      bench_.goTo(n);
      bench_.rx = chk::RecordContext{};
      // The end of the stay, not of the bed, so the first record also gets 14.03.
      bench_.rx.DDATE_END = d(2025, 3, 14);
      bench_.rx.caseMonth = "202503";
      bench_.rx.LKSG = true;
      bench_.rx.stayType = 2;
      // Built after goTo() and for each record anew; it gives the check its view of the other beds
      // of the stay.
      bench_.rx.AHISTORY = pay::FHISTORY(e, 2);
      // Emptied for each record, so that got[0] and got[1] hold the entries of the first and
      // second bed apart.
      rc::AERR.clear();
      e.call("PCHKPG_KSG", {2});
      got.push_back(entries());
    }
    EXPECT_EQ(got, st.want);
  }
}

// The statement check is built: it no longer notes itself as not built.
TEST_F(KsgStatement, StepIsBuilt) {
  // Must come before run(): a note left by an earlier test would otherwise still be in the text
  // searched below.
  chk::clearSkipped();
  run({"one bed", {}, {}});
  EXPECT_EQ(chk::notBuiltText().find("PCHKPG_KSG"), std::string::npos) << chk::notBuiltText();
}

}  // namespace
