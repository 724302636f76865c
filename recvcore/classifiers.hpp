// recvcore/classifiers.hpp: the date-valid classifier look-ups of the receive and its checks, the
// checks of tagged values against the oncology classifiers, the high-tech-care checks, the KSG
// look-ups, the exception lists, and the opening and closing of the classifier families.
//
// A code in a register is valid only when a row of its classifier applies at the case's date. Every
// date-valid look-up soft-seeks the code part of the key (as the index holds it: numbers right-
// aligned in their width, texts padded) followed by the date as eight digits, steps back one row
// unless the seek hit a key beginning with that text, and takes that row when its code part equals
// the sought one and the date lies within its begin and end (an empty end is open); see
// platform/db/lookup.hpp. Unless a comment says otherwise the classifier is left on the row taken,
// for the caller to read its fields, or at its end (blank fields) when none applies; its first
// order is active. The month-keyed look-ups (`FSEEKF014`, `SEEKHMP_MKB`, `SEEKHMP_SPC`) seek the
// month instead of the date, so a row of the same code that begins later in that month hides the
// earlier one; that is the tables' documented behaviour.
//
// Codes that do not fit the key's code part (longer than the field) never match. Classifiers are
// found open in the run's workspace under their names; the families are opened shared from the
// classifier directory `CPATHECO` by `POPEN_N`, `POPEN_H`, `POPEN_R`.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/value.hpp"
#include "platform/text/date.hpp"

namespace rc {

using plat::Date;

// ---- date-valid look-ups -----------------------------------------------------------------------

bool FSEEKV002(int profile, const Date& date);      // V002, IDPR
bool FSEEKV021(int speciality, const Date& date);   // V021, IDSPEC
// F003 or F032 (alias), MCOD equal exactly; validity D_BEGIN / D_END.
bool FSEEKF003(std::string_view code, const Date& date, std::string_view alias = "F003");
// F014, KOD: month-keyed (the date's month), validity at the date.
bool FSEEKF014(int code, const Date& date);
// An oncology classifier: the code text (the caller pads it to the field's width) + date, the
// field's number in its width equal to the code text.
bool FSEEKN001(std::string_view alias, std::string_view code, std::string_view field,
               const Date& date);
// The same for a text field, equal exactly.
bool FSEEKN020(std::string_view alias, std::string_view code, std::string_view field,
               const Date& date);
// A pair: a left-padded to 2 + b left-padded to 3 + date; both fields' numbers equal a and b.
bool FSEEKN008(std::string_view alias, std::string_view a, std::string_view b,
               std::string_view fieldA, std::string_view fieldB, const Date& date);
// MKB: the diagnosis padded to 7, KMKB equal exactly, validity DB / DE → the class IDC, 0 when
// none applies.
int FSEEKMKB(std::string_view diagnosis, const Date& date);
// OTD (MO departments): STR(MO,4) + STR(department,4). When it fails, the table stands on the row
// of that MO and department the look-up reached, else on the first one by an exact seek (EOF when
// there is none), for the caller's detail.
bool FSEEKOTD(int mo, int department, const Date& date);
// PROTD (department profiles): STR(department,4) + STR(profile,3) + STR(adult/child,1).
bool FSEEKPROTD(int department, int profile, int adultChild, const Date& date);
// HMPOTD (high-tech departments): STR(department,4).
bool SEEKHMPOTD(int department, const Date& date);

// ---- exact look-ups without a date --------------------------------------------------------------

// V001: "1" + the code padded to 16; a code longer than 16 fails.
bool FSEEKV001(std::string_view code);
// V028 / V029: the code left-padded to 2 (longer fails); the table is opened from `CPATHECO` for
// the call and closed after, and `SRC` (when open) is selected again.
bool FSEEKV028(std::string_view code);
bool FSEEKV029(std::string_view code);
// N018 (open with the oncology family): the code left-padded to 2 (longer fails).
bool FSEEKN018(std::string_view code);
// V009 (results) or V012 (outcomes) by the care condition and the value a register stores, which
// lacks the hundreds digit: the classifier code is `uslOk` * 100 + `stored`, sought exactly as
// STR(uslOk,2) + STR(code,3). A condition outside 1..99 or a code outside 0..999 fails. The
// classifier stands on the row found (`RMPNAME` / `IZNAME`), else at its end.
bool seekResultClassifier(std::string_view alias, int uslOk, int stored);

// ---- diagnosis-linked pairs and tagged values ---------------------------------------------------

// The first diagnosis form of the record's `COD_MKB` (cut to 5, its first 3 characters padded to
// 5, then 5 blanks for any diagnosis) that has a row valid at the date in the classifier's second
// order decides: true when the first order holds that form + the value text valid at the date.
// False when no form has a row.
bool FSEEKN002(std::string_view alias, std::string_view value, std::string_view valueField,
               std::string_view diagField, const Date& date);
// The same with the two non-blank forms only; true also when no form has a row (the classifier
// does not restrict that diagnosis).
bool FSEEKN009(std::string_view alias, std::string_view value, std::string_view valueField,
               std::string_view diagField, const Date& date);
// The value of the tag in the field's text; a value of 1 to `maxLen` characters must pass
// FSEEKN002 (padded left to `pad`, at `DDATE_END`), else the error `errCode` is added; no value
// adds `missingCode` when given (not 0). → the value found.
std::string FCHTAG(std::string_view fieldName, std::string_view text, std::string_view tag,
                   int maxLen, std::string_view alias, int pad, std::string_view valueField,
                   std::string_view diagField, int errCode, int missingCode = 0);
// The same through FSEEKN001, the maximum first lowered to `pad`; a failed value gives ""; the
// missing code is added only in mode 1.
std::string FCHTAG1(std::string_view fieldName, std::string_view text, std::string_view tag,
                    int maxLen, std::string_view alias, int pad, std::string_view valueField,
                    int errCode, int missingCode = 0, int mode = 1);

// ---- high-tech care -------------------------------------------------------------------------------

// The record's high-tech model (`HMP` row of its `HMP_ID`) and main diagnosis must be in HMP_MKB
// (month-keyed by the case month YYYYMM, validity at `DDATE_END`); else the error 548 is added.
bool SEEKHMP_MKB(std::string_view caseMonth);
// {HMP_ID, COD_SPEC, stay type} must be in HMP_SPC (the same way); else, at a place other than 14,
// the error 549 (receive months before 202401) or 2033.
bool SEEKHMP_SPC(std::string_view caseMonth, int stayType);

// ---- KSG --------------------------------------------------------------------------------------------

// The care condition of a KSG look-up: 0 before 01.10.2016, else 1 for a purpose beginning "К",
// else 2.
int ksgCondition(std::string_view purpose, const Date& date);
// The caption of a KPG/KSG valid at the date (mode 0: the name only; 1: with the KPG.KSG prefix),
// "" (mode 0) or the prefix and " ***" (mode 1) when none; KSG stays on the row found.
std::string FSEEKKSG(std::string_view purpose, int kpg, int ksg, const Date& date, int mode = 0);
// The attributes of a KSG valid at the date by mode: 0 {KZ, raising coefficient, DZP, PARAM_EX,
// second number}, 1 KZ, 2 KPG_ID, 3 the caption, 4 KSG_NUM, 5 the raising coefficient, 6 PARAM_EX,
// 7 the second number; when none applies "" (modes 3 and more), {0, 0, 0, "", ""} (mode 0), else
// 0. KSG keeps its order and record.
plat::Value FSEEKKSG2(std::string_view purpose, int ksg, const Date& date, int mode = 0,
                      bool closedTerritory = false, int mo = 0);
// The KSG_ID of the first group of the record's USL_OK and the KPG valid at the date whose
// PARAM_EX holds the token; 0 when none.
int FSEEKKSG3(int kpg, std::string_view token, const Date& date);
// The same scan; the group's parameter value of `key` (FVALPARAM, then FFILLMAS of `type`) must
// hold the value.
int FSEEKKSG4(int kpg, std::string_view key, std::string_view separator, const plat::Value& value,
              std::string_view type, const Date& date);

// ---- exception lists ------------------------------------------------------------------------------

// Exception lists held as data (`EXCLIST`, one list per name): true when the list has a row for the
// code that applies at the date (an empty begin or end is open). The list of the MOs whose
// high-tech groups of models 9 and 10 take the raising coefficient 2.
inline constexpr std::string_view kListKoefUp2 = "KOEFUP2";
bool inExceptionList(std::string_view list, long code, const Date& date);

// ---- classifier families --------------------------------------------------------------------------

// Each opening shows its message window while it works and answers whether every table opened;
// the closing closes every table of the family that is open.
bool POPEN_N();  // N001 to N021
void PCLOSE_N();
bool POPEN_H();  // V031, V032, V036, UNITS, GMDN, PVLP
void PCLOSE_H();
bool POPEN_R();  // REABSPC, REABUSL, IROKSO
void PCLOSE_R();

}  // namespace rc
