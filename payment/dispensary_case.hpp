// payment/dispensary_case.hpp: what the dispensary units share inside payment: the record date of
// a dispensary record, a speciality's name, and the case's tariff look-ups and sums.
#pragma once

#include <string>
#include <vector>

#include "checks/harness.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/date.hpp"

namespace pay {

// The record date: DATE_END from receive month 202308, else VISIT_DATE.
plat::Date dispRecordDate(const chk::CheckEnv& e, const plat::db::WorkArea& src);
// The right-trimmed NAME of the speciality in DOC ("" without a row); DOC keeps its position.
std::string specialityNameOf(int code);

// What the tariff checks of a case need of it.
struct DispTariffCase {
  int type = 0;
  std::string month;   // the case month (YYYYMM)
  plat::Date caseDate; // the date the case's tariff is sought at
  bool final = false;  // the current record is the final record
  bool refused = false, outside = false;
};
// The tariff check of the current record of the work copy; findings go to `found`.
void PDISPTARIF(chk::CheckEnv& e, std::vector<rc::ErrEntry>& found, const DispTariffCase& c,
                const std::string& suffix);
// A tariff row exists for the current record at `date`; else 247 with the key and false.
bool FSEEKTARIF(chk::CheckEnv& e, std::vector<rc::ErrEntry>& found, const DispTariffCase& c,
                const plat::Date& date);

// One record of a case to price: its record number, whether it is the final record, and what the
// sums read of it.
struct DispSumRecord {
  long recno = 0;
  bool final = false;
  int detail = 0;
  bool overVolume = false;
};
// The sums of a payable case: `SUMZAK` and `DISP_OPLAT` on every record given, each visit's
// (`DETAIL` 1) share of the pool in `SUMV2`/`SUMP2`; `type9Stage1` starts the total from the final
// record's tariff. The work copy's position is put back.
void PCALSUMV2(chk::CheckEnv& e, const std::vector<DispSumRecord>& records, bool type9Stage1);

}  // namespace pay
