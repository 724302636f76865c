// reception/protocol.hpp: the acceptance protocol of a receive and its table builders.
//
// After the summary work table `LDAT` is filled, the receive shows the operator the acceptance
// protocol (the ReceiveProtocolFile of a variant): the header lines the driver built, then the
// settlement tables by financing contract and insurer of the kind of care, each laid out by the
// report generator and appended to one composite report. The builders of the kinds are `IMPSP`
// (ambulance), `IMPPCLINIC` (paraclinic) and `IMPPOLSTAC` (polyclinic and hospital); the driver
// calls the one of the receive once per variant (2 all records, 1 care over the agreed volume,
// 0 care within the volume and not removed, 4 care removed by an earlier control).
//
// Promises:
//   - the header lines go into the first block unchanged; the first line of the composite is
//     padded with blanks to the widest first line of its blocks;
//   - the file is written and shown by the viewer titled "Протокол приема данных " + the path,
//     form 2, with the print settings (in batch mode without printer codes); afterwards the report
//     generator's work tables are deleted, `LDAT` stands on its first order without filter and
//     `SRC` is selected;
//   - a builder answers false only when `LDAT` has no row at all; a variant without rows still
//     gives its header and answers true;
//   - the settlement rows sort by contract, the unidentified contract "-1" first, and within a
//     contract insurer 0 first, then by insurer name;
//   - the column lists of every table are data (`ColumnSpec` tables in the builders' files), each
//     with the rule that fills the column from a summary row.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/report.hpp"
#include "platform/core/value.hpp"
#include "platform/text/date.hpp"

namespace plat::db {
class WorkArea;
}

namespace rc {

struct ProtocolVariant;

// ---- one summary row ----------------------------------------------------------------------------

// The fields of the current `LDAT` row that the protocol tables read (0 or "" for a field the
// register of the kind lacks), and the parameter text of its speciality.
struct LdatRow {
  int place = 0, nppSmo = 0, nppDoctor = 0, nppLpu = 0, attach = 0, pr = 0;
  std::string purpose, smoName, smofin, kval, spec;  // spec: DOC->PARAM_EX, right-trimmed
  bool dateTar = false, dateLech = false;
  int overMz = 0, mutFd = 0, dispTyp = 0, dispOplat = 0, dispPre = 0, detail = 0, spSpec = 0;
  int ksgSluch = 0, hmpId = 0, modelId = 0, overBase = 0, prNov = 0, spec1t = 0, obrVis = 0, pOtk = 0;
  double visit = 0, bedDay = 0, bedStat = 0, visitStat = 0, bedCare = 0, uetAll = 0;
  double summa = 0, sumK = 0, sumDop = 0, tar1s = 0, tar2s = 0, sumd1v = 0, sumd2v = 0;

  static LdatRow read(plat::db::WorkArea& ldat);
  bool has(std::string_view token) const { return spec.find(token) != std::string::npos; }
  // Whether the purpose begins with `p` (a padded field equals its unpadded value).
  bool purposeIs(std::string_view p) const { return purpose.rfind(p, 0) == 0; }
};

// ---- column tables ------------------------------------------------------------------------------

// What a summary row adds into a column (0 when the row does not count there).
using ColumnRule = std::function<double(const LdatRow&)>;

// One column of a protocol table: the report column's slots and the rule that fills it. Count
// columns have 0 decimals, sum columns 2; unless a table says otherwise every number column shows
// zeros and totals.
struct ColumnSpec {
  std::string heading;
  int width = 0;
  int decimals = 0;
  bool showZeros = true;
  bool total = true;
  bool drop = false;
  ColumnRule rule;  // none for the name column
};

// A name column (no total), a count column (0 decimals) and a sum column (2 decimals).
ColumnSpec nameColumn(std::string heading, int width);
ColumnSpec countColumn(std::string heading, int width, ColumnRule rule, bool drop = false);
ColumnSpec sumColumn(std::string heading, int width, ColumnRule rule, bool drop = false);
// The rule counted only for rows of care of an earlier month (`DATE_LECH` filled).
ColumnRule earlier(ColumnRule rule);

// The report columns of a column table.
std::vector<fw::ReportColumn> reportColumns(const std::vector<ColumnSpec>& specs);

// ---- settlement rows ----------------------------------------------------------------------------

// One row of a table by contract and insurer: the column values (cell 1 the contract's display
// text `SEEKSMOFIN`), then its keys.
struct SettlementRow {
  std::vector<plat::Value> cells;
  std::string smofin;
  std::string smoName;
  int nppSmo = 0;
};

// The rows of one table: found by contract and insurer number, or appended with zeros.
class Settlement {
 public:
  explicit Settlement(size_t columns) : columns_(columns) {}
  SettlementRow& row(const std::string& smofin, const std::string& smoName, int nppSmo);
  // Adds every rule of `specs` (from column 2 on) for the summary row.
  void add(const std::vector<ColumnSpec>& specs, const LdatRow& r);
  bool empty() const { return rows_.empty(); }
  std::vector<SettlementRow>& rows() { return rows_; }
  // The rows in the settlement order (see the promises above).
  std::vector<SettlementRow> sorted() const;

 private:
  size_t columns_;
  std::vector<SettlementRow> rows_;
};

// The sort key of a settlement row: the unidentified contract first, the contract text padded
// to 60, insurer 0 first, the insurer name.
std::string settlementKey(const SettlementRow& r);

// Groups rows sorted by contract: a header row " - " + contract per contract, then its insurer
// rows, "   " + name padded to the width of column 1. A contract with one row of its paying
// insurer (the first two characters of the code) keeps only the header row with the numbers; with
// one row of another insurer the header's number cells are empty; with several rows they are the
// sums as trimmed text (so the totals line counts only the insurer rows).
std::vector<fw::ReportRow> FILLPRN633(const std::vector<SettlementRow>& rows,
                                      const std::vector<fw::ReportColumn>& columns);
// Appends a row of n empty texts.
void STREMPTYC(std::vector<fw::ReportRow>& rows, size_t n);
// Appends a row of n zeros whose cells before position `textCells` (1-based) are empty texts.
void STREMPTYN(std::vector<fw::ReportRow>& rows, size_t n, size_t textCells = 2);

// Section III (I + II) of the ambulance and of a fund-holder polyclinic: a row per paying
// insurer {name, sum, earlier sum}, the per-capita rows first.
class SectionThree {
 public:
  void perCapita(const std::string& name, double sum, int insurer);
  // Adds `value` of a summary row into the row of its paying insurer (the first two characters
  // of its financing code), appended with the contract's text when missing.
  void add(const LdatRow& r, double value);
  bool empty() const { return rows_.empty(); }
  // Appends "|Раздел III (I+II)" sorted by the first two parts of the settlement order.
  void layOut(class ProtocolReport& rep) const;

 private:
  struct Row {
    std::string name;
    double total = 0, earlier = 0;
    int insurer = 0;
    bool unidentified = false;
  };
  std::vector<Row> rows_;
};

// ---- the composite ------------------------------------------------------------------------------

// The ReceiveProtocolFile being built: the header block, then the tables.
class ProtocolReport {
 public:
  explicit ProtocolReport(const std::vector<std::string>& header);
  // Lays the table out with the report generator and appends it; nothing when `rows` is empty.
  void table(const std::string& title, std::vector<fw::HeadingGroup> upper,
             std::vector<fw::HeadingGroup> lower, const std::vector<ColumnSpec>& specs,
             std::vector<fw::ReportRow> rows);
  // A settlement table grouped by contract (`FILLPRN633`); nothing when it has no row.
  void settlement(const std::string& title, std::vector<fw::HeadingGroup> upper,
                  std::vector<fw::HeadingGroup> lower, const std::vector<ColumnSpec>& specs,
                  const Settlement& rows);
  // Pads the first line, shows the file in the viewer, deletes the work tables, puts `LDAT` back
  // on its first order and selects `SRC`.
  void show(const std::string& file);
  const fw::ReportRecord& composite() const { return composite_; }

 private:
  fw::ReportRecord composite_;
  int widest_ = 0;
};

// The temporary order LOADDAT2 on `LDAT` with `key`; `restoreLdat` puts the orders of the kind
// back (first order active) and clears the filter.
void orderLoaddat2(const std::string& key);
void restoreLdat();
// The MO of the receive (`LPU`->`NPP` of the current record).
int receiveMo();
// Whether `LDAT` holds any row.
bool ldatHasRows();

// ---- the builders -------------------------------------------------------------------------------

// Ambulance receives.
bool IMPSP(const std::string& file, const std::vector<std::string>& header,
           const plat::Date& firstDay, const plat::Date& lastDay, int variant);
// Paraclinic receives.
bool IMPPCLINIC(const std::string& file, const std::vector<std::string>& header, int variant);
// Polyclinic and hospital receives; the inter-territorial receive (`LMTR`) gets its header only.
bool IMPPOLSTAC(const std::string& file, const std::vector<std::string>& header, int variant,
                bool lmaster, const plat::Date& firstDay, const plat::Date& lastDay,
                int kindOfFile);

// Registers the three builders with the receive driver.
void registerProtocolBuilders();

// Section I sums: `_FROUND`(tariff × population, 2).
double perCapitaSum(double tariff, double population);
// The rows of a per-capita section I: per `PCNT` row of `pcntType` for the receive's MO and month
// {insurer name, population (`CNT` before working year 2023, else `CNT_PF`), base tariff, its sum,
// then per extra tariff {tariff, sum} filled when that tariff is not 0, then the total, filled when
// an extra tariff is}, sorted by insurer name; `onRow`(name, base sum + extra sums, insurer) for
// each row.
std::vector<fw::ReportRow> perCapitaRows(int pcntType, double base, const std::vector<double>& extras,
                                         const std::function<void(const std::string&, double, int)>& onRow);

}  // namespace rc
