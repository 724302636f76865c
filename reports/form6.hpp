// reports/form6.hpp: form 6 "Сводный отчет": one kind of care summed over the months of the
// report for the MOs of its scope, in rows per MO (or territory), attachment role, insurer and
// financing contract, with the per-capita financing of fund-holder MOs; its column layouts by
// kind, the row printers of its groupings and the output.
//
// Promises:
//   - the form only reads: it writes no table of its own, only its report files, which are
//     deleted after the menu;
//   - every question the form asks and every text it prints are the fund's own, byte for byte;
//   - a division by zero gives 0, never inf or NaN;
//   - `VED` and `PAR` end on order 1, `LPU` on its record and order 2, on every way out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/report.hpp"
#include "reports/svodout.hpp"
#include "reports/values.hpp"

namespace rp {

// ---- the row --------------------------------------------------------------------------------

// One row of form 6: the name, the numbers of the layout's value columns (cells 2..n) and the
// texts and keys that group it.
struct Form6Row {
  std::string name;              // 1: the MO's trimmed name, or the territory's
  std::vector<double> cells;     // cells[k] is cell k (0 and 1 unused), up to n
  std::string territory;         // n+1: the MO's territory
  std::string insurerName;       // n+2
  int insurer = 0;               // n+3: insurer code (0 none)
  std::string contractName;      // n+4
  std::string financing = "-1";  // n+5: the FinancingCode ("-1" none)
  int code = 0;                  // n+6: MO code, or territory code when rows are per territory
  std::string roleText;          // n+7
  std::string role;              // n+8: "1" fund-holder part, "2" executor part
  double norm = 0;               // n+9: the per-capita norm
  double surcharge = 0;          // n+9 of the years of the pensioners' surcharge, kept apart
  double normA = 0, normI = 0, normM = 0;  // n+10 .. n+12: FAP, incentive, indicative norms
  std::string patientTerritory;  // the territory of the patient's settlement (out-of-town and
  long long patientTerritoryCode = 0;  // paraclinic rows; the MO's territory in the territory list)
  std::string treated;           // identified rows: the date of the earlier care (YYYYMMDD)

  double& operator[](int k) { return cells[size_t(k)]; }
  double at(int k) const { return k >= 0 && size_t(k) < cells.size() ? cells[size_t(k)] : 0.0; }
};

// The FinancingCode class of the sorts: 0 "-1", 2 a code of insurer 3 (" 3"), 1 the others.
int financingClass(const std::string& code);

// ---- layouts ---------------------------------------------------------------------------------

// A kind's table: its title, columns and heading groups, and n (the value columns' last cell).
struct Form6Layout {
  std::string title;
  std::vector<fw::ReportColumn> columns;
  std::vector<fw::HeadingGroup> upper, lower;
  int n = 0;
};

// What the layouts depend on besides the kind.
struct LayoutChoice {
  int kind = 1;
  int paidBy = 1;
  int subset = 0;
  int capitation = 2;
  int purpose = 0;       // kind 3: the paraclinic purpose
  std::string purposeText;
  int referring = 2;     // kind 3: the referring MO kind
  bool extra = false;    // F: additional financing included
  std::string word;      // the name column's caption word
  std::string money;     // M: "Сумма|с/инд" or "Сумма"
};

std::string moneyCaption(int paidBy);
// The text added to titles when additional financing is included.
std::string additionalFinancingText();
// The layout of a kind (see the kinds' tables); t is the title of the conditions.
Form6Layout FTITLE61(const LayoutChoice& c, const std::string& t);
Form6Layout FTITLE62(const LayoutChoice& c, const std::string& t);
Form6Layout FTITLE615(const LayoutChoice& c, const std::string& t);
Form6Layout FTITLE65(const LayoutChoice& c, const std::string& t);
Form6Layout form6Layout(const LayoutChoice& c, const std::string& t);

// The title as message lines: "|" becomes a blank, wrapped to 70, each line after "|" (with "-"
// after a hyphenated one).
std::string FMASTITLE(const std::string& title);

// ---- the grouping names ------------------------------------------------------------------------

// The names of a context (1 per territory, 2 per MO, 3 one MO) and financing (1 to 3), with the
// forms of attachment 2 and (before 2013) 4.
std::vector<std::string> groupingNames(int context, int financing, int attachment, int year);

// ---- the engine --------------------------------------------------------------------------------

// Answers of the questions and the results of one run (the tests read them).
struct Form6Run {
  int kind = 1;
  std::vector<Form6Row> rows;        // the report rows
  std::vector<Form6Row> identified;  // the identified rows (care of earlier months, 2009-2011)
  std::vector<Form6Row> territoryRows;  // paraclinic by the patients' settlements of a territory
  Form6Layout layout;
  bool oneMo = false;
  bool extra = false;                // F
  bool resubmittedAsSubmitted = true;  // R
  bool pensioners = false;           // `LPENS`
  bool ended = false;                // refused or ended by Esc
};

// Builds the rows of form 6 for the dialog values (the settings of the dispatcher made), asking
// its questions; no output.
Form6Run form6Rows(const DialogValues& v);

// The grouped tables of the rows (not yet shown).
std::vector<SvodTable> form6Tables(const Form6Run& run, int financing, int attachment);

// ---- printers ------------------------------------------------------------------------------------

// A printed row: cell 1 the name, cells 2..n numbers or, converted, texts; kinds 1 and 16 also
// n+1 and n+2 (the two pensioner columns).
using PrintedRows = std::vector<fw::ReportRow>;

PrintedRows FILLPRNSMO(int code, int kind, std::vector<Form6Row> rows, const Form6Layout& layout, int attachment,
                       bool pensioners = false);
PrintedRows FILLPRNLPU(int code, int kind, std::vector<Form6Row> rows, const Form6Layout& layout, int attachment,
                       bool perTerritory, bool oneMo, bool pensioners = false);

// One row per patients' territory (`FILLILL1`); per patients' territory a header over a row per MO
// (`FILLILL2`).
PrintedRows FILLILL1(int kind, const std::vector<Form6Row>& rows, const Form6Layout& layout);
PrintedRows FILLILL2(int kind, const std::vector<Form6Row>& rows, const Form6Layout& layout);
// Per MO or territory a header over a row per contract, or per role, or per patients' territory.
PrintedRows FILLPRN632(int kind, const std::vector<Form6Row>& rows, const Form6Layout& layout, bool byRole = false,
                       bool byTerritory = false, bool pensioners = false);
// The identified rows: one per month of earlier care (`FILLID622`); per contract a header over a
// row per month (`FILLID614`).
PrintedRows FILLID622(int kind, const std::vector<Form6Row>& rows, const Form6Layout& layout);
PrintedRows FILLID614(int kind, const std::vector<Form6Row>& rows, const Form6Layout& layout);

// Whether the additional-financing question is asked (the table of the working years).
bool form6AdditionalAsked(const DialogValues& v, int year);

// ---- the out-of-town register ----------------------------------------------------------------------

// The rows of form 6 on the out-of-town register (`VED` is the out-of-town register afterwards:
// `SVOD6EXT` puts the year register back), and its two tables by breakdown (1 MO, 2 the patients'
// territories, 3 contracts).
Form6Run form6ExtRows(const DialogValues& v);
std::vector<SvodTable> form6ExtTables(const Form6Run& run, int breakdown);
void SVOD6EXT(const DialogValues& v);

void SVOD6(const DialogValues& v);
void PREPORT6(const Form6Run& run, int financing, int attachment);

}  // namespace rp
