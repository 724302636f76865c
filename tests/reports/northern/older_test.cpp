// tests/reports/northern/older_test.cpp: the statement finishing of the working years before 2013
// on the northern-territory fixture (registers of 2011 and 2008): the other financing of the month
// and the MOs that share it out otherwise, the 5 % surcharge of the insurer rows, the calls of the
// methodology, surcharge and identified-care steps, the lowering coefficient of the hospital; and
// the message of a statement of those years while those steps are not there.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/value.hpp"
#include "reports/svod10.hpp"
#include "tests/reports/northern/fixture.hpp"

namespace rptest {
namespace {

using rp::StatementParts;
using rp::StatementRow;

class NorthernOlder : public NorthernInstall {
 protected:
  void TearDown() override {
    rp::statementHooks() = saved;
    NorthernInstall::TearDown();
  }
  rp::StatementHooks saved = rp::statementHooks();
  // The engine over `kind` at MO `mo` in February 2011 with the care of January identified since
  // (source 3, pass 2): the last part of the identified care that has rows, or null;
  // `identCalls` counts the finishing of identified parts.
  const rp::StatementPart* identifiedCare(int kind, int mo) {
    year("2011");
    rp::statementHooks().PFILLIDENT = [this](rp::EngineRun&, int) { ++identCalls; };
    rp::StatementArgs a = statementArgs(kind, mo, kind, 0, 2);
    a.templ = rp::FMASNULL(rp::engineWidth(1, kind, 0, 2011));
    a.identify = true;
    a.source = 3;
    a.pass = 2;
    a.firstMonth = 1;
    a.lastMonth = 2;
    StatementParts parts(2);
    ident = StatementParts(2);
    rp::FSPRAVKA(parts, a, &ident);
    const rp::StatementPart* ip = nullptr;
    for (const rp::StatementPart& p : ident)
      if (!p.empty()) ip = &p;
    return ip;
  }
  StatementParts ident;
  int identCalls = 0;
  void otherFinancing() {
    add("OTHER", {{"YEAR", plat::Value(2011)}, {"COD_LPU", plat::Value(200)}, {"MONTH", plat::Value(1)},
                  {"SUM_MUN", plat::Value(100.40)}, {"SUM_ZDRAV", plat::Value(200.0)}, {"SUM_PAR", plat::Value(300.60)}});
  }
  void exception(const char* list, int mo) {
    add("EXCLIST", {{"LIST", plat::Value(list)}, {"CODE", plat::Value(mo)},
                    {"DATE_BEG", plat::Value(plat::Date::fromYmd(2011, 1, 1))}});
  }
  // The polyclinic statement of MO 200, January 2011 (attach mode 1: its care is part 2).
  StatementParts polyclinic2011() {
    rp::StatementArgs a = statementArgs(rp::kPolyclinic, 200, 1);
    a.templ = rp::FMASNULL(rp::engineWidth(1, rp::kPolyclinic, 0, 2011));
    StatementParts parts(2);
    return rp::FSPRAVKA(parts, a);
  }
};

TEST_F(NorthernOlder, OtherFinancingOfTheMonth) {
  year("2011");
  otherFinancing();
  struct Case {
    const char* list;  // the MO in this EXCLIST list, or none
    std::map<std::string, std::map<int, double>> cells;
  } cases[] = {
      // In roubles on the total; [3] and [4] and the paraclinic [5] on the row of insurer 3.
      {nullptr, {{"", {{3, 100}, {4, 200}, {5, 301}, {11, 1951}}}, {" 3_2_ 3", {{3, 100}, {4, 200}, {5, 301}, {11, 851}}},
                 {"57_2_57", {{3, 0}, {5, 0}, {11, 1000}}}}},
      // The paraclinic money on the largest row.
      {"PARLARGEST", {{" 3_2_ 3", {{3, 100}, {4, 200}, {5, 0}}}, {"57_2_57", {{5, 301}, {3, 0}}}}},
      // The paraclinic money of the MO's own register rows (none here), not the sum of the month.
      {"PARFROMREG", {{"", {{3, 100}, {4, 200}, {5, 0}}}, {" 3_2_ 3", {{3, 100}, {5, 0}}}, {"57_2_57", {{5, 0}}}}},
  };
  for (const Case& c : cases) {
    if (c.list) exception(c.list, 200);
    const StatementParts r = polyclinic2011();
    for (const auto& [code, cells] : c.cells) {
      const StatementRow* row = rowIn(r, code);
      ASSERT_TRUE(row) << (c.list ? c.list : "-") << " '" << code << "'";
      for (const auto& [k, v] : cells)
        EXPECT_DOUBLE_EQ((*row)[k], v) << (c.list ? c.list : "-") << " '" << code << "' [" << k << "]";
    }
    if (c.list) {  // the list row goes again
      auto& x = area("EXCLIST");
      x.goBottom();
      ASSERT_TRUE(x.lockRecord());
      x.deleteRecord();
      x.flush();
      x.unlock();
    }
  }
}

TEST_F(NorthernOlder, SurchargeAndTheOlderYearsSteps) {
  year("2011");
  rp::MethodList seen;
  int identCalls = 0;
  rp::MethodList list(1, rp::FMASNULL(18));
  list[0][13] = 100;
  rp::statementHooks().FMETODIKA = [&](rp::EngineRun& e) {
    EXPECT_EQ(e.a.mo, 200);
    return list;
  };
  rp::statementHooks().PMETOD2013 = [&](rp::EngineRun& e, int part, const rp::MethodList& l) {
    seen = l;
    e.parts[size_t(part - 1)][0][12] = 100;  // the surcharge of the month
  };
  rp::statementHooks().PFILLIDENT = [&](rp::EngineRun&, int) { ++identCalls; };
  const StatementParts r = polyclinic2011();
  // The surcharge step gets the MO's methodology list.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_DOUBLE_EQ(seen[0][13], 100);
  // 5 % of [30] in roubles on every row but "-1"; the rest of the month's 100 on the largest row.
  struct Want {
    std::string code;
    double c12, c19;
  } wants[] = {{"57_2_57", 50 + 37, 1087}, {" 3_2_ 3", 13, 263}, {"-1", 0, 100}, {"", 100, 1450}};
  for (const Want& w : wants) {
    const StatementRow* row = rowIn(r, w.code);
    ASSERT_TRUE(row) << w.code;
    EXPECT_DOUBLE_EQ((*row)[12], w.c12) << "'" << w.code << "'";
    EXPECT_DOUBLE_EQ((*row)[19], w.c19) << "'" << w.code << "'";
  }
  EXPECT_EQ(identCalls, 0);  // no identified earlier care
}

TEST_F(NorthernOlder, LoweringCoefficientOfTheHospital) {
  year("2008");
  add("PLANM", {{"YEAR", plat::Value(2008)}, {"NPPLPU", plat::Value(400)}, {"MONTH", plat::Value(1)},
                {"VISSTACK", plat::Value(1)}});
  // Before 2010 an MO is financed only under a contract of its own.
  add("FNS", {{"NPPLPU", plat::Value(400)}, {"SMOFIN", plat::Value(57)}, {"SMO", plat::Value(57)},
              {"STAC", plat::Value(2)}, {"POP", plat::Value(2)}, {"YEARBEG", plat::Value(2008)},
              {"MONTHBEG", plat::Value(1)}});
  add("KOEFF", {{"COD_TER", plat::Value(400)}, {"YEAR", plat::Value(2008)}, {"MONTH", plat::Value(1)},
                {"KOEFLOWS", plat::Value(true)}});
  rp::StatementArgs a = statementArgs(rp::kHospital, 400, 2);
  a.templ = rp::FMASNULL(rp::engineWidth(1, rp::kHospital, 0, 2008));
  StatementParts parts(2);
  const StatementParts r = rp::FSPRAVKA(parts, a);
  const StatementRow* total = rowIn(r, "");
  const StatementRow* row = rowIn(r, "57_2_57");
  ASSERT_TRUE(total && row);
  // Two cases against one planned: half of the ordinary care [15] is lowered.
  EXPECT_DOUBLE_EQ((*total)[15], 30000);
  EXPECT_DOUBLE_EQ((*total)[22], 0.5);
  EXPECT_DOUBLE_EQ((*total)[23], 15000);
  EXPECT_DOUBLE_EQ((*row)[15], 30000);
  EXPECT_DOUBLE_EQ((*row)[23], 15000);
  EXPECT_DOUBLE_EQ((*row)[29], (*row)[21] - 15000);
}

TEST_F(NorthernOlder, StatementOfAnOlderYearWithoutItsStepsIsNotBuilt) {
  year("2011");
  rp::statementHooks().FMETODIKA = {};
  captureOnF12();
  for (int kind : {1, 2, 10, 14}) {
    captured.clear();
    keys("F12 Enter");
    rp::Svod10Args a;
    a.kind = kind;
    rp::SVOD10(a);
    ASSERT_EQ(captured.size(), 1u) << kind;
    EXPECT_TRUE(sutest::contains(captured[0], "Отчет в этой версии программы еще не формируется"_cp)) << kind;
    EXPECT_TRUE(con.scriptEmpty()) << kind;
  }
}

TEST_F(NorthernOlder, IdentifiedEarlierCareOfTheHospital) {
  // February's statement with the care of January identified since (source 3, pass 2).
  const rp::StatementPart* ip = identifiedCare(rp::kHospital, 400);
  ASSERT_TRUE(ip);
  ASSERT_GE(ip->size(), 4u);
  const StatementRow &total = (*ip)[0], &volume = (*ip)[1], &minus1 = (*ip)[3];
  EXPECT_EQ(minus1.code, "-1");
  // Round-the-clock cases by profile in the volume row and the row "-1", the money in its [10];
  // other round-the-clock care by bed-days in [7] and its money in [12] of the total and the row.
  const std::map<int, double> wantVolume = {{2, 2}, {7, 3}}, wantTotal = {{12, 9000}, {10, 0}},
                              wantRow = {{2, 2}, {7, 3}, {10, 30000}, {12, 9000}, {14, 39000}};
  for (const auto& [k, v] : wantVolume) EXPECT_DOUBLE_EQ(volume[k], v) << "volume [" << k << "]";
  for (const auto& [k, v] : wantTotal) EXPECT_DOUBLE_EQ(total[k], v) << "total [" << k << "]";
  for (const auto& [k, v] : wantRow) EXPECT_DOUBLE_EQ(minus1[k], v) << "-1 [" << k << "]";
  EXPECT_EQ(identCalls, 1);  // the part's identified care is finished once
}

TEST_F(NorthernOlder, IdentifiedEarlierCareOfThePolyclinic) {
  const rp::StatementPart* ip = identifiedCare(rp::kPolyclinic, 200);
  ASSERT_TRUE(ip);
  ASSERT_GE(ip->size(), 2u);
  const StatementRow& minus1 = (*ip)[1];
  EXPECT_EQ(minus1.code, "-1");
  // The January visits identified since: money and visits of the row "-1".
  EXPECT_DOUBLE_EQ(minus1[2], 300);
  EXPECT_DOUBLE_EQ(minus1[30], 300);
  EXPECT_DOUBLE_EQ(minus1[33], 3);
  EXPECT_EQ(identCalls, 1);
}

}  // namespace
}  // namespace rptest
