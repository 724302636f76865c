// tests/reports/northern/fixture.hpp: the northern-territory fixture: the demo installation with
// the tables of tests/reports/northern/DAT/ over it: territory 20 "Северная" with the polyclinics
// 200 and 210 and the hospital 400 (no fund-holder), insurers 3 "ЯСЕНЬ-МЕД", 57 "БЕТА" and
// 59 "АСТРА", the places 1, 2, 5, 6, 7, 14 and 15 with their purposes, the doctor profiles of the
// register (1002 the dialysis profile, 2101 the newborn beds) and a January 2025 register whose
// only rows are the thirteen statement rows below, with one `SUMSMO` row (MO 200, hospital 9,
// insurer 57, MEE 150.00). Working year 2025, `LPU` on MO 200 (order 2), operator 1, the report
// layer registered.
//
// ved2025, month 1 (SUMMA = SUM_K):
//   200  1 "Л " 1001  10 visits 1000.00 57_2_57 | 1 "П " 1001 5 visits 250.00 " 3_2_ 3"
//        1 "Л " 1001  1 visit 100.00 -1 | 7 "У " 1005 4 visits, 12.50 units, 500.00 57_2_57
//        6 "Д " 1003  2 visits, 20 days 6000.00 57_2_57
//        1 "Л " 1002  3 visits 2400.00 (DETAIL 0) and no visits 2400.00 (DETAIL 3), 57_2_57
//   210  1 "Л " 1001  4 visits 400.00 59_2_59 | 2 visits 300.00 57_0_99
//   400  5 "К " 2101  1 case, 5 days 20000.00 | 2102 2 cases, 14 days 30000.00
//        14 "К " 2104 1 case, 3 days 9000.00 | 15 "Д " 2105 1 case, 8 days 12000.00 (all 57_2_57)
#pragma once

#include <string>

#include "reports/stmtengine.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {

class NorthernInstall : public ReportInstall {
 protected:
  NorthernInstall() { fixtureDir = "northern"; }
  void SetUp() override {
    ReportInstall::SetUp();
    if (HasFatalFailure()) return;
    // The lists of profiles the start reads from SETUP: the newborn beds are profile 2101.
    su::CNOVOROGD = "2101";
    su::CONKOLOG = "";
    year("2025");
    if (HasFatalFailure()) return;
    onLpu(200);
  }

  // The engine's arguments for one MO and January 2025: engine kind `kind` (1 polyclinic,
  // 2 hospital), financing subset `subset`, statement kind `statementKind`, user subset 0, attach
  // mode 1, the register rows alone (no paraclinic part).
  static rp::StatementArgs statementArgs(int kind, int mo, int statementKind, int subset = 0, int month = 1) {
    rp::StatementArgs a = engineArgs(kind, mo, month, statementKind, subset);
    a.attachMode = 1;
    a.paraclinic = false;
    return a;
  }
};

// In the first non-empty part of an engine result that has it: the row of `code` ("" the total
// row), or, with `row` given, the row of that 1-based number (2 the hospital volume row).
inline const rp::StatementRow* rowIn(const rp::StatementParts& r, const std::string& code, size_t row = 0) {
  for (const rp::StatementPart& p : r) {
    if (p.empty()) continue;
    if (row) return row <= p.size() ? &p[row - 1] : nullptr;
    if (code.empty()) return &p[0];
    if (const rp::StatementRow* s = rowOf(p, code)) return s;
  }
  return nullptr;
}

}  // namespace rptest
