// reports/permoreport.hpp: the report on one MO from its register screen (`SVODLPU`): its dialog
// "Отчет", the operator's choices kept in `REPORT` under mode 13, and the output as a menu of one
// text per place group or as one merged text.
//
// The report reads the current `LPU` row (the MO), `MYPLACE` (the kind of report), `NSETMONTH`
// and, on the paraclinic place, `MYPURPOSE`.
//
// Promises:
//   - from 2014 the dialog opens on the source "по р/вед" whatever was saved; the out-of-town
//     value opens on 0 for every kind but hospital;
//   - the choices are saved after the button and after Esc; a row another workstation holds
//     locked is left as it was and nothing is said;
//   - whatever the report does, the report files are deleted, the year register stands under `VED`
//     again after an out-of-town report, and the wait note is closed;
//   - an ambulance place shows the dialog and then nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/report.hpp"

namespace rp {

// The dialog values of the per-MO report (the `REPORT` fields in brackets).
struct PerMoValues {
  int nbeg = 0, nend = 0;  // the paraclinic period's months (BEG, END)
  int kvart = 0;           // period: 0 free months, 1 to 4 a quarter (KVART)
  int typ = 0;             // scope: 0 the MO, 1 its territory, 2 all territories (TYP)
  int vidoth = 3;          // source (VIDOTH)
  int vidfin = 1;          // financing (VIDFIN)
  int payment = 1;         // payment: 2 the pensioners' subsidy (VIDVED)
  int insurers = 2;        // 1 disclosed (VIDSMP)
  int contracts = 2;       // 1 disclosed (VIDDOG)
  int outOfTown = 0;       // (VIDEXT)
  int otherRegions = 0;    // 1 not included (VIDREG)
  int paidBy = 1;          // (VIDTAR)
  int volumes = 0;         // (VIDMZ)
  int level = 0;           // level of care (VIDCATEG)
};

// The kind of report of a place: 1 polyclinic, 2 hospital, 3 paraclinic, 4 ambulance.
int perMoKind(int place);

// The defaults of a working year.
PerMoValues perMoDefaults(int year);
// The operator's saved values of the year, or the defaults (the out-of-town value not cleared).
PerMoValues loadPerMoValues(int year);
// Writes the values into the operator's row of the year, appending it when missing.
void savePerMoValues(const PerMoValues& v, int year);

// One item of the menu mode: caption, the digit of its file name, the text.
struct PerMoItem {
  std::string caption;
  int digit = 0;
  fw::ReportRecord record;
};
// What the report gives for the values: a message (no data, the dental refusal), menu items, or
// one text; nothing at all for an ambulance place.
struct PerMoOutcome {
  std::string message;
  bool menu = false;
  std::vector<PerMoItem> items;
  std::optional<fw::ReportRecord> text;
};
// Builds the report for the values on the current MO, place and month without showing it
// (`MYPLACE` is left on the last place visited; an out-of-town report must have `VED` on the
// out-of-town register already).
PerMoOutcome buildPerMoReport(const PerMoValues& v);

// The report (see above).
void SVODLPU();

}  // namespace rp
