// checks/tarex.hpp: the additional tariffs of a record and three small tariff services.
//
// A record may carry up to two additional tariffs besides its base tariff (type, value, date and
// sum per position: `TAR1_T`, `TAR1_V`, `TAR1_D`, `TAR1_S`, the same with 2). `PCHTAREX`(n) decides
// whether position n may carry one: where it may (position 1 only, for the MOs and months the
// exception lists `TAREXP1`, `TAREXP7`, `TAREXS` and `TAREXREAB` name), the tariff is checked
// against, or filled from, the additional-tariff table `TAREX` (blank key fields are wildcards; the
// key lists are tried in order); elsewhere its fields are cleared with a correction line, or in
// receive month 202412 rejected.
//
// `FSEEKTARPF` is the per-capita tariff of a type and MO valid at a date (`TARPF`, full date).
// `FDEFKSLP_SD` is the long-stay coefficient of a KSG group with a normative stay "{NKD=n}".
// `PDEFLVL` sets the record's level text `LVL` from the MO's level rows of the receive
// (`ACATEGORY`: per tariff month {month YYYYMM, level rows {level, LVL, USL_OK, high-tech flag,
// department}}). Every look-up restores the order and record of the tables it moves in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/date.hpp"

namespace chk {

// What the additional-tariff check reads of the receive and the record's checks so far.
struct TarexInputs {
  bool lksg = false;      // a KSG bed
  std::string paramEx;    // the speciality's parameter text (CPARAM_EX)
  plat::Date date;        // the look-up date
  std::string caseMonth;  // YYYYMM of the look-up date
};

// Whether position n of the current record may carry an additional tariff.
bool tarexApplies(plat::db::WorkArea& src, int n, const TarexInputs& in);
void PCHTAREX(plat::db::WorkArea& src, int n, const TarexInputs& in);

double FSEEKTARPF(int type, int mo, const plat::Date& date);
double FDEFKSLP_SD(std::string_view purpose, int kpg, int ksg, const plat::Date& date, int days);

void PDEFLVL(plat::db::WorkArea& src, const plat::Value& acategory, std::string_view month,
             int hmpFlag, int dept);

}  // namespace chk
