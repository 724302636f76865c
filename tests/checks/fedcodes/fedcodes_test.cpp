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
std::string S(std::string_view s) { return std::string(s); }

class FedCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.table("USLUGI", dictionaryFields("53"),
             {{{"MEDUS_ID", "A16.18.009"}, {"DATE_BEG", d(2020, 1, 1)}}}, "MEDUS_ID+DTOS(DATE_BEG)");
    std::vector<FieldValues> v001;
    for (const char* c : {"A04.16.001", "A06.09.005", "B04.012.001", "B05.015.001"})
      v001.push_back({{"TYP", 1}, {"IDRB", c}});
    b_.table("V001", dictionaryFields("280"), v001, "STR(TYP,1)+IDRB");
    b_.table("DOC", dictionaryFields("8"), {{{"NPP", 77}, {"TYPED", 1}}}, "STR(NPP,4)");
    b_.table("REABSPC", dictionaryFields("277"),
             {{{"COD_SPEC", 55}, {"NPP_LIST", 1}, {"NAME_SPEC", "Reab"}, {"NAME_USL", "Group"},
               {"MUST", 1}, {"MIN_DAY", 0}, {"DATE_BEG", d(2020, 1, 1)}}},
             "STR(COD_SPEC,4)");
    b_.table("REABUSL", dictionaryFields("278"), {}, "STR(COD_SPEC,4)+VID_VME+DTOS(DATE_BEG)");
  }
  CheckBench b_;
};

std::function<void(chk::RecordContext&)> ctx(std::string param = {}) {
  return [=](chk::RecordContext& x) {
    x.DDATE_END = d(2025, 3, 15);
    x.caseMonth = "202503";
    x.CYM2 = "202503";
    x.CPARAM_EX = param;
  };
}
auto kind(int k) {
  return [=](chk::CheckEnv& e) { chk::PCHVID_VME(e, k, "202503"); };
}
auto nvid(int n) {
  return [=](chk::ReceiveContext& r) { r.NVID = n; };
}

TEST_F(FedCodes, CodesByKindAndSpecialityList) {
  const FieldValues visit = {{"USL_OK", 3}, {"PLACE", 1}, {"DATE_BEG", d(2025, 3, 1)},
                             {"DATE_END", d(2025, 3, 15)}};
  auto with = [](FieldValues f, FieldValues more) {
    f.insert(f.end(), more.begin(), more.end());
    return f;
  };
  std::string nine, ten;
  for (int day = 1; day <= 9; ++day)
    nine += (nine.empty() ? "" : "_") + S("B04.012.001#2025030") + std::to_string(day);
  for (int day = 1; day <= 10; ++day)
    ten += (ten.empty() ? "" : "_") + S("B04.012.001") + (day == 5 ? "~2" : "") + "#202503" +
           (day < 10 ? "0" : "") + std::to_string(day);
  const std::string school = "{MEDUS3=B04.012.001}";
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
  for (const CheckCase& c : cases) b_.runCase(c);
}

}  // namespace
