// tests/checks/services/services_test.cpp: the service look-up at a date, the count test, the
// criteria look-up, and the service, criteria and drug-mode checks of a record.
#include <gtest/gtest.h>

#include "checks/services.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::dictionaryFields;

namespace {

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
std::string S(std::string_view s) { return std::string(s); }

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.table("USLUGI", dictionaryFields("53"),
             {
                 {{"MEDUS_ID", "A16.18.009"}, {"MEDUS_NAME", "Аппендэктомия"_cp},
                  {"PARAM_EX", "{MAX_CNT=3}"}, {"DATE_BEG", d(2020, 1, 1)}},
                 // an expired code and a code whose successor row begins later
                 {{"MEDUS_ID", "A11.12.003"}, {"MEDUS_NAME", "Old"},
                  {"DATE_BEG", d(2020, 1, 1)}, {"DATE_END", d(2025, 3, 9)}},
                 {{"MEDUS_ID", "A11.12.003"}, {"MEDUS_NAME", "New"}, {"PARAM_EX", "{NEW=1}"},
                  {"DATE_BEG", d(2025, 3, 12)}},
             },
             "MEDUS_ID+DTOS(DATE_BEG)");
    b_.table("KSG_CRI", dictionaryFields("37"),
             {
                 {{"USL_OK", 1}, {"CODE", "cr6a"}, {"TYP", 6}, {"DATE_BEG", d(2020, 1, 1)}},
                 {{"USL_OK", 2}, {"CODE", "cr6a"}, {"TYP", 7}, {"PARAM_EX", "{DRUG_MODE}"},
                  {"DATE_BEG", d(2020, 1, 1)}, {"DATE_END", d(2024, 12, 31)}},
             },
             "STR(USL_OK,1)+CODE+DTOS(DATE_BEG)");
    b_.load({{{"COD_SPEC", 1}}});
  }
  CheckBench b_;
};

TEST_F(Services, ServiceLookupByModeAndDate) {
  struct Case {
    const char* code;
    Date date;
    int mode;
    Value expected;
  };
  const Case cases[] = {
      {"A16.18.009", d(2025, 3, 15), 1, Value("{MAX_CNT=3}")},
      {"A16.18.009  ", d(2025, 3, 15), 3, Value("Аппендэктомия"_cp)},
      {"A16.18.009", d(2019, 12, 31), 1, Value()},          // before its first row
      {"A11.12.003", d(2025, 3, 9), 2, Value("Old")},       // last day of the old row
      {"A11.12.003", d(2025, 3, 10), 1, Value()},           // the gap between the rows
      {"A11.12.003", d(2025, 3, 10), 2, Value("A11.12.003")},
      {"A11.12.003", d(2025, 3, 10), 3, Value("")},
      {"A11.12.003", d(2025, 3, 12), 1, Value("{NEW=1}")},  // a row beginning on the date
      {"A16.18", d(2025, 3, 15), 1, Value()},               // a prefix of a code is no code
      {"A16.18.009.00000001", d(2025, 3, 15), 1, Value()},  // longer than the field
  };
  auto& u = b_.ws().at("USLUGI");
  u.goTo(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " mode " + std::to_string(c.mode));
    Value v = chk::FSEEKUSLUGI(c.code, c.date, c.mode);
    EXPECT_EQ(v.isNil(), c.expected.isNil());
    if (!c.expected.isNil()) {
      EXPECT_EQ(v.text(), c.expected.text());
    }
    EXPECT_EQ(u.recNo(), 2u);  // the table is put back
  }
}

TEST_F(Services, CountOfAService) {
  struct Case {
    const char* count;
    const char* params;
    int code;
    bool ok;
    std::vector<rc::ErrEntry> entries;
  };
  const std::string D = "(MedUs_Id='X')";
  const Case cases[] = {
      {"1", "", 230, true, {}},
      {"99", "", 230, true, {}},
      {"3", "{MAX_CNT=3}", 230, true, {}},
      {"01", "", 230, false, {{230, S("некорректно указана кратность услуги "_cp) + D, ""}}},
      {"", "", 230, false, {{230, S("некорректно указана кратность услуги "_cp) + D, ""}}},
      {"2a", "", 1398, false, {{1398, S("некорректно указана кратность услуги "_cp) + D, ""}}},
      {"0", "", 230, false, {{230, S("некорректно указана кратность услуги "_cp) + D, ""}}},
      {"100", "", 1398, false, {{1398, S("кратность услуги не должна превышать '99' "_cp) + D, ""}}},
      // the classifier's maximum is always reported with 230
      {"5", "{UET=1}{MAX_CNT=3}", 1398, false,
       {{230,
         S("кратность услуги не должна превышать '3' (значение параметра MAX_CNT в поле PARAM_EX "
         "справочника USLUGI.DBF) "_cp) + D,
         ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    rc::AERR.clear();
    EXPECT_EQ(chk::FCHCNT_USL(b_.env(), c.count, c.params, D, c.code), c.ok);
    ASSERT_EQ(rc::AERR.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(rc::AERR[i].code, c.entries[i].code);
      EXPECT_EQ(rc::AERR[i].detail, c.entries[i].detail);
    }
  }
}

TEST_F(Services, CriterionByCareConditionAndDate) {
  auto r = chk::FSEEKKSG_CRI(1, "cr6a", d(2025, 3, 15));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->TYP, 6);
  r = chk::FSEEKKSG_CRI(2, "cr6a", d(2024, 12, 31));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->TYP, 7);
  EXPECT_EQ(r->PARAM_EX, "{DRUG_MODE}");
  EXPECT_FALSE(chk::FSEEKKSG_CRI(2, "cr6a", d(2025, 1, 1)));  // ended
  EXPECT_FALSE(chk::FSEEKKSG_CRI(1, "cr6", d(2025, 3, 15)));
  EXPECT_FALSE(chk::FSEEKKSG_CRI(3, "cr6a", d(2025, 3, 15)));
  EXPECT_FALSE(chk::FSEEKKSG_CRI(1, "cr6a", Date()));
  EXPECT_FALSE(chk::FSEEKKSG_CRI(1, std::string(21, 'c'), d(2025, 3, 15)));
}

}  // namespace
