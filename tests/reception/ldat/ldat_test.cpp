// tests/reception/ldat/ldat_test.cpp: summary rows of the work copy's payable records.
#include "platform/text/cp866.hpp"
#include "platform/text/numfmt.hpp"
#include "reception/transfer.hpp"
#include "tests/reception/receive_fixture.hpp"

namespace {

using plat::Date;
using plat::Value;
namespace db = plat::db;

// Runs the summary phase end to end: prepare() makes a work copy from the given rows, calls
// PCRLDAT once and PWRLDAT for each record, and ldat() reads the resulting LDAT rows back as text.
// The tests compare whole rows, so both the grouping and the totals are checked.
class Ldat : public rctest::Receive {
 protected:
  // The work copy of `rows` for kind `nvid`, the register of the kind and `LDAT`.
  void prepare(int nvid, std::vector<rctest::Row> rows) {
    month("202403", nvid);
    makeTable("DAT/VED2024.DBF", rc::readTemplate("VED"), {});
    ASSERT_TRUE(su::workspace().use("VED", "C:\\RVMO\\DAT\\VED2024.DBF", db::OpenMode::Shared));
    makeTable("DAT/DOC.DBF", {{"NPP", 'N', 4, 0}, {"PARAM_EX", 'C', 100, 0}, {"TYPED", 'N', 1, 0}},
              {{{"NPP", 1100}, {"TYPED", 0}}, {{"NPP", 1200}, {"TYPED", 1}}});
    ASSERT_TRUE(su::workspace().use("DOC", "C:\\RVMO\\DAT\\DOC.DBF", db::OpenMode::Exclusive));
    su::workspace().at("DOC").createIndex("STR(NPP,4)", "C:\\RVMO\\DAT\\DOC1.NTX");
    makeTable("IN/N0012403.DBF", rc::readTemplate("NATIV14"), rows);
    rc::RunLog log;
    ASSERT_FALSE(rc::FCRNATIVE("C:\\RVMO\\IN\\N0012403.DBF", rc::kindOfCare(nvid), log, 1, 0, "").empty());
    auto& s = rc::SRC();
    // The sums phase's figures (the preparation pass reset them).
    for (size_t i = 0; i < rows.size(); ++i) {
      // Record numbers start at 1, so rows[i] belongs to record i + 1. The count() test keeps
      // operator[] from adding an empty value for a field the row does not set; such a field keeps
      // what the preparation pass gave it.
      s.goTo(uint32_t(i + 1));
      for (const char* f : {"SUMMA", "BED_STAT", "PR", "KSG", "KVAL"})
        if (rows[i].count(f)) s.put(f, rows[i][f]);
    }
    s.flush();
    rc::PCRLDAT();
    for (s.goTop(); !s.eof(); s.skip()) rc::PWRLDAT();
  }
  std::vector<std::string> ldat(const std::vector<const char*>& fields) {
    std::vector<std::string> out;
    auto& l = su::workspace().at("LDAT");
    // Order 0 lists the rows in record order, so the expected vectors also fix the order in which
    // the rows were made.
    l.setOrder(0);
    for (l.goTop(); !l.eof(); l.skip()) {
      std::string line;
      for (const char* f : fields) {
        Value v = l.get(f);
        // The separator depends on the line being non-empty, so the first requested field must
        // print something. Later blank fields show as two slashes in a row.
        line += (line.empty() ? "" : "/") +
                (v.isNumber() ? plat::numberToText(v.number()) : u(plat::rtrim(v.isDate() ? v.date().dtos() : v.text())));
      }
      out.push_back(line);
    }
    return out;
  }
  static rctest::Row visit(int n, double sum, const char* kval = " ") {
    rctest::Row r = record(n);
    r["DATE_BEG"] = r["DATE_END"] = Date::fromYmd(2024, 3, 4);
    r["DATE_VIPIS"] = Date::fromYmd(2024, 3, 4);
    r["SUMMA"] = sum;
    r["SUM_K"] = sum;
    r["TARIF"] = sum;
    r["KVAL"] = plat::text::fromUtf8(kval);
    return r;
  }
};

TEST_F(Ldat, EqualVisitsMakeOneRowAnotherQualificationAnother) {
  rctest::Row d = visit(4, 5);
  d["PLACE"] = 2;
  d["PURPOSE"] = plat::text::fromUtf8("Д "_utf8);
  rctest::Row late = visit(5, 7);
  late["DATE_VIPIS"] = Date::fromYmd(2024, 1, 20);
  late["PR_NOV"] = 1;
  late["DEL_PREV"] = 0;
  // Visits 1 and 2 merge into VISIT 2 and SUMMA 10 + 20 = 30, while visit 3 differs in KVAL and
  // stays apart with its own 30. The late visit, dated 20 January, gets DATE_LECH 20240101 and
  // PR_NOV 2.
  prepare(1, {visit(1, 10), visit(2, 20), visit(3, 30, "В"_utf8), d, late});
  EXPECT_EQ(ldat({"NPPLPU", "PLACE", "NPPSMO", "NPPDOCTOR", "PURPOSE", "KVAL", "VISIT", "SUMMA", "SUM_K",
                  "DATE_LECH", "PR_NOV", "SMOFIN"}),
            (std::vector<std::string>{"1/1/57/1100/Л//2/30/30//0/-1"_utf8, "1/1/57/1100/Л/В/1/30/30//0/-1"_utf8,
                                      "1/2/57/1100/Л//1/5/5//0/-1"_utf8,
                                      "1/1/57/1100/Л//1/7/7/20240101/2/-1"_utf8}));
}

TEST_F(Ldat, TwentyFourHourStayWithReanimationMakesTwoRows) {
  rctest::Row stay = visit(1, 1000);
  stay["PLACE"] = 5;
  stay["USL_OK"] = 1;
  stay["PURPOSE"] = plat::text::fromUtf8("К "_utf8);
  stay["DATE_BEG"] = Date::fromYmd(2024, 3, 1);
  stay["DATE_END"] = Date::fromYmd(2024, 3, 11);
  stay["BED_REAN"] = 3;
  stay["RSLT"] = 101;
  stay["KSG"] = 12;
  rctest::Row free = stay;
  free["GUID1"] = record(2)["GUID1"];
  free["TARIF"] = 0.0;
  free["SUMMA"] = 0.0;
  free["BED_REAN"] = 0;
  free["KSG"] = 0;
  free["RSLT"] = 0;
  free["COD_SPEC"] = 1300;
  // The stay from 1 to 11 March is 10 days. BED_REAN 3 moves three of them to a row with PLACE 14
  // and doctor 1149, leaving 7. The free record has no such days, so its single row keeps all 10
  // in BED_STAT but counts no visit.
  prepare(2, {stay, free});
  EXPECT_EQ(ldat({"PLACE", "NPPDOCTOR", "PURPOSE", "VISIT", "BED_DAY", "BED_STAT", "VISIT_STAT", "SUMMA"}),
            (std::vector<std::string>{"5/1100/К/1/7/7/1/1000"_utf8, "14/1149/К/0/0/3/0/0"_utf8,
                                      "5/1300/К/0/0/10/0/0"_utf8}));
}

}  // namespace
