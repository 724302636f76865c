// tests/payment/sums/ldat_sums_test.cpp: the money of the summary table against the records it
// took. Generated records of every kind of care for several MOs are priced by the record sums,
// then summarised; per MO the sums at the tariff and with coefficients over its summary rows equal
// those over its records, in whole kopecks.
#include <cmath>
#include <random>

#include "payment/sums.hpp"
#include "platform/text/cp866.hpp"
#include "reception/transfer.hpp"
#include "tests/reception/receive_fixture.hpp"

namespace {

using plat::Date;
using plat::Value;
namespace db = plat::db;

// Rounds to the nearest kopeck, because a plain cast would lose one: 0.29 * 100 is slightly below
// 29 in binary. Totals are then added as integers and compare exactly.
long long kop(double v) { return std::llround(v * 100); }

// Gives the test one step, priced, which leaves rc::SRC() holding a priced work copy for one MO
// and kind; the test then builds the summary from that copy.
class LdatSums : public rctest::Receive {
 protected:
  // The work copy of `rows` of MO `mo` for kind `nvid` in March 2024, with the fields of the sums
  // phase set after the preparation pass, priced record by record.
  void priced(int nvid, int mo, const std::vector<rctest::Row>& rows) {
    month("202403", nvid);
    const bool par = nvid == 3;
    // Areas left open by the previous MO or kind are closed before their tables are written anew.
    su::workspace().closeAll();
    table("LPU.csv", "NPP:N:4,NAME:C:40\n" + std::to_string(mo) + ",MO\n");
    ASSERT_TRUE(su::workspace().use("LPU", "C:\\RVMO\\LPU.DBF", db::OpenMode::Shared));
    const std::string reg = par ? "PAR" : "VED";
    makeTable("DAT/" + reg + "2024.DBF", rc::readTemplate(reg), {});
    ASSERT_TRUE(su::workspace().use(reg, "C:\\RVMO\\DAT\\" + reg + "2024.DBF", db::OpenMode::Shared));
    makeTable("DAT/DOC.DBF", {{"NPP", 'N', 4, 0}, {"PARAM_EX", 'C', 100, 0}, {"TYPED", 'N', 1, 0}},
              {{{"NPP", 1100}, {"TYPED", 0}}});
    ASSERT_TRUE(su::workspace().use("DOC", "C:\\RVMO\\DAT\\DOC.DBF", db::OpenMode::Exclusive));
    su::workspace().at("DOC").createIndex("STR(NPP,4)", "C:\\RVMO\\DAT\\DOC1.NTX");
    // Pads the MO number to three digits, so MO 3 gives IN/N0032403.DBF. The padding covers
    // numbers of one or two digits only.
    const std::string file = "IN/N" + std::string(mo < 10 ? "00" : "0") + std::to_string(mo) + "2403.DBF";
    makeTable(file, rc::readTemplate("NATIV14"), rows);
    rc::RunLog log;
    std::string path = "C:\\RVMO\\" + file;
    for (auto& ch : path)
      if (ch == '/') ch = '\\';
    ASSERT_FALSE(rc::FCRNATIVE(path, rc::kindOfCare(nvid), log, 1, 0, "").empty());
    auto& s = rc::SRC();
    for (size_t i = 0; i < rows.size(); ++i) {
      // Record numbers start at 1, so rows[i] is record i + 1; this relies on the work copy
      // keeping the order of the rows.
      s.goTo(uint32_t(i + 1));
      for (const char* f : {"PR", "KOEFF", "DISP_TYP", "DELETED", "BED_STAT"})
        if (rows[i].count(f)) s.put(f, rows[i].at(f));
      pay::PCALSUMSRC(s);
    }
    s.flush();
  }
};

TEST_F(LdatSums, SummaryRowsAddUpToTheirRecordsPerMo) {
  std::mt19937 gen(20240301);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
  // Whole kopecks from 0.00 to maxRub inclusive; the + 1 lets the upper end be drawn.
  auto money = [&](int maxRub) { return double(pick(maxRub * 100 + 1)) / 100; };
  // Runs on across all kinds and MOs, so no two generated records are made from the same number.
  int n = 0;
  for (int nvid = 1; nvid <= 4; ++nvid) {
    for (int mo : {1, 2, 3}) {
      SCOPED_TRACE("kind " + std::to_string(nvid) + ", MO " + std::to_string(mo));
      std::vector<rctest::Row> rows;
      for (int i = 0; i < 40; ++i) {
        rctest::Row r = record(++n);
        r["COD_LPU"] = mo;
        // One draw serves all three dates, a day from 4 to 23 March.
        r["DATE_BEG"] = r["DATE_END"] = r["DATE_VIPIS"] = Date::fromYmd(2024, 3, 4 + pick(20));
        // About one record in six has no tariff, so the summary also meets records priced at zero.
        r["TARIF"] = pick(6) ? money(4000) : 0.0;
        r["COD_SMO"] = std::string(pick(2) ? "57" : "36");
        r["PR"] = pick(3) ? 100 : 50;
        r["DELETED"] = pick(5) == 0 ? 3 : 0;
        if (nvid == 1) {
          r["PLACE"] = pick(3) == 0 ? 7 : 1;
          r["UET"] = money(6);
          if (pick(4) == 0) {
            r["DISP_TYP"] = 1;
            r["KOEFF"] = 1.05;
          }
        } else if (nvid == 2) {
          r["PLACE"] = 5;
          r["USL_OK"] = 1;
          r["PURPOSE"] = plat::text::fromUtf8("К "_utf8);
          r["BED_STAT"] = 1 + pick(12);
        } else if (nvid == 3) {
          r["PLACE"] = 10;
          r["PURPOSE"] = std::string("22");
        } else {
          r["PLACE"] = 20;
          r["PURPOSE"] = std::string("1 ");
          r["USL_OK"] = 4;
        }
        // An additional tariff is summed in TAR1_S, apart from SUMMA and SUM_K, so these records
        // check that it does not leak into the two compared totals.
        if (nvid != 3 && pick(3) == 0) {
          r["TAR1_D"] = Date::fromYmd(2024, 3, 1);
          r["TAR1_V"] = money(300);
        }
        rows.push_back(r);
      }
      priced(nvid, mo, rows);
      // A failed ASSERT inside priced leaves only that method, so without this check the test
      // would go on with a missing or half-priced work copy.
      if (HasFatalFailure()) return;
      auto& s = rc::SRC();
      long long summa = 0, sumK = 0;
      // From here the name hides the method priced within this block.
      int priced = 0;
      for (s.goTop(); !s.eof(); s.skip()) {
        summa += kop(s.get("SUMMA").number());
        sumK += kop(s.get("SUM_K").number());
        priced += s.get("SUM_K").number() != 0;
      }
      // Guards against an empty comparison: if pricing left nearly everything at zero, both totals
      // would agree and prove nothing.
      EXPECT_GT(priced, 20);
      ASSERT_TRUE(rc::PCRLDAT());
      // PWRLDAT takes no argument and works from the current record of SRC, so the loop moves the
      // area and calls it once per record, after PCRLDAT has succeeded.
      for (s.goTop(); !s.eof(); s.skip()) rc::PWRLDAT();
      auto& l = su::workspace().at("LDAT");
      long long lSumma = 0, lSumK = 0;
      // Order 0 is plain record order, so the walk over the summary rows does not depend on an
      // index.
      l.setOrder(0);
      for (l.goTop(); !l.eof(); l.skip()) {
        // The work copy holds one MO, so a row under another number would mean its money was filed
        // wrongly even if the totals agreed.
        EXPECT_EQ(l.get("NPPLPU").number(), mo);
        lSumma += kop(l.get("SUMMA").number());
        lSumK += kop(l.get("SUM_K").number());
      }
      EXPECT_EQ(lSumma, summa);
      EXPECT_EQ(lSumK, sumK);
      rc::releaseWorkCopies();
    }
  }
}

}  // namespace
