// tests/reports/forms_test.cpp: the average-cost forms 1 and 2 on the fixture register of 2025,
// written as the viewer writes them (batch: no printer codes) and compared with golden files whose
// numbers were worked out by hand from the fixture rows; the cases of the other choices and years.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/text/strtool.hpp"

#include "framework/msgbox.hpp"
#include "framework/viewer.hpp"
#include "reports/avgcost.hpp"
#include "reports/dispatch.hpp"
#include "reports/shared.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {
namespace {

class ReportForms : public ReportInstall {
 protected:
  // The report text of form `mode` on the `LPU` row `lpu` (for form 2 the speciality `doc`).
  fw::ReportRecord make(int mode, int lpu, int typ, int kvart, int vid, int vidfin = 1, int doc = 0,
                        int feld = 0, int nbeg = 0, int nend = 0, int vidpop = 3) {
    onLpu(lpu);
    if (doc) onCode("DOC", doc, 2);
    rp::DialogValues v = rp::defaultValues(mode, int(plat::parseNumber(su::CFILEYEAR)));
    v.typ = typ;
    v.kvart = kvart;
    v.vid = vid;
    v.vidfin = vidfin;
    v.feld = feld;
    v.nbeg = nbeg;
    v.nend = nend;
    v.vidpop = vidpop;
    rp::settings().text = fw::ReportRecord{};
    rp::MAKEDOC(v);
    return rp::settings().text;
  }
  // The text of the report as one string of lines.
  static std::string joined(const fw::ReportRecord& r) {
    std::string out;
    for (const auto& l : r.lines) out += l + "\n";
    return out;
  }
};

TEST_F(ReportForms, Form1PolyclinicOfAllTerritories) {
  year("2025");
  expectGolden("form1_poly.txt", written(1, make(1, 10, 1, 1, 1)));
}

TEST_F(ReportForms, Form1Hospital) {
  year("2025");
  expectGolden("form1_hosp.txt", written(1, make(1, 10, 1, 1, 2)));
}

TEST_F(ReportForms, Form1WithoutRowsInThePeriod) {
  year("2025");
  expectGolden("form1_none.txt", written(1, make(1, 10, 1, 0, 1, 1, 0, 0, 12, 12)));
}

TEST_F(ReportForms, Form2Therapist) {
  year("2025");
  expectGolden("form2_therapist.txt", written(2, make(2, 10, 0, 1, 6, 1, 1001)));
}

TEST_F(ReportForms, Form2DialysisCountsServices) {
  year("2025");
  expectGolden("form2_dialysis.txt", written(2, make(2, 10, 0, 1, 6, 1, 1010)));
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// The body line of the report that begins with `name` after the bar ("" when none).
std::string lineOf(const fw::ReportRecord& r, std::string_view name) {
  for (const auto& coded : r.lines) {
    const std::string l = fw::replaceBoxCodes(coded, true);
    if (l.size() > name.size() && l.compare(1, name.size(), name) == 0) return l;
  }
  return {};
}
// The numbers of a body line, as the generator wrote them, joined by blanks.
std::string numbersOf(const std::string& line) {
  std::string out;
  const std::vector<std::string> cells = plat::tokens(line, "|");
  for (size_t i = 1; i < cells.size(); ++i) {
    const std::string c = plat::alltrim(cells[i]);
    if (!c.empty()) out += (out.empty() ? "" : " ") + c;
  }
  return out;
}

class ReportFormCases : public ReportForms {};

TEST_F(ReportFormCases, FinancingChoices) {
  year("2025");
  struct Case {
    int vid, vidfin;
    std::string_view name;
    std::string numbers;
  } cases[] = {
      {1, 3, "г. Северогорск"_cp, "15 60.0 8 32.0 2 8.0 0 0.0 25 5210.00 208.40"},
      {1, 2, "г. Северогорск"_cp, "3 100.0 0 0.0 0 0.0 0 0.0 3 270.00 90.00"},
      {2, 3, "г. Северогорск"_cp, "4 27 112000.00 28000.00 4148.15 0 0 0.00 4 27 112000.00 28000.00 4148.15 3 900.00 300.00"},
      {1, 1, "г. Приморск с пригородами"_cp, "6 85.7 0 0.0 0 0.0 1 14.3 7 690.00 98.57"},
  };
  for (const Case& c : cases) {
    const fw::ReportRecord r = make(1, 10, 1, 1, c.vid, c.vidfin);
    EXPECT_EQ(numbersOf(lineOf(r, c.name)), c.numbers) << c.vid << " " << c.vidfin;
  }
}

TEST_F(ReportFormCases, Form2AssistantsAndAllTerritories) {
  year("2025");
  fw::ReportRecord r = make(2, 10, 0, 1, 6, 1, 1001, 1);
  EXPECT_EQ(numbersOf(lineOf(r, "Поликлиника №1"_cp)), "0 0 2 0 2 300.00 150.00");
  EXPECT_EQ(lineOf(r, "Больница №2"_cp), "");
  bool title = false;
  for (const auto& l : r.lines) title = title || sutest::contains(l, "Терапевт взр(фельдшер)"_cp);
  EXPECT_TRUE(title);
  // Scope 1: each browse row summed; the paediatric rows of the second territory under 20 letters.
  r = make(2, 10, 1, 1, 6, 1, 1002);
  EXPECT_EQ(numbersOf(lineOf(r, "г. Приморск с пригор "_cp)), "6 0 0 1 7 690.00 98.57");
  EXPECT_EQ(area("DOC").get("NPP").number(), 1002);  // DOC back on the speciality
}

TEST_F(ReportFormCases, PopulationsOfOlderYears) {
  year("2019");
  struct Case {
    int vidpop;
    std::string numbers;
  } cases[] = {{1, "4 100.0 0 0.0 0 0.0 0 0.0 4 400.00 100.00"},
               {2, "6 100.0 0 0.0 0 0.0 0 0.0 6 540.00 90.00"},
               {3, "10 100.0 0 0.0 0 0.0 0 0.0 10 940.00 94.00"}};
  for (const Case& c : cases) {
    const fw::ReportRecord r = make(1, 1, 0, 0, 1, 1, 0, 0, 3, 3, c.vidpop);
    EXPECT_EQ(numbersOf(lineOf(r, "Поликлиника №1"_cp)), c.numbers) << c.vidpop;
  }
  su::closeYearRegisters();
  // 2009: the insured count only in the months the fund finances the MO (its contract ends in
  // January); all financing counts both months.
  year("2009");
  EXPECT_EQ(numbersOf(lineOf(make(1, 1, 0, 0, 1, 1, 0, 0, 1, 2), "Поликлиника №1"_cp)),
            "5 100.0 0 0.0 0 0.0 0 0.0 5 500.00 100.00");
  EXPECT_EQ(numbersOf(lineOf(make(1, 1, 0, 0, 1, 3, 0, 0, 1, 2), "Поликлиника №1"_cp)),
            "10 100.0 0 0.0 0 0.0 0 0.0 10 1000.00 100.00");
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// The numbers of every body line that begins with `name`, table by table.
std::vector<std::string> allNumbersOf(const fw::ReportRecord& r, std::string_view name) {
  std::vector<std::string> out;
  for (const auto& coded : r.lines) {
    const std::string l = fw::replaceBoxCodes(coded, true);
    if (l.size() > name.size() && l.compare(1, name.size(), name) == 0) out.push_back(numbersOf(l));
  }
  return out;
}

// Form 2 of the other kinds on г. Северогорск, first quarter, insured: only the MOs with rows of
// the speciality; empty blocks and their averages leave the table.
TEST_F(ReportFormCases, Form2OtherKinds) {
  year("2025");
  struct Case {
    int doc;
    std::string_view mo;
    std::vector<std::string> numbers;
  } cases[] = {
      {2001, "Поликлиника №1"_cp, {"2 10 5000.00 2500.00 500.00"}},
      {3001, "Поликлиника №1"_cp, {"4 12.50 1250.00 312.50 100.00"}},
      // Round-the-clock beds with care, then the day stay of the same profile.
      {4001, "Больница №2"_cp, {"3 22 92000.00 30666.67 4181.82 3 900.00 300.00", "2 12 24000.00 12000.00 2000.00"}},
      {4002, "Больница №2"_cp, {"1 3 15000.00 15000.00 5000.00"}},  // reanimation only
  };
  for (const Case& c : cases) {
    const fw::ReportRecord r = make(2, 10, 0, 1, 0, 1, c.doc);
    EXPECT_EQ(allNumbersOf(r, c.mo), c.numbers) << c.doc;
  }
  // The kind 2 rows of MO 1 are the only ones: MO 2 (no rows of the speciality) is left out.
  EXPECT_TRUE(allNumbersOf(make(2, 10, 0, 1, 0, 1, 2001), "Больница №2"_cp).empty());
}

}  // namespace
}  // namespace rptest
