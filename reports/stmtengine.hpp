// reports/stmtengine.hpp: the statement engine `FSPRAVKA`, its data sources and the hooks through
// which the column rules of the kinds of care, the consolidated maps, the layouts and the output
// tables join it.
//
// `FSPRAVKA` computes the payment statement of one MO for one month, kind of care, channel,
// financing subset and source pass: it reads the MO's register rows place by place, keeps the
// rows the criteria admit and hands each admitted row, once per population, to the column rules
// of its kind (`StatementHooks`), adds the per-capita financing, the sums to withhold and the
// other sources, sorts the insurer rows and finishes the parts. The ambulance columns are built
// here; the polyclinic, hospital and paraclinic columns come through their hooks.
//
// Promises:
//   - every hook does nothing until it is registered; a registered hook is called at the fixed
//     point documented on its member;
//   - a register row that is gone (deleted) between the seek and the read is skipped; a missing
//     `PCNT`, `TARPF`, `SUMSMO` or `HMP` row gives 0 or no row;
//   - the engine moves the orders of `VED` and `PAR` and leaves them so (the caller restores
//     them); it writes no table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reports/statement.hpp"

namespace plat::db {
class WorkArea;
}

namespace rp {

inline constexpr int kNotGiven = -1;

// A methodology list of the older years (see reports/methodology.hpp): row 1 the MO's total, then
// one row per category; cells [2]..[18].
using MethodList = std::vector<StatementRow>;
// The methodology cache of the older years' surcharge: {MO, month, methodology list}.
struct MethodEntry {
  int mo = 0, month = 0;
  MethodList rows;
};
using MethodCache = std::vector<MethodEntry>;

// The arguments of `FSPRAVKA` in their order (the parts are passed beside them).
struct StatementArgs {
  int kind = kPolyclinic;     // 2: 1 polyclinic, 2 hospital, 3 paraclinic, 4 ambulance
  int source = 1;             // 3: 1 the period, 2 earlier months, 3 both
  int pass = 1;               // 4: 1 empty DATE_LECH, 2 DATE_LECH filled
  int mo = 0;                 // 5
  std::string moName;         // 6
  std::string territory;      // 7
  StatementRow templ;         // 8: the template of width n + 5
  int month = 1;              // 9
  int attachMode = 1;         // 10
  bool surcharge = false;     // 11
  MethodCache* methods = nullptr;  // 12
  bool mergeContracts = false;     // 13
  int form = 10;              // 14
  int channel = kMainChannel; // 15
  int paidBy = 1;             // 16
  int volumeMode = 2;         // 17
  int fundHolders = -1;       // 18
  bool disclose = true;       // 19
  int subset = 0;             // 20
  int statementKind = kNotGiven;  // 21 (not given: form 9)
  int userSubset = kNotGiven;     // 22 (not given: form 9)
  bool paraclinic = true;     // 23
  bool additional = false;    // 24
  bool repeat = true;         // 25
  // The first and last month of the statement's period (the per-capita population is shown for
  // a one-month period; resubmissions are taken back after the first month).
  int firstMonth = 0, lastMonth = 0;  // 0: the call's month
  // Identification of earlier care enabled by the report dialog (2009 to 2011).
  bool identify = false;
};

// The working values of one engine call, handed to the hooks. The row fields describe the
// current register row while a row hook runs.
struct EngineRun {
  EngineRun(const StatementArgs& args, StatementParts& ps, StatementParts* id)
      : a(args), parts(ps), ident(id), templ(args.templ) {}
  const StatementArgs& a;
  StatementParts& parts;
  StatementParts* ident;       // `AIDENT`: identified earlier care (2009 to 2011), may be null
  StatementRow templ;          // the extended template
  std::string p;               // YYYYMM of the month
  int year = 0;
  int shift = 1;               // 0 before 200706
  int decimals = 2;            // 0 before 2012
  bool F = false;              // the MO read is a fund-holder
  bool R = false;              // the over-task reference column
  bool referral = false;       // paraclinic referral flag
  int code = 0;                // the MO code being read (the MO or one it absorbed)
  int sweep = 1;
  // The current row (row hooks).
  plat::db::WorkArea* ved = nullptr;
  int place = 0;
  std::string purpose;
  int part = 2;                // 1 or 2
  int executor = -1;           // executor MO code or -1
  int sign = 1;                // -1: a resubmitted volume taken back
  bool payment = true, care = false;  // the two volume flags
  // Hospital: the money of the ordinary round-the-clock cases of each part (1, 2), which the
  // finishing of the years before 2010 and 2012 rounds against.
  double ordinaryCare[2] = {0, 0};
  std::string suffix;          // "1" or ""
  std::string NSMOFIN;         // the row's FinancingCode of the population
  bool identified = false;     // the row is identified earlier care (goes into `AIDENT` too)
  int firstMonth() const { return a.firstMonth ? a.firstMonth : a.month; }
  int lastMonth() const { return a.lastMonth ? a.lastMonth : a.month; }
};

// One consolidated mapping call: an engine row (total, insurer or executor sub-row) into a row of
// the consolidated layout of its kind.
struct MapCall {
  int statementKind = 0, engineKind = 0, subset = 0, userSubset = 0, part = 1, attachMode = 1;
  int year = 0, month = 0;
  bool paraclinic = false, additional = false;
  int channel = kMainChannel, paidBy = 1;
};

// The period result of one MO of the consolidated statement, after its months: the three
// period parts (1 fund-holder, 2 executor, 3 all) in the layout of the statement kind.
struct MoStatement {
  int mo = 0;
  std::string name, territory;
  int territoryCode = 0;
  int n = 0;                   // the layout width of the rows
  StatementParts period;
  bool severalMos = false;     // the territory's MO list holds more than one MO
};
// What the consolidated statement hands to its output tables once every MO is done.
struct StatementOutput {
  std::string title;           // the title lines ("|" separated)
  int statementKind = 0, scope = 0, userSubset = 0, paidBy = 1, attachMode = 1;
  int insurer = 0;             // 0 all insurers
  int selection = 0;           // 0 all MOs, else independent polyclinics
  bool mergeContracts = false, paraclinic = false, surcharge = false;
  std::string cmoFd, cmoIsp;   // the captions of the fund-holder and executor lines
  std::vector<MoStatement> mos;
};

// The hooks of the later column rules, maps, layouts and tables.
struct StatementHooks {
  // Per admitted register row and population of kind 1 / kind 2 (the column rules).
  std::function<void(EngineRun&)> polyclinicRow, hospitalRow;
  // Finishing of one non-empty part (1 or 2) of kind 1 / kind 2, after its sort.
  std::function<void(EngineRun&, int part)> polyclinicFinish, hospitalFinish;
  // The paraclinic rows (`PSPRAVPAR`) at the end of each sweep that runs.
  std::function<void(EngineRun&)> PSPRAVPAR;
  // Finishing of a paraclinic part (`PSPRPAR`).
  std::function<void(EngineRun&, int part)> PSPRPAR;
  // The consolidated maps: an engine row into a consolidated row (`PFILLMASPOL` polyclinic,
  // `PFILLMASSTAC` hospital general subsets, `PFILLMASALL` the all-kinds rows of kinds 10, 14).
  std::function<void(const StatementRow& from, StatementRow& to, const MapCall&)> PFILLMASPOL,
      PFILLMASSTAC, PFILLMASALL;
  // The output: the print rows of one MO after its months, and the hand-over of the statement
  // (see reports/svod10.hpp).
  std::function<void(const MoStatement&)> moPrintRows;
  // After the MOs of a territory of scope 2 (its code and name).
  std::function<void(int code, const std::string& name)> territoryDone;
  std::function<void(const StatementOutput&)> handOver;
  // The steps of the working years before 2013 in the finishing of a part: the MO's methodology
  // list (polyclinic, before the totals), the 5 % surcharge step with that list (polyclinic), and
  // the finishing of identified earlier care when the part's `AIDENT` is not empty (both kinds).
  std::function<MethodList(EngineRun&)> FMETODIKA;
  std::function<void(EngineRun&, int part, const MethodList& list)> PMETOD2013;
  std::function<void(EngineRun&, int part)> PFILLIDENT;
};
StatementHooks& statementHooks();

// The template as the engine extends it for the call (the merge width of form 10).
StatementRow engineTemplate(const StatementArgs& a, int year);

// The statement engine (see above). → the filled parts, or with merge contracts the parts merged
// per paying insurer.
StatementParts FSPRAVKA(StatementParts& parts, const StatementArgs& args,
                        StatementParts* ident = nullptr);

// The insurer row of the current register row's population (`FADDVED` on its part, code
// `NSMOFIN`), made when missing.
StatementRow& engineRow(EngineRun& e);
// Its executor sub-row (made when missing), or null when the row has no executor or executors
// are not disclosed.
StatementRow* engineSubRow(EngineRun& e);
// The part (1 the fund-holder's own, 2 the executors') and the executor MO (-1 none) of the
// admitted register row `v`, into `e`.
void partAndExecutor(EngineRun& e, const plat::db::WorkArea& v);
// With merged contracts: every insurer row but "-1" takes the paying insurer's code (the first two
// characters) and name.
void cutToInsurer(StatementPart& rows, int kind);

// An MO absorbed by another in a range of months: the host reads it a second time under its own
// rows, and the absorbed MO shows nothing of its own in those months. Held as data: the
// `EXCLIST` list "MOMERGE" (CODE the absorbed MO, VALUE the host's code, DATE_BEG and DATE_END
// the first and last day of the range, empty for an open end).
struct MoMerge {
  int host = 0, absorbed = 0;
  std::string from, to;  // YYYYMM; "" open
  bool covers(const std::string& ym) const { return (from.empty() || ym >= from) && (to.empty() || ym <= to); }
};
std::vector<MoMerge> moMerges();
// Whether the MO is absorbed by another in the month (YYYYMM).
bool absorbedInMonth(int mo, const std::string& ym);

// ---- sources ----------------------------------------------------------------------------------------

// Per-capita financing of the MO in the month (from 2013).
void PFILLPD(EngineRun& e);
// The sums to withhold and the carried debts of `SUMSMO` (five regimes by year).
void FILLSUMSMO(EngineRun& e);
// External expertise (while its tables are open, 2010-2011) into part 2.
void FILLEXPERTIZ(EngineRun& e);
// The tariff share of the current expertise history row by its `FELDCHER`.
double MYPRVIEW(int feldcher);
// Dental units over the quarter plan (before 2013) into part `part`.
void SNQTOUET(EngineRun& e, int part);
// The modernisation programme's channel (2011-2012).
void PSPRMDR(EngineRun& e);
// Ambulance finishing of a part.
void PSPRSKPOM(StatementParts& parts, int part);
// Single-channel finishing.
void PSPROKF(StatementParts& parts, int kind);

// Engine cells of the ambulance rows.
namespace amb {
inline constexpr int kPopulation = 2, kPerCapita = 3, kThrombolysis = 4, kCalls = 5, kNopurp = 6,
                     kFss = 7, kMee = 8, kDeducted = 9, kToPay = 10, kAdditional = 11,
                     kOverTask = 12, kIndicator = 13;
}
// Engine cells of the polyclinic rows that the sources fill.
namespace poly {
inline constexpr int kFondoder = 13, kFss = 16, kNolicen = 17, kDelDolgFd = 17, kMee = 18,
                     kAvans = 20, kFondoder21 = 21, kDebt = 22, kPopulation = 40, kPerCapitaBase = 41,
                     kPerCapitaExtra = 42, kPerCapitaAll = 43, kAll = 44, kAboveBaseMee = 56,
                     kExtraRef = 58, kParDebt = 59, kResult = 70, kIndicator = 71;
}
// Engine cells of the paraclinic rows that the sources fill (2020 on / before).
namespace para {
inline constexpr int kMee3 = 3, kAboveBaseMee = 13, kMee = 21;
}

// The flags that per-capita tariffs set for the captions (`LVIEWPF8`, `LVIEWPF9`, `LVIEWPF10`).
struct CaptionFlags {
  bool pf8 = false, pf9 = false, pf10 = false;
};
CaptionFlags& captionFlags();

}  // namespace rp
