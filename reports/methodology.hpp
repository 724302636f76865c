// reports/methodology.hpp: the indices methodology of the working years before 2013: the
// methodology list of one MO and month (`FMETODIKA`), the form-8 statement built from it (`SVOD8`,
// mode 8 of the report dialog), the 5 % surcharge step of the polyclinic statement (`PMETOD2013`,
// `PDOPLISP4`, `PDOPLISP2`) and the finishing of identified earlier care (`PFILLIDENT`).
//
// The methodology list raises or lowers an MO's invoice by its indices: the visits (treated
// patients) above the monthly average and the month plan, the share of prophylactic visits, and for
// hospitals the volume within and above the federal norm.
//
// Promises:
//   - the categories are data (`methodCategories`), never built from outside text;
//   - an MO absorbed by another (the legacy merges) is read a second time under its host in the
//     months of the merge and gives no list of its own in them (form 8);
//   - from 2009-04 a polyclinic list counts only identified populations and is made only for an MO
//     whose financing goes through the insurers in the month;
//   - the surcharge steps and the identified-care finishing change only the part they are given;
//   - the form-8 statement puts `VED` back on order 1 and `LPU` on its record and order 2.
#pragma once

#include <string>
#include <vector>

#include "framework/report.hpp"
#include "reports/stmtengine.hpp"

namespace rp {

// One category of the methodology: kind 1 polyclinic, 2 hospital.
struct MethodCategory {
  int kind = 1, number = 1;
  std::string name;
  std::vector<int> places;
  std::vector<std::string> purposes;  // each padded to 2
};
const std::vector<MethodCategory>& methodCategories();

// The methodology list of an MO and month of the working year (kind 1 polyclinic, 2 hospital;
// form 8 the form-8 statement, 9 the engine). Returns `list` unchanged when the gate fails.
MethodList FMETODIKA(MethodList list, int kind, int mo, const std::string& name, int form, int month);

// The 5 % surcharge step of a polyclinic part (1-based) before 2013. `unidentified` is the row "-1"
// (1-based, 0 none); `p` the period key YYYYMM.
void PMETOD2013(StatementParts& parts, const MethodList& list, const std::string& p, int part,
                int attachMode, int pass, int unidentified, int month, MethodCache* cache);
// The executors' 5 % of attach mode 4.
void PDOPLISP4(StatementPart& part);
// The executors' 5 % of attach mode 2: each executor's own methodology list of the month, taken
// from the cache or computed and cached.
void PDOPLISP2(StatementPart& part, int month, MethodCache* cache);

// The finishing of identified earlier care of the `AIDENT` part `part` (1-based), kind 1 or 2.
void PFILLIDENT(int kind, StatementParts& ident, int part, int year);

// Registers the methodology list, the surcharge step and the identified-care finishing at the
// statement engine's finishing hooks (done at start-up; again after a test cleared the hooks).
void registerMethodologySteps();

// The form-8 statement's content: its title, report id, heading, columns, groups and rows
// (none: no data).
struct MethodStatement {
  std::string title, heading;
  int reportId = 0;
  std::vector<fw::ReportColumn> columns;
  std::vector<fw::HeadingGroup> groups;
  std::vector<fw::ReportRow> rows;
};
MethodStatement methodStatement(int period, int scope, int kind);

// The form-8 statement: the first month of the period (`settings().nbeg`), scope 0 the current MO,
// 1 the current browse level (or the districts of the territory whose rows are districts), kind 1
// polyclinic, 2 hospital.
void SVOD8(int period, int scope, int kind);

}  // namespace rp
