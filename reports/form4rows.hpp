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
// A whole field of the current `VED` row (no suffix).
int vi(const char* field);
std::string vtext(const char* alias, const char* field);
// The speciality's parameter text holds `token`.
bool docHas(std::string_view token);

// Finds the row whose key cells equal `key` (cell number → value) or appends a row of `cells`
// cells (numbers 0, the key cells set); → the row.
fw::ReportRow& row(Rows& list, size_t cells, const std::vector<std::pair<int, plat::Value>>& key);
void add(fw::ReportRow& r, int cell, double v);
double at(const fw::ReportRow& r, int cell);
// The quotient to 2 decimals, 0 for a zero denominator.
double ratio(double a, double b);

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

// The payment percent of cell 3 (polyclinic rules when `poly`).
int percent(const Run& r, bool poly);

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
// Fills the five hospital sub-reports from the form's text so far and adds the footer to the form's
// text; false when no hospital list has rows.
bool printHospital(Run& r);

}  // namespace rp::f4
