// tests/checks/dates/dates_test.cpp: the visit-date, resubmission and bed-field checks over the
// case bench, one table of cases per group of fields.
#include <gtest/gtest.h>

#include "checks/dates.hpp"
#include "checks/stayslots.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::FieldValues;

namespace {

// Turns a _cp literal into an owning string, which also lets the longer expected messages be
// joined with +.
std::string cp(std::string_view v) { return std::string(v); }
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// One case of the bench: the expected entries and, when given, the expected field writes.
CheckCase C(std::string name, std::function<void(chk::ReceiveContext&)> receive, FieldValues record,
            std::vector<FieldValues> others, std::function<void(chk::RecordContext&)> context,
            std::function<void(chk::CheckEnv&)> call, std::vector<rc::ErrEntry> entries,
            FieldValues writes = {}) {
  // Filled by member name, so the order of members in CheckCase does not matter here. Many cases
  // pass nullptr for receive or context, which makes an empty std::function, and the bench then
  // runs on its own settings for that part.
  CheckCase c;
  c.name = std::move(name);
  c.receive = std::move(receive);
  c.record = std::move(record);
  c.others = std::move(others);
  c.context = std::move(context);
  c.call = std::move(call);
  c.entries = std::move(entries);
  c.writes = std::move(writes);
  return c;
}

// Takes the base by value, so the shared bed and visit records stay unchanged. Additions go to the
// end, and the cases count on a later value replacing an earlier one of the same name, as P_PER
// does over bed.
FieldValues with(FieldValues base, const FieldValues& more) {
  for (const auto& m : more) base.push_back(m);
  return base;
}

// A stay summary of `beds` beds whose bed rows carry these admission kinds.
Value stayOf(std::vector<int> admissions, int reanDays = 0) {
  // Slots that are not set below stay empty arrays. The slot constants count from 1 while the
  // vector counts from 0, hence the "- 1" at each use.
  std::vector<Value> hist(size_t(chk::stay::kHistSlots), Value::array());
  // The number of beds always equals the number of rows built below. For admissions {1, 4} it is
  // 2, with the rows (record 1, kind 1) and (record 2, kind 4).
  hist[chk::stay::kHistBeds - 1] = Value(long(admissions.size()));
  // Reanimation days are kept for the stay as a whole, apart from the BED_REAN field of a single
  // record.
  hist[chk::stay::kHistReanDays - 1] = Value(reanDays);
  std::vector<Value> rows;
  for (size_t i = 0; i < admissions.size(); ++i) {
    std::vector<Value> row(size_t(chk::stay::kBedRowSlots), Value(0));
    // Beds are numbered from 1 in list order, so the first admission kind belongs to record 1 of
    // the work copy.
    row[chk::stay::kBedRecno - 1] = Value(long(i + 1));
    row[chk::stay::kBedPPer - 1] = Value(admissions[i]);
    rows.push_back(Value::array(row));
  }
  hist[chk::stay::kHistBedRows - 1] = Value::array(rows);
  return Value::array(hist);
}

auto hospital = [](chk::ReceiveContext& r) { r.NVID = 2; };
// Sets the receive month, which is separate from the case month CYM2 in the record context. Only
// the pointer is captured, which is fine for string literals; a temporary string would be gone by
// the time the setter runs.
auto month = [](const char* m) {
  return [m](chk::ReceiveContext& r) { r.CYEARMONTH = m; };
};

// A round-the-clock bed of MO 2 (record 1 of the bench) in March 2025.
const FieldValues bed = {{"COD_LPU", 2},    {"USL_OK", 1},   {"PLACE", 5},
                         {"DETAIL", 0},     {"P_PER", 1},    {"COD_SMO", "57"},
                         {"DATE_BEG", d(2025, 3, 3)}, {"DATE_END", d(2025, 3, 10)}};
// Has no dates at all, so a case that needs them must add them or set them in the record context.
const FieldValues visit = {{"COD_LPU", 1}, {"USL_OK", 3}, {"PLACE", 1}, {"PURPOSE", "Л "_cp},
                           {"COD_SMO", "57"}};

// One bench serves the whole table, and a new one is made for each call, so nothing carries over
// from one test to the next.
void runAll(const std::vector<CheckCase>& cases) {
  CheckBench b;
  for (const auto& c : cases) b.runCase(c);
}

// Two related fields are checked: PR_NOV, the resubmission flag, and DEL_PREV, the removal reason,
// whose rules also look at PR_NOV.
TEST(DatesChecks, ResubmissionFlagAndRemovalReason) {
  auto prNov = [](chk::CheckEnv& e) { chk::PCHPR_NOV(e); };
  auto delPrev = [](chk::CheckEnv& e) { chk::PCHDEL_PREV(e); };
  auto cym2 = [](const char* m) { return [m](chk::RecordContext& x) { x.CYM2 = m; }; };
  // Where no receive setter is given, the bench's own receive month applies: flag 1 fails with
  // CYM2 202503 (1884) and passes with 202502. Reason 9 depends on the receive month and on the
  // flag: 202410 gives 1697, while in 202411 flag 1 passes and flag 0 gives 2179. In the messages
  // Cod_Smo is padded to two places, so insurer "0" is printed as "0 ".
  runAll({
      C("flag 3", nullptr, with(visit, {{"PR_NOV", 3}}), {}, cym2("202503"), prNov,
       {{1683, "(Pr_Nov=3)", ""}}),
      C("flag 1 of the receive month itself", nullptr, with(visit, {{"PR_NOV", 1}}), {},
       cym2("202503"), prNov, {{1884, "(Pr_Nov=1)", ""}}),
      C("flag 1 in a correction file of the MO", [](chk::ReceiveContext& r) {
         // Both file flags are set together, and with them flag 1 is accepted for the same month
         // 202503 that was refused in the case above.
         r.LFILE_MO = r.LFILE_KORR = true;
       }, with(visit, {{"PR_NOV", 1}}), {}, cym2("202503"), prNov, {}),
      C("flag 1 in inter-territorial mode", [](chk::ReceiveContext& r) { r.LMTR = true; },
       with(visit, {{"PR_NOV", 1}}), {}, cym2("202502"), prNov, {{1684, "(Pr_Nov=1)", ""}}),
      C("earlier case removed from the earlier submission", nullptr,
       with(visit, {{"PR_NOV", 1}, {"DELETED", 7}}), {},
       [](chk::RecordContext& x) {
         // An earlier month, so that the rule on the receive month itself does not answer first.
         x.CYM2 = "202502";
         // The date in the expected message comes from here: the visit record has no DATE_END, yet
         // 15.02.2025 is printed.
         x.DDATE_END0 = d(2025, 2, 15);
       },
       prNov, {{1696, "(Pr_Nov=1, Date_End=15.02.2025, Cod_Smo=57, Deleted=7)", ""}}),
      C("earlier interrupted visit without insurer", nullptr,
       with(visit, {{"PR_NOV", 1}, {"COD_SMO", "0"}}), {},
       [](chk::RecordContext& x) {
         x.CYM2 = "202502";
         // With the next-visit date set, the message of the same code 1696 shows Visit_Nxt in
         // place of Date_End.
         x.DVISIT_NXT = d(2025, 2, 20);
       },
       prNov, {{1696, "(Pr_Nov=1, Visit_Nxt=20.02.2025, Cod_Smo=0 , Deleted=0)", ""}}),
      C("earlier case with insurer passes", nullptr, with(visit, {{"PR_NOV", 1}}), {},
       cym2("202502"), prNov, {}),
      C("repeated control before 202411", month("202410"), with(visit, {{"DEL_PREV", 9}}), {},
       nullptr, delPrev, {{1697, "(Del_Prev=9)", ""}}),
      C("repeated control of a resubmission from 202411", month("202411"),
       with(visit, {{"DEL_PREV", 9}, {"PR_NOV", 1}}), {}, nullptr, delPrev, {}),
      C("repeated control of a first submission", month("202411"),
       with(visit, {{"DEL_PREV", 9}, {"PR_NOV", 0}}), {}, nullptr, delPrev,
       {{2179, "(Del_Prev=9, Pr_Nov=0, Cod_Smo=57, Deleted=0)", ""}}),
      C("control removal of a hospital record without insurer", [](chk::ReceiveContext& r) {
         // Set inline rather than through the hospital helper, with the same effect.
         r.NVID = 2;
       }, with(bed, {{"DEL_PREV", 5}, {"PR_NOV", 1}, {"COD_SMO", "0"}}), {}, nullptr, delPrev,
       {{1699, "(Del_Prev=5, Pr_Nov=1, Cod_Smo=0 )", ""}}),
      C("control removal in inter-territorial mode", [](chk::ReceiveContext& r) { r.LMTR = true; },
       with(visit, {{"DEL_PREV", 5}}), {}, nullptr, delPrev, {{1698, "(Del_Prev=5)", ""}}),
      C("unknown reason from 202411", nullptr, with(visit, {{"DEL_PREV", 7}}), {}, nullptr,
       delPrev, {{2180, "(Del_Prev=7)", ""}}),
      C("over volume passes", nullptr, with(visit, {{"DEL_PREV", 0}, {"PR_NOV", 1}}), {},
       nullptr, delPrev, {}),
  });
}

// Covers P_PER, whose allowed values depend on the bed's place in the stay, and NPL, whose allowed
// values depend on the result and the interruption code.
TEST(DatesChecks, AdmissionKindAndIncompleteVolume) {
  auto pPer = [](chk::CheckEnv& e) { chk::PCHP_PER(e); };
  auto npl = [](chk::CheckEnv& e) { chk::PCHNPL(e); };
  // The stay's first bed is placed at record 2 while the record under test is record 1, so that
  // one counts as a later bed. The cases using it pass one empty extra record so that record 2
  // exists.
  auto laterBed = [](chk::RecordContext& x) {
    x.CYM2 = "202503";
    x.NRECBEDFIRST = 2;
  };
  // The first bed is the tested record itself, so the rules for an admission from outside apply.
  auto firstBed = [](chk::RecordContext& x) {
    x.CYM2 = "202503";
    x.NRECBEDFIRST = 1;
  };
  // Opening of one of the 1016 messages; it stops inside the bracket, and the case adds the
  // interruption code and the volume.
  const std::string discharge = cp(
      "на выписной койке поле может принимать значение \"1\" тогда и только тогда, когда указан код прерывания \"отказ больного\" (COD_PRER=1) (Cod_Prer="_cp);
  // A later bed may be entered by transfer (kind 4) but not as planned (kind 1, code 1506). The
  // missing kind changes its code with the month: 1012 in 202405, 2128 in 202503. Code 1016 stands
  // for three different breaches, so only the text tells them apart: volume 1 without a refusal,
  // result 5 without volume 3, and a value such as 7 outside 0 to 4.
  runAll({
      C("bed without admission kind", hospital, with(bed, {{"P_PER", 0}}), {}, firstBed, pPer,
       {{2128, "(P_Per=0)", ""}}),
      C("bed without admission kind before 202406", hospital, with(bed, {{"P_PER", 0}}), {},
       [](chk::RecordContext& x) { x.CYM2 = "202405"; }, pPer, {{1012, "(P_Per=0)", ""}}),
      C("later bed admitted as planned", hospital, with(bed, {{"P_PER", 1}}), {{}}, laterBed,
       pPer, {{1506, "(P_Per=1)", ""}}),
      C("later bed admitted by transfer", hospital, with(bed, {{"P_PER", 4}}), {{}}, laterBed,
       pPer, {}),
      C("admission kind 5", hospital, with(bed, {{"P_PER", 5}}), {}, firstBed, pPer,
       {{1014, "(P_Per=5)", ""}}),
      C("first day-hospital bed of kind 2", hospital, with(bed, {{"P_PER", 2}, {"USL_OK", 2}}), {},
       firstBed, pPer, {{1505, "(P_Per=2)", ""}}),
      C("visit with an admission kind", nullptr, with(visit, {{"P_PER", 1}}), {}, firstBed, pPer,
       {{2129, "(P_Per=1)", ""}}),
      C("24-hour discharge bed, volume 1 without refusal", hospital,
       with(bed, {{"NPL", 1}, {"COD_PRER", 0}, {"RSLT", 1}}), {}, nullptr, npl,
       {{1016, discharge + " 0, Npl=1)", ""}}),
      C("discharge bed, refusal with volume 1", hospital,
       with(bed, {{"NPL", 1}, {"COD_PRER", 1}, {"RSLT", 1}}), {}, nullptr, npl, {}),
      C("died without volume 3", hospital, with(bed, {{"NPL", 2}, {"COD_PRER", 0}, {"RSLT", 5}}),
       {}, nullptr, npl,
       {{1016,
         cp("если результат госпитализации  \"Умер\"(Rslt=5), \"Перевод в другое ЛПУ\"(Rslt=2), \"Перевод из КС в ДС, или из ДС в КС\"(Rslt=3), или указан код прерывания, кроме 1 или 2 (COD_PRER<>{0,1,2}),то в поле NPL должно быть указано значение \"3\" (Rslt="_cp) +
             "  5, Cod_Prer= 0, Npl=2)",
         ""}}),
      C("died with volume 3", hospital, with(bed, {{"NPL", 3}, {"COD_PRER", 0}, {"RSLT", 5}}), {},
       nullptr, npl, {}),
      C("volume on a dispensary record", nullptr, with(visit, {{"NPL", 2}, {"DISP_TYP", 1}}), {},
       nullptr, npl, {{1363, "(Npl=2)", ""}}),
      C("volume 7", hospital, with(bed, {{"NPL", 7}}), {}, nullptr, npl,
       {{1016, cp("поле может принимать значения 0, 1, 2, 3, 4 "_cp) + "Npl=7)", ""}}),
  });
}

TEST(DatesChecks, HighTechTalon) {
  // LHMP makes the talon fields mandatory; without it the same fields must stay empty, as the
  // ordinary-bed cases show with 1215 and 1021.
  auto highTech = [](chk::RecordContext& x) { x.LHMP = true; };
  // The month is an argument of the check, not part of the record context, so it can differ from
  // one case to the next.
  auto number = [](const char* m) {
    return [m](chk::CheckEnv& e) { chk::PCHTAL_NUM(e, m); };
  };
  auto talD = [](chk::CheckEnv& e) { chk::PCHTAL_D(e, "202503"); };
  auto talP = [](chk::CheckEnv& e) { chk::PCHTAL_P(e); };
  // DATE acts as the date of birth here: the talon dated 01.03.1969 is refused with 1570 because
  // it precedes 01.01.1970.
  const FieldValues hmp = with(bed, {{"HMP_ID", 12}, {"DATE", d(1970, 1, 1)}});
  // An accepted number is digits in groups of 2, 4, 5 and 3 with dots between them; fifteen digits
  // without dots fail. An all-zero number passes for 202404 and fails from 202405. For the number
  // with a letter the message shows the text without its dots. The talon dates are measured
  // against a bed from 03.03 to 10.03.2025: 04.03 is too late for a planned stay (FOR_POM 3, code
  // 1588), and 11.03 is past the bed's end (1600).
  runAll({
      C("all-zero number before case month 202405", hospital,
       with(hmp, {{"TAL_NUM", "00.0000.00000.000"}}), {}, highTech, number("202404"), {}),
      C("all-zero number from 202405", hospital, with(hmp, {{"TAL_NUM", "00.0000.00000.000"}}),
       {}, highTech, number("202405"), {{1571, "(Tal_Num=00.0000.00000.000)", ""}}),
      C("letter in the number", hospital, with(hmp, {{"TAL_NUM", "12.3456.789A1.234"}}), {},
       highTech, number("202503"), {{1571, "(Tal_Num=123456789A1234)", ""}}),
      C("groups of digits", hospital, with(hmp, {{"TAL_NUM", "12.3456.78901.234"}}), {},
       highTech, number("202503"), {}),
      C("number without its dots", hospital, with(hmp, {{"TAL_NUM", "123456789012345"}}), {},
       highTech, number("202503"), {{1571, "(Tal_Num=123456789012345)", ""}}),
      C("no number", hospital, hmp, {}, highTech, number("202503"), {{1214, "(Tal_Num=)", ""}}),
      C("number on an ordinary bed", hospital, with(bed, {{"TAL_NUM", "12.3456.78901.234"}}), {},
       nullptr, number("202503"), {{1215, "(Tal_Num=12.3456.78901.234)", ""}}),
      C("talon of a planned stay dated after admission", hospital,
       with(hmp, {{"TAL_D", d(2025, 3, 4)}, {"FOR_POM", 3}}), {}, highTech, talD,
       {{1588, "(Tal_D=04.03.2025, Date_Beg=03.03.2025)", ""}}),
      C("talon dated after the bed's end", hospital, with(hmp, {{"TAL_D", d(2025, 3, 11)}}), {},
       highTech, talD, {{1600, "(Tal_D=11.03.2025, Date_Beg=03.03.2025)", ""}}),
      C("talon dated before birth", hospital, with(hmp, {{"TAL_D", d(1969, 3, 1)}}), {}, highTech,
       talD, {{1570, "(Tal_D=01.03.1969, Date_Beg=03.03.2025)", ""}}),
      C("no talon date", hospital, hmp, {}, highTech, talD,
       {{1017, "(Tal_D=  .  .    , Date_Beg=03.03.2025)", ""}}),
      C("planned date before the talon", hospital,
       with(hmp, {{"TAL_D", d(2025, 3, 1)}, {"TAL_P", d(2025, 2, 28)}}), {}, highTech, talP,
       {{1022, "(Tal_P=28.02.2025, Tal_D=01.03.2025)", ""}}),
      C("planned date on an ordinary bed", hospital, with(bed, {{"TAL_P", d(2025, 3, 1)}}), {},
       nullptr, talP, {{1021, "(Tal_P=01.03.2025, Tal_D=  .  .    )", ""}}),
  });
}

// Three checks share the stay summary: the transfer flag VB_P, the discharge type and the
// reanimation days. They are tested together because the first two read the beds of the whole stay
// and not just the current record.
TEST(DatesChecks, TransferDischargeTypeAndReanimation) {
  auto vbp = [](const char* m) { return [m](chk::CheckEnv& e) { chk::PCHVB_P(e, m); }; };
  // Gives the record context a stay with these admission kinds. The vector is captured by value,
  // since the setter runs after the braced list at the call site is gone.
  auto stay = [](std::vector<int> kinds, int rean = 0) {
    return [kinds, rean](chk::RecordContext& x) {
      x.AHISTORY = stayOf(kinds, rean);
      // Equal to the DATE_END of bed, so the tested record is the one that closes the stay, as the
      // discharge-bed rules require.
      x.DDATE_END = d(2025, 3, 10);
    };
  };
  auto typ = [](chk::CheckEnv& e) { chk::CHTYP_VIPIS(e); };
  auto rean = [](chk::CheckEnv& e) { chk::CHBED_REAN(e); };
  // Place 14 is treated as a reanimation bed by these checks. RSLT 1 is set because the
  // discharge-type rule takes the result into account.
  const FieldValues place14 = with(bed, {{"PLACE", 14}, {"RSLT", 1}});
  // Kinds {1, 4} mean that the second bed was reached by transfer, so VB_P must be 1: 0 gives
  // 1502, and a one-bed stay with 1 gives 1503. For 202304 two beds are enough, even with kinds
  // {1, 1}. Reanimation days are compared with BED_STAT: 3 of 5 at place 14 is too few (607), 6 of
  // 5 is too many (599). Bed_Rean is printed four places wide by the days check but unpadded in
  // 596.
  runAll({
      C("discharge bed 2 of 2 after a transfer, no flag", hospital,
       with(bed, {{"P_PER", 4}, {"VB_P", 0}}), {}, stay({1, 4}), vbp("202503"),
       {{1502, "(Vb_P=0)", ""}}),
      C("discharge bed 2 of 2 after a transfer, flag 1", hospital,
       with(bed, {{"P_PER", 4}, {"VB_P", 1}}), {}, stay({1, 4}), vbp("202503"), {}),
      C("one bed, flag 1", hospital, with(bed, {{"VB_P", 1}}), {}, stay({1}), vbp("202503"),
       {{1503, "(Vb_P=1)", ""}}),
      C("two beds before 202305 make a transfer", hospital, with(bed, {{"VB_P", 0}}), {},
       stay({1, 1}), vbp("202304"), {{1502, "(Vb_P=0)", ""}}),
      C("flag 2 on the discharge bed", hospital, with(bed, {{"VB_P", 2}}), {}, stay({1}),
       vbp("202503"), {{1220, "(Vb_P=2)", ""}}),
      C("flag on a visit", nullptr, with(visit, {{"VB_P", 1}}), {}, nullptr, vbp("202503"),
       {{1219, "(Vb_P=1)", ""}}),
      C("discharge bed at place 14 without a type", hospital, with(place14, {{"TYP_VIPIS", 0}}),
       {}, stay({1, 4}, 3), typ, {{702, "(Typ_Vipis=0)", ""}}),
      C("discharge bed at place 14 moved out of reanimation", hospital,
       with(place14, {{"TYP_VIPIS", 1}, {"BED_REAN", 3}}), {}, stay({1, 4}, 3), typ, {}),
      C("moved out of reanimation without reanimation days", hospital,
       with(bed, {{"TYP_VIPIS", 1}, {"RSLT", 1}}), {}, stay({1}), typ,
       {{596, "(Rslt=  1, Bed_Rean=0)", ""}}),
      C("type 2", hospital, with(bed, {{"TYP_VIPIS", 2}}), {}, stay({1}), typ,
       {{597, "(Typ_Vipis=2)", ""}}),
      C("type on a visit", nullptr, with(visit, {{"TYP_VIPIS", 1}}), {}, nullptr, typ,
       {{597, "(Typ_Vipis=1)", ""}}),
      C("negative reanimation days", hospital, with(bed, {{"BED_REAN", -1}}), {}, stay({1}),
       rean, {{598, "(Bed_Rean=  -1)", ""}}),
      C("reanimation bed with fewer reanimation days than bed-days", hospital,
       with(bed, {{"PLACE", 14}, {"BED_REAN", 3}, {"BED_STAT", 5}}), {}, stay({1}), rean,
       {{607, cp("(общее количество койко-дней   5, Bed_Rean=   3)"_cp), ""}}),
      C("more reanimation days than bed-days", hospital,
       with(bed, {{"BED_REAN", 6}, {"BED_STAT", 5}}), {}, stay({1}), rean,
       {{599, cp("(общее количество койко-дней   5, Bed_Rean=   6)"_cp), ""}}),
      C("reanimation days on a rehabilitation bed", hospital, with(bed, {{"BED_REAN", 1}}), {},
       [](chk::RecordContext& x) { x.CPARAM_EX = "{REABIL=1}"; }, rean,
       {{646, "(Bed_Rean=   1)", ""}}),
      C("reanimation days on a visit", nullptr, with(visit, {{"BED_REAN", 2}}), {}, nullptr, rean,
       {{598, cp("(поле может заполняться только в КС (Bed_Rean=   2))"_cp), ""}}),
  });
}

TEST(DatesChecks, VisitDatesBeforeAugust2023) {
  // The month argument stays at 202307 throughout; the cases vary the receive month instead.
  // Examination kind and role are 0 except in the component case, which passes 1 for both.
  auto check = [](int examKind, int role) {
    return [examKind, role](chk::CheckEnv& e) { chk::CHVISIT_DATE(e, "202307", examKind, role); };
  };
  // A one-day visit with VISIT_DATE and DATE_END both on 03.07.2023. DATE_BEG is absent, so the
  // cases about the start add it.
  const FieldValues single =
      with(visit, {{"VISIT_DATE", d(2023, 7, 3)}, {"DATE_END", d(2023, 7, 3)}});
  // The receive month selects the code for a visit that ended on another day: 1880 for 202307, 292
  // for 202204. In 202204 a next visit on 10.07 with the end left at 03.07 gives 1526. The appeal
  // visit on 03.07 falls one day after its discharge on 02.07. The component of 30.06.2022 lies
  // more than a year before 03.07.2023, while its DATE_POST is earlier still, so the start of the
  // period cannot be what refuses it.
  runAll({
      C("visit that began the day before", month("202307"),
       with(single, {{"DATE_BEG", d(2023, 7, 2)}}), {}, nullptr, check(0, 0),
       {{291, "(Date_Beg=02.07.2023, Visit_Date=03.07.2023)", ""}}),
      C("visit of one day", month("202307"), with(single, {{"DATE_BEG", d(2023, 7, 3)}}), {},
       nullptr, check(0, 0), {}),
      C("visit ended another day", month("202307"), with(single, {{"DATE_END", d(2023, 7, 4)}}),
       {}, nullptr, check(0, 0), {{1880, "(Date_End=04.07.2023, Visit_Date=03.07.2023)", ""}}),
      C("visit ended another day before 202205", month("202204"),
       with(single, {{"DATE_END", d(2023, 7, 4)}}), {}, nullptr, check(0, 0),
       {{292, "(Date_End=04.07.2023, Visit_Date=03.07.2023)", ""}}),
      C("interrupted visit before 202205 ends on its next visit", month("202204"),
       with(single, {{"VISIT_NXT", d(2023, 7, 10)}}), {}, nullptr, check(0, 0),
       {{1526, " VISIT_NXT='10.07.2023'", ""}}),
      C("no visit date", month("202307"), visit, {}, nullptr, check(0, 0),
       {{288, "(Visit_Date=  .  .    )", ""}}),
      C("appeal visit after its discharge", month("202307"),
       with(single, {{"OBR_VIS", 1}, {"DATE_POST", d(2023, 7, 1)}, {"DATE_VIPIS", d(2023, 7, 2)}}),
       {}, nullptr, check(0, 0), {{904, "(Visit_Date=03.07.2023)", ""}}),
      C("component more than a year before the examination", month("202307"),
       with(single, {{"DISP_TYP", 1}, {"COD_SPEC", 1001}, {"VISIT_DATE", d(2022, 6, 30)},
                     {"DATE_POST", d(2022, 6, 1)}, {"DATE_VIPIS", d(2023, 7, 3)}}),
       {}, nullptr, check(1, 1), {{1429, "(Visit_Date=30.06.2022)", ""}}),
      C("hospital record with a visit date", [](chk::ReceiveContext& r) {
         // A case takes a single receive setter, so hospital and month cannot be combined, and the
         // kind of file and the month are set together here.
         r.NVID = 2;
         r.CYEARMONTH = "202307";
       }, with(bed, {{"VISIT_DATE", d(2023, 7, 3)}}), {}, nullptr, check(0, 0),
       {{287, "(Visit_Date=03.07.2023)", ""}}),
      C("paraclinic record ended another day", [](chk::ReceiveContext& r) {
         // With NVID 3 a different end day has its own code, 1134, instead of the 1880 given to a
         // polyclinic visit in the same month.
         r.NVID = 3;
         r.CYEARMONTH = "202307";
       }, with(single, {{"DATE_END", d(2023, 7, 5)}}), {}, nullptr, check(0, 0),
       {{1134, "(Date_End=05.07.2023, Visit_Date=03.07.2023)", ""}}),
  });
}

TEST(DatesChecks, RevisionNumber) {
  // This test extends the bench's usual work-copy structure with the REV_ID column that the check
  // needs, which is why it builds its own bench instead of calling runAll.
  auto fields = testsupport::workCopyStructure();
  fields.push_back(plat::dbf::Field{"REV_ID", 'N', 2, 0});
  CheckBench b(fields);
  auto rev = [](chk::CheckEnv& e) { chk::PCHREV_ID(e); };
  // A revision number above zero together with the resubmission flag is refused, and both values
  // appear in the message.
  b.runCase(C("revised record", nullptr, with(visit, {{"REV_ID", 3}, {"PR_NOV", 1}}), {}, nullptr,
              rev, {{1686, "(Rev_Id=3, Pr_Nov=1)", ""}}));
  // Zero counts as no revision, so it passes even though the record has no PR_NOV value.
  b.runCase(C("first revision", nullptr, with(visit, {{"REV_ID", 0}}), {}, nullptr, rev, {}));
}

}  // namespace
