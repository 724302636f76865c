// tests/payment/dispensary/dispensary_test.cpp: the case attributes of dispensary and check-up
// records, the SG mark, and the case pass: composition, required examinations, volumes, the
// payment decision, tariffs, the weekend coefficient and the case sums.
#include <gtest/gtest.h>

#include "payment/dispensary.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"
#include "tests/payment/passbench.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;
using testsupport::with;

namespace {

// Turns plain and _cp literals alike into owning strings, so that field values and expected texts
// can be stored and joined with +.
std::string S(std::string_view t) { return std::string(t); }
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// The case pass writes its results into the work copy, so the columns the tests read back through
// num(), such as SUMZAK, SUMV2 and DISP_OPLAT, are added here to the common structure.
plat::dbf::Structure dispFields() {
  return testsupport::workCopyStructureWith({
      {"DISP_SPEC", 'N', 4, 0}, {"DISP_LEVEL", 'N', 1, 0}, {"AGE_DISP", 'N', 5, 2},
      {"DISP_OPLAT", 'N', 1, 0}, {"KOEFF", 'N', 6, 3},    {"SUMZAK", 'N', 10, 2},
      {"SUMV2", 'N', 10, 2},    {"SUMP2", 'N', 10, 2},    {"DATE_TAR", 'D', 8, 0},
      {"PR", 'N', 3, 0},        {"SUMMA", 'N', 11, 2}});
}

// DISPSPC rows: type, speciality, detail, must, terap, volume.
FieldValues spc(int typ, int spec, int detail, int must, int terap, int vol) {
  // What the arguments don't set is the same for each row: ages 18 to 99, LEVEL_DISP 0 and a start
  // date of 1 January 2022, well before the dates of the test cases.
  // VolumesDecideWhetherTheCaseIsPaid later changes LEVEL_DISP on one row to take it out of the
  // list.
  return {{"TYP", typ},          {"SPECIAL_ID", spec},    {"DETAIL", detail},
          {"PERIOD", 0},         {"MUST", must},          {"LEVEL_DISP", 0},
          {"SEX", 0},            {"AGE_BEGIN", 18.0},     {"AGE_END", 99.0},
          {"TERAP", terap},      {"VOL", vol},            {"DATE_BEG", d(2022, 1, 1)}};
}
// PARAM_EX holds the attributes of a speciality as brace groups: a final record's row gives
// DISP_TYP with an age or a level, a component's row gives DISP_TYP with its DETAIL.
FieldValues doc(int code, const std::string& name, const std::string& param) {
  return {{"NPP", code}, {"NAME", name}, {"PARAM_EX", param}};
}
// PLACE 1 and PURPOSE are the same values that rec() puts on the records, and the tariff date of 1
// January 2025 precedes the April cases, so a case finds its tariff by speciality.
FieldValues tar(int spec, double tarif) {
  return {{"COD_SPEC", spec}, {"MUT_FD", 0},      {"PLACE", 1},         {"PURPOSE", S("П "_cp)},
          {"TARIF", tarif},   {"DATE_TAR", d(2025, 1, 1)}};
}

// Each test loads a handful of records as one work copy, runs the pass over them and compares both
// the findings caught by the writer and the fields written back. Record numbers in the
// expectations are positions in the loaded list, counted from 1, so reordering a list changes the
// expected rows.
class Dispensary : public paytest::PassFixture {
 protected:
  Dispensary() : PassFixture(dispFields()) {}
  // The base set-up has to run first, because the dictionaries are added to the bench it prepares.
  void SetUp() override {
    PassFixture::SetUp();
    bench_.table("DOC", testsupport::dictionaryFields("8"),
                 {doc(1030, S("Профилактический медицинский осмотр"_cp), "{DISP_TYP=2}{AGE=18-99}"),
                  doc(1031, S("Осмотр врача-терапевта"_cp), "{DISP_TYP=2}{DETAIL=1}"),
                  doc(1032, S("Общий анализ крови"_cp), "{DISP_TYP=2}{DETAIL=2}"),
                  doc(1050, S("Осмотр по списку"_cp), "{DISP_TYP=7}{AGE=18-99}"),
                  doc(2000, S("Диспансеризация"_cp), "{DISP_TYP=1}{DISP_LEVEL=1}{AGE=40-99}"),
                  doc(4000, S("Осмотр ребенка"_cp), "{DISP_TYP=4}{AGE=3}"),
                  doc(4001, S("Осмотр детей"_cp), "{DISP_TYP=4}{AGE=3-5}")},
                 "STR(NPP,4)");
    // Row order matters: the ninth row, the optional examination 2349, is addressed by its number
    // in a later test. The type 1 volumes add up to 300 + 306 + 300 + 160 = 1066, of which 906
    // belong to the required examinations. Types 2 and 7 have no volumes, so those cases are not
    // judged by a percentage.
    bench_.table("DISPSPC", testsupport::dictionaryFields("47"),
                 {spc(2, 1031, 1, 1, 1, 0), spc(2, 1032, 2, 1, 0, 0), spc(7, 1051, 1, 1, 0, 0),
                  spc(7, 1052, 1, 1, 0, 0), spc(7, 1053, 1, 1, 1, 0),
                  // type 1: the first examination, the therapist, two more, one optional
                  spc(1, 2346, 1, 1, 0, 300), spc(1, 2347, 1, 1, 1, 306), spc(1, 2348, 2, 1, 0, 300),
                  spc(1, 2349, 2, 0, 0, 160)},
                 std::vector<std::string>{"STR(TYP,2)+STR(SPECIAL_ID,4)+DTOS(DATE_BEG)",
                                          "STR(DETAIL,1)+STR(TYP,2)+STR(PERIOD,1)+STR(MUST,1)"});
    // The tariffs equal the TARIF that the tests state on the final records, 1500.00 for 1030 and
    // 1000.00 for 1050, so a case without other faults yields no tariff finding.
    bench_.table("TAR", testsupport::dictionaryFields("11"),
                 {tar(1030, 1500.00), tar(1050, 1000.00), tar(2000, 2000.00)},
                 std::vector<std::string>{"STR(COD_SPEC,4)+DTOS(DATE_TAR)",
                  "STR(COD_SPEC,4)+STR(MUT_FD,1)+STR(LONG_R,1)+STR(TYPE_R,1)+STR(CATEGORY,1)+"
                  "STR(PLACE,2)+PURPOSE+STR(OBR_VIS,1)+STR(CNT_VIS,2)+DTOS(DATE_TAR)"});
  }

  // Hides the base load() in order to start from a fresh receive context with the month set. A
  // test may load several times, and nothing set in the context by an earlier load may leak into
  // the next one.
  chk::CheckEnv& load(const std::vector<FieldValues>& recs, const char* month = "202504") {
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.CYEARMONTH = month;
    return PassFixture::load(recs);
  }
  // "recno:code|detail|field" of every MEK row, in order
  std::vector<std::string> rows() const {
    // An empty detail or field still leaves its separators, so a bare finding 433 on record 1
    // reads "1:433||". The order of the writer's rows is kept, which makes the order of findings
    // part of what is tested.
    std::vector<std::string> out;
    for (const auto& r : writer_.mekRows)
      out.push_back(std::to_string(r.recno) + ":" + std::to_string(r.code) + "|" + r.detail + "|" +
                    r.field);
    return out;
  }

};

// A record of the case "F1" of the person: the final record of `spec` or a component.
FieldValues rec(const std::string& guid1, int spec, int dispSpec, int type, Date date,
                int detail = 0) {
  // GUID2 is fixed to F1, so the record whose GUID1 is also F1 is the final one and the others are
  // its components. DATE_POST and DATE_VIPIS stay at 3 and 5 April whatever date is passed; a case
  // with another period must override them on each record, or the records no longer describe one
  // period.
  return {{"GUID1", guid1},       {"GUID2", S("F1")},        {"COD_SPEC", spec},
          {"DISP_SPEC", dispSpec}, {"DISP_TYP", type},       {"DISP_LEVEL", 1},
          {"DETAIL", detail},      {"VPOLIC", 3},            {"NUMBER", S("1234567890123456")},
          {"NOVOR", S("0")},       {"FAMILY", S("ИВАНОВ"_cp)}, {"NAME", S("ИВАН"_cp)},
          {"SEX", 1},              {"DATE", d(1970, 1, 2)},  {"PLACE", 1},
          {"PURPOSE", S("П "_cp)}, {"DATE_BEG", date},       {"DATE_END", date},
          {"DATE_POST", d(2025, 4, 3)}, {"DATE_VIPIS", d(2025, 4, 5)}, {"NHISTORY", S("A-1")},
          {"IDDOCT", S("D1")},     {"RSLT", 1},              {"KOEFF", 1.0},
          {"SNILS", S("12345678901")}};
}
// The check-up of type 2: its final record, the examination and the blood test.
FieldValues final2(double tarif = 1500.00) {
  // rec() sets the start and the end to the same day, so the end is moved to 5 April here to span
  // both components. Passing a tariff of 0 gives the form used for a lone final record.
  return with(rec("F1", 1030, 1030, 2, d(2025, 4, 3)),
              {{"DATE_END", d(2025, 4, 5)}, {"TARIF", tarif}});
}
// The default date is a Saturday, which is what brings in the weekend coefficient; tests that need
// the plain tariff pass another day.
FieldValues exam2(Date date = d(2025, 4, 5)) { return rec("E1", 1031, 1030, 2, date, 1); }
// The guid can be changed so that a second blood test can join the same case without repeating the
// GUID1 of the first.
FieldValues blood2(Date date = d(2025, 4, 3), const char* guid = "E2") {
  return rec(guid, 1032, 1030, 2, date, 2);
}

TEST_F(Dispensary, CasePassFindingsByComposition) {
  struct Row {
    const char* name;
    std::vector<FieldValues> recs;
    std::vector<std::string> rows;
  };
  // The detail of finding 444 names the missing examination by its DOC name, so this text must
  // follow the row for 1032 in SetUp().
  const std::string missing = S("(1 этап, "_cp) + S("Общий анализ крови"_cp) + ")";
  // The first three cases vary one lone final record. A refusal with no tariff, a single day and
  // DELETED 7 gives no finding; with tariff 1500.00, two different dates and DELETED 0 it gives
  // one finding for each of the three. With two blood tests the later record, number 4, carries
  // the finding, not number 3. In the last two cases the component is compared with its final
  // record, and the component gets the row.
  const std::vector<Row> cases = {
      {"a final record alone: a refusal not paid",
       {with(final2(0), {{"P_OTK", 1}, {"DELETED", 7}, {"DATE_END", d(2025, 4, 3)}})},
       {}},
      {"a final record alone without refusal",
       {with(final2(0), {{"DATE_END", d(2025, 4, 3)}})}, {"1:434|(P_Otk=0)|"}},
      {"a final record alone: a refusal with a tariff, dates and no removal",
       {with(final2(), {{"P_OTK", 1}})},
       {"1:972|(Tarif=   1500.00)|", "1:2006|(Date_Beg=03.04.2025, Date_End=05.04.2025)|",
        "1:1023|(Deleted=0)|DELETED"}},
      {"components without their final record",
       {exam2(), blood2()}, {"1:433||", "2:433||"}},
      {"the final record refuses a case with components",
       {with(final2(), {{"P_OTK", 1}}), exam2(), blood2()}, {"1:973||"}},
      {"two blood tests",
       {final2(), exam2(), blood2(), blood2(d(2025, 4, 4), "E3")},
       {"4:443|(" + S("         2 осмотра)"_cp) + "|"}},
      {"without the blood test",
       {with(final2(), {{"DATE_BEG", d(2025, 4, 5)}, {"DATE_POST", d(2025, 4, 5)}}),
        with(exam2(), {{"DATE_POST", d(2025, 4, 5)}})},
       {"1:444|" + missing + "|", "1:981||"}},
      {"a component whose SNILS differs",
       {final2(), exam2(), with(blood2(), {{"SNILS", S("12345678902")}})},
       {"3:435|" + S("(поле SNILS, на записи осмотра/исследования - '12345678902', на итоговой записи #     1 F1 - '12345678901')"_cp) + "|SNILS"}},
      {"a payable case with a component not paid",
       {final2(), exam2(), with(blood2(), {{"DELETED", 7}})},
       {"3:435|" + S("(поле DELETED, на записи осмотра/исследования - '7', на итоговой записи #     1 F1 - '0')"_cp) + "|DELETED",
        "3:957|" + S("значение \"7\" можно указывать только на записях неоплачиваемых случаев диспансеризации/ мед.осмотров. Данный случай подлежит оплате"_cp) + "|DELETED"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& e = load(c.recs);
    // The return value counts records with findings, not findings: the last case writes 435 and
    // 957, both on record 3, and returns 1.
    const long n = pay::FCHECKDISP(e);
    EXPECT_EQ(rows(), c.rows);
    for (int f : writer_.flags) EXPECT_EQ(f, 2);
    // Only neighbouring repeats are dropped, so the count is right as long as all rows of a record
    // are written together; interleaved rows would count a record twice and fail the comparison.
    std::vector<long> listed;
    for (const auto& r : writer_.mekRows)
      if (listed.empty() || listed.back() != r.recno) listed.push_back(r.recno);
    EXPECT_EQ(n, long(listed.size()));
    // Checked after every case: the pass walks the records in several orders, and must hand the
    // work copy back with order 0 selected and no index of its own added.
    EXPECT_EQ(src_->orderCount(), 4);
    EXPECT_EQ(src_->order(), 0);
  }
}

TEST_F(Dispensary, ListLinesLeadEveryRecordsFindings) {
  // The blood test is left out on purpose: it gives the case one finding, on the final record, and
  // so exactly one block in the list.
  auto& e = load({final2(), exam2()});
  ASSERT_EQ(pay::FCHECKDISP(e), 1);
  ASSERT_EQ(writer_.lists[0].size(), 1u);
  const std::string& block = writer_.lists[0][0];
  const std::string head =
      "\r\n" + S("Проверка данных по случаям диспансеризации или мед.осмотров"_cp) + "\r\n" +
      "#     1 " + plat::padr("F1", 32) + " '1234567890123456', " + S("ИВАНОВ ИВАН , муж, д/р 02.01.1970"_cp);
  // The block is cut to the length of the expected head, so only its beginning is compared here. A
  // block shorter than the head simply fails the comparison, since substr from position 0 cannot
  // throw.
  EXPECT_EQ(block.substr(0, head.size()), head);
  EXPECT_NE(block.find(S(", период диспанс. 03.04.2025-05.04.2025, дата осмотра 05.04.2025, 1030 Профилактический медицинский осмотр(взр) , док. "_cp)),
            std::string::npos)
      << block;
  EXPECT_NE(block.find("Guid2=F1"), std::string::npos);
}

TEST_F(Dispensary, AWeekendExaminationRaisesTheCaseTariff) {
  // the blood test on Thursday, the examination on Saturday 05.04.2025
  auto& e = load({final2(), exam2(), blood2()});
  EXPECT_EQ(pay::FCHECKDISP(e), 0);
  EXPECT_TRUE(rows().empty());
  // One weekend examination is enough to raise the coefficient of the whole case: 1500.00 * 1.05 =
  // 1575.00. The coefficient is read from the final record, while the case sum and the payment
  // mark are expected on all three records.
  EXPECT_DOUBLE_EQ(num(1, "KOEFF"), 1.05);
  for (long r : {1, 2, 3}) {
    EXPECT_DOUBLE_EQ(num(r, "SUMZAK"), 1575.00) << r;
    EXPECT_DOUBLE_EQ(num(r, "DISP_OPLAT"), 1) << r;
  }
  // The whole sum rests on the examination with DETAIL 1; the blood test, with DETAIL 2, gets 0,
  // so adding up SUMV2 over the case gives its price just once.
  EXPECT_DOUBLE_EQ(num(2, "SUMV2"), 1575.00);
  EXPECT_DOUBLE_EQ(num(2, "SUMP2"), 1575.00);
  EXPECT_DOUBLE_EQ(num(3, "SUMV2"), 0);
  // weekdays only: the tariff as it is
  auto friday = [](FieldValues f) { return with(std::move(f), {{"DATE_VIPIS", d(2025, 4, 4)}}); };
  // The examination, the end of the case and the discharge date all move to Friday 4 April
  // together. Moving the examination alone would leave the other records stating a period that
  // ends on Saturday.
  auto& e2 = load({friday(with(final2(), {{"DATE_END", d(2025, 4, 4)}})), friday(exam2(d(2025, 4, 4))),
                   friday(blood2())});
  EXPECT_EQ(pay::FCHECKDISP(e2), 0);
  EXPECT_DOUBLE_EQ(num(1, "KOEFF"), 1.0);
  EXPECT_DOUBLE_EQ(num(1, "SUMZAK"), 1500.00);
}

TEST_F(Dispensary, TheCaseSumIsSharedOverItsExaminationsInFileOrder) {
  // type 7: three examinations, the last in file order seen first by date
  auto exam = [](const char* g, int spec, Date date) { return rec(g, spec, 1050, 7, date, 1); };
  // The period of 1 to 3 April 2025 runs from Tuesday to Thursday, so no weekend coefficient
  // disturbs the division of 1000.00.
  FieldValues fin = with(rec("F1", 1050, 1050, 7, d(2025, 4, 1)),
                         {{"DATE_END", d(2025, 4, 3)}, {"TARIF", 1000.00},
                          {"DATE_POST", d(2025, 4, 1)}, {"DATE_VIPIS", d(2025, 4, 3)}});
  // Gives the components the same period as the final record in place of the fixed dates from
  // rec().
  auto post = [](FieldValues f) {
    return with(std::move(f), {{"DATE_POST", d(2025, 4, 1)}, {"DATE_VIPIS", d(2025, 4, 3)}});
  };
  // File order is 1052, 1053, 1051, which differs both from the order of dates and from the order
  // of the DISPSPC rows, so the shares below can only match if file order is used.
  auto& e = load({fin, post(exam("E1", 1052, d(2025, 4, 2))), post(exam("E2", 1053, d(2025, 4, 3))),
                  post(exam("E3", 1051, d(2025, 4, 1)))});
  EXPECT_EQ(pay::FCHECKDISP(e), 0);
  EXPECT_TRUE(rows().empty()) << testing::PrintToString(rows());
  for (long r : {1, 2, 3, 4}) EXPECT_DOUBLE_EQ(num(r, "SUMZAK"), 1000.00) << r;
  // 1000.00 / 3 rounds to 333.33, and three such shares make 999.99. The kopeck left over goes to
  // record 2, the first examination in the file, although record 4 has the earliest date.
  EXPECT_DOUBLE_EQ(num(2, "SUMV2"), 333.34);
  EXPECT_DOUBLE_EQ(num(3, "SUMV2"), 333.33);
  EXPECT_DOUBLE_EQ(num(4, "SUMV2"), 333.33);
}

// A type-1 case at stage 1: the first examination 2346, the therapist 2347 (concluding), 2348.
std::vector<FieldValues> type1(Date d2348, bool with2348 = true) {
  // All examinations share the case period of 1 to 3 April, even when 2348 itself is dated outside
  // it; only its own dates move with d2348.
  auto r = [](const char* g, int spec, Date date) {
    return with(rec(g, spec, 2000, 1, date, 1),
                {{"DATE_POST", d(2025, 4, 1)}, {"DATE_VIPIS", d(2025, 4, 3)}});
  };
  // The final record is built by the same helper, so its DETAIL has to be put back to 0 to set it
  // apart from the components.
  std::vector<FieldValues> out = {
      with(r("F1", 2000, d(2025, 4, 1)), {{"DATE_END", d(2025, 4, 3)}, {"DETAIL", 0}}),
      r("E1", 2346, d(2025, 4, 1)), r("E2", 2347, d(2025, 4, 3))};
  if (with2348) out.push_back(r("E3", 2348, d2348));
  return out;
}

TEST_F(Dispensary, VolumesDecideWhetherTheCaseIsPaid) {
  // 906 of 1066 sent: 84.99 %
  auto& e = load(type1(d(2025, 4, 2)));
  // The missing 160 belongs to the optional examination, so nothing required is absent and the
  // volume finding stands alone, on the final record.
  EXPECT_EQ(pay::FCHECKDISP(e), 1);
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "1:979|" + S(" (подано  84.99% от объема диспансеризации)"_cp) + "|"}));
  // without the optional examination in the list all is sent, but 2348 lies in the year before:
  // 606 of 906 in the year = 66.89 %, so the case is not paid and every record must say so
  auto& t = bench_.ws().at("DISPSPC");
  // Row 9 is the optional examination 2349. With LEVEL_DISP 2 it no longer fits these records of
  // DISP_LEVEL 1, and the full volume falls from 1066 to 906. The change must be flushed before
  // the next pass reads the table.
  t.goTo(9);
  t.put("LEVEL_DISP", Value(2));
  t.flush();
  // All 906 of 906 is now sent, so finding 979 goes away. With 2348 dated 20 December 2024, only
  // 300 + 306 = 606 falls in the year the case ends, and 606 / 906 = 66.89 %.
  auto& e2 = load(type1(d(2024, 12, 20)));
  pay::FCHECKDISP(e2);
  const std::string w =
      S(", (в рамках календарного года, в котором завершен случай, выполнено  66.89% от объема диспансеризации)"_cp);
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:1023|(DELETED=0)" + w + "|DELETED",
                                              "2:1023|(DELETED=0)" + w + "|DELETED",
                                              "3:1023|(DELETED=0)" + w + "|DELETED",
                                              "4:1023|(DELETED=0)" + w + "|DELETED"}));
  // the same with every record marked not paid: nothing to say, nothing priced
  std::vector<FieldValues> notPaid;
  // DELETED 7 must be on all four records, since the run above reports each one that lacks it.
  for (auto& f : type1(d(2024, 12, 20))) notPaid.push_back(with(f, {{"DELETED", 7}}));
  auto& e3 = load(notPaid);
  EXPECT_EQ(pay::FCHECKDISP(e3), 0);
  EXPECT_DOUBLE_EQ(num(1, "SUMZAK"), 0);
}

TEST_F(Dispensary, CaseAttributesOfTheRecordLoop) {
  // Called with 0, PDEFDISP works from the CPARAM_EX of the record itself; in the last case the
  // speciality and parameters of the linked check-up are passed in instead. A component takes
  // DISP_SPEC from the record whose GUID1 equals its GUID2, and when there is none it gets 1632
  // and keeps only its DETAIL. An age range such as 3-5 gives no single age, hence 1633 and no
  // AGE_DISP.
  const std::vector<CheckCase> cases = {
      {.name = "a final record",
       .record = {{"COD_SPEC", 1030}},
       .context = [](chk::RecordContext& x) { x.CPARAM_EX = "{DISP_TYP=2}{AGE=18-99}"; },
       .call = [](chk::CheckEnv& e) { pay::PDEFDISP(e, 0, ""); },
       .writes = {{"DISP_SPEC", 1030}, {"DISP_TYP", 2}}},
      {.name = "a final record of stage 2",
       .record = {{"COD_SPEC", 2000}},
       .context = [](chk::RecordContext& x) { x.CPARAM_EX = "{DISP_TYP=1}{DISP_LEVEL=2}"; },
       .call = [](chk::CheckEnv& e) { pay::PDEFDISP(e, 0, ""); },
       .writes = {{"DISP_SPEC", 2000}, {"DISP_TYP", 1}, {"DISP_LEVEL", 2}}},
      {.name = "a child's examination of one age",
       .record = {{"COD_SPEC", 4000}},
       .context = [](chk::RecordContext& x) { x.CPARAM_EX = "{DISP_TYP=4}{AGE=3}"; },
       .call = [](chk::CheckEnv& e) { pay::PDEFDISP(e, 0, ""); },
       .writes = {{"DISP_SPEC", 4000}, {"DISP_TYP", 4}, {"AGE_DISP", Value::num(3, 5, 2)}}},
      {.name = "a child's examination of an age range",
       .record = {{"COD_SPEC", 4001}},
       .context = [](chk::RecordContext& x) { x.CPARAM_EX = "{DISP_TYP=4}{AGE=3-5}"; },
       .call = [](chk::CheckEnv& e) { pay::PDEFDISP(e, 0, ""); },
       .entries = {{1633, "(PARAM_EX={DISP_TYP=4}{AGE=3-5})", ""}},
       .writes = {{"DISP_SPEC", 4001}, {"DISP_TYP", 4}}},
      {.name = "a component finds its final record",
       .record = {{"COD_SPEC", 1031}, {"GUID1", "E1"}, {"GUID2", "F1"}},
       .others = {{{"COD_SPEC", 1030}, {"GUID1", "F1"}, {"GUID2", "F1"}}},
       .context = [](chk::RecordContext& x) { x.CPARAM_EX = "{DISP_TYP=2}{DETAIL=1}"; },
       .call = [](chk::CheckEnv& e) { pay::PDEFDISP(e, 0, ""); },
       .writes = {{"DETAIL", 1}, {"DISP_SPEC", 1030}, {"DISP_TYP", 2}}},
      {.name = "a component without its final record",
       .record = {{"COD_SPEC", 1031}, {"GUID1", "E1"}, {"GUID2", "F9"}},
       .context = [](chk::RecordContext& x) { x.CPARAM_EX = "{DISP_TYP=2}{DETAIL=1}"; },
       .call = [](chk::CheckEnv& e) { pay::PDEFDISP(e, 0, ""); },
       .entries = {{1632, "(Guid2=F9)", ""}},
       .writes = {{"DETAIL", 1}}},
      {.name = "a record linked to a check-up is paid by visit",
       .record = {{"COD_SPEC", 1099}, {"GUID2", "F1"}},
       .call = [](chk::CheckEnv& e) { pay::PDEFDISP(e, 1030, "{DISP_TYP=2}{AGE=18-99}"); },
       .writes = {{"DISP_SPEC", 1030}, {"DISP_TYP", 2}, {"DETAIL", 4}}},
  };
  for (const auto& c : cases) {
    CheckCase cc = c;
    auto call = c.call;
    // The index is built inside the call, directly before PDEFDISP, so that it covers the records
    // of the case at hand. The wrapper holds its own copy of the original call, because cc.call is
    // the very member being replaced.
    cc.call = [this, call](chk::CheckEnv& e) {
      bench_.indexWorkCopy();
      call(e);
    };
    bench_.runCase(cc);
  }
}

TEST_F(Dispensary, SgMark) {
  // Returns the codes raised for one record whose case ends on 10 March 2025. The error list is
  // global and grows from run to run, so it is cleared just before the check.
  auto run = [&](int nvid, int type, int sg, Date birth) {
    bench_.rcx = chk::ReceiveContext{};
    bench_.rcx.NVID = nvid;
    auto& e = bench_.load({{{"SG", sg}, {"DISP_TYP", type}, {"DATE", birth},
                            {"DATE_END", d(2025, 3, 10)}}});
    rc::AERR.clear();
    pay::PCHSG(e);
    std::vector<int> codes;
    for (const auto& en : rc::AERR) codes.push_back(en.code);
    return codes;
  };
  EXPECT_EQ(run(1, 1, 0, d(1970, 1, 1)), std::vector<int>{});
  EXPECT_EQ(run(2, 1, 1, d(1990, 1, 1)), std::vector<int>{1628});
  EXPECT_EQ(run(1, 2, 1, d(1990, 1, 1)), std::vector<int>{1628});
  EXPECT_EQ(run(1, 1, 3, d(1990, 1, 1)), std::vector<int>{1630});
  // Age is taken as the difference of calendar years. Born in 2007 gives 18 and passes, 2008 gives
  // 17 and fails. Born on 1 January 1987 or 31 December 1986, the patient is 38 on the end date
  // either way, but the years give 38 and 39, and only the second raises 430.
  EXPECT_EQ(run(1, 1, 1, d(1990, 1, 1)), std::vector<int>{});
  EXPECT_EQ(run(1, 1, 1, d(2007, 1, 1)), std::vector<int>{});
  EXPECT_EQ(run(1, 1, 1, d(2008, 1, 1)), std::vector<int>{430});
  EXPECT_EQ(run(1, 1, 1, d(1987, 12, 31)), std::vector<int>{});
  EXPECT_EQ(run(1, 1, 1, d(1987, 1, 1)), std::vector<int>{});
  EXPECT_EQ(run(1, 1, 1, d(1986, 12, 31)), std::vector<int>{430});
  // The age limits tested above for mark 1 do not apply here: with type 9 and mark 2 a patient
  // born in 1950 raises nothing.
  EXPECT_EQ(run(1, 9, 2, d(1950, 1, 1)), std::vector<int>{});
}

}  // namespace
