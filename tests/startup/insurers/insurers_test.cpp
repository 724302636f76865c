// tests/startup/insurers/insurers_test.cpp: the insurer look-ups, the FinancingCode display text,
// the reassignment and population rules and the contract search with its cache.
#include <gtest/gtest.h>

#include "startup/insurers.hpp"
#include "tests/startup/access/fixture.hpp"

namespace sutest {
namespace {

using plat::Date;

// Column line that smo() puts in front of its rows, so the values of a row follow this order.
// "39,Бывшая,1,20231231,57,20241231,T,0" is insurer 39 in group 1, ended on 31.12.2023, assigned
// to 57 until 31.12.2024, with PRIZN_OLD true and PRIZN_POP 0. An empty value leaves its date or
// number blank.
const char* kSmoHead =
    "NPP:N:2:0,NAME:C:60,GRP:C:1,DATE_END:D,SMO_ASSIGN:N:2:0,END_ASSIGN:D,PRIZN_OLD:L,"
    "PRIZN_POP:N:2:0\n";
// "0,57,99,2,1,2025,1,0,0" is a contract with payer 57 for insurer code 99, kind 2, population 1,
// from January 2025; a YEAREND of 0 leaves it open. The expected codes below join SMOFIN, POP and
// SMO, so this row reads as "57_1_99".
const char* kFnsHead =
    "NPPLPU:N:4:0,SMOFIN:N:2:0,SMO:N:2:0,STAC:N:1:0,POP:N:1:0,YEARBEG:N:4:0,MONTHBEG:N:2:0,"
    "YEAREND:N:4:0,MONTHEND:N:2:0\n";
// The blank dates of 46 and EXECSMO leave those entries unbounded, while SMOPOP, SPECWORK and
// SMOREPR are tested on both sides of their dates. Moving a date here changes the expected results
// of several tests.
const char* kExcList =
    "LIST:C:10,CODE:N:6:0,VALUE:C:20,DATE_BEG:D,DATE_END:D,COMMENT:C:60\n"
    "SMOASSIGN,46,,,,x\n"
    "SMOPOP,42,1,20110101,20171231,x\n"
    "SMOPOP,1,2,20190101,,x\n"
    "SPECWORK,1202,42-45,20110201,20110301,x\n"
    "SMOREPR,42,,20110401,,x\n"
    "EXECSMO,57,,,,x\n"
    "EXECSMO,3,,,,x\n";

class Insurers : public Access {
 protected:
  // The working year is a global that some tests overwrite with 2009, 2011 and others, so each
  // test starts again from 2025.
  void SetUp() override { su::CFILEYEAR = "2025"; }
  // The position in the key list is the order number: order 1 is the code padded to two
  // characters, order 2 the group and name.
  void smo(const std::string& rows) {
    open("SMO", std::string(kSmoHead) + rows, {"STR(NPP,2)", "GRP+UPPER(NAME)"});
  }
  // The first key holds neither payer nor dates, so several contracts may share one key; the
  // search then has to choose among them by period and row order.
  void fns(const std::string& rows) {
    open("FNS", std::string(kFnsHead) + rows,
         {"STR(NPPLPU,4)+STR(SMO,2)+STR(STAC,1)+STR(POP,1)", "STR(NPPLPU,4)+STR(SMOFIN,2)"});
  }
  void hist(const std::string& rows) {
    open("SMOHIST", "NPP:N:2:0,DATE_BEG:D,DATE_END:D,PRIZN_POP:N:2:0\n" + rows,
         {"STR(NPP,2)+DTOS(DATE_BEG)"});
  }
  void exclist() { open("EXCLIST", kExcList, {"LIST+STR(CODE,6)+DTOS(DATE_BEG)"}); }
  // Turns the result into a type that compares both codes in one expectation and prints them
  // together on failure.
  static std::pair<std::string, std::string> pair(const su::FinancingPair& p) {
    return {p.working, p.nonWorking};
  }
};

// Two insurers without an end date and with PRIZN_POP 2, which lets both the working and the
// non-working code be filled. Cases that need an ended insurer append a row for 39 to this text.
const char* kLive = "3,Приморье-Мед,0,,,,F,2\n57,Северная защита,0,,,,F,2\n"_utf8;

TEST_F(Insurers, NamesAndDisplayTexts) {
  smo(kLive);
  EXPECT_EQ(su::SEEKSMO(57), "Северная защита"_cp);
  EXPECT_EQ(su::SEEKSMO(12), "12");
  // A code without a row comes back as its number padded to two characters, hence the leading
  // space; only the second argument turns 0 into a name.
  EXPECT_EQ(su::SEEKSMO(0), " 0");
  EXPECT_EQ(su::SEEKSMO(0, true), "Незастрахованные"_cp);
  // The middle number gives the text before the comma (0 раб, 1 нераб, 2 nothing) and the last
  // number the text after it. "57_2_98" therefore starts its bracket with a bare comma, and " 3_2_
  // 3", the insurer's own contract for both populations, has no bracket at all.
  struct Case {
    std::string code;
    std::string_view text;
  } cases[] = {
      {"57_0_99", "Северная защита (раб,СМП всех СМО)"_cp},
      {" 3_2_ 3", "Приморье-Мед"_cp},
      {"57_1_57", "Северная защита (нераб)"_cp},
      {"57_2_98", "Северная защита (,СМП всех СМО+незастрах.)"_cp},
      {"57_0_57", "Северная защита (раб)"_cp},
      {"12_2_96", "12 (,СМП действ.СМО)"_cp},
      {"-1", "Неидентифицированные "_cp},
  };
  for (const Case& c : cases) EXPECT_EQ(su::SEEKSMOFIN(c.code), c.text) << c.code;
}

// The contract search, table of cases (2025, March, polyclinic unless the case says otherwise).
TEST_F(Insurers, ContractSearch) {
  // The extra value is the speciality number or the representative mark "D"; {} passes an empty
  // value. Kind 1 matches contracts with STAC 0 and kind 2 those with STAC 1, while STAC 2 serves
  // both. "-1" means no contract was found. In the second case both rows are valid in March for
  // the working population, and the later row wins although it began earlier, giving " 3_0_57"
  // with the payer padded to two.
  struct Case {
    std::string name, smoRows, fnsRows, year;
    int month, insurer, kind;
    plat::Value extra;
    std::string working, nonWorking;
  } cases[] = {
      {"only 57 all insurers non-working", kLive, "0,57,99,2,1,2025,1,0,0\n", "2025", 3, 57, 1, {},
       "-1", "57_1_99"},
      {"two valid rows of one key: the later wins", kLive,
       "0,57,57,2,0,2025,1,0,0\n0,3,57,2,0,2024,1,0,0\n", "2025", 3, 57, 1, {}, " 3_0_57", "-1"},
      {"a row not yet begun and a row ended are skipped", kLive,
       "0,57,57,2,2,2025,4,0,0\n0,3,57,2,2,2024,1,2025,2\n0,57,57,0,2,2025,3,2025,3\n", "2025", 3,
       57, 1, {}, "57_2_57", "57_2_57"},
      {"own kind after both kinds", kLive, "0,57,57,1,2,2025,1,0,0\n", "2025", 3, 57, 2, {},
       "57_2_57", "57_2_57"},
      {"the population first, then all", kLive, "0,3,57,2,2,2025,1,0,0\n0,57,57,2,0,2025,1,0,0\n",
       "2025", 3, 57, 1, {}, "57_0_57", " 3_2_57"},
      {"ended before the month, successor with open assignment",
       std::string(kLive) + "39,Бывшая,1,20231231,57,,F,2\n"_utf8, "0,57,57,2,2,2019,1,0,0\n0,39,39,2,2,2019,1,0,0\n",
       "2025", 3, 39, 1, {}, "57_2_57", "57_2_57"},
      {"assignment ended before the month: the first insurer's",
       std::string(kLive) + "39,Бывшая,1,20231231,57,20241231,F,2\n"_utf8,
       "0,57,57,2,2,2019,1,0,0\n0,39,39,2,2,2019,1,0,0\n", "2025", 3, 39, 1, {}, "39_2_39",
       "39_2_39"},
      {"former insurer: 97 for the working, 99 for the non-working",
       std::string(kLive) + "39,Бывшая,1,20231231,,,T,2\n"_utf8,
       "0,39,39,2,2,2019,1,0,0\n0,57,97,2,0,2024,1,0,0\n0,57,99,2,1,2024,1,0,0\n", "2025", 3, 39, 1,
       {}, "57_0_97", "57_1_99"},
      {"attribute 0 fills only the non-working", "57,Северная защита,0,,,,F,0\n"_utf8,
       "0,57,57,2,2,2019,1,0,0\n", "2025", 3, 57, 1, {}, "-1", "57_2_57"},
      {"attribute 1 fills only the working", "57,Северная защита,0,,,,F,1\n"_utf8,
       "0,57,57,2,2,2019,1,0,0\n", "2025", 3, 57, 1, {}, "57_2_57", "-1"},
      {"uninsured: first rows of 98 and 97", kLive,
       "0,57,98,2,1,2019,1,0,0\n0,3,98,2,1,2019,1,0,0\n0,3,97,2,0,2019,1,0,0\n", "2025", 3, 0, 1, {},
       " 3_0_97", "57_1_98"},
      {"uninsured without a 97 working contract", kLive, "0,57,98,2,1,2019,1,0,0\n", "2025", 3, 0,
       1, {}, "-1", "57_1_98"},
      {"42, hospital, 02.2011, speciality 1202", "42,Сорок два,0,,,,F,2\n"_utf8,
       "0,42,42,2,0,2011,1,0,0\n0,42,42,2,1,2011,1,0,0\n", "2011", 2, 42, 2, 1202, "42_0_42",
       "42_0_42"},
      {"42, hospital, 02.2011, another speciality", "42,Сорок два,0,,,,F,2\n"_utf8,
       "0,42,42,2,0,2011,1,0,0\n0,42,42,2,1,2011,1,0,0\n", "2011", 2, 42, 2, 1001, "42_0_42",
       "-1"},
      {"42, representative from April 2011", "42,Сорок два,0,,,,F,2\n"_utf8,
       "0,42,42,2,0,2011,1,0,0\n0,42,42,2,1,2011,1,0,0\n", "2011", 5, 42, 1, "D", "42_0_42",
       "42_0_42"},
      {"before 2010 the MO's own contracts", kLive, "1,57,57,2,2,2009,1,0,0\n0,3,57,2,2,2009,1,0,0\n",
       "2009", 3, 57, 1, {}, "57_2_57", "57_2_57"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds the same three tables with its own rows, so those of the previous case are
    // closed first.
    su::workspace().closeAll();
    smo(c.smoRows);
    fns(c.fnsRows);
    exclist();
    su::CFILEYEAR = c.year;
    // The cache must be new for each case: many of them ask for the same month, insurer and kind,
    // and a shared one would answer with the contracts of an earlier case.
    su::FinanceCache cache;
    EXPECT_EQ(pair(su::GETFINANS(cache, true, 1, c.month, c.insurer, c.kind, c.extra)),
              std::make_pair(c.working, c.nonWorking));
  }
}

// The representative rule: 42 with attribute 1 from 2011 fills the working code only, and a "D"
// record gets it for the non-working population too.
TEST_F(Insurers, RepresentativeRule) {
  smo("42,Сорок два,0,,,,F,2\n"_utf8);
  // The only contract is for the working population, so a non-working code in the answers can come
  // from nothing but the representative rule.
  fns("0,42,42,2,0,2011,1,0,0\n");
  exclist();
  su::CFILEYEAR = "2011";
  su::FinanceCache cache;
  EXPECT_EQ(pair(su::GETFINANS(cache, true, 1, 5, 42, 1, "D")),
            std::make_pair(std::string("42_0_42"), std::string("42_0_42")));
  // Not the cache: a record without a representative gets the stored answer.
  EXPECT_EQ(pair(su::GETFINANS(cache, true, 1, 5, 42, 1, " ")),
            std::make_pair(std::string("42_0_42"), std::string("-1")));
  // Before April 2011 the rule does not apply.
  EXPECT_EQ(pair(su::GETFINANS(cache, true, 1, 3, 42, 1, "D")),
            std::make_pair(std::string("42_0_42"), std::string("-1")));
}

TEST_F(Insurers, CacheAndSearchFlag) {
  smo(kLive);
  fns("0,57,57,2,0,2025,1,0,0\n");
  su::FinanceCache cache;
  EXPECT_EQ(pair(su::GETFINANS(cache, false, 1, 3, 57, 1)), std::make_pair(std::string("-1"), std::string("-1")));
  // Had the call without a search stored its "-1", the next call would get that instead of finding
  // the contract.
  EXPECT_TRUE(cache.rows.empty());
  EXPECT_EQ(su::GETFINANS(cache, true, 1, 3, 57, 1).working, "57_0_57");
  // A contract added between two calls of one receive is not seen, nor by the uninsured row.
  EXPECT_EQ(su::GETFINANS(cache, true, 1, 3, 0, 1).working, "-1");
  auto& f = su::workspace().at("FNS");
  ASSERT_TRUE(f.append());
  // NPPLPU, YEAREND and MONTHEND are left unset and act like the zeros of the CSV rows: a contract
  // for every MO without an end.
  f.put("SMOFIN", 3); f.put("SMO", 57); f.put("STAC", 2); f.put("POP", 2);
  f.put("YEARBEG", 2025); f.put("MONTHBEG", 1);
  ASSERT_TRUE(f.append());
  f.put("SMOFIN", 3); f.put("SMO", 97); f.put("STAC", 2); f.put("POP", 0);
  f.put("YEARBEG", 2025); f.put("MONTHBEG", 1);
  f.commit();
  EXPECT_EQ(su::GETFINANS(cache, true, 1, 3, 57, 1).nonWorking, "-1");
  EXPECT_EQ(su::GETFINANS(cache, true, 1, 3, 0, 1).working, "-1");
  // Another month, and a fresh receive, see it.
  EXPECT_EQ(su::GETFINANS(cache, true, 1, 4, 57, 1).nonWorking, " 3_2_57");
  su::FinanceCache fresh;
  EXPECT_EQ(su::GETFINANS(fresh, true, 1, 3, 57, 1).nonWorking, " 3_2_57");
  EXPECT_EQ(su::GETFINANS(fresh, true, 1, 3, 0, 1).working, " 3_0_97");
}

TEST_F(Insurers, PositionsRestored) {
  smo(kLive);
  fns("0,57,57,2,0,2025,1,0,0\n0,57,99,2,1,2025,1,0,0\n");
  auto& s = su::workspace().at("SMO");
  auto& f = su::workspace().at("FNS");
  // Finding an insurer by code needs the key of order 1, so starting on order 2 exposes a look-up
  // that switches the order and does not switch back.
  s.setOrder(2);
  s.goTo(2);
  f.setOrder(2);
  f.goTo(2);
  su::FinanceCache cache;
  su::GETFINANS(cache, true, 1, 3, 57, 1);
  su::SEEKSMOFIN("57_0_99");
  su::FINLPU3(0, 3);
  EXPECT_EQ(s.order(), 2);
  EXPECT_EQ(s.recNo(), 2);
  EXPECT_EQ(f.order(), 2);
  EXPECT_EQ(f.recNo(), 2);
}

TEST_F(Insurers, HistoryReassignmentAndFormer) {
  // The end dates lie around the dates asked below: on 01.03.2024 insurer 39 has ended but 57 has
  // not, and 46 runs until 2030. 70 and 71 point at each other.
  smo("39,Бывшая,1,20231231,57,20241231,T,0\n57,Северная,0,20240630,3,,F,2\n"_utf8
      "3,Приморье,0,,,,F,2\n46,Всегда,0,20301231,3,,F,1\n1,Первая,0,,,,F,0\n"_utf8
      "70,Петля,0,20200101,71,,F,2\n71,Петля2,0,20200101,70,,F,2\n"_utf8);
  hist("39,20190101,20231231,1\n57,20190101,20241231,0\n57,20250101,,1\n");
  exclist();
  const Date d = Date::fromYmd(2024, 3, 1), d25 = Date::fromYmd(2025, 3, 1);
  // History rows apply from begin to end; a row without an end never applies.
  EXPECT_EQ(su::SEEKSMOHIST(39, Date::fromYmd(2023, 3, 1), 5, 39), 1);
  // The third argument is the answer when nothing applies; 5 occurs in no row, so a fallback
  // cannot be mistaken for a stored attribute. The fourth is the code looked up in SMOPOP: 42
  // gives 1 in 2012 and falls back in 2018, after its entry ended.
  EXPECT_EQ(su::SEEKSMOHIST(39, d, 5, 39), 5);
  EXPECT_EQ(su::SEEKSMOHIST(57, d25, 5, 57), 5);
  EXPECT_EQ(su::SEEKSMOHIST(3, d, 5, 3), 5);
  EXPECT_EQ(su::SEEKSMOHIST(3, Date::fromYmd(2012, 1, 1), 5, 42), 1);
  EXPECT_EQ(su::SEEKSMOHIST(3, Date::fromYmd(2018, 1, 1), 5, 42), 5);
  EXPECT_EQ(su::SEEKSMOHIST(3, d, 5, 1), 2);
  // Chains: 39 → 57 while the assignment holds; 57 → 3 once 57 ended; 46 always reassigned.
  EXPECT_EQ(su::FSMO_ASSIGN(39, d), 57);
  // By July 57 has ended too, on 30.06.2024, so the chain takes two steps, 39 to 57 to 3. In March
  // 2025 the assignment of 39 is over and its own code comes back.
  EXPECT_EQ(su::FSMO_ASSIGN(39, Date::fromYmd(2024, 7, 1)), 3);
  EXPECT_EQ(su::FSMO_ASSIGN(39, d25), 39);
  EXPECT_EQ(su::FSMO_ASSIGN(46, d), 3);
  EXPECT_EQ(su::FSMO_ASSIGN(70, d), 71);  // a loop ends before coming back
  // Former: ended (an empty end counts as ended) and PRIZN_OLD, or the attribute differs.
  EXPECT_TRUE(su::FPRIZN_OLD(39, d, 0, 39));
  // 57 ends only on 30.06.2024, after the date asked, and its PRIZN_OLD is false.
  EXPECT_FALSE(su::FPRIZN_OLD(57, d, 0, 57));
  EXPECT_TRUE(su::FPRIZN_OLD(1, d, 1, 3));   // attribute 0 differs from 1
  EXPECT_FALSE(su::FPRIZN_OLD(1, d, 0, 3));
  EXPECT_FALSE(su::FPRIZN_OLD(1, d, 1, 1));  // insurer 1 from 2019: attribute 2
  // The arguments are those of the first attribute check apart from the date, so the date alone
  // turns the answer to false.
  EXPECT_FALSE(su::FPRIZN_OLD(1, Date::fromYmd(2009, 2, 1), 1, 3));
  EXPECT_FALSE(su::FPRIZN_OLD(99, d, 1, 99));
}

TEST_F(Insurers, FinancedMo) {
  // MO 5 has a contract with 57 until June 2009 and an open one with 3, which keeps it financed in
  // August. The row of MO 6 names insurer 0 and does not count in 2009, yet the same MO is
  // financed in 2010.
  fns("5,57,57,2,2,2008,1,2009,6\n5,3,3,1,1,2009,1,0,0\n6,0,0,2,2,2009,1,0,0\n"
      "7,3,3,0,0,2009,1,0,0\n");
  struct Case {
    std::string year;
    int mo, month;
    bool finlpu, finlpu3;
  } cases[] = {
      {"2009", 5, 3, true, false}, {"2009", 5, 8, true, false}, {"2009", 6, 3, false, false},
      {"2009", 7, 3, true, false}, {"2008", 5, 3, true, false}, {"2010", 6, 3, true, false},
  };
  for (const Case& c : cases) {
    su::CFILEYEAR = c.year;
    EXPECT_EQ(su::FINLPU(c.mo, c.month), c.finlpu) << c.year << " " << c.mo << " " << c.month;
    EXPECT_EQ(su::FINLPU3(c.mo, c.month), c.finlpu3) << c.year << " " << c.mo << " " << c.month;
  }
  su::workspace().close("FNS");
  // FINLPU3 accepts these rows of insurer 3, with kind and population 2,2 and 0,1, but refused 1,1
  // of MO 5 and 0,0 of MO 7. For MO 9 the end month September still counts and October does not.
  fns("8,3,3,2,2,2009,1,0,0\n9,3,3,0,1,2009,5,2009,9\n");
  su::CFILEYEAR = "2009";
  EXPECT_TRUE(su::FINLPU3(8, 1));
  EXPECT_FALSE(su::FINLPU3(9, 4));
  EXPECT_TRUE(su::FINLPU3(9, 9));
  EXPECT_FALSE(su::FINLPU3(9, 10));
}

TEST_F(Insurers, ExceptionLists) {
  exclist();
  EXPECT_TRUE(su::alwaysReassigned(46));
  EXPECT_FALSE(su::alwaysReassigned(47));
  // The codes come in the order of the table's rows; by the index key 3 would precede 57.
  EXPECT_EQ(su::exceptionCodes(su::kListExecutors), (std::vector<int>{57, 3}));
  EXPECT_TRUE(su::codeInRanges("42-45", 44));
  EXPECT_FALSE(su::codeInRanges("42-45", 46));
  // A list may mix single codes and ranges, with blanks after the commas.
  EXPECT_TRUE(su::codeInRanges("1, 3-5", 1));
}

}  // namespace
}  // namespace sutest
