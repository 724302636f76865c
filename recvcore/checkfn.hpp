// recvcore/checkfn.hpp: the shared check functions of the receive and its checks.
//
// Small functions that the receive driver, the record checks, the grouper and the reports share:
// money rounding (`FROUND_`, platform/text/round.hpp) and number texts, parameter texts, lists and
// tagged blocks, digit and check-digit tests, ages and weekdays, Roman numerals, the volume
// selection of the reports, the speciality of a linked record, and the two file functions of the
// receive (writing a list or log line, copying a file). Their edge behaviour is relied on all over
// the program, so each does exactly what its comment says.
//
// Names the language reserves (a leading "_" and a capital letter) are spelt with the underscore
// moved to the end: `_FROUND` is `FROUND_` (platform/text/round.hpp), `_FPERS_NUM` is
// `FPERS_NUM_`, `_CHECKPF` is `CHECKPF_`, `_CHECKFIO` is `CHECKFIO_`, `_CHECKNAME` is
// `CHECKNAME_`, `_DEFKOEFF` is `DEFKOEFF_`.
//
// Number texts start from the value to 15 significant digits (as the program's number texts do),
// so a computed product such as 1.1 × 1.2 reads "1.32", never "1.3200000000000003".
//
// Functions that read a table (`SRC`, `DOC`, `KOEF`, `FIO_EXC`) find it open in the run's
// workspace under that alias and give it back on the order and record it was on, except where a
// comment says otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/text/date.hpp"
#include "platform/text/round.hpp"

namespace rc {

using plat::text::FROUND_;

// ---- money and numbers -----------------------------------------------------------------------

// "0" for 0; otherwise the number's text (15 significant digits) without leading blanks, and, when
// it has decimals, without its trailing "0" characters and then a trailing "." (1.50 gives "1.5",
// 10 gives "10").
std::string FNUM2STR(double n);
// A coefficient's text: the number's text (15 significant digits, with its decimal point) cut
// after its last significant decimal, keeping at least "d.d" ("1.10" gives "1.1", "0.85" stays);
// nothing left after the point gives the whole part alone ("1.00" gives "1", "10.0" gives "10").
std::string FSAYKOEFF(double n);
// n + " лет" (10 to 19, or ending in 0 or 5 to 9), n + " год" (ending in 1), else n + " года".
std::string FAGE2STR(int n);
// The greedy Roman numeral of n (M CM D CD C XC L XL X IX V IV I); "" for 0 or below.
std::string NUMTOROM(int n);
// The number of a Roman numeral read greedily from the left; 0 unless NUMTOROM of it gives back
// exactly the text.
int ROMTONUM(std::string_view text);

// ---- digit and identity tests ----------------------------------------------------------------

// True when the text is not empty and every character is a digit.
bool DIGNAME(std::string_view text);
// True when the text is exactly 11 digits.
bool FPERS_NUM_(std::string_view text);
// The SNILS check: false only when the number of the first 9 characters is above 1001998 and the
// check number fails (sum of digit i × (10 − i), i = 1..9, modulo 101, 100 read as 0, must equal
// the number of characters 10 and 11).
bool CHECKPF_(std::string_view text);
// The name rule: "" or a fault text. The text is upper-cased and right-trimmed; letters are the
// Cyrillic capitals (with `cyrillic`), the Latin capitals (with `latin`), the digits (with
// `digits`) and `extras`; separators may stand only between two letters, one at a time.
std::string CHECKNAME_(std::string_view text, bool cyrillic, bool latin = false,
                       bool digits = false, std::string_view separators = {},
                       std::string_view extras = {});
// True when a name part of the current `SRC` record is acceptable (see checkfn.cpp).
bool CHECKFIO_(std::string_view name);
// True when `FIO_EXC` has a row whose right-trimmed `FAMILY` is exactly `family`.
bool SEEKFIO_EXC(std::string_view family);

// ---- parameter texts and lists ---------------------------------------------------------------

// The value of `key` in a parameter text: the right-trimmed text split at `separator` (a run of
// separators counting as one), each piece trimmed; the first piece whose key part (the text before
// its first "=", or the whole piece without "=") equals the key exactly decides: its text after
// "=" (a text), or true for a piece without "=". Nil when no piece has the key.
plat::Value FVALPARAM(std::string_view text, std::string_view key, std::string_view separator);

// One range of FFILLMAS: {from, to, 0}; bounds are texts, or numbers for type "N".
struct FillRange {
  plat::Value from, to;
  int flag = 0;
};
// The text split at ","; "a-b" gives {a, b}, "a" gives {a, a}; type "N" makes the bounds numbers.
std::vector<FillRange> FFILLMAS(std::string_view text, std::string_view type);
// True when one of the ranges holds the value: numbers within the bounds (inclusive), texts equal
// to the first bound exactly.
bool fillHolds(const std::vector<FillRange>& ranges, const plat::Value& value);

// The text between the end of the first `openTag` and the first `closeTag` after it; "" when
// either is missing.
std::string FVALTAG(std::string_view text, std::string_view openTag, std::string_view closeTag);

// Tokens of the `SRC` text field `field` after normalising it: the trimmed value without blanks,
// "__" made "_", a leading and a trailing "_" removed, split at "_"; mode 1 keeps repeated tokens,
// any other mode keeps the first of each. A normalised text that differs from the trimmed value is
// written back and logged in `CERREDIT` (with a record line first when `recNo` is positive).
std::vector<std::string> FSTR2MAS(std::string_view field, int mode = 0, long recNo = 0);
// Tokens of a "_"-separated text (trimmed; empty gives none); mode 1 keeps repeats.
std::vector<std::string> FSTR2MAS2(std::string_view text, int mode = 0);

// An item "code~count" of a list (count "1" when the item has no "~").
struct CodeCount {
  std::string code;
  std::string count;
};
// {code, count} of "_"-separated items code~count; mode 1 keeps repeated codes.
std::vector<CodeCount> FSTR2MAS4(std::string_view text, int mode = 0);
// The service list of a record (items code~count) normalised and split; repeated codes (in a list
// that holds "~") keep their first item and, in mode −1, add the error 230 (field kind 1) or 1398;
// a normalised text that differs is written to `MEDUS_ID` (kind 1, through EDMEDUS_ID, and
// `CMEDUS_IDSRC` in mode −1) or `VID_VME` (other kinds) with its correction line.
std::vector<CodeCount> FSTR2MAS3(std::string_view text, int mode = -1, int fieldKind = 1);
// Writes `MEDUS_ID` of the current `SRC` record when its right-trimmed value differs from the
// text cut to the field's width, with the correction lines (a record line first when `recNo` is
// positive).
void EDMEDUS_ID(std::string_view text, long recNo = 0);
// The sum of the counts of the items of a coefficient list whose code is a `KOEF` row (order 2,
// `ID` in 4) of group `TYP2` == type; `KOEF` is left on its first order and its record.
double FDEFZ_SL(std::string_view list, int type);

// ---- ages, weekdays --------------------------------------------------------------------------

// Whole years from the birth date to the date.
int FCALAGE(const plat::Date& birth, const plat::Date& date);
// Years, or for a difference of up to 2 years, years + months × 0.01 (see checkfn.cpp).
double FCALAGEYM(const plat::Date& birth, const plat::Date& date, double limit = 0);
// True for a Saturday or Sunday in 2020, 2021 (receive months from 202107) and 2022 to the current
// year; false for other years.
bool FDAY67(const plat::Date& date);

// The month's name ("Январь" ... "Декабрь"): of a month number 1 to 12 ("" otherwise), of a date's
// month ("" for an empty date).
std::string NTOCMONTH(int month);
std::string CMONTH(const plat::Date& date);

// ---- records and reference -------------------------------------------------------------------

// `COD_SPEC` of the `SRC` record whose `GUID1` is guid (order 1, SRC1), 0 when none; `SRC` goes
// back to its record and is left in file order.
int FSEEKGUID1(std::string_view guid);
// Right-trimmed `DOC->PARAM_EX` of the speciality, "" when missing.
std::string FSEEKDOC(int speciality);

// Whether a year-register row counts in a report's volume selection, and whether as a case.
struct VolumeCount {
  bool counts = true;
  bool asCase = false;
};
// Care group g, measure kind m, volume selection v, the row's OVER_MZ o, PLACE p, PURPOSE u,
// PR_NOV r (−1: not given) and flag f.
VolumeCount FCOUNT_VOL(int g, int m, int v, int o, int p, std::string_view u, int r = -1,
                       bool f = false);

// ---- receive files ---------------------------------------------------------------------------

// Writes text + CR LF to the open descriptor; false (with the tones and the message, batch: two
// console lines) when the write fell short; the descriptor is then closed and set to −1.
bool FWRERRFILE(const std::string& fileName, int& handle, const std::string& text);
// Copies a file (DOS paths) with its wait window; false with the messages on failure. An existing
// target is replaced only by the complete copy; a target held by another open stays as it was.
bool COPYF(const std::string& source, const std::string& target, const std::string& title = {});

// ---- insurers ----------------------------------------------------------------------------------

// The paying insurer of an insurer code text (two characters) in the receive month: 57, 30, 36,
// 58 (3 before 202204), 39, or 0.
int FSMOFIN(const std::string& code);

}  // namespace rc
