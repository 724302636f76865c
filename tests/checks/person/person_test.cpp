// tests/checks/person/person_test.cpp: the person and document checks of a record on a case bench
// of receive month 202503 (MO 1): names, reliability, newborn and special-case codes, the identity
// document, the social category and newborn weights; and the text test CHSTRNUM.
#include <gtest/gtest.h>

#include "checks/person.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::CheckCase;
using testsupport::dictionaryFields;
using testsupport::FieldValues;

namespace {

// Arguments run year, month, day, so d(1980, 5, 6) is 6 May 1980.
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }
// Copies the viewed bytes into a string of its own, which the field lists and expected texts can
// then hold by value.
std::string S(std::string_view s) { return std::string(s); }

// GoogleTest builds a new fixture for each TEST_F, so each test starts with its own b_ and the
// tables of SetUp. The cases inside one test share that bench, and what changes from case to case
// is the record, the context and the call.
class Person : public ::testing::Test {
 protected:
  void SetUp() override {
    // The row list is empty, so no full name used here can be found in FIO_EXC, and the name cases
    // rest on the fields of the record.
    b_.table("FIO_EXC", dictionaryFields("61"), {}, "FAMILY+NAME+FATHER");
    // Six nines is the template that the number cases of IdentityDocuments quote in their expected
    // texts.
    docTypes("999999");
  }
  // The document types: 3 (series R-ББ), 14 with the number template given, 77 absent.
  void docTypes(const char* passportNumber) {
    // The key is the code right-aligned in two places, so type 3 is stored under " 3" and type 14
    // under "14". The records carry the same code pressed left, as "3 ", and a record with " 3" is
    // expected to fail. A later call supplies the table again with another number template.
    b_.table("DOCTYPE", dictionaryFields("60"),
             {{{"CODE", 3}, {"SDOCTMPL", S("R-ББ"_cp)}, {"NDOCTMPL", "999999"}},
              {{"CODE", 14}, {"SDOCTMPL", "99 99"}, {"NDOCTMPL", passportNumber}}},
             "STR(CODE,2)");
  }
  // A patient with a full name, a passport and the unified policy, admitted in March 2025.
  static FieldValues patient(FieldValues extra) {
    // The base of the cases: a man of 44 at admission, with his passport issued when he was 20. A
    // case overrides just the fields it is about, so a change to a default here reaches all the
    // cases that leave that field alone.
    FieldValues r = {{"COD_LPU", 1},           {"FAMILY", S("ИВАНОВ"_cp)},
                     {"NAME", S("ИВАН"_cp)},   {"FATHER", S("ИВАНОВИЧ"_cp)},
                     {"SEX", 1},               {"DATE", d(1980, 5, 6)},
                     {"NOVOR", "0 "},          {"VPOLIC", 3},
                     {"DOCTYPE", "14"},        {"DOCSER", "45 01"},
                     {"DOCNUM", "123456"},     {"DOCDATE", d(2000, 6, 1)},
                     {"DOCORG", S("ОВД"_cp)},  {"DATE_POST", d(2025, 3, 10)},
                     {"DATE_BEG", d(2025, 3, 10)}, {"DATE_END", d(2025, 3, 12)},
                     {"USL_OK", 3},            {"PLACE", 1}};
    // Lays the case's fields over the defaults by name. With FATHER "" and DOST "12", FATHER is
    // found and overwritten in place, while DOST has no default and is appended. When a name comes
    // twice in extra, the later value wins, because the first is already in r when the second is
    // looked up; representative() depends on this.
    for (auto& [f, v] : extra) {
      bool set = false;
      // The comma joins both assignments into the one statement under the if; as two statements,
      // set would become true for the first field compared and new fields would be lost.
      for (auto& [g, w] : r)
        if (g == f) w = v, set = true;
      if (!set) r.emplace_back(f, v);
    }
    return r;
  }
  static FieldValues representative(FieldValues extra) {
    // These defaults describe a woman, SEX_P 0 with a female patronymic, so replacing OT_P alone
    // by a male one is enough to expect code 260.
    FieldValues r = {{"FAM_P", S("ПЕТРОВА"_cp)}, {"IM_P", S("АННА"_cp)},
                     {"OT_P", S("ИВАНОВНА"_cp)}, {"SEX_P", 0},
                     {"DATE_P", d(1990, 1, 2)}};
    // The case's fields must come after the defaults, since patient() lets the later of two equal
    // names win. An OT_P given by the case is thus first stored as the default, then overwritten
    // with the case's value.
    r.insert(r.end(), extra.begin(), extra.end());
    return patient(r);
  }
  // Sets LPREDST besides the month. The cases built on representative() use this context, the
  // plain patient ones use month() or their own.
  static std::function<void(chk::RecordContext&)> rep() {
    return [](chk::RecordContext& x) {
      x.LPREDST = true;
      x.CYM2 = "202503";
    };
  }
  static std::function<void(chk::RecordContext&)> month() {
    return [](chk::RecordContext& x) { x.CYM2 = "202503"; };
  }
  static std::function<void(chk::CheckEnv&)> calls(std::vector<chk::Args> args,
                                                   std::vector<const char*> names) {
    // The capture is by value, so the returned function keeps its own lists after calls() has
    // returned. The names are copied as pointers only and must point to text that lives until the
    // case runs, as string literals do. The loop runs over names, so args needs at least as many
    // elements.
    return [=](chk::CheckEnv& e) {
      for (size_t i = 0; i < names.size(); ++i) e.call(names[i], args[i]);
    };
  }
  // Without a second argument the check is called with an empty argument list, as for PCHECKNOVOR
  // or PCHSOC.
  static std::function<void(chk::CheckEnv&)> call(const char* name, chk::Args a = {}) {
    return calls({a}, {name});
  }
  // The document steps as the record steps call them.
  static void documents(chk::CheckEnv& e) {
    // The type check decides whether the other four steps run at all. When it returns false, the
    // series, number, date and issuer add no entries, so a case with a bad type can expect the
    // type's own entry alone. Calling the steps without this condition could add entries to such
    // cases.
    if (e.call("_CHECKCDOC").logical()) {
      e.call("_CHECKSDOC");
      e.call("_CHECKNDOC");
      e.call("_CHDOCDATE");
      e.call("_CHDOCORG");
    }
  }
  CheckBench b_;
};

// PCHECKFIO2 takes false for the patient's fields and true for the representative's. The first two
// cases differ only in the patronymic: a feminine surname on a man passes with a male patronymic,
// and with a female one two entries are expected, 1465 and then 39. For DOST the order of digits
// counts: "12" is accepted where its fields are empty, "21" gives 508. The last case expects two
// entries from one call, one quoting DOST_P and one quoting DOST.
TEST_F(Person, NamesAndReliabilityCodes) {
  const std::vector<CheckCase> cases = {
      {"a man's feminine surname with a male patronymic", {},
       patient({{"FAMILY", S("ИВАНОВСКАЯ"_cp)}}), {}, month(), call("PCHECKFIO2", {false}), {}},
      {"the same with a female patronymic", {},
       patient({{"FAMILY", S("ИВАНОВСКАЯ"_cp)}, {"FATHER", S("ИВАНОВНА"_cp)}}), {}, month(),
       call("PCHECKFIO2", {false}), {{1465, ""}, {39, ""}}},
      {"surname and name empty", {}, patient({{"FAMILY", ""}, {"NAME", ""}}), {}, month(),
       call("PCHECKFIO2", {false}), {{36, ""}}},
      {"a surname without a name is no error", {}, patient({{"NAME", ""}}), {}, month(),
       call("PCHECKFIO2", {false}), {}},
      {"the representative's surname and name empty", {},
       representative({{"FAM_P", ""}, {"IM_P", ""}}), {}, rep(), call("PCHECKFIO2", {true}),
       {{206, ""}}},
      {"a representative's male patronymic for a woman", {},
       representative({{"OT_P", S("ИВАНОВИЧ"_cp)}}), {}, rep(), call("PCHECKFIO2", {true}),
       {{260, S("(Ot_P='ИВАНОВИЧ', Sex_P=0)"_cp)}}},
      {"a patronymic that says none", {}, patient({{"FATHER", S("НЕТ"_cp)}}), {}, month(),
       call("PCHECKFIO2", {false}), {{38, ""}}},
      {"DOST 12 with the name only", {},
       patient({{"FAMILY", ""}, {"FATHER", ""}, {"DOST", "12"}}), {}, month(),
       call("PCHDOST", {"DOST"}), {}},
      {"DOST 12 with a surname", {}, patient({{"FATHER", ""}, {"DOST", "12"}}), {}, month(),
       call("PCHDOST", {"DOST"}), {{509, "(DOST='12')"}}},
      {"DOST 6 alone", {}, patient({{"DOST", "6"}}), {}, month(), call("PCHDOST", {"DOST"}),
       {{510, "(DOST='6')"}}},
      {"DOST 46 with a birth date on the 1st", {},
       patient({{"DOST", "46"}, {"DATE", d(1980, 5, 1)}}), {}, month(),
       call("PCHDOST", {"DOST"}), {}},
      {"DOST 21 out of order", {}, patient({{"DOST", "21"}}), {}, month(),
       call("PCHDOST", {"DOST"}), {{508, "(DOST='21')"}}},
      {"the representative's codes while the patient's are filled", {},
       representative({{"DOST", "3"}, {"DOST_P", "7"}}), {}, rep(), call("PCHDOST", {"DOST_P"}),
       {{1467, S("(DOST_P='7', данные представителя: ПЕТРОВА АННА ИВАНОВНА, 02.01.1990, жен)"_cp)},
        {554, "(Dost=3)"}}},
  };
  // The cases run in turn on one bench, and each brings its whole record, so they do not build on
  // one another.
  for (const auto& c : cases) b_.runCase(c);
}

TEST_F(Person, NewbornAndSpecialCaseCodes) {
  // Supplies sex, birth date and code together, because the code is compared with the other two.
  // Passed through representative(), the DATE given here replaces the adult birth date of the
  // base.
  auto girl = [](const char* novor, FieldValues extra = {}) {
    FieldValues r = {{"SEX", 0}, {"DATE", d(2025, 3, 15)}, {"NOVOR", novor}};
    r.insert(r.end(), extra.begin(), extra.end());
    return representative(r);
  };
  // For a girl born on 15 March 2025 the code "21503251" reads as 2 for the sex, 150325 for the
  // date and 1 for the number. "11403250" departs in all three parts (1, 140325, 0) and so expects
  // three entries, 250 to 252. Nine characters expect the length entry alone. The last digit
  // matters again for OS_SLUCH: a 2 there without the multiple-birth code gives 253, and that code
  // with NOVOR 0 gives 367.
  const std::vector<CheckCase> cases = {
      {"a girl's code", {}, girl("21503251"), {}, rep(), call("PCHECKNOVOR"), {}},
      {"nine characters", {}, girl("1234567 1"), {}, rep(), call("PCHECKNOVOR"),
       {{249, S(": д.б. 8 символов (Novor='1234567 1')"_cp)}}},
      {"sex, date and number wrong", {}, girl("11403250"), {}, rep(), call("PCHECKNOVOR"),
       {{250, "(Novor='11403250')"}, {251, "(Novor='11403250')"}, {252, "(Novor='11403250')"}}},
      {"empty", {}, girl(""), {}, rep(), call("PCHECKNOVOR"), {{243, ""}}},
      {"special-case codes out of order", {}, patient({{"OS_SLUCH", "21"}}), {}, month(),
       call("PCHOS_SLUCH", {"202503"}), {{255, " (Os_Sluch='21')"}}},
      {"a second twin without the multiple-birth code", {}, girl("21503252"), {}, rep(),
       call("PCHOS_SLUCH", {"202503"}),
       {{253, " (Os_Sluch=''), (Novor=21503252)"}}},
      {"the multiple-birth code on a patient who is no newborn", {},
       patient({{"OS_SLUCH", "1"}}), {}, month(), call("PCHOS_SLUCH", {"202503"}),
       {{367, " (Os_Sluch='1'), (Novor=0)"}}},
      {"no patronymic without its code; the code with one", {},
       patient({{"FATHER", ""}}), {}, month(), call("PCHOS_SLUCH", {"202503"}),
       {{254, " (Os_Sluch='')"}}},
      {"the no-patronymic code with a representative's patronymic", {},
       representative({{"OS_SLUCH", "2"}}), {}, rep(), call("PCHOS_SLUCH", {"202503"}),
       {{256, S("(Ot_P='ИВАНОВНА')"_cp)}}},
  };
  for (const auto& c : cases) b_.runCase(c);
}

TEST_F(Person, IdentityDocuments) {
  // A birth year of 2015 makes the patient ten at admission: it goes with the birth certificate
  // cases, and on the base passport it alone brings 1970. Against "999999", four digits give 270,
  // seven give 268, and six characters with a blank inside give 269. The cases on a missing
  // document or issue date set VPOLIC to 1, because the base record has the unified policy, 3.
  const std::vector<CheckCase> cases = {
      {"a birth certificate with a Roman numeral", {},
       patient({{"DOCTYPE", "3 "}, {"DOCSER", S("XII-АБ"_cp)}, {"DATE", d(2015, 1, 1)}}), {},
       month(), documents, {}},
      {"a Cyrillic letter after the numeral", {},
       patient({{"DOCTYPE", "3 "}, {"DOCSER", S("XIIА-АБ"_cp)}, {"DATE", d(2015, 1, 1)}}), {},
       month(), documents,
       {{267, S(" (DocType='3 ', DocSer='XIIА-АБ', шаблон серии='R-ББ')"_cp)}}},
      {"a passport number too short for its template", {}, patient({{"DOCNUM", "0012"}}), {},
       month(), documents,
       {{270, S(": не соответствует шаблону номера для данного типа документа УДЛ (DocType='14', "
                "DocNum='0012', шаблон номера='999999')"_cp)}}},
      {"a number longer than its template", {}, patient({{"DOCNUM", "1234567"}}), {}, month(),
       documents, {{268, S("(DocType='14', DocNum='1234567', шаблон номера='999999')"_cp)}}},
      {"a number with a blank", {}, patient({{"DOCNUM", "12 456"}}), {}, month(), documents,
       {{269, "(DocType='14', DocNum='12 456')"}}},
      {"an unknown type", {}, patient({{"DOCTYPE", "77"}}), {}, month(), documents,
       {{264, S(" : код не найден в справочнике (DocType='77')"_cp)}}},
      {"a type pressed right", {}, patient({{"DOCTYPE", " 3"}}), {}, month(), documents,
       {{264, S(": значение в символьном поле д.б. прижато слева (DocType=' 3')"_cp)}}},
      {"no document, policy type 1", {},
       patient({{"DOCTYPE", ""}, {"DOCSER", ""}, {"DOCNUM", ""}, {"VPOLIC", 1}}), {}, month(),
       documents, {{1969, ""}}},
      {"a series without a type, unified policy", {}, patient({{"DOCTYPE", ""}}), {}, month(),
       documents, {{262, "(DocSer='45 01')"}}},
      {"no issue date, policy type 1", {}, patient({{"DOCDATE", Date()}, {"VPOLIC", 1}}), {},
       month(), documents, {{1971, ""}}},
      {"a passport of a patient under 14", {}, patient({{"DATE", d(2015, 1, 1)}}), {}, month(),
       documents, {{1970, S("пациента (DocType='14')"_cp)}}},
  };
  // These cases have to run before the template changes below, as their expected texts quote
  // '999999'.
  for (const auto& c : cases) b_.runCase(c);
  // against a template of four nines the short number passes
  docTypes("9999");
  // Only the template differs from the earlier case with "0012", which shows that the length is
  // judged against DOCTYPE and not against a fixed six digits.
  b_.runCase({"the same number against four nines", {}, patient({{"DOCNUM", "0012"}}), {},
              month(), documents, {}});
}

TEST_F(Person, SocialCategoryAndNewbornWeights) {
  // The cases on a 24-hour bed need this receive context together with USL_OK 1; the others keep
  // the bench's own.
  auto hospital = [](chk::ReceiveContext& r) { r.NVID = 2; };
  // Born on 9 March and admitted on the 10th, the newborn is one day old. The expected VNOV_D text
  // has the weight in four places, hence the blank before 150. The 1600 case passes its own
  // context, where the range 500-1500 comes from CPARAM_EXHMP. "3000_150" holds two weights, each
  // judged separately: 3000 is not under 2500 and 150 is not over 200, so 531 is expected twice. A
  // birth date of 1 January 1950 makes the man 75.
  const std::vector<CheckCase> cases = {
      {"a newborn on a 24-hour bed under 200 grams", hospital,
       patient({{"USL_OK", 1}, {"DATE", d(2025, 3, 9)}, {"VNOV_D", 150}}), {}, month(),
       call("PCHVNOV_D"), {{1623, "(VNOV_D= 150)"}}},
      {"a weight on a polyclinic record", {}, patient({{"VNOV_D", 3000}}), {}, month(),
       call("PCHVNOV_D"), {{518, "(VNOV_D=3000)"}}},
      {"a newborn above the high-tech range", hospital,
       patient({{"USL_OK", 1}, {"DATE", d(2025, 3, 9)}, {"VNOV_D", 1600}}), {},
       [](chk::RecordContext& x) { x.CPARAM_EXHMP = "{WEIGHT=500-1500}"; }, call("PCHVNOV_D"),
       {{1682, "(VNOV_D=1600)"}}},
      {"delivery-bed weights", hospital,
       patient({{"USL_OK", 1}, {"PURPOSE", S("К "_cp)}, {"COD_SPEC", 1149},
                {"VNOV_M", "3000_150"}}),
       {}, month(), call("PCHVNOV_M"),
       {{531, S(": значение должен быть менее 2500 грамм  '3000' VNOV_M='3000_150'"_cp)},
        {531, S(": значение должен быть более 200 грамм  '150' VNOV_M='3000_150'"_cp)}}},
      {"weights outside a 24-hour bed", {}, patient({{"VNOV_M", "3000"}}), {}, month(),
       call("PCHVNOV_M"), {{528, "(VNOV_M=3000)"}}},
      {"a category not in the list", {}, patient({{"SOC", "999"}}), {}, month(), call("PCHSOC"),
       {{2209, "(SOC=999)"}}},
      {"category 035 of a man over 70", {}, patient({{"SOC", "035"}, {"DATE", d(1950, 1, 1)}}),
       {}, month(), call("PCHSOC"), {{2215, "(SOC=035)"}}},
  };
  for (const auto& c : cases) b_.runCase(c);
}

// A text passes when, without the allowed characters, digits and letters remain that are not all
// zeros. "0-0" with "-" allowed leaves "00" and fails like "000", while "12/3" leaves "123" and
// passes. The strip flag forgives the blank inside "12 3" but not the leading one of " 12 3".
TEST(CaseHistoryNumber, DigitsAndCapitalsRemainAfterTheAllowedCharacters) {
  struct Case {
    const char* text;
    const char* allowed;
    bool strip, ok;
  } cases[] = {
      {"000", "", false, false},       {"12/3", "-/\\.", false, true},
      {"0-0", "-", false, false},      {"a1", "", false, true},
      {"12 3", "", false, false},      {"12 3", "", true, true},
      {" 12 3", "", true, false},      {"12#", "", false, false},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the failing rows, each
  // with its text.
  for (const auto& c : cases) EXPECT_EQ(chk::CHSTRNUM(c.text, c.allowed, c.strip), c.ok) << c.text;
  EXPECT_TRUE(chk::CHSTRNUM(S("ав1"_cp), ""));  // Cyrillic letters are upper-cased
}

}  // namespace
