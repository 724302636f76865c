// Tests of the date-valid classifier look-ups on small fixtures of the shipped dictionary's
// classifiers: the validity edges, the month-keyed look-up, the diagnosis-linked pairs and tagged
// values, the high-tech-care checks, the KSG look-ups with the exception list, and the opening and
// closing of the classifier families.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/msgbox.hpp"
#include "platform/console/line.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"
#include "tests/recvcore/fixture.hpp"
#include "tests/support/install.hpp"

using namespace plat::text::literals;
using namespace rc;
using plat::Value;
using plat::db::WorkArea;
using rctest::d;

namespace {

std::string cp(std::string_view s) { return std::string(s); }

class Classifiers : public ::testing::Test {
 protected:
  void SetUp() override {
    rc::resetReceiveState();
    su::resetGlobals();
  }
  // A work copy with the record fields the look-ups read.
  void record(const std::string& mkb, int hmpId = 0, int spec = 0, int place = 0, int uslOk = 1) {
    su::workspace().close("SRC");
    t_.openWork("SRC",
                {{"COD_MKB", 'C', 7, 0},
                 {"HMP_ID", 'N', 4, 0},
                 {"COD_SPEC", 'N', 4, 0},
                 {"PLACE", 'N', 2, 0},
                 {"USL_OK", 'N', 1, 0}},
                {{mkb, hmpId, spec, place, uslOk}});
    SRC().goTo(1);
  }
  rctest::RcTables t_;
};

TEST_F(Classifiers, ValidityEdges) {
  t_.open("V002", {"1,Один,20200101,20250314"_utf8, "2,Два,20200101,"_utf8, "3,Три-старый,20190101,20250314"_utf8,
                   "3,Три-новый,20250315,"_utf8});
  t_.open("V021", {"27,Терапия,20110101,"_utf8});
  EXPECT_FALSE(FSEEKV002(1, d(2025, 3, 15)));  // its only row ended the day before
  EXPECT_TRUE(FSEEKV002(1, d(2025, 3, 14)));
  EXPECT_TRUE(FSEEKV002(2, d(2099, 12, 31)));  // an open end applies to every later date
  EXPECT_FALSE(FSEEKV002(2, d(2019, 12, 31)));
  EXPECT_TRUE(FSEEKV002(3, d(2025, 3, 15)));   // a row beginning on the date, no step back
  EXPECT_EQ(plat::text::toUtf8(plat::rtrim(su::workspace().at("V002").get("PRNAME").text())),
            "Три-новый"_utf8);
  EXPECT_FALSE(FSEEKV002(4, d(2025, 3, 15)));
  EXPECT_TRUE(su::workspace().at("V002").eof());
  EXPECT_TRUE(FSEEKV021(27, d(2025, 1, 1)));
  EXPECT_FALSE(FSEEKV021(28, d(2025, 1, 1)));
}

TEST_F(Classifiers, MonthKeyedSanctionCodes) {
  t_.open("F014", {"511,5.1.1,Старая,20200101,20250314"_utf8, "511,5.1.1,Новая,20250315,"_utf8});
  // The month-prefixed seek lands on the row beginning in March, which hides the earlier one.
  EXPECT_FALSE(FSEEKF014(511, d(2025, 3, 10)));
  EXPECT_TRUE(FSEEKF014(511, d(2025, 2, 28)));
  EXPECT_TRUE(FSEEKF014(511, d(2025, 3, 20)));
  EXPECT_FALSE(FSEEKF014(512, d(2025, 3, 20)));
}

TEST_F(Classifiers, ExactCodesAndDiagnoses) {
  t_.open("F003", {"560001,Больница,20100101,"_utf8, "560002,Закрыта,20100101,20201231"_utf8});
  t_.open("F032", {"1.2.643.5.1.13.1,560001,Больница,20100101,"_utf8}, "F032");
  t_.open("MKB", {"J06.9,Инфекция,10,19990101,,,,,,"_utf8, "C50.1,Новообразование,2,19990101,20231231,,,,,"_utf8});
  EXPECT_TRUE(FSEEKF003("560001", d(2025, 1, 1)));
  EXPECT_FALSE(FSEEKF003("560002", d(2025, 1, 1)));
  EXPECT_FALSE(FSEEKF003("5600", d(2025, 1, 1)));      // a prefix is not the code
  EXPECT_FALSE(FSEEKF003("5600010", d(2025, 1, 1)));   // longer than the code
  EXPECT_EQ(FSEEKMKB("J06.9", d(2025, 1, 1)), 10);
  EXPECT_EQ(FSEEKMKB("C50.1", d(2025, 1, 1)), 0);
  EXPECT_EQ(FSEEKMKB("C50.1", d(2023, 1, 1)), 2);
  EXPECT_EQ(FSEEKMKB("J06", d(2025, 1, 1)), 0);
}

TEST_F(Classifiers, DepartmentsAndTheirProfiles) {
  t_.open("OTD", {"1,10,Терапия,20200101,20241231"_utf8, "1,11,Хирургия,20200101,"_utf8});
  t_.open("PROTD", {"10,97,0,20200101,"});
  t_.open("HMPOTD", {"11,20240101,"});
  WorkArea& otd = su::workspace().at("OTD");
  EXPECT_TRUE(FSEEKOTD(1, 11, d(2025, 3, 1)));
  // A failed look-up leaves the department's row for the caller's detail...
  EXPECT_FALSE(FSEEKOTD(1, 10, d(2025, 3, 1)));
  ASSERT_FALSE(otd.eof());
  EXPECT_EQ(otd.get("IDOTD").number(), 10);
  // ...or its first row when the look-up reached none of its rows; EOF when there is none.
  EXPECT_FALSE(FSEEKOTD(1, 10, d(2019, 3, 1)));
  ASSERT_FALSE(otd.eof());
  EXPECT_EQ(otd.get("IDOTD").number(), 10);
  EXPECT_FALSE(FSEEKOTD(1, 12, d(2025, 3, 1)));
  EXPECT_TRUE(otd.eof());
  EXPECT_TRUE(FSEEKPROTD(10, 97, 0, d(2025, 1, 1)));
  EXPECT_FALSE(FSEEKPROTD(10, 97, 1, d(2025, 1, 1)));
  EXPECT_TRUE(SEEKHMPOTD(11, d(2025, 1, 1)));
  EXPECT_FALSE(SEEKHMPOTD(11, d(2023, 1, 1)));
}

TEST_F(Classifiers, DiagnosisLinkedPairs) {
  record("C50.1");
  t_.open("N002", {"1,C50,I,20180101,", "2,C50,II,20180101,", "3,     ,0,20180101,"});
  t_.open("N009", {"1,C50,1,20180101,", "2,C16,2,20180101,"});
  // N002: the three-character form has rows; the value must be one of them.
  EXPECT_TRUE(FSEEKN002("N002", "  2", "ID_ST", "DS_ST", d(2025, 1, 1)));
  EXPECT_FALSE(FSEEKN002("N002", "  3", "ID_ST", "DS_ST", d(2025, 1, 1)));
  // A diagnosis without rows of its own falls to the rows for any diagnosis.
  record("D10.0");
  EXPECT_TRUE(FSEEKN002("N002", "  3", "ID_ST", "DS_ST", d(2025, 1, 1)));
  // N009: an unlisted diagnosis is not restricted; a listed one with another value fails.
  EXPECT_TRUE(FSEEKN009("N009", " 7", "ID_MRF", "DS_MRF", d(2025, 1, 1)));
  record("C50.1");
  EXPECT_TRUE(FSEEKN009("N009", " 1", "ID_MRF", "DS_MRF", d(2025, 1, 1)));
  EXPECT_FALSE(FSEEKN009("N009", " 2", "ID_MRF", "DS_MRF", d(2025, 1, 1)));
}

TEST_F(Classifiers, TaggedValues) {
  record("C50.1");
  DDATE_END = d(2025, 3, 31);
  t_.open("N002", {"1,C50,I,20180101,", "2,C50,II,20180101,"});
  t_.open("N013", {"1,Хирургическое,20180101,"_utf8, "2,Лекарственное,20180101,"_utf8});
  const std::string text = "<STAD>2</STAD><USL_TIP>1</USL_TIP>";
  EXPECT_EQ(FCHTAG("ONK_SL", text, "STAD", 3, "N002", 3, "ID_ST", "DS_ST", 1250, 1251), "2");
  EXPECT_TRUE(AERR.empty());
  EXPECT_EQ(FCHTAG("ONK_SL", "<STAD>9</STAD>", "STAD", 3, "N002", 3, "ID_ST", "DS_ST", 1250), "9");
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].code, 1250);
  EXPECT_EQ(AERR[0].detail, "(STAD=\"9\", ONK_SL=\"<STAD>9</STAD>\")");
  AERR.clear();
  EXPECT_EQ(FCHTAG("ONK_SL", "", "STAD", 3, "N002", 3, "ID_ST", "DS_ST", 1250), "");
  EXPECT_TRUE(AERR.empty());  // no missing code given
  EXPECT_EQ(FCHTAG("ONK_SL", "x", "STAD", 3, "N002", 3, "ID_ST", "DS_ST", 1250, 1251), "");
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].code, 1251);
  EXPECT_EQ(AERR[0].detail, "(ONK_SL=\"x\")");
  AERR.clear();

  EXPECT_EQ(FCHTAG1("ONK_USL", text, "USL_TIP", 1, "N013", 1, "ID_TLECH", 1288, 1289), "1");
  EXPECT_TRUE(AERR.empty());
  // A value longer than the pad width fails and gives "".
  EXPECT_EQ(FCHTAG1("ONK_USL", "<USL_TIP>12</USL_TIP>", "USL_TIP", 3, "N013", 1, "ID_TLECH", 1288,
                    1289),
            "");
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].code, 1288);
  AERR.clear();
  EXPECT_EQ(FCHTAG1("ONK_USL", "<USL_TIP>5</USL_TIP>", "USL_TIP", 1, "N013", 1, "ID_TLECH", 1288,
                    1289),
            "");
  EXPECT_EQ(AERR.size(), 1u);
  AERR.clear();
  // The missing code only in mode 1.
  FCHTAG1("ONK_USL", "", "USL_TIP", 1, "N013", 1, "ID_TLECH", 1288, 1289, 0);
  EXPECT_TRUE(AERR.empty());
  FCHTAG1("ONK_USL", "", "USL_TIP", 1, "N013", 1, "ID_TLECH", 1288, 1289);
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].code, 1289);
}

TEST_F(Classifiers, ExactLookUpsWithoutADate) {
  std::string root;
  testsupport::makeScratchInstall(root, "rcclass");
  std::filesystem::create_directories(root + "/c/ECO");
  su::CPATHECO = "C:\\ECO\\";
  rctest::RcTables::make("V028", {"1,Консультация,20180101,"_utf8, "3,Обследование,20180101,"_utf8},
                         root + "/c/ECO");
  rctest::RcTables::make("V029", {"1,Лаборатория,20180101,"_utf8}, root + "/c/ECO");
  t_.openWork("SRC", {{"F", 'C', 1, 0}}, {{"x"}});
  t_.open("V001", {"1,A16.20.005,Услуга,20180101,"_utf8, "2,B01.001.001,Прием,20180101,"_utf8});
  t_.open("N018", {"0,Первичное,20180101,"_utf8, "12,Другое,20180101,"_utf8});
  EXPECT_TRUE(FSEEKV001("A16.20.005"));
  EXPECT_FALSE(FSEEKV001("B01.001.001"));  // not a service row
  EXPECT_FALSE(FSEEKV001("A16.20.005.0000001"));
  EXPECT_TRUE(FSEEKN018("0"));
  EXPECT_TRUE(FSEEKN018("12"));
  EXPECT_FALSE(FSEEKN018("123"));
  su::workspace().select("N018");
  EXPECT_TRUE(FSEEKV028("3"));
  EXPECT_FALSE(FSEEKV028("2"));
  EXPECT_FALSE(FSEEKV028("100"));
  EXPECT_TRUE(FSEEKV029("1"));
  // Opened for the call only; the work copy is selected again.
  EXPECT_FALSE(su::workspace().isOpen("V028"));
  EXPECT_FALSE(su::workspace().isOpen("V029"));
  EXPECT_EQ(su::workspace().current()->alias(), "SRC");
  su::workspace().closeAll();
  testsupport::removeScratchInstall(root);
}

// A register keeps results and outcomes without their hundreds digit; the care condition gives it.
TEST_F(Classifiers, ResultsAndOutcomesByCareCondition) {
  t_.open("V009", {"101,Выписан,1,20110101,"_utf8, "102,Переведён,1,20110101,"_utf8,
                   "301,Лечение завершено,3,20110101,"_utf8, "357,Направлен на II этап,3,20110101,"_utf8});
  t_.open("V012", {"304,Без перемен,3,20110101,"_utf8});
  struct Case {
    const char* alias;
    int uslOk, stored;
    bool found;
    std::string name;
  } cases[] = {
      {"V009", 1, 2, true, cp("Переведён"_cp)},   {"V009", 3, 1, true, cp("Лечение завершено"_cp)},
      {"V009", 3, 57, true, cp("Направлен на II этап"_cp)},
      {"V009", 1, 1, true, cp("Выписан"_cp)},     {"V009", 2, 1, false, ""},
      {"V009", 3, 301, false, ""},               // a full code is not a stored value
      {"V009", 0, 101, false, ""},               // no care condition
      {"V009", 3, -1, false, ""},               {"V009", 100, 1, false, ""},
      {"V012", 3, 4, true, cp("Без перемен"_cp)}, {"V012", 1, 4, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.alias) + " " + std::to_string(c.uslOk) + " " + std::to_string(c.stored));
    EXPECT_EQ(seekResultClassifier(c.alias, c.uslOk, c.stored), c.found);
    WorkArea& a = su::workspace().at(c.alias);
    EXPECT_EQ(a.eof(), !c.found);
    EXPECT_EQ(plat::rtrim(a.get(c.alias == std::string("V009") ? "RMPNAME" : "IZNAME").text()), c.name);
  }
}

TEST_F(Classifiers, HighTechCareChecks) {
  t_.open("HMP", {"101,Вид,301,09.00.1,12,1,,20200101,,"_utf8});
  t_.open("HMP_MKB", {"301,C50.1,20200101,20250314"});
  t_.open("HMP_SPC", {"101,1149,1,20200101,", "101,1150,1,20250301,"});
  record("C50.1", 101, 1149, 1);
  DDATE_END = d(2025, 3, 14);
  CYEARMONTH = "202503";
  EXPECT_TRUE(SEEKHMP_MKB("202503"));
  EXPECT_TRUE(SEEKHMP_SPC("202503", 1));
  EXPECT_TRUE(AERR.empty());
  DDATE_END = d(2025, 3, 31);
  EXPECT_FALSE(SEEKHMP_MKB("202503"));
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].code, 548);
  EXPECT_EQ(AERR[0].detail, cp("(д/нач.действия 01.01.2020, д/оконч.действия 14.03.2025)"_cp));
  AERR.clear();
  record("C50.9", 101, 1149, 1);
  EXPECT_FALSE(SEEKHMP_MKB("202503"));
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].detail, "");  // no row of that model and diagnosis
  AERR.clear();
  // Profiles: 2033 from receive month 202401, 549 before; never at place 14.
  record("C50.1", 101, 1150, 1);
  DDATE_END = d(2025, 2, 28);
  EXPECT_FALSE(SEEKHMP_SPC("202502", 1));
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].code, 2033);
  AERR.clear();
  CYEARMONTH = "202312";
  EXPECT_FALSE(SEEKHMP_SPC("202502", 2));
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].code, 549);
  AERR.clear();
  record("C50.1", 101, 1150, 14);
  EXPECT_FALSE(SEEKHMP_SPC("202502", 1));
  EXPECT_TRUE(AERR.empty());
  // The month-keyed seek: the row beginning on 01.03 applies in March...
  DDATE_END = d(2025, 3, 31);
  EXPECT_TRUE(SEEKHMP_SPC("202503", 1));
  // ...and a row that begins later in the case month hides the one valid earlier in it.
  record("C50.1", 101, 1149, 1);
  su::workspace().close("HMP_SPC");
  t_.open("HMP_SPC", {"101,1149,1,20200101,20250314", "101,1149,1,20250315,"});
  DDATE_END = d(2025, 3, 10);
  CYEARMONTH = "202503";
  EXPECT_FALSE(SEEKHMP_SPC("202503", 1));
  ASSERT_EQ(AERR.size(), 1u);
  EXPECT_EQ(AERR[0].code, 2033);
  EXPECT_EQ(AERR[0].detail, cp("(д/нач.действия 15.03.2025)"_cp));
  AERR.clear();
  EXPECT_TRUE(SEEKHMP_SPC("202502", 1));  // sought with February, the earlier row is met
}

class Ksg : public Classifiers {
 protected:
  void SetUp() override {
    Classifiers::SetUp();
    // USL_OK, KPG_ID, KSG_ID, KSG_NUM, KSG_NUM2, NAME, MODEL, KZ, KOEF_UP, KOEF_UP2, DZP,
    // PARAM_EX, DATE_BEG, DATE_END
    t_.open("KSG", {
        "1,5,12,12,st05.012,Операции на сердце,9,1.5,1.1,1.3,0.5,{IVF=1-3},20200101,"_utf8,
        "1,5,13,st05.013,st05.013,Операции на сосудах,1,2.0,1.0,1.4,0.6,{VOICE=1},20200101,"_utf8,
        "1,18,0,,,Почки,0,1.0,1.0,1.0,0,,20200101,"_utf8,
        "1,20,30,st20.030,,Голос,1,1.0,1.0,1.0,0,{VOICE=1},20200101,20201231"_utf8,
        "1,20,31,st20.031,,Голос новый,1,1.0,1.0,1.0,0,{VOICE=1},20210101,"_utf8,
    });
    t_.open("EXCLIST", {"KOEFUP2,433,,,,МО"_utf8});
    record("I20.0", 0, 0, 1, 1);
  }
};

TEST_F(Ksg, Captions) {
  const Date date = d(2025, 3, 1);
  const std::string k = cp("К "_cp);
  EXPECT_EQ(FSEEKKSG(k, 5, 12, date, 1), cp("  5.    12 Операции на сердце (м.9, st05.012)"_cp));
  EXPECT_EQ(FSEEKKSG(k, 5, 12, date, 0), cp("Операции на сердце (м.9)"_cp));
  EXPECT_EQ(FSEEKKSG(k, 18, 0, date, 1), cp(" 18.       Нефрология"_cp));
  EXPECT_EQ(FSEEKKSG(k, 5, 99, date, 1), "  5.    99 ***");
  EXPECT_EQ(FSEEKKSG(k, 7, 0, date, 1), "  7.       ***");
  EXPECT_EQ(FSEEKKSG(k, 5, 99, date, 0), "");
  // Another purpose is another care condition; before 01.10.2016 the condition is 0.
  EXPECT_EQ(FSEEKKSG("Д "_cp, 5, 12, date, 0), "");
  EXPECT_EQ(FSEEKKSG(k, 5, 12, d(2016, 9, 30), 0), "");
}

TEST_F(Ksg, AttributesAndTheRaisingCoefficient) {
  const std::string k = cp("К "_cp);
  WorkArea& ksg = su::workspace().at("KSG");
  ksg.goTo(3);
  // Model 9 at MO 433 of the exception list: KOEF_UP2 from 01.02.2021.
  EXPECT_EQ(FSEEKKSG2(k, 12, d(2021, 2, 1), 5, false, 433), Value(1.3));
  EXPECT_EQ(FSEEKKSG2(k, 12, d(2021, 1, 31), 5, false, 433), Value(1.1));
  EXPECT_EQ(FSEEKKSG2(k, 12, d(2021, 2, 1), 5, false, 434), Value(1.1));
  EXPECT_EQ(FSEEKKSG2(k, 13, d(2021, 2, 1), 5, true, 434), Value(1.4));  // closed territory
  EXPECT_EQ(FSEEKKSG2(k, 13, d(2021, 2, 1), 5, false, 433), Value(1.0));  // model 1
  EXPECT_EQ(ksg.order(), 1);
  EXPECT_EQ(ksg.recNo(), 3);
  const Value all = FSEEKKSG2(k, 12, d(2025, 1, 1), 0);
  ASSERT_TRUE(all.isArray());
  ASSERT_EQ(all.items().size(), 5u);
  EXPECT_EQ(all.items()[0], Value(1.5));
  EXPECT_EQ(all.items()[1], Value(1.1));
  EXPECT_EQ(all.items()[2], Value(0.5));
  EXPECT_EQ(all.items()[3], Value("{IVF=1-3}"));
  EXPECT_EQ(all.items()[4], Value("st05.012"));
  EXPECT_EQ(FSEEKKSG2(k, 12, d(2025, 1, 1), 1), Value(1.5));
  EXPECT_EQ(FSEEKKSG2(k, 12, d(2025, 1, 1), 2), Value(5));
  EXPECT_EQ(FSEEKKSG2(k, 12, d(2025, 1, 1), 3),
            Value(cp("12(st05.012) 'Операции на сердце', мод.9"_cp)));
  EXPECT_EQ(FSEEKKSG2(k, 13, d(2025, 1, 1), 3),
            Value(cp("st05.013(st05.013) 'Операции на сосудах', мод.1 (код 13)"_cp)));
  EXPECT_EQ(FSEEKKSG2(k, 12, d(2025, 1, 1), 4), Value("12"));
  EXPECT_EQ(FSEEKKSG2(k, 12, d(2025, 1, 1), 6), Value("{IVF=1-3}"));
  EXPECT_EQ(FSEEKKSG2(k, 12, d(2025, 1, 1), 7), Value("st05.012"));
  // A group missing from the table.
  EXPECT_EQ(FSEEKKSG2(k, 77, d(2025, 1, 1), 3), Value(""));
  EXPECT_EQ(FSEEKKSG2(k, 77, d(2025, 1, 1), 1), Value(0));
  const Value none = FSEEKKSG2(k, 77, d(2025, 1, 1), 0);
  ASSERT_TRUE(none.isArray());
  EXPECT_EQ(none.items()[3], Value(""));
}

TEST_F(Ksg, ScansByParameter) {
  EXPECT_EQ(FSEEKKSG3(20, "{VOICE=1}", d(2025, 1, 1)), 31);
  EXPECT_EQ(FSEEKKSG3(20, "{VOICE=1}", d(2020, 6, 1)), 30);
  EXPECT_EQ(FSEEKKSG3(5, "{EKO", d(2025, 1, 1)), 0);
  EXPECT_EQ(FSEEKKSG4(5, "{IVF", "}", Value(2), "N", d(2025, 1, 1)), 12);
  EXPECT_EQ(FSEEKKSG4(5, "{IVF", "}", Value(4), "N", d(2025, 1, 1)), 0);
  EXPECT_EQ(FSEEKKSG4(5, "{VOICE", "}", Value("1"), "C", d(2025, 1, 1)), 13);
}

// The families: every table opened from the classifier directory with its indexes under the
// family's message, and closed again.
TEST(ClassifierFamilies, OpenAndClose) {
  std::string root;
  testsupport::makeScratchInstall(root, "rcfam");
  const std::string eco = root + "/c/ECO";
  std::filesystem::create_directories(eco);
  su::resetGlobals();
  rc::resetReceiveState();
  su::CPATHECO = "C:\\ECO\\";
  const char* oncology[] = {"N001", "N002", "N003", "N004", "N005", "N006", "N007",
                            "N008", "N009", "N010", "N011", "N012", "N013", "N014",
                            "N015", "N016", "N017", "N018", "N019", "N020", "N021"};
  const char* drugs[] = {"V031", "V032", "V036", "UNITS", "GMDN", "PVLP"};
  const char* rehab[] = {"REABSPC", "REABUSL", "IROKSO"};
  // A few rows of each classifier, in the dictionary's field order.
  const std::map<std::string, std::vector<std::string>> rows = {
      {"N001", {"1,Отказ от лечения,20180101,"_utf8, "2,Противопоказания,20180101,"_utf8}},
      {"N002", {"1,C50,I,20180101,"}},
      {"N003", {"1,C50,T1,20180101,"}},
      {"N004", {"1,C50,N0,20180101,"}},
      {"N005", {"1,C50,M0,20180101,"}},
      {"N006", {"1,C50,1,1,1,1,20180101,"}},
      {"N007", {"1,Тип опухоли,20180101,"_utf8}},
      {"N008", {"1,1,Эпителиальный,20180101,"_utf8}},
      {"N009", {"1,C50,1,20180101,"}},
      {"N010", {"1,HER2,Рецептор HER2,20180101,"_utf8}},
      {"N011", {"1,1,0,Отрицательный,20180101,"_utf8}},
      {"N012", {"1,C50,1,20180101,"}},
      {"N013", {"1,Хирургическое лечение,20180101,"_utf8}},
      {"N014", {"1,Первичной опухоли,20180101,"_utf8}},
      {"N015", {"1,Первая линия,20180101,"_utf8}},
      {"N016", {"1,Первый цикл линии,20180101,"_utf8}},
      {"N017", {"1,Первичной опухоли,20180101,"_utf8}},
      {"N018", {"0,Первичное лечение,20180101,"_utf8}},
      {"N019", {"1,Определение тактики,20180101,"_utf8}},
      {"N020", {"000001,Абемациклиб,20180101,"_utf8}},
      {"N021", {"1,sh0001,000001,000001.1,20180101,", "2,sh0001,000002,000002.1,20180101,"}},
      {"V031", {"1,Противоопухолевые,1,20200101,"_utf8}},
      {"V032", {"1,Схема лечения 1,20200101,"_utf8}},
      {"V036", {"A16.12.004,Имплантация,1,,20200101,"_utf8}},
      {"UNITS", {"1,мг,20200101,"_utf8}},
      {"GMDN", {"100001,Стент,1,20200101,"_utf8}},
      {"PVLP", {"1,Внутривенно,,20200101,"_utf8}},
      {"REABSPC", {"1149,1,Реабилитация,ЛФК,1,5,1,20220601,"_utf8}},
      {"REABUSL", {"1149,A19.23.002,1,20220601,"}},
      {"IROKSO", {"22,3,ШРМ 3"_utf8}},
  };
  for (const auto& [alias, r] : rows) rctest::RcTables::make(alias, r, eco);

  std::string lines;
  plat::con::LineConsole con(std::tmpfile(), [&](std::string_view l) { lines += std::string(l); });
  plat::con::ConsoleScope scope(con);
  fw::setBatchMode(true);
  auto& ws = su::workspace();
  EXPECT_TRUE(POPEN_N());
  EXPECT_EQ(lines, cp("Сообщение\r\nОткрытие классификаторов по онкологии\r\n"_cp));
  for (const char* a : oncology) EXPECT_TRUE(ws.isOpen(a)) << a;
  EXPECT_EQ(ws.at("N021").orderCount(), 6);
  EXPECT_EQ(ws.at("N002").orderCount(), 2);
  EXPECT_EQ(ws.at("N012").orderCount(), 2);
  EXPECT_EQ(ws.at("N001").orderCount(), 1);
  // Every row is found by its first order's key; the date-valid look-ups find their codes.
  auto findsItsRows = [&](const char* alias) {
    plat::db::WorkArea& a = ws.at(alias);
    a.goTo(1);
    const std::string key = a.currentKey(1);
    EXPECT_TRUE(a.seekKey(key)) << alias;
  };
  for (const char* a : oncology) findsItsRows(a);
  const Date date = d(2025, 3, 1);
  EXPECT_TRUE(FSEEKN001("N013", "1", "ID_TLECH", date));
  EXPECT_TRUE(FSEEKN001("N019", " 1", "ID_CONS", date));
  EXPECT_FALSE(FSEEKN001("N019", "1", "ID_CONS", date));  // not in the field's width
  EXPECT_TRUE(FSEEKN020("N020", "000001", "ID_LEKP", date));
  EXPECT_FALSE(FSEEKN020("N020", "000002", "ID_LEKP", date));
  EXPECT_TRUE(FSEEKN008("N008", "1", "1", "ID_MRF", "ID_R_M", date));
  EXPECT_TRUE(FSEEKN008("N011", "1", "1", "ID_IGH", "ID_R_I", date));
  EXPECT_FALSE(FSEEKN008("N011", "1", "2", "ID_IGH", "ID_R_I", date));
  EXPECT_TRUE(FSEEKN018("0"));
  PCLOSE_N();
  EXPECT_TRUE(ws.aliases().empty());

  lines.clear();
  EXPECT_TRUE(POPEN_H());
  EXPECT_EQ(lines, cp("Сообщение\r\nОткрытие справочников V031, V032, V036, UNITS, GMDN, PVLP\r\n"_cp));
  for (const char* a : drugs) EXPECT_TRUE(ws.isOpen(a)) << a;
  for (const char* a : drugs) findsItsRows(a);
  PCLOSE_H();
  EXPECT_TRUE(ws.aliases().empty());

  lines.clear();
  CYEARMONTH = "202205";  // before the rehabilitation family
  EXPECT_TRUE(POPEN_R());
  EXPECT_TRUE(ws.aliases().empty());
  CYEARMONTH = "202206";
  EXPECT_TRUE(POPEN_R());
  EXPECT_EQ(lines, cp("Сообщение\r\nОткрытие справочников REABSPC, REABUSL, IROKSO\r\n"_cp));
  for (const char* a : rehab) EXPECT_TRUE(ws.isOpen(a)) << a;
  for (const char* a : rehab) findsItsRows(a);
  PCLOSE_R();
  EXPECT_TRUE(ws.aliases().empty());
  PCLOSE_R();  // closing a closed family does nothing

  fw::setBatchMode(false);
  ws.closeAll();
  rc::resetReceiveState();
  testsupport::removeScratchInstall(root);
}

}  // namespace
