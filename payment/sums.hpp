// payment/sums.hpp: the money of one record of a receive and the coefficients of a KSG case.
//
// `PCALSUMSRC` writes the sums of the current record of the work copy (`SUMMA` at the tariff,
// `SUM_K` with coefficients, `SUMV` presented, `SUMP` accepted, the dialysis sums `SUMD1_*`,
// `SUMD2_*` and the additional-tariff sums `TAR1_S`, `TAR2_S`) in the sums phase of the receive.
// Money is rounded by `FROUND_` to two places only where the formula rounds; an unrounded product
// (a dialysis service's tariff × days) takes two decimals from the field write alone.
//
// `FCALKOEF` derives the level coefficient, the differentiation coefficient and the case-complexity
// coefficients (KSLP) of a KSG case from the MO's coefficient sets of the receive (`AKOEFF`, one
// set per rule month) and the condition table `KOEFCND`; `PCALKOEF2` compares what the MO stated
// with it and writes `KOEF_IDS`. The case inputs (`FCOD_MKB12`, `FCODMKB12`) gather diagnoses,
// service lists, bed days, reanimation days and criteria of a bed or of the beds of its case.
// `FSUMKSG` prices one KSG bed the way the case split and the grouper compare candidates.
//
// Every walk over the work copy restores its order and record; the coefficient sets are only
// marked as used (mode 1), never changed otherwise.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/date.hpp"
#include "recvcore/state.hpp"

namespace pay {

// ---- case inputs -------------------------------------------------------------------------------

struct CaseInputs {
  std::vector<std::pair<std::string, std::string>> diagnoses;  // {code, field name}
  std::vector<std::vector<std::string>> serviceLists;           // codes, a count n expanded n times
  int bedDays = 0;
  int reanDays = 0;      // reanimation bed days
  int reanBedDays = 0;   // bed days of the beds counted in reanDays
  std::vector<std::string> criteria;
};

// The service list of a `MEDUS_ID` text ("code~n_code"): each code n times.
std::vector<std::string> serviceCodes(std::string_view medusId);
// The criteria codes of a `CRIT_EX` text.
std::vector<std::string> criteriaCodes(std::string_view critEx);

// The records of stay `stay` (not 0) of the work copy, and of its case `cas` unless `cas` is
// negative, as record numbers in record order, the area's order and record restored. The work
// copy's order on STR(ID_GOSPIT)+STR(ID_SLUCH) finds them with one seek when it is attached, so
// walking the beds of a case costs the size of the case, not of the file; without that order a
// pass over the table finds the same records.
std::vector<uint32_t> stayRecords(plat::db::WorkArea& src, int stay, int cas);

// The inputs of the bed the area is positioned on, alone (care type of the case).
CaseInputs FCODMKB12(plat::db::WorkArea& src, int careType);
// The inputs gathered over the beds of the case of the positioned record (stay `ID_GOSPIT` and
// case `ID_SLUCH`); a record without a stay or case number is its case alone.
CaseInputs FCOD_MKB12(plat::db::WorkArea& src, int caseNumber, int careType,
                      const plat::Date& date);

// ---- coefficients ------------------------------------------------------------------------------

struct KoefArgs {
  int mode = 2;                                 // 1 marks the applied rows as used
  std::vector<rc::KoeffSet>* sets = nullptr;  // coefficient sets; null: the receive's AKOEFF
  plat::Date date;
  int careType = 0;
  std::string purpose;
  int kpg = 0, ksg = 0;
  int bedCare = 0;
  plat::Date birth, admission;
  int lpu = 0;
  CaseInputs inputs;
  int spec = 0;
  double koefUp = 1;
  std::string mainDiag, secondary;
  std::string level;  // level text, three characters
  int hmp = 0;
  int dept = 0;
  std::string slKoef;  // stated KSLP list "id~value_id~value"
  bool ksgBed = false;
  bool dialService = false;
};

struct KslpRow {
  std::string id;
  double value = 0;
  bool matched = false;
  bool accompanying = false;
};

struct KoefResult {
  double managerialLevel = 1;  // [1]
  double diff = 1;             // [2]
  std::string ids;             // [3]
  double level = 1;            // [4]
  double kslpTotal = 0;        // [5]
  std::vector<KslpRow> rows;   // [6]
  double accompSum = 0;        // [7]
  std::vector<double> accompValues;  // [8]
};

KoefResult FCALKOEF(const KoefArgs& a);

// Condition rules of single KSLP kinds over `KOEFCND` valid at the date.
bool FKSLP6(const std::vector<std::pair<std::string, std::string>>& diagnoses,
            const plat::Date& date, int age);
int FKSLP7(const std::vector<std::vector<std::string>>& lists, const plat::Date& date);
int FKSLP8(const std::vector<std::vector<std::string>>& lists, const plat::Date& date);
int FKSLP18(int kind, const std::vector<std::vector<std::string>>& lists, const plat::Date& date);
bool FKSLP25(const std::vector<std::string>& criteria, const plat::Date& date, int kind);

// What the coefficient check reads of the record's checks so far.
struct KoefCheckInputs {
  bool lksg = false;       // a KSG bed
  bool ldialksg = false;   // a dialysis service paid within a KSG (case months 202207-202212)
  std::string caseMonth;   // YYYYMM of the look-up date
  plat::Date date;         // the look-up date
};
void PCALKOEF2(plat::db::WorkArea& src, const KoefCheckInputs& in);

// ---- sums --------------------------------------------------------------------------------------

void PCALSUMSRC(plat::db::WorkArea& src);
void PSUMUSLDIAL(plat::db::WorkArea& src);

// The sum of the KSG bed the area stands on (mode 3 a bed of an ordinary case, 4 of a KSG case);
// `acategory` gives a bed without a level its level rows.
double FSUMKSG(plat::db::WorkArea& src, const plat::Date& date, int mode, int result, int interrupt,
               int stayType, int bedDays, int payFlag, long recno, const plat::Value& acategory);

}  // namespace pay
