// tests/startup/access/lookups_test.cpp: the reference look-ups with their fallbacks, the data tests
// of the sums tables and the validity rules of the reference tables.
#include <gtest/gtest.h>

#include "startup/lookups.hpp"
#include "startup/reftables.hpp"
#include "tests/startup/access/fixture.hpp"

namespace sutest {
namespace {

using plat::Date;

const char* kLpu =
    "NPP:N:4,NPPPREV:N:4,NAME:C:60\n"
    "10,0,г. Северогорск\n"_utf8
    "101,10,Первая больница \n"_utf8
    "27,0,Районы области\n"_utf8
    "2701,27,Дальний район\n"_utf8
    "2711,2701,ЦРБ Дальнего района\n"_utf8
    "50,51,Петля А\n"_utf8
    "51,50,Петля Б\n"_utf8
    "60,61,Без родителя\n"_utf8;

class Lookups : public Access {
 protected:
  void SetUp() override {
    open("LPU", kLpu, {"STR(NPP,4)"});
    su::setHomeRegion("56");
  }
};

TEST_F(Lookups, TerritoriesAndNames) {
  struct Case {
    int mo;
    std::string_view lpu, ter, terLpu;
    int terCode;
  } cases[] = {
      {101, "Первая больница"_cp, "г. Северогорск"_cp, "г. Северогорск, Первая больница"_cp, 10},
      {10, "г. Северогорск"_cp, "г. Северогорск"_cp, "г. Северогорск, г. Северогорск"_cp, 10},
      {2711, "ЦРБ Дальнего района"_cp, "Районы области"_cp,
       "Районы области, ЦРБ Дальнего района"_cp, 27},
      {999, " 999", "", "", 0},
      {50, "Петля А"_cp, "", "", 0},       // a parent chain that loops
      {60, "Без родителя"_cp, "", "", 0},  // a missing parent
  };
  for (const Case& c : cases) {
    EXPECT_EQ(su::SEEKLPU(c.mo), c.lpu) << c.mo;
    EXPECT_EQ(su::SEEKTER(c.mo), c.ter) << c.mo;
    su::NamedCode t = su::SEEKTER(c.mo, true);
    EXPECT_EQ(t.name, c.ter) << c.mo;
    EXPECT_EQ(t.code, c.terCode) << c.mo;
    EXPECT_EQ(su::SEEKTERLPU(c.mo), c.terLpu) << c.mo;
  }
}

// A look-up inside a caller's walk of the same table leaves the walk where it was, in its order.
TEST_F(Lookups, LookupInsideAWalkLeavesTheWalk) {
  auto& lpu = su::workspace().at("LPU");
  lpu.setOrder(0);
  std::vector<int> walked;
  for (lpu.goTop(); !lpu.eof(); lpu.skip()) {
    su::SEEKTERLPU(int(lpu.get("NPP").number()));
    EXPECT_EQ(lpu.order(), 0);
    walked.push_back(int(lpu.recNo()));
  }
  EXPECT_EQ(walked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Settlements: the MO from GRP_ID in a small LPU table and from NPPLPU in one of more than 500
// rows (the header's count); missing codes of the home region and of another.
TEST_F(Lookups, Settlements) {
  open("SPIMNS",
       "KOD_KL:C:11,NPPLPU:N:4,GRP_ID:N:4\n"
       "56000000001,2711,101\n"
       "56000000002,0,0\n",
       {"KOD_KL"});
  EXPECT_EQ(su::SEEKCITY1("56000000001").name, "Первая больница"_cp);
  EXPECT_EQ(su::SEEKCITY1("56000000001").code, 101);
  EXPECT_EQ(su::SEEKCITY1("56000000002").name, " Безадресные"_cp);
  su::CityCode home = su::SEEKCITY1("56000000099");
  EXPECT_EQ(home.name, "56000000099");
  EXPECT_EQ(home.code, 56000000099LL);
  su::CityCode other = su::SEEKCITY1("77000000001");
  EXPECT_EQ(other.name, " Др.регионы"_cp);
  EXPECT_EQ(other.code, -1);

  std::string big = "NPP:N:4,NPPPREV:N:4,NAME:C:60\n2711,0,Big\n";
  for (int i = 1; i <= 500; ++i) big += std::to_string(3000 + i) + ",0,X\n";
  su::workspace().close("LPU");
  open("LPU", big, {"STR(NPP,4)"});
  ASSERT_EQ(su::workspace().at("LPU").lastRec(), 501u);
  EXPECT_EQ(su::SEEKCITY1("56000000001").code, 2711);
  EXPECT_EQ(su::SEEKCITY1("56000000001").name, "Big");
}

// High-tech care: the model from HMP_MOD before 2020 and from V022 after; a V018 kind valid by
// months; the methods by kind on the first day of the month; HMP_P17 by whole dates.
TEST_F(Lookups, HighTechCare) {
  open("HMP_MOD", "ID:N:5,NAME:C:50\n7,Old model\n", {"STR(ID,5)"});
  open("V022", "IDMPAC:N:5,MPACNAME:C:50,DATEBEG:D,DATEEND:D\n7,New model,20200101,\n",
       {"STR(IDMPAC,5)+DTOS(DATEBEG)"});
  EXPECT_EQ(su::SEEKMOD_HMP(7, "201912"), "Old model");
  EXPECT_EQ(su::SEEKMOD_HMP(7, "202001"), "New model");
  EXPECT_EQ(su::SEEKMOD_HMP(8, "202001"), "    8");

  open("V018",
       "IDHVID:C:12,HVIDNAME:C:50,DATEBEG:D,DATEEND:D\n"
       "01.00.001,Kind one,20240101,20250315\n"
       "01.00.002,Kind two,20250420,\n",
       {"IDHVID+DTOS(DATEBEG)"});
  EXPECT_EQ(su::SEEKVID_HMP("01.00.001", "202503"), "Kind one");
  EXPECT_EQ(su::SEEKVID_HMP("01.00.001", "202504"), "01.00.001");
  EXPECT_EQ(su::SEEKVID_HMP("01.00.001", "202312"), "01.00.001");
  EXPECT_EQ(su::SEEKVID_HMP("01.00.002", "202504"), "Kind two");  // begins later that month
  EXPECT_EQ(su::SEEKVID_HMP("01.00.002", "202503"), "01.00.002");
  EXPECT_EQ(su::SEEKVID_HMP("01.00.00", "202503"), "01.00.00");

  open("V019",
       "IDHM:N:4,HVID:C:12,HMNAME:C:50,DATEBEG:D,DATEEND:D\n"
       "12,01.00.001,Ended,20200101,20241231\n"
       "12,01.00.001,Method,20250101,\n"
       "12,01.00.0011,Other kind,20200101,\n",
       {"STR(IDHM,4)+HVID+DTOS(DATEBEG)"});
  EXPECT_EQ(su::SEEKMET_HMP(12, "01.00.001", "202503"), "12 Method");
  EXPECT_EQ(su::SEEKMET_HMP(12, "01.00.001", "201912"), "12");
  EXPECT_EQ(su::SEEKMET_HMP(13, "01.00.001", "202503"), "13");

  open("HMP_P17", "ID:N:2,NAME:C:50,DATEBEG:D,DATEEND:D\n3,Kind 3,20240101,20241231\n",
       {"STR(ID,2)+DTOS(DATEBEG)"});
  EXPECT_EQ(su::SEEKHMP_P17(3, Date::fromYmd(2024, 12, 31)), " 3 Kind 3");
  EXPECT_EQ(su::SEEKHMP_P17(3, Date::fromYmd(2025, 1, 1)), " 3");
  EXPECT_EQ(su::SEEKLECH_HMP(4), "хир. и(или) луч."_cp);
  EXPECT_EQ(su::SEEKLECH_HMP(9), "9");
}

TEST_F(Lookups, ResearchesPurposesStandards) {
  open("RSRCH", "RSRCH_ID:C:10,NAME:C:50\nA1,Research \nA10,Other\n", {"RSRCH_ID"});
  open("CNDPTAR", "RSRCH_ID:C:10,COND_ID:N:3,SHORTNAME:C:30\nA1,5,cond \n",
       {"RSRCH_ID+STR(COND_ID,3)"});
  EXPECT_EQ(su::SEEKRSRCH("A1"), "Research");
  EXPECT_EQ(su::SEEKRSRCH("A1", 5), "Research(cond)");
  EXPECT_EQ(su::SEEKRSRCH("A1", 6), "Research");
  EXPECT_EQ(su::SEEKRSRCH(" B2 "), "B2");

  open("PURP", "PLACE:N:2,PURPOSE:C:2,COMMENT:C:20\n1,1,Disease\n", {"STR(PLACE,2)+PURPOSE"});
  EXPECT_EQ(plat::rtrim(su::FSEEKPURP(1, "1 ")), "Disease");
  EXPECT_EQ(su::FSEEKPURP(2, "1 "), "1 ");

  open("MES", "MES_ID:N:2,NAME:C:50\n4,Standard\n", {"STR(MES_ID,2)"});
  open("MES_MOD", "MES_ID:N:2,MODEL_ID:N:2,MODEL_NAME:C:50\n4,1,First\n",
       {"STR(MES_ID,2)+STR(MODEL_ID,2)"});
  EXPECT_EQ(su::SEEKMES(4), "Standard");
  EXPECT_EQ(su::SEEKMES(4, 1), "Standard (модель First)"_cp);
  EXPECT_EQ(su::SEEKMES(4, 2), "Standard (модель  2)"_cp);
  EXPECT_EQ(su::SEEKMES(5), " 5");
}

// A row holds data only through its sums: the flow and the key fields do not count, nor do the
// advance and the debts carried over, nor the change stamp.
TEST_F(Lookups, SumsRowsHoldData) {
  const std::string head =
      "YEAR:N:4,NPPLPU:N:4,MONTH:N:2,STAC:N:1,TYP_STAC:N:1,SMOFIN:N:2,SMO:N:2,POP:N:1,FIN_FLOW:N:2,"
      "AVANS:N:15:2,DOLGPREV:N:15:2,DOLGPREVFD:N:15:2,DOLGPREPAR:N:15:2,MEE:N:15:2,NOPURP:N:15:2,"
      "FSS:N:15:2,FONDODER:N:15:2,NOLICEN:N:15:2,DOPFIN:N:15:2,DELDOLGFD:N:15:2,S_FACT:N:15:2,"
      "PR_FINISH:N:1,NPPOPER:N:3,DATEZAP:D,TIMEZAP:C:8\n";
  // Key and flow, then AVANS .. S_FACT (12), PR_FINISH and the stamp.
  auto row = [](std::vector<std::string> money, std::string finish, std::string stamp) {
    money.resize(12);
    std::string r = "2024,101,1,0,2,57,57,2,8";
    for (const auto& m : money) r += "," + m;
    return r + "," + finish + "," + stamp + "\n";
  };
  auto& s = open("SUMSMO", head + row({}, "1", "3,20240105,10:00:00") +
                               row({"", "", "", "", "1.00"}, "", ",,") +
                               row({"5", "6", "7"}, "", ",,") + row({"", "", "", "0.01"}, "", ",,"));
  std::vector<bool> got;
  for (s.goTop(); !s.eof(); s.skip()) got.push_back(su::FSUMSMO());
  EXPECT_EQ(got, (std::vector<bool>{false, true, false, true}));
  EXPECT_FALSE(su::FSUMSMO());  // at the end

  auto& m = open("SUMSMOM",
                 "YEAR:N:4,NPPLPU:N:4,MONTH:N:2,STAC:N:1,TYP_STAC:N:1,SMOFIN:N:2,SMO:N:2,POP:N:1,"
                 "NOPURP14:N:15:2,MEETF:N:15:2,NPPOPER:N:3,DATEZAP:D,TIMEZAP:C:8\n"
                 "2012,101,1,0,0,57,57,1,,,3,20120105,10:00:00\n"
                 "2012,101,1,0,0,57,57,1,,2.50,,,\n");
  m.goTop();
  EXPECT_FALSE(su::FSUMSMOM());
  m.skip();
  EXPECT_TRUE(su::FSUMSMOM());
}

TEST_F(Lookups, TariffExceptions) {
  open("TAREX",
       "TAR_TYP:N:2,COD_LPU:C:4,DATE_TAR:D\n"
       " 5, 101,20250301\n"
       " 5,2711,20250101\n"
       " 6,  10,20250101\n",
       {"STR(TAR_TYP,2)+COD_LPU+DTOS(DATE_TAR)"});
  EXPECT_TRUE(su::SEEKTAREX1(5, "202503", 0, 10, 0));   // MO 101 of territory 10 from March
  EXPECT_FALSE(su::SEEKTAREX1(5, "202502", 0, 10, 0));  // not yet in February
  EXPECT_TRUE(su::SEEKTAREX1(5, "202502", 0, 27, 0));   // 2711 in a district of 27
  EXPECT_TRUE(su::SEEKTAREX1(5, "202502", 27, 2701, 0));
  EXPECT_TRUE(su::SEEKTAREX1(5, "202503", 1, 101, 0));  // the MO itself
  EXPECT_FALSE(su::SEEKTAREX1(6, "202503", 0, 10, 0));
  EXPECT_TRUE(su::SEEKTAREX2(5, "202503", 0, 101, 0));
  EXPECT_TRUE(su::SEEKTAREX2(5, "202503", 10, 0, 1));
  su::LRAION = true;
  EXPECT_TRUE(su::SEEKTAREX2(5, "202502", 0, 0, 1));
  su::LRAION = false;
}

// The validity rules of the reference tables.
TEST(RefTables, ValidityRules) {
  const Date d31 = Date::fromYmd(2024, 12, 31), j1 = Date::fromYmd(2025, 1, 1);
  const Date b24 = Date::fromYmd(2024, 1, 1);
  EXPECT_TRUE(su::validInYear(Date::fromYmd(2019, 6, 1), Date(), 2031));
  EXPECT_FALSE(su::validInYear(Date::fromYmd(2019, 6, 1), Date(), 2018));
  EXPECT_TRUE(su::validInYear(Date::fromYmd(2019, 6, 1), Date::fromYmd(2024, 1, 1), 2024));
  EXPECT_FALSE(su::validInYear(Date::fromYmd(2019, 6, 1), Date::fromYmd(2023, 12, 31), 2024));
  EXPECT_TRUE(su::lpuHistApplies(b24, j1, d31));
  EXPECT_FALSE(su::lpuHistApplies(b24, j1, j1));
  EXPECT_FALSE(su::lpuHistApplies(b24, Date(), d31));
  EXPECT_TRUE(su::smoHistApplies(b24, d31, d31));
  EXPECT_FALSE(su::smoHistApplies(b24, d31, j1));
  EXPECT_FALSE(su::smoHistApplies(b24, Date(), d31));
  EXPECT_TRUE(su::validOn(b24, Date(), j1));
  EXPECT_TRUE(su::validOn(b24, d31, d31));
  EXPECT_FALSE(su::validOn(j1, Date(), d31));
}

}  // namespace
}  // namespace sutest
