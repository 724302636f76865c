// checks/services.hpp: the service checks of a record: the service look-up and count test that the
// federal service codes, the tagged blocks and the grouper share, the criteria look-up, the set
// comparison of two service lists, and the checks of the services `MEDUS_ID`, the classification
// criteria `CRIT_EX` and the drug mode `DRUG_MODE`.
//
// Look-ups put the table back on the order and record it was on. A table that is not open is read
// as one without rows. Record values are only keys and compared text.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/harness.hpp"
#include "platform/core/value.hpp"
#include "platform/text/date.hpp"
#include "recvcore/checkfn.hpp"

namespace chk {

// The `USLUGI` row of the service code valid at the date (the code padded to the width of
// `MEDUS_ID`; a longer code has none). Mode 1: its right-trimmed `PARAM_EX`, nil without a row;
// mode 2: its right-trimmed `MEDUS_NAME`, the right-trimmed code itself without a row; other modes:
// the right-trimmed `MEDUS_NAME`, "" without a row.
plat::Value FSEEKUSLUGI(std::string_view code, const plat::Date& date, int mode = 1);

// The count of a service: non-empty, digits only, no leading zero, below 100, and not above the
// "{MAX_CNT=" value of the service's parameters. Adds {code, text + detail} for the first fault
// (the MAX_CNT fault always with 230) and answers false; true when the count is sound.
bool FCHCNT_USL(CheckEnv& e, std::string_view count, std::string_view params,
                std::string_view detail, int code = 230);

// A `KSG_CRI` row: its type, right-trimmed parameters and end date.
struct KsgCriRow {
  int TYP = 0;
  std::string PARAM_EX;
  plat::Date DATE_END;
};
// The criterion of care condition `uslOk` valid at the date: key STR(USL_OK,1) + the code padded
// to the width of `CODE` (a longer code has none) + the date; none when no row applies.
std::optional<KsgCriRow> FSEEKKSG_CRI(int uslOk, std::string_view code, const plat::Date& date);

// True when the two service lists differ as sets: one empty and the other not, or a code of
// either missing from the other (codes compared right-padded to 16).
bool FDIFFMEDUS(const std::vector<rc::CodeCount>& a, const std::vector<rc::CodeCount>& b);

// ---- the checks of a record ------------------------------------------------------------------

// The KSG group of a KSG bed valid at the look-up date: ONCO_DRUG (the digits after "{ONCO_DRUG"
// in its parameters, 0 when none) and CKSG_NUM2 (its second number) for the later checks.
void RULE_KSG_NOTE(CheckEnv& e);
// Services of hospital beds and dialysis services.
void PMEDUS_ID1(CheckEnv& e);
// The service of an ambulance thrombolysis.
void PMEDUS_ID4(CheckEnv& e);
// Services of a dental visit and its UET sum (the month is not used).
void PMEDUS_ID5(CheckEnv& e);
// Services of an evacuation and of a dispensary record against the speciality's list.
void PMEDUS_ID6(CheckEnv& e);
// The high-tech method in the service field.
void PMEDUS_ID7(CheckEnv& e);
// Classification criteria of a KSG bed.
void PCHCRIT_EX(CheckEnv& e);
// Drug mode of a KSG bed.
void PDRUG_MODE(CheckEnv& e);

// The list mode of a speciality's parameters, by the exact item names: 1 "{MEDUS=", 2
// "{MEDUS2=", 3 "{MEDUS3=" (the first of these orders that is present), 0 none; and its codes.
struct SpecialityList {
  int mode = 0;
  std::string text;                // the item's value as written
  std::vector<std::string> codes;  // split at ","
};
// `order` gives the item names in the order they are looked for.
SpecialityList specialityList(std::string_view params, std::initializer_list<int> order);

}  // namespace chk
