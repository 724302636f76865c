// tests/reports/permo/mdr_test.cpp: the modernisation-programme sub-reports of the per-MO report
// on the form-4 fixture with programme sums written into its March rows: the polyclinic tariffs
// with the teenagers' subtotal as a text row, and the hospital MES by place group.
#include <gtest/gtest.h>

#include "framework/viewer.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "reports/permoparts.hpp"
#include "tests/reports/form4/fixture.hpp"

namespace rptest {
namespace {

using namespace plat::text::literals;
using plat::Value;

class PerMoProgramme : public Form4Install {
 protected:
  rp::PerMoRun run() {
    onLpu(101);
    rp::PerMoRun r;
    r.mo = 101;
    r.month = 3;
    r.yearMonth = "202403";
    return r;
  }
  static std::string utf8(const fw::ReportRecord& r) {
    fw::ReportRecord all;
    all.composite = true;
    fw::FAADDTEXT(all, r);
    std::string out;
    for (const auto& l : all.lines) out += fw::replaceBoxCodes(l, true) + "\n";
    return plat::text::toUtf8(out);
  }
};

// The polyclinic: specialists in one row, a teenagers' speciality in its own row and in the
// subtotal row, which prints as text and stays out of the totals.
TEST_F(PerMoProgramme, PolyclinicTariffsWithTheTeenagersSubtotal) {
  EXPECT_FALSE(rp::SVODMDR(run(), 3, 3, 2, 2, 2, 1));  // no programme sums yet
  ASSERT_TRUE(onVed(1, 1001));
  setFields("VED", {{"SUMMA_TF", Value(100.0)}, {"SUMMA_FF", Value(50.0)}});
  auto& doc = area("DOC");
  ASSERT_TRUE(doc.append());
  doc.put("NPP", Value(1401));
  doc.put("NAME", Value("ПОДРОСТКОВЫЙ ВРАЧ"_cp));
  doc.put("TYPED", Value(1));
  doc.flush();
  doc.unlock();
  ASSERT_TRUE(onVed(1, 1002));
  setFields("VED", {{"NPPDOCTOR", Value(1401)}, {"SUMMA_TF", Value(40.0)}});
  const auto r = rp::SVODMDR(run(), 3, 3, 2, 2, 2, 1);
  ASSERT_TRUE(r);
  const std::string t = utf8(*r);
  for (const char* line : {"Оплата АПМП за счет средств Программы модернизации"_utf8,
                           "|Врачи-специалисты        |   10|   10|100.00|100.00|50.00|50.00|150.00|150.00|"_utf8,
                           "|ПОДРОСТКОВЫЙ ВРАЧ        |    5|    5| 40.00| 40.00| 0.00| 0.00| 40.00| 40.00|"_utf8,
                           "|Итого по диспансериза-   |    5|    5| 40.00| 40.00| 0.00| 0.00| 40.00| 40.00|"_utf8,
                           "ИТОГО :   15    15 140.00 140.00 50.00 50.00 190.00 190.00"_utf8})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
  EXPECT_EQ(t.find("Работ"_utf8), std::string::npos);  // outside the population months
}

// The hospital by MES: the 24-hour group counts patients from VISIT, reanimation from BED_DAY;
// each sum in its own triple and both in the total; split by insurer under its label.
TEST_F(PerMoProgramme, HospitalByMes) {
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"MES_ID", Value(5)}, {"MODEL_ID", Value(1)}, {"SUMMA_TF", Value(900.0)}});
  ASSERT_TRUE(onVed(14, 2002));
  setFields("VED", {{"MES_ID", Value(5)}, {"SUMMA_TF", Value(300.0)}, {"SUMMA_FF", Value(100.0)}});
  struct Case {
    int place, insurers;
    std::vector<const char*> lines;
  } cases[] = {
      {5, 2, {"Оплата по модернизации, круглосуточный стационар"_utf8,
              "|ТЕРАПЕВТИЧЕСКИЕ          |взр| 5 (модель  1)           |     3|    3|    30|   30|900.00|900.00|900.00|900.00|"_utf8,
              "ИТОГО :     3     3     30    30 900.00 900.00 900.00 900.00      3     3     30    30"_utf8}},
      {4, 2, {"Оплата по модернизации, реанимация"_utf8,
              "|РЕАНИМАЦИОННЫЕ           |взр| 5                       |     1|    1|     2|    2|300.00|300.00|100.00|100.00|400.00|400.00|"_utf8}},
      {5, 1, {"Отчет по МО(с идент.) : МО АЛЬФА"_utf8, "( по стац-ру, всех, в разрезе СМП)"_utf8,
              "|СК ОМЕГА                 |   |                         |     3|"_utf8, "|  ТЕРАПЕВТИЧЕСКИЕ        |взр|"_utf8,
              "ИТОГО :     3     3     30    30 900.00"_utf8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    const auto r = rp::SVODMDRS(run(), c.place, 3, 3, c.insurers, 2, 2, 0, 0, 1);
    ASSERT_TRUE(r);
    const std::string t = utf8(*r);
    for (const char* line : c.lines) EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
  }
}

}  // namespace
}  // namespace rptest
