// startup/lookups.hpp: names for the codes that screens and reports show (territories, MOs,
// settlements, researches, purposes, standards, high-tech care), the tests of the sums tables for
// data, and the tariff-exception membership of reports.
//
// Every look-up restores the order and record of each table it moves in (a caller may look up
// inside its own walk of the same table) and falls back to a text of the code itself when the row
// is missing or the table is not open. Month-valid look-ups soft-seek the code with the month
// (YYYYMM), step back one row unless the seek hit, and compare the row's dates by month.
//
// The home region code (two digits, `SETUP` field `REGION`) is set once at start
// (`setHomeRegion`); settlement codes that begin with it belong to the home region. The region's
// name as the receive's messages write it (`SETUP` field `REGNAME`, "Северной области") is set
// beside it.
#pragma once

#include <string>

#include "platform/text/date.hpp"

namespace su {

// A name with its code ({text, code} results).
struct NamedCode {
  std::string name;
  int code = 0;
};
// A settlement's answer: a name and a code (a settlement code of 11 digits does not fit an int).
struct CityCode {
  std::string name;
  long long code = 0;
};

// The home region code (see above); "" until set, when no code counts as the home region's.
const std::string& homeRegion();
void setHomeRegion(std::string code);
// The region's name (right-trimmed); "" until set.
const std::string& regionName();
void setRegionName(std::string name);

// Trimmed `LPU` `NAME` of the MO; the code in 4 when missing.
std::string SEEKLPU(int mo);
// The top territory of the MO (climbing `NPPPREV` to parent 0): its trimmed name; "" when none
// (a missing row on the way, or a parent chain that loops).
std::string SEEKTER(int mo);
// The same with its code ({"", 0} when none).
NamedCode SEEKTER(int mo, bool withCode);
// Top territory's name + ", " + the MO's name; "" when the MO has no top territory.
std::string SEEKTERLPU(int mo);
// The settlement's MO name and code from `SPIMNS`; {" Безадресные", 0} for a settlement without
// an MO; a missing settlement: {code, the code as a number} in the home region, else
// {" Др.регионы", −1}.
CityCode SEEKCITY1(const std::string& code);
// Trimmed `RSRCH` `NAME`, with a condition (not 0) + "(" + `CNDPTAR` `SHORTNAME` + ")" when that
// row exists; the trimmed id when missing.
std::string SEEKRSRCH(const std::string& id, int condition = 0);
// `PURP` `COMMENT` of place + purpose; the purpose when missing.
std::string FSEEKPURP(int place, const std::string& purpose);
// Trimmed `MES` `NAME` (code in 2; the code in 2 when missing), with a model (not 0)
// + " (модель " + the model's name (or the model in 2) + ")".
std::string SEEKMES(int code, int model = 0);
// Trimmed `V018` `HVIDNAME` of the kind valid in the month (YYYYMM); the id when none.
std::string SEEKVID_HMP(const std::string& id, const std::string& yearMonth);
// Before "202001" trimmed `HMP_MOD` `NAME`, from then trimmed `V022` `MPACNAME`; the id in 5.
std::string SEEKMOD_HMP(int id, const std::string& yearMonth);
// The id without blanks + " " + trimmed `V019` `HMNAME` of the method of that kind valid on the
// first day of the month; the id without blanks when none.
std::string SEEKMET_HMP(int id, const std::string& kind, const std::string& yearMonth);
// The treatment kind's short text ("тер.", "хир.", ...); the number as text otherwise.
std::string SEEKLECH_HMP(int kind, const std::string& yearMonth = {});
// The id in 2 + " " + trimmed `HMP_P17` `NAME` of the row valid on the date; the id in 2.
std::string SEEKHMP_P17(int id, const plat::Date& date);

// The current `SUMSMO` row holds a sum (its money fields other than `AVANS` and the `DOLGPREV`
// ones); false at the end of the table or when it is not open.
bool FSUMSMO();
// The current `SUMSMOM` row holds a sum (its money fields).
bool FSUMSMOM();

// Tariff exceptions of `type` from months up to `yearMonth` (YYYYMM) that name an MO of the
// territory or area; see lookups.cpp for the rules of `area`, `territory` and `moFlag`.
bool SEEKTAREX1(int type, const std::string& yearMonth, int area, int territory, int moFlag);
bool SEEKTAREX2(int type, const std::string& yearMonth, int area, int territory, int moFlag);

}  // namespace su
