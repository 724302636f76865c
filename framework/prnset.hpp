// framework/prnset.hpp: print settings, printer control codes and the report text file.
//
// A report is printed raw on a line printer, so its text file carries the printer's control codes
// and, when asked, page breaks with repeated page heads. This module
//   - keeps the print settings: per report form in the table `FRM` (paper size and orientation,
//     left margin, ruling scheme, paging, sparse rows), per operator in the operator's record of
//     `OPR` (printer type and the two code strings `FILE_ON`, `FILE_OFF`), and chooses the density
//     row of `DEN` that lets the report's width fit the paper;
//   - builds the control codes (`FRMONOFF`);
//   - writes the report text file from a ReportRecord (`MYGENER2`), or the BAK twin of a plain text
//     file that carries the codes around it (`COPYBAK`);
//   - runs all of that from the viewer (`SETPRN`), with the dialog "Настройки печати" on request.
//
// Promises:
//   - the report text file holds exactly: the operator's `FILE_ON` (not in batch mode), every
//     report line ended by CR LF with its BoxCodes replaced, the page heads when paging, and
//     `FILE_OFF` (not in batch mode); nothing is converted on the way;
//   - codes read back from `OPR` keep the margin byte of ESC "l" even when it is a blank;
//   - when no density row fits the report's width the flag `PRHILINE` is raised and the widest row
//     of that printer, paper and orientation is used; when that printer has no row at all, neutral
//     values (10 characters per inch, VMI 8, no height, no paging) are used, never another
//     printer's row;
//   - `SETPRN` returns false without writing anything when the `FRM` record cannot be appended or
//     locked.
//
// Rows of `FRM` are appended and locked through `printTableAccess`, which the start-up fills with
// its retrying append and lock (the framework keeps no retries of its own); the operator's row is
// written under the lock its run already holds, or locked for the write and released after it.
//
// The tables are found in the report workspace (report.hpp `reportContext`) under the aliases the
// context names; a table that is not open is treated as empty (defaults, no stored changes).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/report.hpp"

namespace fw {

// The append and row lock of the print-settings rows: alias → success; lock mode "r" (the current
// row, the table's other locks released). Unset: each is tried once, without waiting.
struct PrintTableAccess {
  std::function<bool(std::string_view alias)> append;
  std::function<bool(std::string_view alias, std::string_view mode)> lock;
};
PrintTableAccess& printTableAccess();

// Printer types of `OPR`->`TYPE_PRN`; type 3 is treated as type 0 everywhere.
enum PrinterType : int { kPrinterEpson = 0, kPrinterHp = 1, kPrinterHp1220C = 2, kPrinterStar = 3 };

// The two code strings written before and after a report.
struct PrintCodes {
  std::string fileOn;
  std::string fileOff;
  friend bool operator==(const PrintCodes&, const PrintCodes&) = default;
};

// The control codes of a printer type for the paper, the margin and the density row (pure).
PrintCodes printCodesFor(int type, int paperSize, int orientation, int leftMargin, double density,
                         double vmi, double height);
// Builds the codes and stores them in the operator's record (`FILE_ON`, `FILE_OFF`), or in the
// report context when `OPR` is not open; returns them.
PrintCodes FRMONOFF(int type, int paperSize, int orientation, int leftMargin, double density,
                    double vmi, double height);
// The operator's codes as the report file gets them (trimmed; see above).
PrintCodes currentPrintCodes();

// Writes the report text file (DOS path), replacing it. `pageLength` 0 means no paging.
// plat::Error (EG_CREATE, with the DOS code) when the file cannot be written.
void MYGENER2(std::string_view fileName, const ReportRecord& report, bool fast, int pageLength,
              bool sparse);

// The BAK twin of a file: its name up to and including the last "." followed by "BAK" (".BAK"
// appended when the name has no extension).
std::string bakName(std::string_view fileName);
// Writes the BAK twin: `FILE_ON`, the file's content copied in blocks of 1024 bytes, `FILE_OFF`.
// False after showing the message of the failure.
bool COPYBAK(std::string_view fileName);

// The values of the dialog "Настройки печати".
struct PrintDialogValues {
  int printerType = 0;
  int paperSize = 0;     // 0 A4, 1 A3
  int orientation = 0;   // 0 portrait, 1 landscape
  int leftMargin = 0;    // 0..99
  bool fast = false;     // scheme "Быстрая"
  bool paging = false;
  bool sparse = false;
  friend bool operator==(const PrintDialogValues&, const PrintDialogValues&) = default;
};
// Runs the dialog over `values` (the scheme, paging and sparse rows only `withReport`); the values
// are changed as the operator leaves them. Nothing happens when no key can be waited for.
void printSettingsDialog(PrintDialogValues& values, bool withReport);

// The print settings of a form: reads them (appending the form's `FRM` record when missing), runs
// the dialog when asked, rebuilds the codes and (re)writes the file: from the report when there is
// one, else its BAK twin. The line width comes from the report, else `lineWidth` (> 0), else `FRM`.
// `prhiline` is the viewer's flag. → true when a file was written.
bool SETPRN(int form, std::string_view fileName, const ReportRecord* report, bool dialog,
            int lineWidth, bool& prhiline);

}  // namespace fw
