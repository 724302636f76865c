// tests/reports/forms_test.cpp: the average-cost forms 1 and 2 on the fixture register of 2025,
// written as the viewer writes them (batch: no printer codes) and compared with golden files whose
// numbers were worked out by hand from the fixture rows; the cases of the other choices and years.
#include <gtest/gtest.h>

#include <fstream>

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
  // The file the viewer writes for the text (batch mode: no printer codes).
  std::string written(int form, const fw::ReportRecord& text) {
    fw::setBatchMode(true);
    const std::string file = su::CPATHTMP + "SVOD.TXT";
    fw::VIEWDOC("t", file, {}, fw::setprnBlock(), form, text);
    fw::setBatchMode(false);
    const std::string bytes = readBytes(tmpFile("SVOD.TXT"));
    fw::PDELFILEOUT(file);
    return bytes;
  }
  void expectGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(RVMO_SOURCE_DIR) + "/tests/reports/golden/" + name;
    const std::string expected = readBytes(path);
    if (expected != actual && std::getenv("RVMO_WRITE_GOLDEN")) {
      std::ofstream(path, std::ios::binary) << actual;
      return;
    }
    EXPECT_TRUE(expected == actual) << name << " differs:\n" << plat::text::toUtf8(actual);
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
