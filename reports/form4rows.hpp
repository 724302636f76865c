// reports/form4rows.hpp: the run state of form 4 shared by its driver and its section units: the
// options and answers, the row lists, the current register row's context and the measure reader.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/report.hpp"
#include "recvcore/checkfn.hpp"
#include "reports/form4.hpp"

namespace rp::f4 {

using Rows = std::vector<fw::ReportRow>;

// A paraclinic purpose group: its rows, caption, purpose code and counted rows.
struct ParGroup {
  Rows rows;
  std::string caption;
  std::string code;
  int counted = 0;
};

struct Run {
  Form4Args a;
  int year = 0;
  std::string closing;         // closing month YYYYMM of the period
  bool dialysis = false;       // dialysis is part of the bed payment
  bool addFin = false;         // additional financing included
  bool repeated = true;        // repeated volumes counted
  bool bothSums = false;       // sums without index shown
  bool dispExams = false;      // specialists' examinations listed
  bool dispResearch = false;   // investigations included
  bool mesModels = true;       // the patient models of a MES shown apart
  int insurer = 0;             // the chosen insurer (0 all)
  std::string repeatedNote;    // the title note of repeated volumes
  int nlenline = 0;
  double nsum1 = 0, nsum2 = 0;
  Rows list1, list2, list3, dial1, dial2;
  std::vector<ParGroup> parGroups;
  // Hospital: the place groups seen (5/15 and 9), care sums present, the footer's counters and
  // the five sub-report texts.
  bool firstGroup = false, secondGroup = false, careFlag = false;
  double treated = 0, bedDayCounter = 0;
  std::vector<fw::ReportRecord> subTexts;
  // The row in hand.
  int mo = 0, month = 0, group = 0, sign = 1;
  rc::VolumeCount vc;
  std::string yearMonth;       // YYYYMM of the month in hand
};

// The twin of a measure for a population suffix ("1": the working population's field).
std::string twin(const std::string& base, const std::string& suffix);
// A measure of the current row of `alias` read by name with the suffix (0 when the table lacks it).
double m(const char* alias, const std::string& base, const std::string& suffix);
// While alive, `m`, `vi` and `vtext` read `VED` and `DOC` through the areas open when it was made
// (a walk over the registers opens or closes no area).
struct WalkAreas {
  WalkAreas();
  ~WalkAreas();
  WalkAreas(const WalkAreas&) = delete;
  WalkAreas& operator=(const WalkAreas&) = delete;
};
// A whole field of the current `VED` row (no suffix).
int vi(const char* field);
std::string vtext(const char* alias, const char* field);
// The speciality's parameter text holds `token`.
bool docHas(std::string_view token);

// Finds the row whose key cells equal `key` (cell number → value) or appends a row of `cells`
// cells (numbers 0, the key cells set); → the row.
fw::ReportRow& row(Rows& list, size_t cells, const std::vector<std::pair<int, plat::Value>>& key);
using Key = std::vector<std::pair<int, plat::Value>>;
void add(fw::ReportRow& r, int cell, double v);
double at(const fw::ReportRow& r, int cell);
// The quotient to 2 decimals, 0 for a zero denominator.
double ratio(double a, double b);
// The averages of a row whose count stands in cell `count`, its days in the next cell and two sums
// in the two after, with a second count in cell `second` and its sum next: both sums per count and
// per day, then the second sum per second count, into the five cells after that sum; a row without
// a count takes its per-day averages over the second count. Cells with a zero divisor are kept.
void averages(fw::ReportRow& w, int count, int second);

// Column makers: N(w,d) numeric shown, totalled, dropped when empty; R(w: a/b) ratio; C(w) plain.
fw::ReportColumn N(const std::string& h, int w, int d);
fw::ReportColumn R(const std::string& h, int w, int a, int b);
fw::ReportColumn C(const std::string& h, int w);

// Lays a table out, appends it to the text and widens `NLENLINE`; nothing for no rows.
void table(Run& r, const std::string& title, std::vector<fw::HeadingGroup> upper,
           std::vector<fw::HeadingGroup> lower, std::vector<fw::ReportColumn> cols, Rows& rows,
           bool numbers);
// Sorts rows by the name upper-cased and padded to 50, the type (unless `withoutType`), the percent.
void sortRows(Rows& rows, bool withoutType = false);

// Identified earlier care (years with `LIDENT`): with source 3 and financing 2 a row whose care
// was given in an earlier month (`DATE_LECH` filled) is not added to its own row; with financing 2
// or 3 such a row of an earlier month of the period is also subtracted ("less" cells).
bool skipOwnEntry(const Run& r);
bool identifiedEarlier(const Run& r);
// Feeds the row of `key` (appended with `cells` cells when missing) and applies the identified
// earlier rule: the `less` cells of the row's entry are subtracted from that row.
void enter(Run& r, Rows& list, size_t cells, const Key& key, const std::vector<int>& less,
           const std::function<void(fw::ReportRow&)>& feed);

// The payment percent of cell 3 (polyclinic rules when `poly`).
int percent(const Run& r, bool poly);

// The polyclinic measures of the current `VED` row for a population suffix.
struct Poly {
  double count = 0, serviceDays = 0, bedDays = 0, sum = 0, indexed = 0, serviceSum = 0, addTariff = 0,
         units = 0;
  bool visitSum = false;
  int dialKind = 0;
};
Poly polyMeasures(const Run& r, const std::string& suffix);
// The polyclinic row acceptance by year.
bool accepted(const Run& r, const Poly& p);

// Sections.
void polyclinicRow(Run& r, const std::string& suffix);
void printPolyclinic(Run& r);
void paraclinicPass(Run& r);
void printParaclinic(Run& r);
void dispensaryRows(Run& r);
void dispensaryRow(Run& r, const std::string& suffix);
void printDispensary(Run& r);
void volumeRows(Run& r);
void volumeRow(Run& r, const std::string& suffix);
void printVolumes(Run& r);
void hospitalRow(Run& r, const std::string& suffix, const rc::VolumeCount& vc);
// The hospital measures of a row after the hospital row acceptance: its count and bed-days;
// false when the row is not taken.
bool hospitalVolume(const Run& r, const std::string& suffix, const rc::VolumeCount& vc, double& count,
                    double& bedDays);
// Grouping 5: whether a row name has a KSG part, and the key of its KPG row (same key, the KPG's
// caption at the first day of the month).
bool hasKsgPart(const Run& r, const Key& key);
Key kpgKey(const Run& r, const Key& key);
// The subsets of high-tech care (2, 7, 8).
bool highTechSubset(int subset);
// The detail row of the current row's settlement in the detail cell of `owner` (appended with
// `cells` zero cells and "-" + the settlement's name in `nameCell`); the settlement's number in 4
// places is kept after the printed cells.
fw::ReportRow& settlementRow(fw::ReportRow& owner, int detailCell, size_t cells, int nameCell);
// Flattens rows with their detail rows (breakdown by settlement): each row, cut to the columns, is
// followed by its detail rows sorted by name, whose cells from `firstNumeric` on become text
// (empty for 0). The rows' names are written to the console.
Rows FSV4E_1(const Rows& rows, const std::vector<fw::ReportColumn>& columns, int detailCell, int nameCell = 1,
             int firstNumeric = 4);
// The hospital footer lines (`AFOOT`).
std::vector<std::string> hospitalFooter(const Run& r);
// The high-tech tables (`STACHMP`, mode 1 24-hour, 2 reanimation, 3 day) and the modernisation
// programme's MES tables (`STACMDR`), into the form's text.
void STACHMP(Run& r, Rows list, int mode);
void STACMDR(Run& r);
// Day hospitals of all types: a polyclinic row (place 6) and a dialysis row of either group
// (`first` 4 for the polyclinic's cells, 7 for the hospital's; `twice` adds the text row).
void dayAllPolyclinic(Run& r, const Poly& p, const Key& key);
void dayAllDialysis(Run& r, const Key& key, int first, double cases, double services, double sum, bool twice);
void printDayAll(Run& r, const std::string& caption);
// The volume-and-sum forms of outpatient (kind 17) and dental care (kind 18).
void volSumRow(Run& r, const std::string& suffix);
void printVolSum(Run& r);
// The modernisation programme's outpatient table.
void modernisationRow(Run& r, const std::string& suffix);
void printModernisation(Run& r);
// Fills the five hospital sub-reports from the form's text so far and adds the footer to the form's
// text; false when no hospital list has rows.
bool printHospital(Run& r);

}  // namespace rp::f4
