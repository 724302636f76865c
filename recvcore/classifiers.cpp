// recvcore/classifiers.cpp: the date-valid classifier look-ups, the diagnosis-linked pairs and
// tagged values, the high-tech-care checks, the KSG look-ups, the exception lists and the
// classifier families of a receive.
#include "recvcore/classifiers.hpp"

#include <initializer_list>
#include <vector>

#include "framework/msgbox.hpp"
#include "framework/window.hpp"
#include "platform/db/lookup.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"
#include "startup/reftables.hpp"

namespace rc {

using namespace plat::text::literals;
using plat::Value;
using plat::db::LookupResult;
using plat::db::ValidityFields;
using plat::db::WorkArea;

namespace {

plat::db::Workspace& ws() { return su::workspace(); }

// Numbers enter the keys right-aligned with blanks and without decimals: 12 in width 4 becomes two
// blanks and 12. The widths used by the callers must equal those in the index, or the parts of a
// joined key shift.
std::string str(double n, int width) { return plat::formatNumber(n, width, 0); }

// The classifier of `alias` on its first order (or `order`).
WorkArea& classifier(std::string_view alias, int order = 1) {
  WorkArea& a = ws().at(alias);
  // The active order belongs to the shared work area and outlives a call. diagnosisPair switches
  // to order 2, so each look-up names the order it needs instead of relying on the one left
  // behind.
  if (a.order() != order) a.setOrder(order);
  return a;
}

// The length of the code part of the active order's key (the key without its eight date digits).
int codePart(WorkArea& a) {
  // A key of 14 characters leaves 6 for the code; a key shorter than eight gives 0, and the length
  // checks of the callers then refuse any non-empty code.
  const int ks = a.orderKeySize(a.order());
  return ks >= 8 ? ks - 8 : 0;
}

// The begin and end field names differ between classifiers; look-ups that pass none of these sets
// use the default-constructed ValidityFields.
constexpr ValidityFields kDateBeg{"DATE_BEG", "DATE_END"};
constexpr ValidityFields kDBegin{"D_BEGIN", "D_END"};
constexpr ValidityFields kMkb{"DB", "DE"};

// Serves the look-ups that need no test beyond the dated seek. The key must arrive already padded
// to the index's code part, as its length is not checked here.
bool valid(std::string_view alias, const std::string& key, const Date& date,
           const ValidityFields& fields = {}) {
  return plat::db::seekValidAt(classifier(alias), key, date, fields).valid;
}

// The number of a numeric field in its width, as STR(field) gives it.
std::string fieldText(WorkArea& a, std::string_view field) {
  // Formatting with the field's own width and decimals makes a number comparable with a padded
  // code: 5 in a field of width 3 equals two blanks and 5, not a bare 5.
  const int pos = a.fieldPos(field);
  const auto& f = a.field(pos);
  if (f.type == 'N') return plat::formatNumber(a.get(pos).number(), f.width, f.dec);
  return a.get(pos).text();
}

// A text for the display of a date: "dd.mm.yyyy".
std::string dateText(const Date& d) { return d.dtoc(); }

}  // namespace

// ---- date-valid look-ups -----------------------------------------------------------------------

bool FSEEKV002(int profile, const Date& date) { return valid("V002", str(profile, 3), date); }

bool FSEEKV021(int speciality, const Date& date) {
  return valid("V021", str(speciality, 3), date);
}

bool FSEEKF003(std::string_view code, const Date& date, std::string_view alias) {
  WorkArea& a = classifier(alias);
  // The width comes from the index itself, so the same code serves whichever classifier the alias
  // names.
  const int w = codePart(a);
  if (int(code.size()) > w) {
    // Moving off the rows keeps the caller from reading the fields of a row left by an earlier
    // look-up.
    a.goTo(0);
    return false;
  }
  return plat::db::seekValidAt(a, plat::padr(code, w), date, kDBegin).valid;
}

bool FSEEKF014(int code, const Date& date) {
  // The date goes in twice: the first one supplies the month for the seek, the second is the day
  // on which the row must be valid.
  return plat::db::seekValidInMonth(classifier("F014"), str(code, 3), date, date).valid;
}

bool FSEEKN001(std::string_view alias, std::string_view code, std::string_view field,
               const Date& date) {
  WorkArea& a = classifier(alias);
  if (!plat::db::seekValidAt(a, code, date).valid) return false;
  // Confirms the hit against the field itself. The comparison is exact, blanks included, so a code
  // the caller has not padded to the field's width fails even when its number is right.
  if (fieldText(a, field) == code) return true;
  a.goTo(0);
  return false;
}

bool FSEEKN020(std::string_view alias, std::string_view code, std::string_view field,
               const Date& date) {
  WorkArea& a = classifier(alias);
  const int w = codePart(a);
  if (int(code.size()) > w || !plat::db::seekValidAt(a, plat::padr(code, w), date).valid)
    return false;
  // Trailing blanks are dropped on both sides, since the field is padded to its width and the
  // caller's code may not be; leading blanks still count.
  if (plat::rtrim(a.get(field).text()) == plat::rtrim(code)) return true;
  a.goTo(0);
  return false;
}

bool FSEEKN008(std::string_view alias, std::string_view a, std::string_view b,
               std::string_view fieldA, std::string_view fieldB, const Date& date) {
  if (a.size() > 2 || b.size() > 3) return false;
  // The key holds the two parts without a separator: 1 and 12 give a blank, 1, a blank and 12. The
  // fixed widths keep the pair apart from 11 and 2.
  const std::string pa = plat::padl(a, 2), pb = plat::padl(b, 3);
  WorkArea& t = classifier(alias);
  if (!plat::db::seekValidAt(t, pa + pb, date).valid) return false;
  // Each field is compared in its own width, so numeric fields have to be 2 and 3 wide to equal
  // the padded parts.
  if (fieldText(t, fieldA) == pa && fieldText(t, fieldB) == pb) return true;
  t.goTo(0);
  return false;
}

int FSEEKMKB(std::string_view diagnosis, const Date& date) {
  // The length is tested before padding because the key has room for 7 characters. The 0 returned
  // here is the same answer as for a diagnosis without a valid row.
  if (diagnosis.size() > 7) return 0;
  WorkArea& a = classifier("MKB");
  if (!plat::db::seekValidAt(a, plat::padr(diagnosis, 7), date, kMkb).valid) return 0;
  return int(a.get("IDC").number());
}

bool FSEEKOTD(int mo, int department, const Date& date) {
  WorkArea& a = classifier("OTD");
  const std::string key = str(mo, 4) + str(department, 4);
  const LookupResult r = plat::db::seekValidAt(a, key, date);
  if (r.valid) return true;
  // A reached row has the right MO and department but does not apply at the date; standing on it
  // lets the caller show its period. Without one, the undated seek finds a row of that pair or
  // ends at EOF.
  if (r.reached)
    a.goTo(r.reached);
  else
    a.seekKey(key);
  return false;
}

bool FSEEKPROTD(int department, int profile, int adultChild, const Date& date) {
  // Department 12, profile 97 and adult/child 1 make the 8-character key of two blanks, 12, a
  // blank, 97 and 1.
  return valid("PROTD", str(department, 4) + str(profile, 3) + str(adultChild, 1), date);
}

bool SEEKHMPOTD(int department, const Date& date) {
  return valid("HMPOTD", str(department, 4), date);
}

// ---- exact look-ups without a date --------------------------------------------------------------

bool FSEEKV001(std::string_view code) {
  if (code.size() > 16) return false;
  return classifier("V001").seekKey("1" + plat::padr(code, 16));
}

namespace {

// An exact seek of the code left-padded to 2 in a classifier opened for the call.
bool seekOpenedForTheCall(std::string_view alias, std::string_view code) {
  if (code.size() > 2) return false;
  const std::string dir = su::CPATHECO;
  bool found = false;
  if (ws().use(alias, dir + std::string(alias) + ".DBF", plat::db::OpenMode::Shared,
               {dir + std::string(alias) + "1.NTX"})) {
    // The answer is taken before the table closes, so the caller gets a yes or no and has no row
    // to read. A table that could not be opened also answers false.
    found = ws().at(alias).seekKey(plat::padl(code, 2));
    ws().close(alias);
  }
  if (ws().isOpen(kSrcAlias)) ws().select(kSrcAlias);
  return found;
}

}  // namespace

bool FSEEKV028(std::string_view code) { return seekOpenedForTheCall("V028", code); }
bool FSEEKV029(std::string_view code) { return seekOpenedForTheCall("V029", code); }

bool FSEEKN018(std::string_view code) {
  if (code.size() > 2) return false;
  return classifier("N018").seekKey(plat::padl(code, 2));
}

bool seekResultClassifier(std::string_view alias, int uslOk, int stored) {
  WorkArea& a = classifier(alias);
  // Condition 1 with stored value 2 gives 102, sought as a blank, 1 and 102. With a stored value
  // of 0 or more, condition 10 already reaches 1000, so conditions 1 to 9 are the ones that can
  // pass the check below.
  const long code = long(uslOk) * 100 + stored;
  if (uslOk < 1 || uslOk > 99 || code < 0 || code > 999) {
    a.goTo(0);
    return false;
  }
  return a.seekKey(str(uslOk, 2) + str(double(code), 3));
}

// ---- diagnosis-linked pairs and tagged values ---------------------------------------------------

namespace {

// Works in two steps: order 2 tells whether the classifier lists a diagnosis form at all, then
// order 1 tells whether the value is allowed with that form. The value must already be padded to
// its field's width, because it is appended to the key and compared as it stands. anyForm adds the
// blank form; unlisted is the answer when no form is listed.
bool diagnosisPair(std::string_view alias, std::string_view value, std::string_view valueField,
                   std::string_view diagField, const Date& date, bool anyForm, bool unlisted) {
  // Padding to 7 first keeps the cuts below at full length even for a short or empty diagnosis.
  const std::string mkb = plat::padr(SRC().get("COD_MKB").text(), 7);
  // The order runs from the most specific to the most general: C50.1 gives C50.1, then C50 with
  // two blanks. A three-character diagnosis yields the same form twice, which only repeats a
  // failed probe.
  std::vector<std::string> forms = {mkb.substr(0, 5), plat::padr(mkb.substr(0, 3), 5)};
  if (anyForm) forms.push_back(std::string(5, ' '));
  for (const std::string& form : forms) {
    WorkArea& byDiag = classifier(alias, 2);
    // Only a form without a valid row passes the decision on to the next, more general one.
    if (!plat::db::seekValidAt(byDiag, form, date).valid) continue;
    WorkArea& a = classifier(alias, 1);
    // The form is listed, so a value missing from it is refused here; a more general form that
    // would allow the value is not consulted.
    if (!plat::db::seekValidAt(a, form + std::string(value), date).valid) return false;
    if (plat::padr(a.get(diagField).text(), 5) == form && fieldText(a, valueField) == value)
      return true;
    a.goTo(0);
    return false;
  }
  // The probes left order 2 active; callers expect order 1 and blank fields even when the answer
  // is true through unlisted.
  classifier(alias, 1).goTo(0);
  return unlisted;
}

std::string quoted(std::string_view s) {
  std::string r = "\"";
  r += s;
  r += "\"";
  return r;
}

}  // namespace

bool FSEEKN002(std::string_view alias, std::string_view value, std::string_view valueField,
               std::string_view diagField, const Date& date) {
  return diagnosisPair(alias, value, valueField, diagField, date, true, false);
}

bool FSEEKN009(std::string_view alias, std::string_view value, std::string_view valueField,
               std::string_view diagField, const Date& date) {
  return diagnosisPair(alias, value, valueField, diagField, date, false, true);
}

std::string FCHTAG(std::string_view fieldName, std::string_view text, std::string_view tag,
                   int maxLen, std::string_view alias, int pad, std::string_view valueField,
                   std::string_view diagField, int errCode, int missingCode) {
  const std::string t(tag);
  const std::string value = FVALTAG(text, "<" + t + ">", "</" + t + ">");
  if (!value.empty()) {
    // The length tests come first, so an overlong value fails without a look-up: with maxLen 3 and
    // pad 2, the value 123 is refused by pad. DDATE_END and the current record of SRC must be set
    // beforehand, as FSEEKN002 reads the diagnosis from there.
    const bool ok = int(value.size()) <= maxLen && int(value.size()) <= pad &&
                    FSEEKN002(alias, plat::padl(value, pad), valueField, diagField, DDATE_END);
    if (!ok)
      AERR.push_back(ErrEntry{errCode,
                              "(" + t + "=" + quoted(value) + ", " + std::string(fieldName) + "=" +
                                  quoted(text) + ")",
                              {}});
  } else if (missingCode != 0) {
    AERR.push_back(ErrEntry{missingCode, "(" + std::string(fieldName) + "=" + quoted(text) + ")", {}});
  }
  // A refused value is still returned, so the caller learns of the failure from AERR and not from
  // the result.
  return value;
}

std::string FCHTAG1(std::string_view fieldName, std::string_view text, std::string_view tag,
                    int maxLen, std::string_view alias, int pad, std::string_view valueField,
                    int errCode, int missingCode, int mode) {
  const std::string t(tag);
  std::string value = FVALTAG(text, "<" + t + ">", "</" + t + ">");
  if (maxLen > pad) maxLen = pad;
  if (!value.empty()) {
    const bool ok = int(value.size()) <= maxLen &&
                    FSEEKN001(alias, plat::padl(value, pad), valueField, DDATE_END);
    if (!ok) {
      AERR.push_back(ErrEntry{errCode,
                              "(" + t + "=" + quoted(value) + ", " + std::string(fieldName) + "=" +
                                  quoted(text) + ")",
                              {}});
      // After a failed check the caller sees the same empty text as for a missing tag; the entry
      // in AERR tells the two apart.
      value.clear();
    }
  } else if (missingCode != 0 && mode == 1) {
    AERR.push_back(ErrEntry{missingCode, "(" + std::string(fieldName) + "=" + quoted(text) + ")", {}});
  }
  return value;
}

// ---- high-tech care -------------------------------------------------------------------------------

namespace {

// "(д/нач.действия " + begin + (", д/оконч.действия " + end) + ")" of the row `recno` of `a`.
std::string validityDetail(WorkArea& a, uint32_t recno) {
  // Record 0 means the look-up reached no row, so the error carries no period.
  if (!recno) return {};
  // The caller's classifier returns to its own position after the row's dates have been read.
  plat::db::PositionGuard guard(a);
  a.goTo(recno);
  std::string s(std::string_view("(д/нач.действия "_cp));
  s += dateText(a.get("DATE_BEG").date());
  const Date e = a.get("DATE_END").date();
  // An open-ended row shows its begin date alone.
  if (!e.empty()) {
    s += ", д/оконч.действия "_cp;
    s += dateText(e);
  }
  s += ")";
  return s;
}

Date monthDate(std::string_view yearMonth) {
  // Turns the case month into its first day: 202403 becomes 20240301. Characters after the sixth
  // are ignored.
  return Date::stod(std::string(yearMonth.substr(0, 6)) + "01");
}

}  // namespace

bool SEEKHMP_MKB(std::string_view caseMonth) {
  WorkArea& src = SRC();
  WorkArea& hmp = ws().at("HMP");
  int model = 0;
  {
    // The guard puts HMP back on its former record and order at the end of this block, before
    // HMP_MKB is searched. An HMP_ID that is not found leaves the model at 0, and the search goes
    // on with that.
    plat::db::PositionGuard guard(hmp);
    hmp.setOrder(1);
    if (hmp.seekKey(str(src.get("HMP_ID").number(), 4))) model = int(hmp.get("MODEL_HMP").number());
  }
  WorkArea& a = classifier("HMP_MKB");
  // Model 12 with C50.1 gives three blanks, 12, C50.1 and two blanks, 12 characters in all.
  const std::string key = str(model, 5) + plat::padr(src.get("COD_MKB").text(), 7);
  // The seek uses the first day of the case month, while validity is judged at DDATE_END; the two
  // dates need not fall in the same month.
  const LookupResult r =
      plat::db::seekValidInMonth(a, key, monthDate(caseMonth), DDATE_END, kDateBeg);
  if (r.valid) return true;
  AERR.push_back(ErrEntry{548, validityDetail(a, r.reached), {}});
  return false;
}

bool SEEKHMP_SPC(std::string_view caseMonth, int stayType) {
  WorkArea& src = SRC();
  WorkArea& a = classifier("HMP_SPC");
  const std::string key =
      str(src.get("HMP_ID").number(), 4) + str(src.get("COD_SPEC").number(), 4) + str(stayType, 2);
  const LookupResult r =
      plat::db::seekValidInMonth(a, key, monthDate(caseMonth), DDATE_END, kDateBeg);
  if (r.valid) return true;
  // At place 14 the result is still false but no error is added, so an unchanged AERR does not
  // mean the check passed. The months compare correctly as text because YYYYMM has a fixed width:
  // 202312 gives 549, 202401 gives 2033.
  if (int(src.get("PLACE").number()) != 14)
    AERR.push_back(ErrEntry{CYEARMONTH < "202401" ? 549 : 2033, validityDetail(a, r.reached), {}});
  return false;
}

// ---- KSG --------------------------------------------------------------------------------------------

int ksgCondition(std::string_view purpose, const Date& date) {
  // The result is the first character of the KSG keys built by FSEEKKSG and FSEEKKSG2, so changing
  // a number here changes which rows both of them find.
  if (date < Date::fromYmd(2016, 10, 1)) return 0;
  return plat::textEq(purpose, "К"_cp) ? 1 : 2;
}

std::string FSEEKKSG(std::string_view purpose, int kpg, int ksg, const Date& date, int mode) {
  const int cond = ksgCondition(purpose, date);
  WorkArea& a = classifier("KSG");
  if (!valid("KSG", str(cond, 1) + str(kpg, 3) + str(ksg, 3), date, kDateBeg)) {
    if (mode != 1) return {};
    // No row means no KSG_NUM, so the prefix shows the numbers asked for: KPG 5 with KSG 12 gives
    // two blanks, 5, a point, four blanks, 12 and the asterisks. A KSG of 0 leaves its six places
    // blank, which keeps captions aligned.
    return str(kpg, 3) + "." + (ksg == 0 ? std::string(6, ' ') : str(ksg, 6)) + " ***";
  }
  // A found row supplies its KSG_NUM here, which is a text and may differ from the number passed
  // in ksg.
  const std::string prefix =
      mode == 0 ? std::string()
                : str(kpg, 3) + "." + plat::padl(plat::rtrim(a.get("KSG_NUM").text()), 6) + " ";
  // This one KPG has a fixed caption in place of the name in its row.
  if (kpg == 18 && ksg == 0) return prefix + std::string("Нефрология"_cp);
  std::string s = prefix + plat::rtrim(a.get("NAME").text());
  // A ksg of 0 asks for the KPG itself, whose caption carries no model.
  if (ksg != 0) {
    s += " (м."_cp;
    s += plat::alltrim(str(a.get("MODEL").number(), 2));
    const std::string num2 = plat::rtrim(a.get("KSG_NUM2").text());
    if (mode == 1 && !num2.empty()) s += ", " + num2;
    s += ")";
  }
  return s;
}

Value FSEEKKSG2(std::string_view purpose, int ksg, const Date& date, int mode,
                bool closedTerritory, int mo) {
  WorkArea& a = ws().at("KSG");
  // Taken before the order changes, so each return below gives the caller back the order and
  // record it had.
  plat::db::PositionGuard guard(a);
  a.setOrder(2);
  const int cond = ksgCondition(purpose, date);
  // Order 2 has no KPG in its key, so the KSG number is found without knowing its group, unlike in
  // FSEEKKSG.
  if (!plat::db::seekValidAt(a, str(cond, 1) + str(ksg, 3), date, kDateBeg).valid) {
    // Mode 5 therefore answers a number when a row applies and an empty text when none does; the
    // caller has to allow for both.
    if (mode >= 3) return Value("");
    if (mode == 0) return Value::array({Value(0), Value(0), Value(0), Value(""), Value("")});
    return Value(0);
  }
  const int model = int(a.get("MODEL").number());
  // The second coefficient needs a date from 01.02.2021 and then either a closed territory or an
  // MO listed for model 9 or 10. The list is read last, so other models cost no search, and its
  // own guard leaves KSG on the row found.
  const bool up2 = date >= Date::fromYmd(2021, 2, 1) &&
                   (closedTerritory ||
                    ((model == 9 || model == 10) && inExceptionList(kListKoefUp2, mo, date)));
  const double kz = a.get("KZ").number();
  const double koefUp = a.get(up2 ? "KOEF_UP2" : "KOEF_UP").number();
  const std::string num = plat::rtrim(a.get("KSG_NUM").text());
  const std::string num2 = ksg == 0 ? std::string("0") : plat::rtrim(a.get("KSG_NUM2").text());
  const std::string param = plat::rtrim(a.get("PARAM_EX").text());
  switch (mode) {
    case 0:
      return Value::array({Value(kz), Value(koefUp), Value(a.get("DZP").number()), Value(param),
                           Value(num2)});
    case 1:
      return Value(kz);
    case 2:
      return Value(int(a.get("KPG_ID").number()));
    case 3: {
      std::string s = num + "(" + num2 + ")" + " '" + plat::rtrim(a.get("NAME").text()) +
                      std::string("', мод."_cp) + plat::alltrim(str(model, 2));
      const std::string id = plat::alltrim(str(a.get("KSG_ID").number(), 3));
      // The id is added only where it differs from the printed number: number 12 with id 12 shows
      // nothing more, number 12.1 with id 12 shows the id as well.
      if (id != num) s += std::string(" (код "_cp) + id + ")";
      return Value(s);
    }
    case 4:
      return Value(num);
    case 5:
      return Value(koefUp);
    case 6:
      return Value(param);
    // Mode 7 and any number not listed above end here.
    default:
      return Value(num2);
  }
}

namespace {

// Walks the groups of the record's USL_OK and the KPG (first order) valid at the date; → the
// KSG_ID of the first one `take` accepts, 0 when none.
template <class F>
int scanGroups(int kpg, const Date& date, F take) {
  WorkArea& a = ws().at("KSG");
  plat::db::PositionGuard guard(a);
  a.setOrder(1);
  // USL_OK 1 and KPG 19 give 1, a blank and 19; rows sharing this beginning stand together in the
  // first order.
  const std::string scope = str(SRC().get("USL_OK").number(), 1) + str(kpg, 3);
  for (a.seekKey(scope, true); !a.eof(); a.skip()) {
    // Ends the walk when the key leaves the scope, which also covers a seek that lands beyond it
    // because the scope has no rows.
    if (a.currentKey(1).compare(0, scope.size(), scope) != 0) break;
    // The date is tested first, so take sees only rows that apply. The id is read before the guard
    // moves the table back.
    if (su::validOn(a.get("DATE_BEG").date(), a.get("DATE_END").date(), date) && take(a))
      return int(a.get("KSG_ID").number());
  }
  return 0;
}

}  // namespace

int FSEEKKSG3(int kpg, std::string_view token, const Date& date) {
  return scanGroups(kpg, date, [&](WorkArea& a) {
    // This is a plain substring search: token 12 is also found inside 112, and an empty token
    // accepts each group. A token must bring its own delimiters to be matched whole.
    return a.get("PARAM_EX").text().find(token) != std::string::npos;
  });
}

int FSEEKKSG4(int kpg, std::string_view key, std::string_view separator, const Value& value,
              std::string_view type, const Date& date) {
  return scanGroups(kpg, date, [&](WorkArea& a) {
    const Value v = FVALPARAM(a.get("PARAM_EX").text(), key, separator);
    // A group whose parameter does not come back as text is passed over, and the scan continues
    // with the next one.
    if (!v.isText()) return false;
    return fillHolds(FFILLMAS(v.text(), type), value);
  });
}

// ---- exception lists ------------------------------------------------------------------------------

bool inExceptionList(std::string_view list, long code, const Date& date) {
  WorkArea& a = ws().at("EXCLIST");
  plat::db::PositionGuard guard(a);
  a.setOrder(1);
  // KOEFUP2 is filled with blanks to 10 characters and code 12 to 6, so one list name cannot run
  // into the code or into a longer name.
  const std::string scope = plat::padr(list, 10) + str(double(code), 6);
  for (a.seekKey(scope); !a.eof(); a.skip()) {
    if (a.currentKey(1).compare(0, scope.size(), scope) != 0) break;
    // A code may have several rows with different periods; a single one that applies is enough, so
    // the walk goes on past expired rows.
    if (su::validOn(a.get("DATE_BEG").date(), a.get("DATE_END").date(), date)) return true;
  }
  return false;
}

// ---- classifier families --------------------------------------------------------------------------

namespace {

// The count drives the index file names: N002 with 2 opens N0021.NTX and N0022.NTX. A table handed
// to diagnosisPair needs at least 2, because its order 2 is searched by diagnosis.
struct FamilyTable {
  const char* name;
  int indexes;
};

constexpr FamilyTable kOncology[] = {
    {"N002", 2}, {"N003", 2}, {"N004", 2}, {"N005", 2}, {"N009", 2}, {"N012", 2}, {"N001", 1},
    {"N007", 1}, {"N010", 1}, {"N013", 1}, {"N014", 1}, {"N015", 1}, {"N016", 1}, {"N017", 1},
    {"N019", 1}, {"N008", 1}, {"N011", 1}, {"N020", 1}, {"N006", 1}, {"N018", 1}, {"N021", 6}};
constexpr FamilyTable kDrugsDevices[] = {{"V031", 1}, {"V032", 1}, {"V036", 1},
                                         {"UNITS", 1}, {"GMDN", 1}, {"PVLP", 1}};
constexpr FamilyTable kRehabilitation[] = {{"REABSPC", 1}, {"REABUSL", 1}, {"IROKSO", 1}};

template <size_t N>
bool openFamily(const FamilyTable (&family)[N], std::string_view message) {
  // A negative number means there is no window to close, hence the test before both closings.
  const int window = fw::PSOOB(message);
  bool all = true;
  try {
    const std::string dir = su::CPATHECO;
    for (const FamilyTable& t : family) {
      std::vector<std::string> indexes;
      for (int i = 1; i <= t.indexes; ++i)
        indexes.push_back(dir + t.name + std::to_string(i) + ".NTX");
      // One failed table does not stop the rest, so after a false answer part of the family may be
      // open and still has to be closed through closeFamily.
      if (!ws().use(t.name, dir + t.name + ".DBF", plat::db::OpenMode::Shared, indexes)) all = false;
    }
  } catch (...) {
    // The message window must not stay on the screen when an opening throws; the exception then
    // travels on unchanged.
    if (window >= 0) fw::XPWCLOSE();
    throw;
  }
  if (window >= 0) fw::XPWCLOSE();
  return all;
}

template <size_t N>
void closeFamily(const FamilyTable (&family)[N]) {
  for (const FamilyTable& t : family) ws().close(t.name);
}

}  // namespace

bool POPEN_N() {
  return openFamily(kOncology, "Сообщение|Открытие классификаторов по онкологии"_cp);
}
void PCLOSE_N() { closeFamily(kOncology); }

bool POPEN_H() {
  return openFamily(kDrugsDevices,
                    "Сообщение|Открытие справочников V031, V032, V036, UNITS, GMDN, PVLP"_cp);
}
void PCLOSE_H() { closeFamily(kDrugsDevices); }

bool POPEN_R() {
  // True here means nothing needed opening, so for these months the caller cannot conclude that
  // the tables are open. An empty month does open them.
  if (!CYEARMONTH.empty() && CYEARMONTH < "202206") return true;  // the family exists from 202206
  return openFamily(kRehabilitation, "Сообщение|Открытие справочников REABSPC, REABUSL, IROKSO"_cp);
}
void PCLOSE_R() { closeFamily(kRehabilitation); }

}  // namespace rc
