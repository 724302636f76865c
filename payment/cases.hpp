// payment/cases.hpp: the cases within a hospital stay.
//
// From 2022 a stay with several KSG beds is paid as one or more cases; within a case one bed, the
// paid bed, carries the tariff and every bed reports the case's group. `PKSG_SLUCH` sorts the KSG
// beds of a stay into bed groups (rehabilitation, pathology before a delivery, oncology stages,
// port placement, reanimation, additional-payment beds, ordinary beds split by diagnosis class),
// orders the cases, chooses each case's paid bed (the largest case sum from case date 2024-10-01,
// before that the largest weight; ties to the later bed), writes the case fields on the beds and
// their dialysis services and downgrades the paid beds that are a part of a larger case. It runs
// once per stay, from the stay summary (payment/stays.hpp), and puts the current record back.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "checks/harness.hpp"
#include "platform/text/date.hpp"

namespace pay {

// A KSG bed of a stay, as the case split reads and writes it.
struct KsgBed {
  int num = 0;       // bed number in the stay
  long recno = 0;
  int spec = 0;
  std::string param;  // speciality PARAM_EX
  int idc = 0;        // diagnosis class
  int ksg = 0, kpg = 0;
  double kz = 0;
  int idSluch = 0, oplat = 0;
  std::string specName, guid1, guid3, mkb, vnovM, groupParam, num2;
  int typed = -1, model = 0, pPer = 0, bedStat = 0, rslt = 0, codPrer = 0, place = 0;
  plat::Date beg, end;
  double sum = 0;
  std::string medusId;
};

// A dialysis service of the stay: its record, the bed it is linked to (`GUID3`) and its row in
// `AUSLDIAL` (0-based; −1 none).
struct StayService {
  long recno = 0;
  std::string guid3;
  int row = -1;
};

// Sizes KSG beds at `date` for the time of a scope (the tariff size of the receive's current
// record is put back at its end).
class KsgSizeScope {
 public:
  explicit KsgSizeScope(const plat::Date& date);
  ~KsgSizeScope();
  KsgSizeScope(const KsgSizeScope&) = delete;
  KsgSizeScope& operator=(const KsgSizeScope&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

// The model version of the case date: 13 from 2025, 12 from 2024, 11 from 2023, 10 from 2022,
// 0 before (no cases).
int caseModel(const plat::Date& caseDate);

// Splits the stay's KSG beds into cases and writes the case fields; `beds` keeps slots case and
// payment flag in step.
void PKSG_SLUCH(chk::CheckEnv& e, std::vector<KsgBed>& beds, const plat::Date& caseDate,
                int stayType, const std::vector<StayService>& services);

// A case: indexes into the stay's KSG beds and its bed group.
struct StayCase {
  std::vector<size_t> beds;
  int group = 0;
};
// Appends the cases of a set of beds split by diagnosis class.
void PSLUCH_BED(chk::CheckEnv& e, std::vector<StayCase>& cases, std::vector<KsgBed>& all,
                const std::vector<size_t>& beds, int group, const plat::Date& caseDate,
                int stayType);

}  // namespace pay
