// reports/dialog.hpp: the report dialog `GETTIME` of every report mode, and the report keys of the
// browses that open it.
//
// The dialog is a form in a framed window titled by the mode. Which elements a mode shows in a
// working year, when each can be entered (WHEN) and accepted (VALID), and what a change of the
// kind of care does to the other values (rules A to D) are data: `dialogElements` gives the
// element descriptors of a mode and year over a `DialogState`, and the form is built from them.
// The dialog opens on the saved values (values.hpp), applies the values forced on entry, and saves
// the values when it closes, by its button or by Esc. The button "~Создание" runs `MAKEDOC`.
//
// Promises:
//   - one dialog gives at most one report; the values changed in the form are saved on Esc too;
//   - after each change of the kind the capitation list is rebuilt, and a capitation code not in
//     the list becomes the code of its last item;
//   - the older sources of a year (the 2006 register copy, the expertise files) are opened from
//     the directories the settings table names (an empty name: not configured) and closed again
//     when the dialog ends;
//   - modes 1 and 2 are opened from the viewer as its text builder (`openReport`): the viewer
//     titled with the menu item's text over the file "SVOD.TXT" of the temporary directory, whose
//     files are deleted afterwards.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/report.hpp"
#include "reports/values.hpp"

namespace rp {

// The capitation menu's items {text, code, enabled}.
struct CapitationItem {
  std::string text;
  int code = 0;
  bool enabled = true;
};
// The capitation list for a kind of care and year (`AVIDPF`).
std::vector<CapitationItem> capitationItems(int vid, int year);
// `NVIDPF` after a rebuild: kept when in the list, else the code of the last item.
int capitationAfterRebuild(int code, const std::vector<CapitationItem>& items);

// The values and context a dialog works on.
struct DialogState {
  DialogValues v;
  int year = 0;
  bool topRow = false;     // the current `LPU` row is a top territory
  bool parent27 = false;   // the current row's parent is territory 27
  bool extMain = false;    // `LEXTMAIN`
  bool raion = false;      // `LRAION`
  bool setVidKoef = false; // `LSETVIDKOEF`
  int docKind = 0;         // mode 2: `FUNICUM` of the current speciality (0 none)
  std::vector<CapitationItem> avidpf;
};

// What a change of the kind of care does in a mode (rules A to D; nothing in the other modes).
void afterKindChange(DialogState& s);
// The values forced when the dialog opens (the source from 2014, the network filter of modes 4
// and 6, the breakdown of mode 10, the month of mode 8 from today, the population outside 2005 to
// 2020) and the first capitation list.
void onEntry(DialogState& s, int todayMonth);

// One element of the dialog: its label and row, the value it edits, its texts, WHEN and VALID.
struct DialogElement {
  enum Kind { Drop, Label, UserDrawn, Button, Month };
  Kind kind = Drop;
  std::string label;             // with "~" before the hot letter
  int row = 0;                   // window row
  int col = 1;                   // label column
  std::optional<int> fieldCol;   // the field's column when it is not after the label
  int width = 30;                // drop-down width
  std::string name;              // the REPORT field (or NBEG/NEND/NVIDPF/DOC/SMO) it edits
  std::vector<int> values;       // drop-down values (logical: 1 true, 0 false)
  std::vector<std::string> texts;
  std::vector<bool> enabled;     // per value; empty: all
  bool immediate = true;
  std::function<bool(const DialogState&)> when;   // empty: always
  std::function<bool(const DialogState&)> valid;  // empty: always
  std::function<void(DialogState&)> leave;        // run when the element is left
};
// The elements of a mode in a year over the state (rows assigned; the button last).
std::vector<DialogElement> dialogElements(const DialogState& s);

// The window title of a mode ("" for a mode that has no dialog).
std::string modeTitle(int mode);
// The dialog's width: 78 for mode 2, else 51.
inline int dialogWidth(int mode) { return mode == 2 ? 78 : 51; }

// The dialog of a mode (see above); → the report text when a report was made (forms 1 and 2).
std::optional<fw::ReportRecord> GETTIME(int mode);

// The report key of a browse: modes 1 and 2 through the viewer, the others the dialog alone.
void openReport(int mode);

}  // namespace rp
