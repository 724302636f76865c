// recvcore/checkfn.cpp: the shared check functions: number texts, parameter texts and lists,
// digit and name tests, ages and weekdays, the volume selection, the record and reference look-ups
// and the receive's file write and copy.
#include "recvcore/checkfn.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <set>

#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"

namespace rc {

using namespace plat::text::literals;
using plat::Value;

namespace {

// Cleans, tests and converts the texts and numbers of received records, looks up related rows, and
// writes or copies the files of a receive. The list functions take a "_"-separated text, normalise
// it, split it into tokens and, where the stored field differs, write it back to the current `SRC`
// record and add a line to `CERREDIT`. So `SRC` must already stand on the record being checked,
// and the look-up tables must be open. Look-ups move work areas that other code shares, so each
// one saves the record and returns to it. The receive month in `CYEARMONTH` switches several
// rules, and the file functions report their own faults before returning false.
std::string cp(std::string_view s) { return std::string(s); }

// The number's text to 15 significant digits with its decimal point ("1.32000000000000", "10.0000
// 000000000"), without blanks.
std::string text15(double n) {
  // The decimals are what the whole part leaves of 15 digits: 1.32 has one whole digit and gets 14
  // decimals, 10 has two and gets 13. Values below 1 count as one whole digit, which also keeps
  // log10 away from 0. At least one decimal is forced, so the text has a decimal point even for
  // huge numbers; FNUM2STR and FSAYKOEFF need it to know where the whole part ends.
  const double a = std::fabs(n);
  int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 0;
  if (intDigits < 1) intDigits = 1;
  const int dec = std::max(1, 15 - intDigits);
  return plat::alltrim(plat::formatNumber(n, 40, dec));
}

// Removes a leading and a trailing "_" of a normalised list text.
std::string stripSeparators(std::string s) {
  // At most one "_" goes from each end. The second test looks at emptiness again because a text of
  // a single "_" is already empty by then.
  if (!s.empty() && s.front() == '_') s.erase(0, 1);
  if (!s.empty() && s.back() == '_') s.pop_back();
  return s;
}

// The text without any blank.
std::string noBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// The correction line of a changed field.
std::string fieldCorrection(std::string_view field, std::string_view from, std::string_view to) {
  // Both values go in as given, so callers trim them first. A cleaned list reads, after the
  // `CREDSTR` prefix, "Корректировка поля MEDUS_ID ('A~1' -> 'A')".
  std::string s = CREDSTR;
  s += "Корректировка поля "_cp;
  s += field;
  s += " ('";
  s += from;
  s += "' -> '";
  s += to;
  s += "')";
  return s;
}

// The record line that precedes the corrections of a linked record: "Корректировка записи #" +
// number (+ " " + GUID1 from receive month 202010) + ", относящейся к " + what.
std::string recordCorrection(long recNo, std::string_view what) {
  std::string s = CREDSTR;
  s += "Корректировка записи #"_cp;
  s += std::to_string(recNo);
  if (CYEARMONTH >= "202010") {
    s += " ";
    // The GUID is read from the current `SRC` record, so `SRC` must not have moved off the
    // corrected record when this line is built.
    s += plat::rtrim(SRC().get("GUID1").text());
  }
  s += ", относящейся к "_cp;
  s += what;
  return s;
}

// Capitals only, one byte per letter in code page 866. CHECKNAME_ therefore upper-cases its text
// first and can test it byte by byte.
const std::string_view kCyrillic = "ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ"_cp;
constexpr std::string_view kLatin = "QWERTYUIOPASDFGHJKLZXCVBNM";
constexpr std::string_view kDigits = "0123456789";

// The area of `alias` in the run's workspace.
plat::db::WorkArea& area(std::string_view alias) { return su::workspace().at(alias); }

// A right-trimmed text padded to the width of a field of `a` ("" when it does not fit).
bool padToField(plat::db::WorkArea& a, std::string_view field, std::string_view text,
                std::string& out) {
  // A text wider than the field is refused instead of cut, because a cut key could find the row of
  // a different, shorter name. The padded text is appended to `out`, so successive calls build a
  // compound key; after a false result `out` may hold only part of it and must not be used.
  const int w = a.field(a.fieldPos(field)).width;
  const std::string t = plat::rtrim(text);
  if (int(t.size()) > w) return false;
  out += plat::padr(t, w);
  return true;
}

}  // namespace

// ---- money and numbers -----------------------------------------------------------------------

std::string FNUM2STR(double n) {
  if (n == 0) return "0";
  // Stripping zeros is harmless to whole numbers only because text15 supplies the point: 10
  // becomes "10.0000000000000", then "10.", then "10". Without the point the loop would leave "1".
  std::string t = text15(n);
  while (!t.empty() && t.back() == '0') t.pop_back();
  while (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

std::string FSAYKOEFF(double n) {
  const std::string t = text15(n);
  // `k` is the length to keep. "1.10000000000000" stops at "1.1". "1.00000000000000" runs down to
  // "1.", which is shorter than three characters, so only the first digit stays.
  // "10.0000000000000" stops at "10." and loses its point below.
  size_t k = t.size();
  while (k >= 3 && t[k - 1] == '0') --k;
  if (k < 3) k = 1;
  std::string r = t.substr(0, k);
  // A whole number of two digits or more keeps its whole part only ("10." is "10").
  if (r.size() > 1 && r.back() == '.') r.pop_back();
  return r;
}

std::string FAGE2STR(int n) {
  const int last = std::abs(n) % 10;
  std::string s = std::to_string(n);
  // The 10 to 19 test has to come before the last digit is used: 11 gives "11 лет", while 21 gives
  // "21 год" and 22 gives "22 года".
  if ((n >= 10 && n <= 19) || last == 0 || last >= 5)
    s += " лет"_cp;
  else if (last == 1)
    s += " год"_cp;
  else
    s += " года"_cp;
  return s;
}

namespace {
struct RomanSymbol {
  const char* text;
  int value;
};
// The order matters to both directions. Values fall, so the greedy conversion takes the largest
// part first, and each subtractive pair stands before its own first letter; with "C" ahead of
// "CM", ROMTONUM would read "CM" as 1100.
constexpr RomanSymbol kRoman[] = {{"M", 1000}, {"CM", 900}, {"D", 500}, {"CD", 400}, {"C", 100},
                                  {"XC", 90},  {"L", 50},   {"XL", 40}, {"X", 10},   {"IX", 9},
                                  {"V", 5},    {"IV", 4},   {"I", 1}};
}  // namespace

std::string NUMTOROM(int n) {
  std::string s;
  if (n <= 0) return s;
  // 1994 takes M (994 left), CM (94), XC (4) and IV (0), giving "MCMXCIV".
  for (const auto& r : kRoman)
    while (n >= r.value) {
      s += r.text;
      n -= r.value;
    }
  return s;
}

int ROMTONUM(std::string_view text) {
  int n = 0;
  size_t i = 0;
  while (i < text.size()) {
    bool matched = false;
    // The first symbol in table order that matches at `i` is taken and the scan restarts from the
    // top of the table, so symbols may come in any order here. Each match advances by one or two
    // characters, which ends the outer loop; a character that starts no symbol makes the whole
    // text 0.
    for (const auto& r : kRoman) {
      const std::string_view sym(r.text);
      if (text.substr(i, sym.size()) == sym) {
        n += r.value;
        i += sym.size();
        matched = true;
        break;
      }
    }
    if (!matched) return 0;
  }
  // The greedy reading accepts badly formed numerals, so the number is converted back and
  // compared. "IIII" reads as 4, but 4 is written "IV", so the result is 0. An empty text gives 0
  // as well.
  return NUMTOROM(n) == text ? n : 0;
}

// ---- digit and identity tests ----------------------------------------------------------------

bool DIGNAME(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool FPERS_NUM_(std::string_view text) { return text.size() == 11 && DIGNAME(text); }

bool CHECKPF_(std::string_view text) {
  const double number = plat::parseNumber(plat::substr(text, 1, 9));
  if (number <= 1001998) return true;
  int sum = 0;
  // The weights run from 9 down to 1. For "11223344595" the sum is 9+8+14+12+15+12+12+8+5 = 95,
  // which equals the last two digits, so it passes. Missing characters and non-digits count as 0
  // instead of failing, so a caller that needs a strict format must test it separately with
  // FPERS_NUM_.
  for (int i = 1; i <= 9; ++i) {
    const char c = i <= int(text.size()) ? text[size_t(i - 1)] : ' ';
    const int digit = c >= '0' && c <= '9' ? c - '0' : 0;
    sum += digit * (10 - i);
  }
  int check = sum % 101;
  if (check == 100) check = 0;
  return check == int(plat::parseNumber(plat::substr(text, 10, 2)));
}

std::string CHECKNAME_(std::string_view text, bool cyrillic, bool latin, bool digits,
                       std::string_view separators, std::string_view extras) {
  const std::string t = plat::rtrim(plat::text::upper(text));
  std::string letters;
  if (cyrillic) letters += kCyrillic;
  if (latin) letters += kLatin;
  if (digits) letters += kDigits;
  letters += extras;
  // Digits and `extras` count as letters, and a character found in both `extras` and `separators`
  // is treated as a letter because that test decides first.
  auto isLetter = [&](char c) { return letters.find(c) != std::string::npos; };
  auto isSeparator = [&](char c) { return separators.find(c) != std::string_view::npos; };
  // The first fault from the left is the one returned. An empty or blank text never enters the
  // loop and passes, so a required name needs its own test for emptiness.
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (!isLetter(c) && !isSeparator(c)) return std::string("недопустимые символы"_cp);
    if (isLetter(c)) continue;
    // Trailing blanks were trimmed above, so a blank separator can fail here only at the start.
    // This test also keeps the neighbours `i - 1` and `i + 1` below within the text.
    if (i == 0 || i + 1 == t.size())
      return std::string("не может начинаться и заканчиваться символом-разделителем"_cp);
    if (!isLetter(t[i - 1]) || !isLetter(t[i + 1]))
      return std::string("число разделителей между символами > 1"_cp);
  }
  return {};
}

namespace {

// True when the record names a representative (any of FAM_P, IM_P, OT_P, DATE_P, SEX_P filled).
bool representativeGiven(plat::db::WorkArea& src) {
  // A field missing from the structure of the table is skipped, so the test works on layouts
  // without the representative's fields.
  for (const char* f : {"FAM_P", "IM_P", "OT_P", "DATE_P", "SEX_P"})
    if (src.fieldPos(f) && !src.get(f).empty()) return true;
  return false;
}

// True when FIO_EXC holds exactly this full name.
bool nameExcepted(std::string_view family, std::string_view name, std::string_view father) {
  // The key joins the three names, each padded to its field's width, in the sequence that the
  // first order must have. A name that does not fit its field cannot be in the table, so it ends
  // the search at once.
  plat::db::WorkArea& fio = area("FIO_EXC");
  std::string key;
  if (!padToField(fio, "FAMILY", family, key) || !padToField(fio, "NAME", name, key) ||
      !padToField(fio, "FATHER", father, key))
    return false;
  // The guard is created before the order is changed, so it gives back the caller's order and
  // record on return.
  plat::db::PositionGuard guard(fio);
  fio.setOrder(1);
  return fio.seekKey(key);
}

}  // namespace

// Acceptable: in inter-territorial mode a record with a filled UIP; a name of two characters or
// more that passes the name rule (Cyrillic letters, blank and "-" as separators); otherwise only
// when the full name of the person (the representative's when one is given) is an exception of
// FIO_EXC.
bool CHECKFIO_(std::string_view name) {
  plat::db::WorkArea& src = SRC();
  if (LMTR && src.fieldPos("UIP") && !plat::isBlank(src.get("UIP").text())) return true;
  // A single letter would pass the name rule, so it is sent on to the exception table instead. A
  // blank name has length 0, not 1, and CHECKNAME_ finds no fault in it, so it is accepted here.
  const bool oneChar = plat::rtrim(name).size() == 1;
  if (!oneChar && CHECKNAME_(name, true, false, false, " -").empty()) return true;
  // The exception is looked up by the full name in the record, not by the `name` argument. Once
  // any representative field is filled, all three parts come from the representative, even when
  // the part being tested is the patient's own.
  const bool rep = representativeGiven(src);
  return nameExcepted(plat::rtrim(src.get(rep ? "FAM_P" : "FAMILY").text()),
                      plat::rtrim(src.get(rep ? "IM_P" : "NAME").text()),
                      plat::rtrim(src.get(rep ? "OT_P" : "FATHER").text()));
}

bool SEEKFIO_EXC(std::string_view family) {
  plat::db::WorkArea& fio = area("FIO_EXC");
  std::string key;
  // Only the leading part of the key is given, padded to the full field width; the padding stops
  // "ИВАН" from finding the row of "ИВАНОВ".
  if (!padToField(fio, "FAMILY", family, key)) return false;
  plat::db::PositionGuard guard(fio);
  fio.setOrder(1);
  return fio.seekKey(key);
}

// ---- parameter texts and lists ---------------------------------------------------------------

Value FVALPARAM(std::string_view text, std::string_view key, std::string_view separator) {
  for (const std::string& raw : plat::tokens(plat::rtrim(text), separator)) {
    const std::string piece = plat::alltrim(raw);
    // A quick filter only: the key may also occur inside a longer key or in a value, so the exact
    // comparisons below decide, and a piece that fails them does not end the search.
    if (piece.find(key) == std::string::npos) continue;
    const size_t eq = piece.find('=');
    if (eq == std::string::npos) {
      if (piece == key) return Value(true);
      continue;
    }
    // Only the outside of a piece was trimmed, so "KEY =1" has the key part "KEY " and does not
    // match "KEY". The value runs from the first "=" to the end: "K=a=b" gives "a=b".
    if (std::string_view(piece).substr(0, eq) == key) return Value(piece.substr(eq + 1));
  }
  return Value();
}

std::vector<FillRange> FFILLMAS(std::string_view text, std::string_view type) {
  std::vector<FillRange> out;
  const bool numeric = plat::textExact(plat::alltrim(plat::text::upper(type)), "N");
  auto bound = [&](const std::string& s) {
    return numeric ? Value(plat::parseNumber(s)) : Value(s);
  };
  // With type "N" the text "1-5,7" gives {1, 5, 0} and {7, 7, 0}. Only the first "-" divides an
  // item, so a later one stays in the upper bound.
  for (const std::string& item : plat::tokens(text, ",")) {
    const size_t dash = item.find('-');
    const std::string a = dash == std::string::npos ? item : item.substr(0, dash);
    const std::string b = dash == std::string::npos ? item : item.substr(dash + 1);
    out.push_back(FillRange{bound(a), bound(b), 0});
  }
  return out;
}

bool fillHolds(const std::vector<FillRange>& ranges, const Value& value) {
  for (const FillRange& r : ranges) {
    // The kind of the value must match the kind of the bounds, otherwise the range is passed over.
    // Text ranges are not ordered: "A1-A5" holds "A1" but not "A3".
    if (value.isNumber()) {
      if (r.from.isNumber() && value.number() >= r.from.number() &&
          value.number() <= r.to.number())
        return true;
    } else if (r.from.isText() && r.from.text() == value.text()) {
      return true;
    }
  }
  return false;
}

std::string FVALTAG(std::string_view text, std::string_view openTag, std::string_view closeTag) {
  const size_t o = text.find(openTag);
  if (o == std::string_view::npos) return {};
  const size_t c = text.find(closeTag);
  const size_t start = o + openTag.size();
  // The closing tag is searched from the start of the text, so it may lie before the opening one.
  // This test then returns "" and keeps the unsigned length below from wrapping round.
  if (c == std::string_view::npos || c < start) return {};
  return std::string(text.substr(start, c - start));
}

namespace {

// The tokens of a normalised "_" text; repeats kept in mode 1.
std::vector<std::string> splitUnderscore(std::string_view s, int mode) {
  std::vector<std::string> out;
  // The set only remembers what was seen; the result keeps the order of the text.
  std::set<std::string> seen;
  for (const std::string& t : plat::tokens(s, "_")) {
    if (mode != 1 && !seen.insert(t).second) continue;
    out.push_back(t);
  }
  return out;
}

}  // namespace

std::vector<std::string> FSTR2MAS(std::string_view field, int mode, long recNo) {
  plat::db::WorkArea& src = SRC();
  const std::string old = plat::alltrim(src.get(field).text());
  // "_A1 __B2_" loses its blank, then the doubled "_", then the outer ones, and ends as "A1_B2".
  const std::string now = stripSeparators(plat::strtran(noBlanks(old), "__", "_"));
  if (now != old) {
    // The field receives the normalised text with its repeated tokens still in it; repeats are
    // dropped only from the returned list. The old value was read before this write because the
    // log line needs both.
    src.put(field, Value(now));
    if (recNo > 0) CERREDIT += recordCorrection(recNo, "данному случаю лечения)"_cp);
    CERREDIT += fieldCorrection(field, old, now);
  }
  return splitUnderscore(now, mode);
}

std::vector<std::string> FSTR2MAS2(std::string_view text, int mode) {
  // Nothing is written back or logged here, and blanks inside the text stay part of the tokens.
  return splitUnderscore(plat::alltrim(text), mode);
}

namespace {

CodeCount itemOf(const std::string& item) {
  // The first "~" divides the item: "A~2" gives {"A", "2"}, a bare "A" gives {"A", "1"}, and "A~"
  // gives an empty count.
  const size_t t = item.find('~');
  if (t == std::string::npos) return CodeCount{item, "1"};
  return CodeCount{item.substr(0, t), item.substr(t + 1)};
}

}  // namespace

std::vector<CodeCount> FSTR2MAS4(std::string_view text, int mode) {
  std::vector<CodeCount> out;
  std::set<std::string> seen;
  for (const std::string& item : plat::tokens(plat::alltrim(text), "_")) {
    CodeCount cc = itemOf(item);
    // Only the code decides what is a repeat: outside mode 1, "A~1_A~2" returns just A with count
    // 1, and the counts are not added up.
    if (mode != 1 && !seen.insert(cc.code).second) continue;
    out.push_back(std::move(cc));
  }
  return out;
}

std::vector<CodeCount> FSTR2MAS3(std::string_view text, int mode, int fieldKind) {
  // The added "_" lets the next replacement also catch a "~1" at the very end. "A~1_B~1" becomes
  // "A_B", while "A~11" keeps its count because "~1_" does not occur in it. The extra "_" goes
  // again in stripSeparators.
  std::string s = noBlanks(text) + "_";
  s = plat::strtran(s, "~1_", "_");
  s = plat::strtran(s, "__", "_");
  s = plat::strtran(s, "~~", "~");
  s = stripSeparators(s);
  std::vector<CodeCount> out;
  // This is judged after the "~1" counts have gone. "A~1_A~1" is by then "A_A", holds no "~", and
  // keeps both items without an error; "A~2_A" still holds one, so its second A is dropped.
  const bool counted = s.find('~') != std::string::npos;
  for (const std::string& item : plat::tokens(s, "_")) {
    CodeCount cc = itemOf(item);
    if (counted) {
      // `first` points into `out` and stays valid because nothing is added to `out` before its
      // last use.
      const CodeCount* first = nullptr;
      for (const CodeCount& o : out)
        if (o.code == cc.code) {
          first = &o;
          break;
        }
      if (first) {
        if (mode == -1) {
          std::string detail(cp("дубль услуги <"_cp));
          detail += first->code + "~" + first->count + ">, <" + item + ">" + " (";
          AERR.push_back(ErrEntry{fieldKind == 1 ? 230 : 1398, detail, {}});
        }
        continue;
      }
    }
    out.push_back(std::move(cc));
  }
  // `s` has no blanks but `text` is compared as passed, so padding alone leads in here. For kind 1
  // EDMEDUS_ID then compares trimmed values and leaves an unchanged field alone. The text written
  // still holds the repeated codes that were left out of the result.
  if (s != text) {
    if (fieldKind == 1) {
      // This copy keeps the full list, whereas EDMEDUS_ID cuts what it stores to the width of the
      // field.
      if (mode == -1) CMEDUS_IDSRC = s;
      EDMEDUS_ID(s, mode);
    } else {
      plat::db::WorkArea& src = SRC();
      const std::string old = plat::rtrim(src.get("VID_VME").text());
      src.put("VID_VME", Value(s));
      CERREDIT += fieldCorrection("VID_VME", old, s);
    }
  }
  return out;
}

void EDMEDUS_ID(std::string_view text, long recNo) {
  plat::db::WorkArea& src = SRC();
  const int width = src.field(src.fieldPos("MEDUS_ID")).width;
  // The cut comes before the comparison, so a list longer than the field is not rewritten and
  // logged again on each pass when its stored part is already the same.
  const std::string cut = plat::left(text, width);
  const std::string old = plat::rtrim(src.get("MEDUS_ID").text());
  if (old == plat::rtrim(cut)) return;
  src.put("MEDUS_ID", Value(cut));
  if (recNo > 0) CERREDIT += recordCorrection(recNo, "данной госпитализации)"_cp);
  CERREDIT += fieldCorrection("MEDUS_ID", old, cut);
}

double FDEFZ_SL(std::string_view list, int type) {
  plat::db::WorkArea& koef = area("KOEF");
  // Record 0 stands for the end of the table, so that position is remembered too.
  const uint32_t rec = uint32_t(koef.eof() ? 0 : koef.recNo());
  double sum = 0;
  koef.setOrder(2);
  // Mode 1 keeps repeated codes, so each occurrence adds its count: "3~0.5_3~0.5" gives 1.0 when
  // code 3 belongs to the group.
  for (const CodeCount& cc : FSTR2MAS4(list, 1)) {
    // The index key is four characters wide with leading blanks, so code "12" must be sought as "
    // 12". The group is read only after a hit, because a failed search leaves no matching row to
    // read.
    const std::string key = plat::formatNumber(plat::parseNumber(cc.code), 4, 0);
    if (koef.seekKey(key) && int(koef.get("TYP2").number()) == type)
      sum += plat::parseNumber(cc.count);
  }
  // The first order is set whatever order was active on entry, so a caller working on another one
  // must select it again.
  koef.setOrder(1);
  koef.goTo(rec);
  return sum;
}

// ---- ages, weekdays --------------------------------------------------------------------------

int FCALAGE(const plat::Date& birth, const plat::Date& date) { return plat::ageYears(birth, date); }

// For a year difference above 2 that difference; otherwise years (one less when the date's month
// is before the birth month) + months × 0.01 (date month − birth month, + 12 when negative), and 2
// when that exceeds 1.07 (limit 1.06) or 1.06 (any other limit) in the second year of difference.
double FCALAGEYM(const plat::Date& birth, const plat::Date& date, double limit) {
  // Only years and months are compared, never days, so the result can differ from FCALAGE within
  // the birth month. November 2020 to March 2022 gives one year and 3 − 11 + 12 = 4 months, that
  // is 1.04.
  const int diff = date.year() - birth.year();
  if (diff > 2) return diff;
  int years = diff;
  if (date.month() < birth.month()) --years;
  int months = date.month() - birth.month();
  if (months < 0) months += 12;
  // Rounding to two decimals removes the noise of the 0.01 product before the comparison with the
  // threshold.
  const double r = FROUND_(years + months * 0.01, 2);
  // October 2020 to May 2022 gives 1.07: with limit 1.06 it stays 1.07, with any other limit it
  // becomes 2. The limit is compared with a tolerance because it is a floating-point value.
  const double threshold = std::fabs(limit - 1.06) < 1e-9 ? 1.07 : 1.06;
  if (r > threshold && diff == 2) return 2;
  return r;
}

// The real calendar's weekday within the years the weekend rule covers: 2020, 2021 from receive
// month 202107, and 2022 to the current year.
bool FDAY67(const plat::Date& date) {
  if (date.empty()) return false;
  // For 2021 the receive month decides, not the month of the date: a January 2021 weekend counts
  // once the receive month is 202107. Comparing the texts works because year and month have a
  // fixed width. The upper year comes from the clock, so dates in later years give false.
  const int y = date.year();
  bool covered = y == 2020 || (y == 2021 && CYEARMONTH >= "202107") ||
                 (y >= 2022 && y <= plat::clock().today().year());
  if (!covered) return false;
  const int dow = date.dow();  // 1 Sunday .. 7 Saturday
  return dow == 1 || dow == 7;
}

std::string NTOCMONTH(int month) {
  static const std::string_view names[] = {"Январь"_cp, "Февраль"_cp, "Март"_cp,    "Апрель"_cp,
                                           "Май"_cp,    "Июнь"_cp,    "Июль"_cp,    "Август"_cp,
                                           "Сентябрь"_cp, "Октябрь"_cp, "Ноябрь"_cp, "Декабрь"_cp};
  // Keeps the index inside the table; CMONTH relies on the same test for a month outside 1 to 12.
  if (month < 1 || month > 12) return {};
  return std::string(names[month - 1]);
}

std::string CMONTH(const plat::Date& date) { return NTOCMONTH(date.month()); }

// ---- records and reference -------------------------------------------------------------------

int FSEEKGUID1(std::string_view guid) {
  plat::db::WorkArea& src = SRC();
  const uint32_t rec = uint32_t(src.eof() ? 0 : src.recNo());
  int spec = 0;
  src.setOrder(1);
  // The found key is compared again in full, trimmed on both sides, so that a hit on a longer GUID
  // starting with the same text is not taken.
  if (src.seekKey(guid) && plat::rtrim(src.get("GUID1").text()) == plat::rtrim(guid))
    spec = int(src.get("COD_SPEC").number());
  src.setOrder(0);
  src.goTo(rec);
  return spec;
}

std::string FSEEKDOC(int speciality) {
  plat::db::WorkArea& doc = area("DOC");
  plat::db::PositionGuard guard(doc);
  doc.setOrder(1);
  if (!doc.seekKey(plat::formatNumber(speciality, 4, 0))) return {};
  // The text is taken before the guard moves `DOC` back to the caller's record.
  return plat::rtrim(doc.get("PARAM_EX").text());
}

VolumeCount FCOUNT_VOL(int g, int m, int v, int o, int p, std::string_view u, int r, bool f) {
  VolumeCount c;
  // Selection 3 takes only rows with `o` 3, and the next branch keeps such rows out of the other
  // selections. For groups 1 and 4, selections 0 and 1 need an equal `o`; selection 2 sets no
  // further condition.
  if (v == 3) {
    c.counts = o == 3;
  } else if (o == 3) {
    c.counts = false;
  } else if ((g == 1 || g == 4) && v < 2) {
    c.counts = o == v;
  } else if (g == 2) {
    // Within group 2 a row first qualifies as a case, then the selection may take that away. With
    // v 0, a row with o 2 still counts but not as a case; any other mismatch drops it entirely.
    if (plat::textEq(u, "К"_cp) && p != 14) c.asCase = m != 2 && m != 6 && m != 8;
    if (v < 2 && o != v) {
      if (o == 2 && v == 0) {
        c.asCase = false;
      } else {
        c.counts = false;
        c.asCase = false;
      }
    }
  }
  // This runs last so that it can overrule every branch above: with v 1, r 2 and `f` unset, a
  // rejected row counts after all and as a case, even one with o 3. A row already accepted keeps
  // its case mark unchanged.
  if (v == 1 && !c.counts && r == 2 && !f) {
    c.counts = true;
    c.asCase = true;
  }
  return c;
}

// ---- receive files ---------------------------------------------------------------------------

namespace {

// A fault of the receive's file functions: batch mode writes "  " + the text as a console line,
// interactive mode shows `title` + "|" + the text with the button `button` (" ~Ok " when none).
void report(std::string_view batchText, std::string_view boxText, std::string_view button = {}) {
  // A batch run without a console stays silent, so the caller's false result is then the only sign
  // of the fault.
  if (fw::batchMode()) {
    if (plat::con::hasConsole()) plat::con::console().writeLine(batchText);
  } else {
    fw::PMSG(boxText, button);
  }
}

}  // namespace

bool FWRERRFILE(const std::string& fileName, int& handle, const std::string& text) {
  const std::string line = text + "\r\n";
  ssize_t done = 0;
  int err = 0;
  // One write may take only part of the line, so the rest is sent again from `done`; an
  // interrupted call is simply repeated. A write of 0 bytes ends the loop with no error code and
  // is reported as a lack of space.
  while (size_t(done) < line.size()) {
    const ssize_t n = ::write(handle, line.data() + done, line.size() - size_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved at once, since the tones and the close below may change `errno`.
      err = errno;
      break;
    }
    if (n == 0) break;
    done += n;
  }
  if (size_t(done) == line.size()) return true;
  fw::SOUND(400, 1);
  fw::SOUND(800, 1);
  fw::SOUND(400, 1);
  if (handle >= 0) ::close(handle);
  // The caller's own variable is reset, so a later write fails instead of reaching another file
  // that has been given the same descriptor number, and nothing closes it twice.
  handle = -1;
  // A full disk writes short without an error code of its own.
  const int code = err == 0 || err == ENOSPC ? 0 : plat::dosCodeFromErrno(err, true);
  std::string fault;
  if (code != 0) {
    fault = "Код ошибки"_cp;
    fault += plat::formatNumber(code, 2, 0);
    fault += " при записи в файл "_cp;
  } else {
    fault = "Нет места для записи в файл "_cp;
  }
  fault += fileName;
  if (fw::batchMode()) {
    if (plat::con::hasConsole()) {
      plat::con::console().writeLine("  " + fault);
      plat::con::console().writeLine(std::string("  Отмена приема"_cp));
    }
  } else {
    fw::PMSG(cp("Сообщение|"_cp) + fault, "Отмена приема"_cp);
  }
  return false;
}

bool COPYF(const std::string& source, const std::string& target, const std::string& title) {
  const std::string t = title.empty() ? std::string("Сообщение"_cp) : title;
  const std::string support(cp("|Обратитесь в тех поддержку"_cp));
  if (!plat::fs::isFile(source)) {
    report(std::string("Нет файла "_cp) + source, t + cp("|Нет файла|"_cp) + source + support);
    return false;
  }
  // A negative result means that no window was opened, so there is none to close later.
  const bool window = fw::PSOOB(t + cp("|Ждите... Идет копирование файла|~"_cp) + source +
                                cp("~|в файл|~"_cp) + target + "~") >= 0;
  auto closeWindow = [&] {
    if (window) fw::XPWCLOSE();
  };
  // The target is replaced by the finished copy; one that another open holds stays as it was.
  const auto refused = [&] {
    // The wait window closes before the message appears. This path closes it itself, so callers
    // must return straight away and not close it again.
    closeWindow();
    report(std::string("  Не удается заменить файл "_cp) + target + " !",
           t + cp("|Не удается заменить файл|"_cp) + target + support);
    return false;
  };
  if (plat::fs::exists(target) && plat::fs::inUse(target)) return refused();
  const bool copied = plat::fs::copyFile(source, target);
  // The target may have been taken after the test above, so error 5 with the target still present
  // gets the same message. The error is read right after the copy, before another file call can
  // replace it.
  if (!copied && plat::fs::lastError() == 5 && plat::fs::exists(target)) return refused();
  closeWindow();
  // Success also requires that the target is found on disk, not just that the copy reported it.
  if (!copied || !plat::fs::isFile(target)) {
    report(std::string("  Файл "_cp) + source + cp("не скопирован!"_cp),
           t + cp("|Файл не скопирован!"_cp) + support);
    return false;
  }
  return true;
}

int FSMOFIN(const std::string& code) {
  // One-digit codes are compared with a trailing blank, so "1" must become "1 " and "3" must
  // become "3 ".
  std::string c = plat::padr(code, 2);
  const bool from2204 = CYEARMONTH >= "202204";
  if (c == "57" || c == "30") return std::atoi(c.c_str());
  if (c == "36" || c == "1 ") return 36;
  // Code "42" gives 3 in receive month 202203 and 58 from 202204 on, whereas code "58" itself
  // gives 0 before 202204.
  if (c == "3 " || c == "42" || c == "43" || c == "44" || c == "45") return from2204 ? 58 : 3;
  if (c == "58") return from2204 ? 58 : 0;
  if (c == "39" || c == "31" || c == "38") return 39;
  return 0;
}

}  // namespace rc
