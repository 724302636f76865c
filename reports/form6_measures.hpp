// reports/form6_measures.hpp: the measures of one register row of form 6 and where they go: the
// row's fields as read, the counts and sums the form makes of them (with the sign of counted-back
// resubmissions and the index coefficients), and the cells of the row that receive them by kind
// of care; the same for the per-capita rows of fund-holder MOs.
//
// These work on plain values, without tables, so that each kind's placement can be checked case
// by case.
//
// Promises:
//   - every count and sum of a counted-back row carries the sign −1, the care sums included;
//   - a cell outside the row's layout is never written.
#pragma once

#include <string>

#include "platform/db/workarea.hpp"
#include "recvcore/checkfn.hpp"
#include "reports/form6.hpp"

namespace rp {

// The field names of a population's measures: 1 the working population's twins, 2 the plain ones.
struct PopNames {
  std::string visit, summa, sumK, bedDay, bedStat, visitStat, bedCare, uet, sumDop, sumv2, tar1, tar2, sngl, sumB,
      tf, ff, smofin;
};
const PopNames& popNames(int population);

// One register row as the measures need it.
struct RowInput {
  int population = 2;
  int place = 1;
  std::string purpose;  // padded to 2
  std::string tokens;   // the speciality's `PARAM_EX`
  int speciality = 0, typed = 0, spSpec = 0;
  std::string kval, purp7, pens;
  int detail = 0, obrVis = 0, dispTyp = 0, dispLevel = 0, dispOplat = 0, mesId = 0, hmpId = 0, overBase = 0,
      finSrc = 0, ksgSluch = 0, mutFd = 0;
  bool dateTar = false, dateTarD = false;
  double visit = 0, summa = 0, sumK = 0, bedDay = 0, bedStat = 0, visitStat = 0, bedCare = 0, uet = 0, sumDop = 0,
         sumv2 = 0, tar1 = 0, tar2 = 0, sngl = 0, sumB = 0, tf = 0, ff = 0, care = 0, careK = 0;
  double g = 1;  // −1 for a counted-back resubmission
  bool counts = true, asCase = false;
};

// Reads the current register row for a population.
RowInput readRow(const plat::db::WorkArea& ved, const PopNames& names, int population, int place,
                 const std::string& purpose, const std::string& tokens, double g, const rc::VolumeCount& vc);

struct Measures {
  double c = 0, s0 = 0, s1 = 0, d = 0, cs = 0, ds = 0, cd = 0, cc = 0, cc1 = 0, u = 0, us = 0, e = 0, t1 = 0, t2 = 0,
         f = 0;
  bool completed = false;  // a completed-case row (its sum is the case's)
};

struct MeasureContext {
  int year = 2024, kind = 1, group = 1, paidBy = 1, subset = 0, koefChoice = 0;
  bool extra = false;
  double koef = 1;     // the place's chosen coefficient
  double koefKD = 1;   // places 5 and 15 from 2011-07: the coefficient of the row's purpose
};

// The measures of a row; false when the row adds nothing.
bool measuresOf(const RowInput& r, const MeasureContext& x, Measures& m);

struct PlaceContext {
  int year = 2024, kind = 1, group = 1, paidBy = 1, subset = 0, capitation = 0;
  bool extra = false;
  int nend = 12;
  int mesTariff = 3;
};

// Adds the measures of a register row into the cells of its row.
void placeRow(Form6Row& row, const RowInput& r, const Measures& m, const PlaceContext& x);

// Whether cell `cell` that a register row fed also goes into the identified list (the care of
// earlier months of persons identified later, working years 2009 to 2011).
bool identifiedCell(int cell, const RowInput& r, const PlaceContext& x);

// A per-capita row's values: population P, `CNT`, norm N, sum S and the additional norms.
struct CapitaValues {
  double P = 0, cnt = 0, N = 0, S = 0, NA = 0, NI = 0, NM = 0;
};
struct CapitaContext {
  int year = 2024;
  std::string month;  // YYYYMM
  bool extra = false;
  int paidBy = 1;
  bool oneMonth = true;
  bool perTerritory = false;
  int nend = 12;
};
void placeCapitation(Form6Row& row, int kind, const CapitaValues& v, const CapitaContext& x);

// A paraclinic row's measures: count c, units e, sums s0 and s1, the territorial part f (paid-by 2),
// the referring kind `STACIONAR` and the research code.
struct ParMeasures {
  double c = 0, e = 0, s0 = 0, s1 = 0, f = 0;
  int stacionar = 0;
  std::string research;
};
// Adds a paraclinic row into its row by purpose (19 dialysis, 18 CT/MRT, others) and block.
void GETMASPAR(Form6Row& row, const ParMeasures& m, int purpose, int paidBy);

}  // namespace rp
