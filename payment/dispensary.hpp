// payment/dispensary.hpp: dispensary examinations and preventive check-ups: the case attributes of
// a record during the record loop, the case pass after it (composition, dates, doctors, required
// examinations, the payment decision) and the case's tariffs and sums.
//
// A case is a final record (of the case's own, dispensary speciality) and the component records
// of its examinations and investigations, all with the final record's `GUID1` as their `GUID2`.
// `PDEFDISP` gives every record the case's type, stage, speciality and age group; `PCHSG` checks
// the `SG` mark. After the record loop `FCHECKDISP` reads the cases person by person in the pass
// order TMP.TXT (temporary directory), checks each case against the list of examinations its type,
// stage, age and sex require (`PLIST_SPEC`, from `DISPSPC`), decides whether it is payable (2),
// not payable (1: every record must then be marked `DELETED` 7) or rejected (0), and prices a
// payable case: `PDISPTARIF`/`FSEEKTARIF` check the tariffs of the records that carry them, a
// weekend examination raises `KOEFF` to 1.05, `PCALSUMV2` writes `SUMZAK`, `DISP_OPLAT` and each
// visit's share `SUMV2`/`SUMP2` in whole kopecks (the leftover to the first visits in file order).
// Findings go record by record to the rejected-records list (`FERRDISP`, each record led by its
// line `FERR0`) with `MEK` rows of flag 2.
#pragma once

#include <string>
#include <vector>

#include "checks/harness.hpp"
#include "platform/text/date.hpp"

namespace pay {

// Record loop: the case attributes of the current record. `spec` 0: the record's own speciality
// (CPARAM_EX) is a dispensary or a component speciality; otherwise the record is a component of
// the case whose final record has the speciality `spec` with the parameter text `text`.
void PDEFDISP(chk::CheckEnv& e, int spec, const std::string& text);
// Record loop: the `SG` mark (1628, 1630, 430).
void PCHSG(chk::CheckEnv& e);

// One entry of the list of examinations of a stage.
struct DispEntry {
  std::string codes;   // the speciality and its alternatives, each in 4, joined by ","
  int must = 0;        // 1 required
  int concluding = 0;  // the concluding examination (DETAIL for type 10, else TERAP)
  int count = 0;       // components found
  int stage = 0;
  double vol = 0;
  std::string kval;
  int special = 0;     // the row's SPECIAL_ID
  bool holds(int speciality) const;
};
// Appends the examinations of `type` at `stage` for the age and sex (0 female, 1 male) valid at
// `at`; `stomachOut` leaves out specialities holding "{EGD=1}". DISPSPC and DOC keep their
// positions.
void PLIST_SPEC(std::vector<DispEntry>& list, int type, double age, int stage, bool stomachOut,
                int sex, const plat::Date& at);

// The case pass: the number of records listed with findings, −1 on a failed write.
long FCHECKDISP(chk::CheckEnv& e);
// Lists the current record's findings (led by its line, `MEK` rows of flag 2): the count after it.
long FERRDISP(chk::CheckEnv& e, const std::vector<rc::ErrEntry>& list, long count);
// The line of the current record in the lists of the case pass.
std::string FERR0(chk::CheckEnv& e);

}  // namespace pay
