// Tests of the shared check functions: number texts, Roman numerals, digit and name tests,
// parameter texts and lists, the list normalisers on the work copy, ages and weekdays, the volume
// selection, the record and reference look-ups, and the receive's file write and copy.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/msgbox.hpp"
#include "platform/console/line.hpp"
#include "platform/core/clock.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"
#include "tests/recvcore/fixture.hpp"
#include "tests/support/install.hpp"
#include "tests/support/process.hpp"

using namespace plat::text::literals;
using namespace rc;
using plat::Value;
using rctest::d;

namespace {

std::string cp(std::string_view s) { return std::string(s); }
// Turns CP866 results into UTF-8, so that comparisons with UTF-8 literals and failure messages are
// readable.
std::string u8(const std::string& cp866) { return plat::text::toUtf8(cp866); }

TEST(NumberTexts, Fnum2strAndFsaykoeff) {
  struct Case {
    double n;
    const char* num2str;
    const char* saykoeff;
  };
  // 1.1 * 1.2 and 0.1 + 0.2 are not exactly 1.32 and 0.3 in binary, so these cases fail if the
  // text is made from the unrounded double. The others check that trailing zeros and a bare
  // decimal point are dropped. Both functions must give the same text here.
  const Case cases[] = {
      {1.50, "1.5", "1.5"},     {10, "10", "10"},         {1.1 * 1.2, "1.32", "1.32"},
      {0, "0", "0"},            {1.00, "1", "1"},         {1.10, "1.1", "1.1"},
      {0.85, "0.85", "0.85"},   {-2.50, "-2.5", "-2.5"},  {120, "120", "120"},
      {0.1 + 0.2, "0.3", "0.3"}, {1234.5678, "1234.5678", "1234.5678"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FNUM2STR(c.n), c.num2str) << c.n;
    EXPECT_EQ(FSAYKOEFF(c.n), c.saykoeff) << c.n;
  }
}

TEST(NumberTexts, AgeWords) {
  // The last digit picks the word, so 21 takes the form of 1 and 22 that of 2, but 10, 11 and 19
  // take the plural of the teens. 104 ends in 04 and follows 4.
  const std::pair<int, const char*> cases[] = {{21, "21 год"_utf8},   {22, "22 года"_utf8}, {25, "25 лет"_utf8},
                                               {11, "11 лет"_utf8},   {10, "10 лет"_utf8},  {1, "1 год"_utf8},
                                               {3, "3 года"_utf8},    {0, "0 лет"_utf8},    {19, "19 лет"_utf8},
                                               {104, "104 года"_utf8}};
  for (const auto& [n, want] : cases) EXPECT_EQ(u8(FAGE2STR(n)), want) << n;
}

TEST(NumberTexts, RomanNumerals) {
  EXPECT_EQ(NUMTOROM(1994), "MCMXCIV");
  EXPECT_EQ(NUMTOROM(4), "IV");
  EXPECT_EQ(NUMTOROM(0), "");
  EXPECT_EQ(NUMTOROM(-3), "");
  // The numeral must be in its regular form: 1994 is M, CM, XC, IV, while "IIII", "IC" and lower
  // case are refused. A refused text and an empty one both give 0, so a caller cannot tell them
  // apart.
  const std::pair<const char*, int> reads[] = {{"MCMXCIV", 1994}, {"XIV", 14}, {"IV", 4},
                                               {"IIII", 0},      {"IC", 0},    {"", 0},
                                               {"X1", 0},        {"iv", 0},    {"MMXXVI", 2026}};
  for (const auto& [t, n] : reads) EXPECT_EQ(ROMTONUM(t), n) << t;
}

TEST(DigitTests, DignamePersNumAndSnils) {
  EXPECT_TRUE(DIGNAME("0123"));
  EXPECT_FALSE(DIGNAME(""));
  EXPECT_FALSE(DIGNAME("12 3"));
  // Exactly eleven digits are wanted: the second text is one short and the third ends in a letter.
  // The check number is not this function's concern, but CHECKPF_'s.
  EXPECT_TRUE(FPERS_NUM_("11223344595"));
  EXPECT_FALSE(FPERS_NUM_("1122334459"));
  EXPECT_FALSE(FPERS_NUM_("1122334459A"));
  // The first nine digits are weighted 9 down to 1. For 112233445 this is 9+8+14+12+15+12+12+8+5 =
  // 95, which must equal the last two digits. For 123456789 the sum is 165, and 165 - 101 = 64. A
  // remainder of 100 is written as 00.
  const std::pair<const char*, bool> snils[] = {
      {"11223344595", true},   // 95 mod 101 = 95
      {"11223344596", false},
      {"00100199800", true},   // up to 001-001-998 the check number is not tested
      {"00100199899", true},
      {"00100199900", false},  // above: the sum 65 must be the check number
      {"00100199965", true},
      {"12345678964", true},   // 165 mod 101 = 64
      {"12345678900", false},
      {"10020789900", true},   // sum 100: read as 0
      {"10020798900", true},   // sum 101: 0
      {"10020789901", false},
      {"123456789", false},    // no check number given
  };
  for (const auto& [t, want] : snils) EXPECT_EQ(CHECKPF_(t), want) << t;
}

// CHECKNAME_ returns the text of the fault, and an empty string when the name is accepted.
TEST(NameRule, ChecknameFaults) {
  const std::string none;
  const std::string bad = cp("недопустимые символы"_cp);
  const std::string edge = cp("не может начинаться и заканчиваться символом-разделителем"_cp);
  const std::string many = cp("число разделителей между символами > 1"_cp);
  struct Case {
    std::string text;
    bool cyr, lat, dig;
    std::string want;
  };
  // The three flags admit Cyrillic letters, Latin letters and digits. Trailing blanks do not count
  // as a separator at the end, though the blank is one of the separators. Two different separators
  // in a row, as in "- ", are as wrong as a doubled one. The last name hides the digit 0 among its
  // letters.
  const Case cases[] = {
      {cp("ИВАНОВ"_cp), true, false, false, none},
      {cp("иванов-петров  "_cp), true, false, false, none},
      {cp("ЁЛКИНА ЕЛЕНА"_cp), true, false, false, none},
      {cp("-ИВАНОВ"_cp), true, false, false, edge},
      {cp("ИВАНОВ-"_cp), true, false, false, edge},
      {cp("ИВАНОВ--ПЕТРОВ"_cp), true, false, false, many},
      {cp("ИВАНОВ- ПЕТРОВ"_cp), true, false, false, many},
      {"IVANOV", true, false, false, bad},
      {"IVANOV", false, true, false, none},
      {"AB12", false, true, true, none},
      {cp("ИВАН0В"_cp), true, false, false, bad},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CHECKNAME_(c.text, c.cyr, c.lat, c.dig, " -"), c.want) << u8(c.text);
  EXPECT_EQ(CHECKNAME_("A.B", false, true, false, "", "."), none);  // extras count as letters
  EXPECT_EQ(CHECKNAME_("A B", false, true), bad);                  // no separators given
}

// FVALPARAM has four kinds of answer: the text after "=", an empty text for "{KVAL=}", logical
// true for a key without "=", and nil when the key is not there. Callers have to keep nil and the
// empty text apart.
TEST(ParameterTexts, FvalparamFirstMatchingKeyDecides) {
  const std::string t = "{AGE=0-17}{AGE2=18-20}";
  EXPECT_EQ(FVALPARAM(t, "{AGE", "}"), Value("0-17"));
  EXPECT_EQ(FVALPARAM(t, "{AGE2", "}"), Value("18-20"));
  // "{AG" is merely the beginning of "{AGE", and a key has to match in full.
  EXPECT_TRUE(FVALPARAM(t, "{AG", "}").isNil());
  // The token order does not matter: a piece whose key part only begins with the key is passed.
  EXPECT_EQ(FVALPARAM("{AGE2=18-20}{AGE=0-17}", "{AGE", "}"), Value("0-17"));
  EXPECT_TRUE(FVALPARAM("{AGE2=18-20}", "{AGE", "}").isNil());
  // The token has no "=", so its mere presence is the answer, and the blanks after the last token
  // do no harm.
  EXPECT_EQ(FVALPARAM("{DIAL}{DAY=0-28}  ", "{DIAL", "}"), Value(true));
  EXPECT_EQ(FVALPARAM("{DIAL=1} {DAY=0-28}", "{DAY", "}"), Value("0-28"));
  EXPECT_TRUE(FVALPARAM("{DIALX}", "{DIAL", "}").isNil());
  EXPECT_TRUE(FVALPARAM("", "{DIAL", "}").isNil());
  EXPECT_EQ(FVALPARAM("{KVAL=}", "{KVAL", "}"), Value(""));
}

TEST(ParameterTexts, FfillmasFvaltag) {
  // "N" asks for number items. A range fills both bounds, and a single number such as 65 becomes a
  // range from 65 to 65, so fillHolds can treat both alike. The upper bound belongs to the range:
  // 17 is inside, 18 is not.
  const auto r = FFILLMAS("0-17,65", "N");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].from.number(), 0);
  EXPECT_EQ(r[0].to.number(), 17);
  EXPECT_EQ(r[1].from.number(), 65);
  EXPECT_EQ(r[1].to.number(), 65);
  EXPECT_EQ(r[0].flag, 0);
  EXPECT_TRUE(fillHolds(r, Value(17)));
  EXPECT_FALSE(fillHolds(r, Value(18)));
  EXPECT_TRUE(fillHolds(r, Value(65)));
  const auto c = FFILLMAS("Ф,В-Г"_cp, "C");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_TRUE(fillHolds(c, Value(cp("Ф"_cp))));
  EXPECT_TRUE(fillHolds(c, Value(cp("В"_cp))));
  EXPECT_FALSE(fillHolds(c, Value(cp("Г"_cp))));  // a text item matches its first bound only

  // The text between the tags is returned. An empty result can mean an empty element, a missing
  // closing tag, or a closing tag that stands before the opening one.
  EXPECT_EQ(FVALTAG("x<DS>C50.1</DS>y", "<DS>", "</DS>"), "C50.1");
  EXPECT_EQ(FVALTAG("<DS></DS>", "<DS>", "</DS>"), "");
  EXPECT_EQ(FVALTAG("</DS><DS>C50", "<DS>", "</DS>"), "");
  EXPECT_EQ(FVALTAG("<DS>C50", "<DS>", "</DS>"), "");
}

TEST(Lists, SplittersKeepOrDropRepeats) {
  // The second argument decides about repeats: 0 keeps the first of equal items, 1 keeps them all.
  // The order of the text is preserved and outer blanks are dropped.
  EXPECT_EQ(FSTR2MAS2(" A_B_A ", 0), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(FSTR2MAS2("A_B_A", 1), (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_TRUE(FSTR2MAS2("   ", 0).empty());
  // An item is a code with an optional count after "~", and the count is "1" when not given. With
  // repeats dropped, the first "A" wins with its count 2 and the later "A~3" is lost, not added.
  const auto items = FSTR2MAS4("A~2_B_A~3", 0);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].code, "A");
  EXPECT_EQ(items[0].count, "2");
  EXPECT_EQ(items[1].code, "B");
  EXPECT_EQ(items[1].count, "1");
  EXPECT_EQ(FSTR2MAS4("A~2_B_A~3", 1).size(), 3u);
}

// A work copy with the fields the list normalisers and look-ups read.
class WorkCopy : public ::testing::Test {
 protected:
  // The GUID1 values are out of order on purpose: the index runs through records 2, 1, 3, so a
  // function that leaves the index on, or the record moved, is noticed. Record 1 has a patient's
  // name, record 2 the name of a representative, and record 3 no name at all.
  void SetUp() override {
    rc::resetReceiveState();
    su::resetGlobals();
    tables_.openWork("SRC",
                     {{"GUID1", 'C', 32, 0},
                      {"COD_SPEC", 'N', 4, 0},
                      {"DOST", 'C', 20, 0},
                      {"MEDUS_ID", 'C', 30, 0},
                      {"VID_VME", 'C', 30, 0},
                      {"FAMILY", 'C', 50, 0},
                      {"NAME", 'C', 50, 0},
                      {"FATHER", 'C', 50, 0},
                      {"FAM_P", 'C', 50, 0},
                      {"IM_P", 'C', 50, 0},
                      {"OT_P", 'C', 50, 0},
                      {"UIP", 'C', 16, 0}},
                     {{"B2", 1149, " _1__2_ ", "A~2_A", "", cp("ИВАНОВ"_cp), cp("Ю"_cp),
                       cp("ПЕТРОВИЧ"_cp), "", "", "", ""},
                      {"A1", 1150, "1_2", "A~1_B~2 ", "X~1_Y", "", "", "", cp("ЛИ"_cp),
                       cp("А"_cp), "", ""},
                      {"C3", 1503, "", "", "", "", "", "", "", "", "", ""}},
                     {"GUID1"});
  }
  plat::db::WorkArea& src() { return SRC(); }
  rctest::RcTables tables_;
};

TEST_F(WorkCopy, Fstr2masNormalisesAndLogs) {
  CYEARMONTH = "202503";
  src().goTo(1);
  // The stored text " _1__2_ " has outer blanks, separators at both ends and a doubled one. All of
  // them go, the field is rewritten as "1_2", and the correction line quotes the old text without
  // its blanks.
  EXPECT_EQ(FSTR2MAS("DOST", 0, 0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(plat::rtrim(src().get("DOST").text()), "1_2");
  EXPECT_EQ(CERREDIT, CREDSTR + cp("Корректировка поля DOST ('_1__2_' -> '1_2')"_cp));
  // Unchanged text: nothing written, nothing logged.
  CERREDIT.clear();
  src().goTo(2);
  EXPECT_EQ(FSTR2MAS("DOST", 1, 7), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(CERREDIT, "");
  // A record line first when a record number is given (with GUID1 from 202010).
  src().put("DOST", Value("_3_3"));
  // The mode 1 given here keeps the repeated 3, so the leading separator is the single thing
  // corrected.
  EXPECT_EQ(FSTR2MAS("DOST", 1, 7), (std::vector<std::string>{"3", "3"}));
  EXPECT_EQ(CERREDIT,
            CREDSTR + cp("Корректировка записи #7 A1, относящейся к данному случаю лечения)"_cp) +
                CREDSTR + cp("Корректировка поля DOST ('_3_3' -> '3_3')"_cp));
  // One month before the limit: the record line gives the number alone, without the GUID1 value
  // that stood after it above.
  CYEARMONTH = "202009";
  CERREDIT.clear();
  src().put("DOST", Value("4__5"));
  FSTR2MAS("DOST", 0, 7);
  EXPECT_EQ(CERREDIT,
            CREDSTR + cp("Корректировка записи #7, относящейся к данному случаю лечения)"_cp) +
                CREDSTR + cp("Корректировка поля DOST ('4__5' -> '4_5')"_cp));
}

TEST_F(WorkCopy, Fstr2mas3RepeatsAndCorrections) {
  CYEARMONTH = "202503";
  // The same code twice (count 2, then 1): the first item stays, error 230, the list unchanged.
  src().goTo(1);
  // The function works on the current record of the work copy as well as on the text passed in, so
  // goTo() has to come first.
  auto items = FSTR2MAS3(plat::rtrim(src().get("MEDUS_ID").text()));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].code, "A");
  EXPECT_EQ(items[0].count, "2");
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].code, 230);
  EXPECT_EQ(AERR[0].detail, cp("дубль услуги <A~2>, <A> ("_cp));
  EXPECT_EQ(plat::rtrim(src().get("MEDUS_ID").text()), "A~2_A");
  // A list with a repeated service is reported but not corrected: neither the field nor the
  // correction log nor CMEDUS_IDSRC is touched.
  EXPECT_EQ(CERREDIT, "");
  EXPECT_EQ(CMEDUS_IDSRC, "");
  // Another field kind gives 1398; mode 0 adds no error.
  AERR.clear();
  // The third argument picks the field kind; 2 stands for VID_VME, as the last case of this test
  // shows by reading that field back.
  FSTR2MAS3("A~2_A", -1, 2);
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].code, 1398);
  AERR.clear();
  EXPECT_EQ(FSTR2MAS3("A~2_A", 0).size(), 1u);
  EXPECT_TRUE(AERR.empty());
  // Without any "~" every item stays.
  EXPECT_EQ(FSTR2MAS3("A_A", -1).size(), 2u);
  EXPECT_TRUE(AERR.empty());
  // A normalised list that differs is written back with its correction line.
  src().goTo(2);
  // The added blank makes the argument differ from the trimmed field text, and it must not end up
  // in an item.
  const std::string given = plat::rtrim(src().get("MEDUS_ID").text()) + " ";
  items = FSTR2MAS3(given);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].count, "1");
  EXPECT_EQ(items[1].count, "2");
  // A count of 1 is implied and is not written, so "A~1" is shortened to "A" while "B~2" keeps its
  // count.
  EXPECT_EQ(CMEDUS_IDSRC, "A_B~2");
  EXPECT_EQ(plat::rtrim(src().get("MEDUS_ID").text()), "A_B~2");
  EXPECT_EQ(CERREDIT, CREDSTR + cp("Корректировка поля MEDUS_ID ('A~1_B~2' -> 'A_B~2')"_cp));
  // A leading separator goes and so does the trailing one.
  CERREDIT.clear();
  // The argument begins with "_", but the correction line quotes 'X~1_Y': the old text in the log
  // is taken from the field and not from the argument.
  FSTR2MAS3("_X~1_Y", -1, 2);
  EXPECT_EQ(plat::rtrim(src().get("VID_VME").text()), "X_Y");
  EXPECT_EQ(CERREDIT, CREDSTR + cp("Корректировка поля VID_VME ('X~1_Y' -> 'X_Y')"_cp));
}

TEST_F(WorkCopy, EdmedusIdCutsAndLogsTheRecord) {
  CYEARMONTH = "202503";
  src().goTo(3);
  // Ten characters longer than MEDUS_ID, which is 30 wide.
  const std::string longList(40, 'Z');
  // 12 is the number printed in the record line, while the field is written in the current record,
  // which is number 3 with GUID1 C3.
  EDMEDUS_ID(longList, 12);
  EXPECT_EQ(src().get("MEDUS_ID").text(), std::string(30, 'Z'));
  EXPECT_EQ(CERREDIT,
            CREDSTR + cp("Корректировка записи #12 C3, относящейся к данной госпитализации)"_cp) +
                CREDSTR + cp("Корректировка поля MEDUS_ID (''"_cp) + " -> '" + std::string(30, 'Z') +
                "')");
  CERREDIT.clear();
  // The comparison has to be made with the text as cut to 30. Compared with all 40 characters it
  // would differ at each call and log the same correction again.
  EDMEDUS_ID(longList, 12);  // the cut text is there already
  EXPECT_EQ(CERREDIT, "");
}

TEST_F(WorkCopy, Fseekguid1KeepsTheRecordInFileOrder) {
  src().goTo(2);
  // The answer is COD_SPEC of the record found, or 0 when there is none. The search moves through
  // the index, but the caller's record 2 and file order are put back, after a hit as well as after
  // a miss.
  EXPECT_EQ(FSEEKGUID1("C3"), 1503);
  EXPECT_EQ(src().recNo(), 2);
  EXPECT_EQ(src().order(), 0);
  EXPECT_EQ(FSEEKGUID1("ZZ"), 0);
  EXPECT_EQ(FSEEKGUID1("C"), 0);  // a prefix of an identifier is not that identifier
  EXPECT_EQ(src().recNo(), 2);
  EXPECT_EQ(src().order(), 0);
}

TEST_F(WorkCopy, CheckfioAndFioExceptions) {
  // A row holds family name, first name and father's name. CHECKFIO_ looks up the full name from
  // the current work copy record, while SEEKFIO_EXC is asked with a family name alone.
  tables_.open("FIO_EXC", {"ИВАНОВ,Ю,ПЕТРОВИЧ"_utf8, "ЛИ,А,"_utf8, "ОГЛЫ,,"_utf8});
  src().goTo(1);
  EXPECT_TRUE(CHECKFIO_("ИВАНОВ"_cp));
  EXPECT_TRUE(CHECKFIO_("Ю"_cp));   // one character, but the full name is an exception
  EXPECT_TRUE(CHECKFIO_("A-"));     // faulty, excepted by the same full name
  src().goTo(2);                    // the representative's name decides
  EXPECT_TRUE(CHECKFIO_("А"_cp));
  // Record 3 has no names, so no exception applies and the bare rule decides: a single letter and
  // Latin letters are both refused.
  src().goTo(3);
  EXPECT_FALSE(CHECKFIO_("Ю"_cp));
  EXPECT_FALSE(CHECKFIO_("IVANOV"));
  EXPECT_TRUE(CHECKFIO_("ПЁТР"_cp));
  // Inter-territorial mode: a filled UIP makes any name acceptable.
  src().put("UIP", Value("1234"));
  EXPECT_FALSE(CHECKFIO_("IVANOV"));
  LMTR = true;
  EXPECT_TRUE(CHECKFIO_("IVANOV"));
  LMTR = false;

  // The family name is compared as a whole, with trailing blanks ignored: neither the shorter "Л"
  // nor the longer "ЛИН" matches "ЛИ".
  EXPECT_TRUE(SEEKFIO_EXC("ОГЛЫ"_cp));
  EXPECT_TRUE(SEEKFIO_EXC("ЛИ  "_cp));
  EXPECT_FALSE(SEEKFIO_EXC("Л"_cp));
  EXPECT_FALSE(SEEKFIO_EXC("ЛИН"_cp));
}

TEST_F(WorkCopy, FseekdocAndFdefzSl) {
  tables_.open("SPECIAL", {"1149,Терапевт,0,1,{DIAL=1}  ,97,0,0,0,Л,0"_utf8, "1150,Хирург,0,1,,112,0,0,0,Л,0"_utf8});
  tables_.open("KOEF", {"3,5,1,0,,20250101,,1.10000,,,Сложность,12,"_utf8, "3,6,1,0,,20250101,,1.20000,,,Другое,13,"_utf8,
                        "3,5,1,0,,20250101,,1.30000,,,Сложность 2,140,"_utf8});
  // The table opened as `SPECIAL` is reached under the alias `DOC`.
  plat::db::WorkArea& doc = su::workspace().at("DOC");
  doc.goTo(2);
  // The parameter text comes back without trailing blanks. A code without parameters and an
  // unknown code both give an empty text, and the caller's record stays where it was.
  EXPECT_EQ(FSEEKDOC(1149), "{DIAL=1}");
  EXPECT_EQ(FSEEKDOC(1150), "");
  EXPECT_EQ(FSEEKDOC(9999), "");
  EXPECT_EQ(doc.recNo(), 2);

  plat::db::WorkArea& koef = su::workspace().at("KOEF");
  koef.setOrder(2);
  koef.goTo(3);
  // Adds up the counts of the codes that `KOEF` lists under 5. Code 12 gives 2 and, named again,
  // 1; code 140 has no count and gives 1. Code 13 is listed under 6 and 99 nowhere, so both are
  // passed over.
  EXPECT_EQ(FDEFZ_SL("12~2_13~5_140_12~1_99~4", 5), 2 + 1 + 1);
  EXPECT_EQ(FDEFZ_SL("13~5", 6), 5);
  EXPECT_EQ(FDEFZ_SL("", 6), 0);
  // The record is restored but the order is not: order 2 was chosen above and order 1 is left
  // behind. A caller that needs another order has to set it again.
  EXPECT_EQ(koef.order(), 1);
  EXPECT_EQ(koef.recNo(), 3);
}

TEST(Ages, FcalageAndFcalageym) {
  // A year is complete on the birthday itself: the day before gives 24, the day gives 25.
  EXPECT_EQ(FCALAGE(d(2000, 3, 15), d(2025, 3, 14)), 24);
  EXPECT_EQ(FCALAGE(d(2000, 3, 15), d(2025, 3, 15)), 25);
  EXPECT_EQ(FCALAGE(d(2000, 3, 15), d(2025, 2, 28)), 24);
  struct Case {
    plat::Date birth, at;
    double limit;
    double want;
  };
  // The result is written as years and, after the point, two digits of months, so 1.02 is one year
  // and two months. Born 31.01.2024, on 01.03.2025 the months differ by 14, hence 1.02. Above the
  // threshold, with calendar years that differ by 2, the result becomes a plain 2. The first case
  // gives 5 although the birthday in May is still ahead.
  const Case cases[] = {
      {d(2020, 5, 10), d(2025, 3, 1), 0, 5},       // more than 2 years: the difference
      {d(2024, 5, 10), d(2025, 3, 1), 0, 0.10},    // 0 years 10 months
      {d(2024, 1, 31), d(2025, 3, 1), 0, 1.02},    // days are not counted
      {d(2023, 6, 1), d(2025, 1, 5), 0, 2},        // 1 year 7 months: above 1.06 in year 2
      {d(2023, 12, 1), d(2025, 6, 5), 0, 1.06},    // not above 1.06
      {d(2023, 12, 1), d(2025, 1, 5), 0, 1.01},
      {d(2023, 5, 1), d(2025, 2, 1), 0, 2},        // 1.09 > 1.06, difference 2
      {d(2023, 7, 1), d(2025, 2, 1), 0, 2},        // 1.07 > 1.06
      {d(2023, 7, 1), d(2025, 2, 1), 1.06, 1.07},  // limit 1.06: only above 1.07
      {d(2023, 6, 1), d(2025, 2, 1), 1.06, 2},
      {d(2024, 6, 1), d(2025, 8, 1), 0, 1.02},     // difference 1: never 2
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(FCALAGEYM(c.birth, c.at, c.limit), c.want) << c.birth.dtoc() << " " << c.at.dtoc();
}

TEST(Weekdays, Fday67ByTheCalendar) {
  // No fixture is used here, so a receive month left by an earlier test has to be cleared first.
  rc::resetReceiveState();
  EXPECT_TRUE(FDAY67(d(2020, 1, 5)));   // Sunday
  EXPECT_FALSE(FDAY67(d(2020, 1, 6)));
  CYEARMONTH = "202106";
  EXPECT_FALSE(FDAY67(d(2021, 1, 2)));  // a Saturday, but 2021 counts from receive month 202107
  CYEARMONTH = "202107";
  EXPECT_TRUE(FDAY67(d(2021, 1, 2)));
  EXPECT_FALSE(FDAY67(d(2021, 1, 4)));
  EXPECT_TRUE(FDAY67(d(2025, 3, 15)));  // Saturday
  EXPECT_FALSE(FDAY67(d(2025, 3, 14)));
  EXPECT_TRUE(FDAY67(d(2022, 1, 1)));
  EXPECT_FALSE(FDAY67(d(2019, 1, 5)));  // years before 2020: false
  // An empty date is not a weekend day.
  EXPECT_FALSE(FDAY67(plat::Date()));
  // Up to the current year by the real calendar (the table's offset 5 would make Thursday
  // 01.01.2026 a weekend day).
  plat::FakeClock clock(d(2026, 6, 1));
  plat::setClock(&clock);
  EXPECT_FALSE(FDAY67(d(2026, 1, 1)));
  EXPECT_TRUE(FDAY67(d(2026, 1, 3)));
  EXPECT_FALSE(FDAY67(d(2027, 1, 2)));  // after the current year
  // The clock is a local object and setClock() was given its address, so it must be taken out
  // before the test returns.
  plat::setClock(nullptr);
}

TEST(Volumes, FcountVol) {
  struct Case {
    int g, m, v, o, p;
    const char* u;
    int r;
    bool f;
    bool counts, asCase;
  };
  // The table below stores k.c_str(), so this string has to live, unchanged, for as long as the
  // cases are used.
  const std::string k = cp("К "_cp);
  // The last two columns are the expected `counts` and `asCase`. Neighbouring rows mostly differ
  // in one input, which shows what tips the result: with the other values equal, p 14 in place of
  // 5 still counts but is no longer a case.
  const Case cases[] = {
      {1, 1, 3, 3, 1, "", -1, false, true, false},   // selection 3: only OVER_MZ 3
      {1, 1, 3, 0, 1, "", -1, false, false, false},
      {1, 1, 0, 3, 1, "", -1, false, false, false},  // OVER_MZ 3 never counts otherwise
      {1, 1, 0, 0, 1, "", -1, false, true, false},
      {4, 1, 1, 0, 1, "", -1, false, false, false},  // groups 1 and 4: OVER_MZ equal to v
      {4, 1, 1, 1, 1, "", -1, false, true, false},
      {1, 1, 2, 1, 1, "", -1, false, true, false},   // v 2: everything but OVER_MZ 3
      {2, 1, 2, 0, 5, k.c_str(), -1, false, true, true},  // hospital purpose: a case
      {2, 2, 2, 0, 5, k.c_str(), -1, false, true, false}, // measure 2: no case
      {2, 1, 2, 0, 14, k.c_str(), -1, false, true, false},
      {2, 1, 0, 2, 5, k.c_str(), -1, false, true, false}, // v 0, o 2: counts, not as a case
      {2, 1, 1, 2, 5, k.c_str(), -1, false, false, false},
      {2, 1, 1, 0, 5, k.c_str(), -1, false, false, false},
      {2, 1, 1, 1, 5, k.c_str(), -1, false, true, true},
      {1, 1, 1, 0, 1, "", 2, false, true, true},     // v 1: resubmission kind 2 counts as a case
      {1, 1, 1, 0, 1, "", 2, true, false, false},    // unless the flag
      {1, 1, 1, 0, 1, "", 1, false, false, false},
  };
  for (const Case& c : cases) {
    const VolumeCount r = FCOUNT_VOL(c.g, c.m, c.v, c.o, c.p, c.u, c.r, c.f);
    // The message names the first five inputs. The last three rows agree in these and differ just
    // in `r` and `f`, so a failure there has to be told apart by its expected value.
    EXPECT_EQ(r.counts, c.counts) << c.g << " " << c.m << " " << c.v << " " << c.o << " " << c.p;
    EXPECT_EQ(r.asCase, c.asCase) << c.g << " " << c.m << " " << c.v << " " << c.o << " " << c.p;
  }
}

// Console lines of a batch run.
class BatchLines : public ::testing::Test {
 protected:
  // The line console writes to a temporary file and also hands its output to the callback, which
  // collects it in lines_ for comparison. The previous console is remembered, because the setting
  // is global.
  void SetUp() override {
    out_ = std::tmpfile();
    con_ = std::make_unique<plat::con::LineConsole>(
        out_, [this](std::string_view l) { lines_ += std::string(l); });
    prev_ = plat::con::setConsole(con_.get());
    fw::setBatchMode(true);
  }
  void TearDown() override {
    fw::setBatchMode(false);
    // The order matters: the old console goes back first, then the line console is destroyed, and
    // its output file is closed last, so that nothing points to an object already gone.
    plat::con::setConsole(prev_);
    con_.reset();
    std::fclose(out_);
  }
  std::FILE* out_ = nullptr;
  std::unique_ptr<plat::con::LineConsole> con_;
  plat::con::Console* prev_ = nullptr;
  std::string lines_;
};

TEST_F(BatchLines, FwrerrfileFullDiskAndErrorCode) {
  // On Linux each write to /dev/full fails with "no space left", which gives a full disk without
  // filling one.
  int h = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(h, 0);
  EXPECT_FALSE(FWRERRFILE("/dev/full", h, "line"));
  // The handle is passed by reference and comes back as -1 after a failure, so the caller cannot
  // go on writing with it.
  EXPECT_EQ(h, -1);
  EXPECT_EQ(lines_, cp("  Нет места для записи в файл /dev/full\r\n  Отмена приема\r\n"_cp));

  lines_.clear();
  testsupport::TempDir dir("rcwrite");
  const std::string path = dir.path("N001.TXT");
  h = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(h, 0);
  // After a success the handle stays open for further lines, and closing it is left to the caller.
  // A CR LF pair is added to the text, so an empty text makes an empty line.
  EXPECT_TRUE(FWRERRFILE("N001.TXT", h, "one"));
  EXPECT_TRUE(FWRERRFILE("N001.TXT", h, ""));
  ::close(h);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\n\r\n");
  EXPECT_EQ(lines_, "");

  // Writing to a read-only handle fails for a reason other than space, so the message gives a code
  // in place of the text about a full disk.
  h = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // a handle that cannot write: its error code
  ASSERT_GE(h, 0);
  EXPECT_FALSE(FWRERRFILE("N001.TXT", h, "x"));
  EXPECT_EQ(lines_, cp("  Код ошибки 6 при записи в файл N001.TXT\r\n  Отмена приема\r\n"_cp));
}

class CopyFiles : public BatchLines {
 protected:
  // The console of the base class is set up first and taken down last, so output is caught for as
  // long as the scratch installation exists.
  void SetUp() override {
    BatchLines::SetUp();
    testsupport::makeScratchInstall(root_, "rccopy");
    std::filesystem::create_directories(root_ + "/c/WORK");
  }
  void TearDown() override {
    testsupport::removeScratchInstall(root_);
    BatchLines::TearDown();
  }
  void write(const std::string& rel, const std::string& data) {
    // The directory "c" under the root stands for drive C:, so "WORK/A.TXT" here is C:\WORK\A.TXT
    // for COPYF. The stream is closed at the end of the statement, and the data is in the file
    // before the copy starts.
    std::ofstream(root_ + "/c/" + rel, std::ios::binary) << data;
  }
  std::string read(const std::string& rel) {
    std::ifstream in(root_ + "/c/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string root_;
};

TEST_F(CopyFiles, CopyfCopiesOrReportsWhy) {
  write("WORK/A.TXT", "new");
  // The third argument becomes the first line of the wait note.
  EXPECT_TRUE(COPYF("C:\\WORK\\A.TXT", "C:\\WORK\\B.TXT", cp("Прием"_cp)));
  EXPECT_EQ(read("WORK/B.TXT"), "new");
  // The wait note becomes console lines in a batch run.
  EXPECT_EQ(lines_, cp("Прием\r\nЖдите... Идет копирование файла\r\nC:\\WORK\\A.TXT\r\nв файл\r\n"
                       "C:\\WORK\\B.TXT\r\n"_cp));
  lines_.clear();
  // The missing source is noticed before the wait note is shown and before the target is opened
  // for writing: there is a single line of output, and B.TXT keeps its content.
  EXPECT_FALSE(COPYF("C:\\WORK\\NONE.TXT", "C:\\WORK\\B.TXT"));
  EXPECT_EQ(lines_, cp("Нет файла C:\\WORK\\NONE.TXT\r\n"_cp));
  EXPECT_EQ(read("WORK/B.TXT"), "new");
}

TEST_F(CopyFiles, CopyfLeavesATargetHeldByAnotherProcess) {
  plat::db::Workspace::createTable("C:\\WORK\\T.DBF", {{"F", 'C', 4, 0}});
  // The field widths differ, so the two files cannot be equal by chance, and the last comparison
  // proves that the target was replaced.
  plat::db::Workspace::createTable("C:\\WORK\\S.DBF", {{"G", 'C', 8, 0}});
  const std::string before = read("WORK/T.DBF");
  testsupport::Signal opened, done;
  // The child opens the table through its own workspace and holds it until `done`. The first
  // signal keeps the copy from starting before the table is open.
  const pid_t child = testsupport::spawn([&] {
    plat::db::Workspace ws;
    if (!ws.use("T", "C:\\WORK\\T.DBF", plat::db::OpenMode::Shared)) return false;
    opened.post();
    done.wait();
    return true;
  });
  ASSERT_TRUE(opened.wait());
  EXPECT_FALSE(COPYF("C:\\WORK\\S.DBF", "C:\\WORK\\T.DBF"));
  done.post();
  // Posting `done` just lets the child go on. Waiting for its end makes sure that the table is
  // closed before the second copy is tried.
  EXPECT_EQ(testsupport::waitFor(child), 0);
  // Searched for and not compared as a whole, since other lines, such as the wait note, may stand
  // around it.
  EXPECT_NE(lines_.find(cp("  Не удается заменить файл C:\\WORK\\T.DBF !\r\n"_cp)), std::string::npos);
  EXPECT_EQ(read("WORK/T.DBF"), before);
  // Once nobody holds it, the copy replaces it.
  lines_.clear();
  EXPECT_TRUE(COPYF("C:\\WORK\\S.DBF", "C:\\WORK\\T.DBF"));
  EXPECT_EQ(read("WORK/T.DBF"), read("WORK/S.DBF"));
}

}  // namespace
