// payment/stays.hpp: the hospital stay of a bed record of the work copy: the discharge bed of its
// chain, the additional-payment beds, the stay summary, the stay numbers and the case split.
//
// A hospital register sends one record per bed. The records of one patient (the chain: equal
// period kind, purpose, policy, names and birth date of the patient or the representative, newborn
// mark, case history and territory) follow one another in the work copy's order 2, the transfer
// beds first and the discharge bed (the one with outcome or result) last. `FVIPISKA` walks the
// chain from the current bed to its discharge bed and reports gaps, repeated beds and fields that
// must agree; `FIMMUN`, `FAMT` and `FIMPLANT` find the additional-payment beds (immunisation,
// antimicrobial therapy, implants) inside another bed's period and list them in `ABED_DOP` of the
// receive; `FHISTORY` builds the stay summary `AHISTORY`, numbers the stay once (at its lowest
// record number), links dialysis services to their beds and hands the KSG beds to the case split
// (payment/cases.hpp). Every walk puts back the order and record of `SRC` and the positions of
// the reference tables it moves.
#pragma once

#include <string>
#include <vector>

#include "checks/harness.hpp"
#include "checks/stayslots.hpp"
#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/date.hpp"

namespace pay {

// The slots of the stay summary `AHISTORY` and of its rows (checks/stayslots.hpp).
using namespace chk::stay;

// Kinds of an additional-payment bed (`ABED_DOP` slot 3).
enum BedDopKind : int { kImmunisation = 1, kAntimicrobial = 2, kImplant = 3 };

// One row of `ABED_DOP`.
struct BedDop {
  long recno = 0, mainRecno = 0;
  int kind = 0;
  std::string guid1;
  plat::Date beg, end;
  std::string num2;
};
std::vector<BedDop> bedDops(const chk::CheckEnv& e);
bool isBedDop(const chk::CheckEnv& e, long recno);

// The chain identity of the record the area stands on.
std::string chainId(const plat::db::WorkArea& src);
// A dialysis service record (not a bed): `DETAIL` 3 or a speciality with "{DETAIL=3}".
bool isServiceRecord(const plat::db::WorkArea& src);

// The discharge data of the current record's chain {DATE_END, 0, COD_PRER, ISHOD, RSLT, DELETED,
// care-bed flag, record number}, an empty date first when the chain has none; chain errors go to
// the record's error list.
plat::Value FVIPISKA(chk::CheckEnv& e);

// Registers the bed the area stands on in `ABED_DOP` when it is an additional-payment bed of the
// kind; true when it is one (now or already).
bool FIMMUN(chk::CheckEnv& e, plat::db::WorkArea& src);
bool FAMT(chk::CheckEnv& e, plat::db::WorkArea& src);
bool FIMPLANT(chk::CheckEnv& e, plat::db::WorkArea& src);

// The stay summary of the current bed record (19 slots); numbers the stay and splits it into cases
// when the current record has the stay's lowest record number; 1175 on a discharge bed whose
// admission date differs from the stay's.
plat::Value FHISTORY(chk::CheckEnv& e, int stayType);

// `ID_SLUCH` of the discharge bed among the KSG-bed rows (0 when there is no look-up date or the
// discharge bed is not among them).
int FSLUCH_VIP(const chk::CheckEnv& e, const plat::Value& ksgRows);
// {bed days, reanimation days, beds of the stay} summed over the KSG beds of the case.
plat::Value FBED_SLUCH(chk::CheckEnv& e, int caseNumber);

}  // namespace pay
