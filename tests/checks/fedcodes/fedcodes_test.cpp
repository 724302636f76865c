// tests/checks/fedcodes/fedcodes_test.cpp: the federal service codes of a record by kind: codes
// that belong in the service list, unknown and section codes, the speciality's lists (matched by
// the exact item names), the diabetes school's days and the rehabilitation groups.
#include <gtest/gtest.h>

#include "checks/fedcodes.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::dictionaryFields;
using testsupport::FieldValues;
using E = std::vector<rc::ErrEntry>;

namespace {

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
// Gives an owning std::string, so that a + chain of literals and other strings has a std::string
// operand to start from; two bare literals can't be added.
std::string S(std::string_view s) { return std::string(s); }

// gtest builds a new fixture object and runs SetUp before each TEST_F, so a table changed for one
// test is not carried into the next through b_. The derived fixtures below reuse these
// dictionaries and add or redefine only what their own specialities need.
class FedCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument is the index key expression: this row's key is the code followed by the
    // date as yyyymmdd, A16.18.00920200101. The code is left out of V001, so the first case meets
    // it in USLUGI alone.
    b_.table("USLUGI", dictionaryFields("53"),
             {{{"MEDUS_ID", "A16.18.009"}, {"DATE_BEG", d(2020, 1, 1)}}}, "MEDUS_ID+DTOS(DATE_BEG)");
    // Codes used below that must count as known have to be listed here with TYP 1, giving keys
    // such as 1A04.16.001. A06.09.999 and the section code A06.09 are absent because their cases
    // expect an entry.
    std::vector<FieldValues> v001;
    for (const char* c : {"A04.16.001", "A06.09.005", "B04.012.001", "B05.015.001"})
      v001.push_back({{"TYP", 1}, {"IDRB", c}});
    b_.table("V001", dictionaryFields("280"), v001, "STR(TYP,1)+IDRB");
    b_.table("DOC", dictionaryFields("8"), {{{"NPP", 77}, {"TYPED", 1}}}, "STR(NPP,4)");
    // NPP_LIST, NAME_SPEC and NAME_USL come back in the expected detail as 1. "Reab, Group", so
    // changing them here changes the text of entry 1887.
    b_.table("REABSPC", dictionaryFields("277"),
             {{{"COD_SPEC", 55}, {"NPP_LIST", 1}, {"NAME_SPEC", "Reab"}, {"NAME_USL", "Group"},
               {"MUST", 1}, {"MIN_DAY", 0}, {"DATE_BEG", d(2020, 1, 1)}}},
             "STR(COD_SPEC,4)");
    // Empty on purpose: with no row tying B05.015.001 to group 1, the required group of speciality
    // 55 stays unfilled and 1887 is expected.
    b_.table("REABUSL", dictionaryFields("278"), {}, "STR(COD_SPEC,4)+VID_VME+DTOS(DATE_BEG)");
  }
  CheckBench b_;
};

// Sets by hand the case end, the months and the parameter text, since the cases call PCHVID_VME
// directly and not the record steps. The lambda captures by value because it is called after ctx
// has returned and param is gone.
std::function<void(chk::RecordContext&)> ctx(std::string param = {}) {
  return [=](chk::RecordContext& x) {
    x.DDATE_END = d(2025, 3, 15);
    x.caseMonth = "202503";
    x.CYM2 = "202503";
    x.CPARAM_EX = param;
  };
}
// Selects the branch of PCHVID_VME under test. The month passed here has to agree with the one ctx
// puts into the record context.
auto kind(int k) {
  return [=](chk::CheckEnv& e) { chk::PCHVID_VME(e, k, "202503"); };
}
auto nvid(int n) {
  return [=](chk::ReceiveContext& r) { r.NVID = n; };
}

TEST_F(FedCodes, CodesByKindAndSpecialityList) {
  const FieldValues visit = {{"USL_OK", 3}, {"PLACE", 1}, {"DATE_BEG", d(2025, 3, 1)},
                             {"DATE_END", d(2025, 3, 15)}};
  // Takes the first list by value, so the shared visit stays unchanged from case to case.
  auto with = [](FieldValues f, FieldValues more) {
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // Both strings are services joined by "_", each written as code#yyyymmdd. nine holds 1 to 9
  // March, one day short of what the school case accepts.
  std::string nine, ten;
  for (int day = 1; day <= 9; ++day)
    nine += (nine.empty() ? "" : "_") + S("B04.012.001#2025030") + std::to_string(day);
  // Ten different days avoid entry 1962, and the "~2" on day 5 gives B04.012.001~2#20250305, two
  // services on one day. That leaves 1963 as the only entry. Day 10 is why the zero is added by
  // condition here.
  for (int day = 1; day <= 10; ++day)
    ten += (ten.empty() ? "" : "_") + S("B04.012.001") + (day == 5 ? "~2" : "") + "#202503" +
           (day < 10 ? "0" : "") + std::to_string(day);
  const std::string school = "{MEDUS3=B04.012.001}";
  // Each expected entry is code, detail and a third element; E{} means that no entry may appear.
  // The three parameter names ask for different things of the same two codes: with MEDUS2 one code
  // of the two gives 2126 and both pass, while with MEDUS both together give 2063. MEDUS3 with no
  // code at all gives 1952. The undated rehabilitation service gives two entries, 1398 and then
  // 1887, so one finding does not end the check.
  const CheckCase cases[] = {
      {"a bed's code known to USLUGI", nvid(2), {{"USL_OK", 1}, {"VID_VME", "A16.18.009"}}, {}, ctx(),
       kind(2),
       E{{1398,
          S("на дату оказания МП код мед.услуги найден в справочнике USLUGI.DBF, поэтому должен "
            "указываться в поле MEDUS_ID (Vid_Vme='A16.18.009')"_cp),
          ""}}},
      {"a paraclinic record without a code", nvid(3), {{"USL_OK", 3}}, {}, ctx(), kind(1), E{{1542, "", ""}}},
      {"a code V001 does not know", nvid(3), {{"USL_OK", 3}, {"VID_VME", "A06.09.999"}}, {}, ctx(),
       kind(1),
       E{{1398,
          S("код мед.услуги не найден в справочнике V001.DBF или является недействующим (REL=0) "
            "(Vid_Vme='A06.09.999')"_cp),
          ""}}},
      {"a section code", nvid(3), {{"USL_OK", 3}, {"VID_VME", "A06.09"}}, {}, ctx(), kind(1),
       E{{1398, S("указан код раздела (Vid_Vme='A06.09')"_cp), ""}}},
      {"required services, none given", nvid(1), visit, {}, ctx("{MEDUS3=A04.16.001}"), kind(1),
       E{{1952, "({MEDUS3=A04.16.001})", ""}}},
      {"list of two, one given", nvid(1), with(visit, {{"VID_VME", "A04.16.001"}}), {},
       ctx("{MEDUS2=A04.16.001,A06.09.005}"), kind(1),
       E{{2126, "({, MEDUS2=A04.16.001,A06.09.005}, VID_VME=A04.16.001)", ""}}},
      {"list of two, both given", nvid(1), with(visit, {{"VID_VME", "A04.16.001_A06.09.005"}}), {},
       ctx("{MEDUS2=A04.16.001,A06.09.005}"), kind(1), E{}},
      {"one of a list, both given", nvid(1), with(visit, {{"VID_VME", "A04.16.001_A06.09.005"}}), {},
       ctx("{MEDUS=A04.16.001,A06.09.005}"), kind(1),
       E{{2063, "({, MEDUS=A04.16.001,A06.09.005}, VID_VME=A04.16.001_A06.09.005)", ""}}},
      {"child diabetes school of 9 days", nvid(1), with(visit, {{"COD_SPEC", 77}, {"VID_VME", nine}}), {},
       ctx(school), kind(8),
       E{{1962, S("({MEDUS3=B04.012.001}, проведено  9 дней занятий, VID_VME="_cp) + nine + ")", ""}}},
      {"10 days, two services on one", nvid(1), with(visit, {{"COD_SPEC", 77}, {"VID_VME", ten}}), {},
       ctx(school), kind(8),
       E{{1963, S("(05.03.2025 выполнено  2 услуги B04.012.001, VID_VME="_cp) + ten + ")", ""}}},
      {"rehabilitation, an undated service", nvid(1), with(visit, {{"COD_SPEC", 55}, {"VID_VME", "B05.015.001"}}),
       {}, ctx(), kind(6),
       E{{1398, S("не указана дата оказания услуги (Vid_Vme='B05.015.001')"_cp), ""},
         {1887, "(1. \"Reab, Group\")(Vid_Vme='B05.015.001')", ""}}},
  };
  // The cases share one bench, so each row sets its file kind and record context again instead of
  // relying on the row before.
  for (const CheckCase& c : cases) b_.runCase(c);
}

}  // namespace

namespace {

class Programmes : public FedCodes {
 protected:
  void SetUp() override {
    // The override hides the base SetUp, so it has to be called here; without it V001 and the
    // other dictionaries would not be defined for these cases.
    FedCodes::SetUp();
    // speciality 66, diagnosis I10: a required group of one service, two optional groups of
    // which one must have a service
    b_.table("DNSPC", dictionaryFields("532"),
             {{{"COD_SPEC", 66}, {"DS", "I10"}, {"SEX", 2}, {"NPP_LIST", 0}, {"PARAM_EX", "{MINKOL=1}"},
               {"DATE_BEG", d(2020, 1, 1)}},
              {{"COD_SPEC", 66}, {"DS", "I10"}, {"SEX", 2}, {"NPP_LIST", 1}, {"NPP_NAME", "Exam"},
               {"MUST", 1}, {"VID_VME", "A04.16.001"}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"COD_SPEC", 66}, {"DS", "I10"}, {"SEX", 2}, {"NPP_LIST", 2}, {"NPP_NAME", "Opt"},
               {"VID_VME", "A06.09.005"}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"COD_SPEC", 66}, {"DS", "I10"}, {"SEX", 2}, {"NPP_LIST", 3}, {"NPP_NAME", "Opt2"},
               {"VID_VME", "B03.016.002"}, {"DATE_BEG", d(2020, 1, 1)}}},
             "STR(COD_SPEC,4)+DS");
  }
};

TEST_F(Programmes, DispensaryGroupsAndSchoolDays) {
  // Speciality 66 with diagnosis I10 matches the DNSPC key. The two dates bound the services: a
  // service dated 20 March lies outside 1 to 15 March.
  const FieldValues visit = {{"USL_OK", 3}, {"PLACE", 1}, {"COD_SPEC", 66}, {"COD_MKB", "I10"},
                             {"DATE_BEG", d(2025, 3, 1)}, {"DATE_END", d(2025, 3, 15)}};
  // Appends without replacing. The J45.0 cases therefore hold COD_MKB twice, first I10 and then
  // J45.0, and count on the later one taking effect.
  auto with = [](FieldValues f, FieldValues more) {
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // req is the service of required group 1 and opt that of optional group 2, both dated inside the
  // visit.
  const std::string req = "A04.16.001#20250303", opt = "A06.09.005#20250304";
  // With kind 9, opt alone leaves group 1 at 0 of 1 and gives 2276; req alone leaves the optional
  // groups at 0 of the 1 set by MINKOL and gives 2275, which names groups 2 and 3. J45.0 has no
  // DNSPC row, so the groups are not asked and 2277 is expected instead. Kind 10 gives 2266 both
  // for a single day and for two different codes.
  const CheckCase cases[] = {
      {"stage 3 without a code", nvid(1), visit, {}, ctx(), kind(9), E{{2274, "", ""}}},
      {"required and an optional group", nvid(1), with(visit, {{"VID_VME", req + "_" + opt}}), {},
       ctx(), kind(9), E{}},
      {"the required group missing", nvid(1), with(visit, {{"VID_VME", opt}}), {}, ctx(), kind(9),
       E{{2276,
          S("(NPP_LIST=1 Exam ({A04.16.001}), выполнено 0 ({}), предусмотрено 1, VID_VME="_cp) + opt + ")",
          ""}}},
      {"no optional group", nvid(1), with(visit, {{"VID_VME", req}}), {}, ctx(), kind(9),
       E{{2275,
          S("(выполнено 0 (), предусмотрено 1 (из NPP_LIST=2 {A06.09.005};NPP_LIST=3 {B03.016.002}), "
            "VID_VME="_cp) + req + ")",
          ""}}},
      {"a diagnosis without groups needs its visit", nvid(1),
       with(visit, {{"COD_MKB", "J45.0"}, {"VID_VME", opt}}), {}, ctx(), kind(9),
       E{{2277, "(VID_VME=" + opt + ")", ""}}},
      {"a dated service outside the case", nvid(1),
       with(visit, {{"COD_MKB", "J45.0"}, {"VID_VME", "B04.012.001#20250320"}}), {}, ctx(), kind(9),
       E{{1398,
          S("дата оказания услуги д.б. не больше даты окончания комплексного посещения и не меньше "
            "даты начала комплексного посещения (дата 20250320, услуга (Vid_Vme='B04.012.001#20250320'))"_cp),
          ""},
         {2277, "(VID_VME=B04.012.001#20250320)", ""}}},
      {"a school of one day", nvid(1), with(visit, {{"VID_VME", "A04.16.001#20250303"}}), {}, ctx(),
       kind(10),
       E{{2266, S("(проведено  1 дней занятий услуги A04.16.001, VID_VME=A04.16.001#20250303)"_cp), ""}}},
      {"a school of two codes", nvid(1), with(visit, {{"VID_VME", req + "_" + opt}}), {}, ctx(), kind(10),
       E{{2266,
          S("(в рамках случая (SL) в поле USL/VID_VME указаны разные значения, VID_VME="_cp) + req + "_" +
              opt + ")",
          ""}}},
      {"a dispensary record's code", nvid(1), with(visit, {{"DISP_TYP", 1}, {"VID_VME", "A04.16.001"}}),
       {}, ctx(), kind(5),
       E{{1398, S("в случаях диспансеризации/ мед.осмотров поле не заполняется (Vid_Vme=A04.16.001)"_cp), ""}}},
  };
  for (const CheckCase& c : cases) b_.runCase(c);
}

}  // namespace

namespace {

class Rehabilitation : public FedCodes {
 protected:
  void SetUp() override {
    // The base fixture comes first, because REABSPC and REABUSL are then defined again under the
    // same names with the rows of speciality 56.
    FedCodes::SetUp();
    // speciality 56: the face-to-face group 1 (required, 2 days) and the telemedicine group 2
    b_.table("REABSPC", dictionaryFields("277"),
             {{{"COD_SPEC", 56}, {"NPP_LIST", 1}, {"NAME_SPEC", "Reab"}, {"NAME_USL", "Visit"},
               {"MUST", 1}, {"MIN_DAY", 2}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"COD_SPEC", 56}, {"NPP_LIST", 2}, {"NAME_SPEC", "Reab"}, {"NAME_USL", "Tele"},
               {"MUST", 0}, {"MIN_DAY", 0}, {"DATE_BEG", d(2020, 1, 1)}}},
             "STR(COD_SPEC,4)");
    // This table ties a service to its group: B05.015.001 counts for group 1 and A04.16.001 for
    // group 2. Both codes are also in V001, so the cases get no unknown-code entry.
    b_.table("REABUSL", dictionaryFields("278"),
             {{{"COD_SPEC", 56}, {"VID_VME", "B05.015.001"}, {"NPP_LIST", 1}, {"DATE_BEG", d(2020, 1, 1)}},
              {{"COD_SPEC", 56}, {"VID_VME", "A04.16.001"}, {"NPP_LIST", 2}, {"DATE_BEG", d(2020, 1, 1)}}},
             "STR(COD_SPEC,4)+VID_VME+DTOS(DATE_BEG)");
  }
};

TEST_F(Rehabilitation, GroupsDaysAndTheTelemedicineOrder) {
  const FieldValues visit = {{"USL_OK", 3}, {"PLACE", 1}, {"COD_SPEC", 56}, {"DATE_BEG", d(2025, 3, 1)},
                             {"DATE_END", d(2025, 3, 15)}};
  auto with = [](FieldValues f, FieldValues more) {
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  // Face-to-face visits on 2 and 6 March satisfy MIN_DAY=2. The remote visit on the 4th precedes
  // the second of them and still passes, so one earlier face-to-face visit is enough for the
  // order.
  const std::string early = "B05.015.001#20250302_B05.015.001#20250306_A04.16.001#20250304";
  // Breaks two rules at once: one face-to-face day where two are needed (1888), and a remote visit
  // on 3 March before the face-to-face one on the 5th (2227). The second rule is asked only with
  // {TELE=1}.
  const std::string late = "B05.015.001#20250305_A04.16.001#20250303";
  // 30 February does not exist, but 2 and 3 March still make the two required days, so only the
  // date entry is expected and not 1888.
  const std::string bad = "B05.015.001#20250230_B05.015.001#20250302_B05.015.001#20250303";
  const CheckCase cases[] = {
      {"two face-to-face days before the remote one", nvid(1), with(visit, {{"VID_VME", early}}), {},
       ctx("{TELE=1}"), kind(6), E{}},
      {"one day, and the remote visit first", nvid(1), with(visit, {{"VID_VME", late}}), {},
       ctx("{TELE=1}"), kind(6),
       E{{1888, S("(1. \"Reab, Visit\", MIN_DAY=2, факт.дней:1)(Vid_Vme='"_cp) + late + "')", ""},
         {2227,
          S("(Дата очного приема 05.03.2025, даты приема с примен.ТМТ 03.03.2025 )(Vid_Vme='"_cp) + late + "')",
          ""}}},
      {"the order is not asked without telemedicine", nvid(1), with(visit, {{"VID_VME", late}}), {}, ctx(),
       kind(6), E{{1888, S("(1. \"Reab, Visit\", MIN_DAY=2, факт.дней:1)(Vid_Vme='"_cp) + late + "')", ""}}},
      {"a date that is no date", nvid(1), with(visit, {{"VID_VME", bad}}), {}, ctx(), kind(6),
       E{{1398,
          S("некорректно указана дата оказания услуги (дата 20250230, услуга 'B05.015.001#20250230', "
            "(Vid_Vme='"_cp) + bad + "'))",
          ""}}},
  };
  for (const CheckCase& c : cases) b_.runCase(c);
}

}  // namespace
