// reports/form7.hpp: form 7, the register of the financing contracts in force in the months of
// the report: before working year 2010 the contracts of the MOs of the report's scope (`SVOD7`),
// from 2010 those concluded at the fund's level, MO code 0 (`SVOD7_2010`).
//
// A contract is in force in month m when its paying insurer is not 0, it began (year and month)
// no later than the working year and m, and it ends no earlier or has no end. Each distinct
// contract is listed once, whatever the number of months it is in force in.
//
// Promises:
//   - the contracts are read from `FNS` order 2, which ends on order 1; `LPU` ends on its record
//     and order 2; the report files are deleted after the viewer or menu;
//   - an insurer chosen in the dialog (`NCODSMO`) limits the contracts to its own;
//   - names go into cells trimmed.
#pragma once

#include <string>
#include <vector>

#include "framework/report.hpp"
#include "reports/svodout.hpp"

namespace rp {

// One contract, its cells as the form prints them.
struct ContractRow {
  int mo = 0;
  int payer = 0, covered = 0, stac = 0, pop = 0, yearBeg = 0, monthBeg = 0, yearEnd = 0, monthEnd = 0;
  std::string territory, moName;
  // The eight printed texts: paying insurer, insurer or kind, contract kind, population, begin
  // year and month, end year and month.
  std::vector<std::string> texts;
};

// The contracts in force of MO `mo` in the months of the settings (limited to `NCODSMO`).
std::vector<ContractRow> contractsInForce(int mo);

// The tables of the forms (laid out, not yet shown); empty when there is no contract.
std::vector<SvodTable> form7Tables2010(int period, std::string& title);
std::vector<SvodTable> form7Tables(int period, int scope, std::string& title);

// The printers of the per-MO form: rows of eight text cells.
std::vector<fw::ReportRow> FILLPRN71(const std::vector<ContractRow>& rows,
                                     const std::vector<fw::ReportColumn>& columns);
std::vector<fw::ReportRow> FILLPRN72(const std::vector<ContractRow>& rows,
                                     const std::vector<fw::ReportColumn>& columns);

void SVOD7(int period, int scope);
void SVOD7_2010(int period);

}  // namespace rp
