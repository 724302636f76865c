// recvcore/moattr.cpp: MO attributes over time (history values, fund-holding, levels, age group,
// ambulance care, register dates), the coefficient sets of a receive with their protocol lines,
// and the old-year coefficient slots of the reports.
#include "recvcore/moattr.hpp"

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "startup/globals.hpp"
#include "startup/koef.hpp"
#include "startup/reftables.hpp"

namespace rc {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using plat::db::PositionGuard;
using plat::db::WorkArea;

namespace {

WorkArea& area(std::string_view alias) { return su::workspace().at(alias); }

// Builds the right-aligned number parts of the index keys: 42 in width 4 becomes "  42".
std::string str(double n, int width) { return plat::formatNumber(n, width, 0); }

// The month (YYYYMM) of a date; "" for an empty one.
std::string monthOf(const Date& d) { return d.empty() ? std::string() : d.dtos().substr(0, 6); }

Date firstDay(std::string_view month) { return Date::stod(std::string(month.substr(0, 6)) + "01"); }

// Puts `LPU` on the MO's row (first order); → whether the MO counts in the month: the row exists,
// `FOMC` is set and `DATE_END` is empty or its month is not before the month.
bool seekCounting(WorkArea& lpu, int mo, std::string_view month) {
  // On success `LPU` stays on the MO's row, which the callers rely on for reading fields and
  // history. The caller holds the PositionGuard, since order and position change here.
  lpu.setOrder(1);
  if (!lpu.seekKey(str(mo, 4))) return false;
  if (!lpu.get("FOMC").logical()) return false;
  const Date end = lpu.get("DATE_END").date();
  // Months compare correctly as YYYYMM text. An MO that ended on 10 March 2024 still counts in
  // "202403" but not in "202404".
  return end.empty() || monthOf(end) >= month;
}

// The attribute at the first day of the month: its history value, else `LPU`'s field; 0 when the
// MO does not count.
int attributeInMonth(int mo, std::string_view month, std::string_view field) {
  WorkArea& lpu = area("LPU");
  PositionGuard guard(lpu);
  if (!seekCounting(lpu, mo, month)) return 0;
  // SEEKLPUHIST takes the MO from the current `LPU` record, so this must follow the successful
  // seek.
  const Value h = SEEKLPUHIST(field, firstDay(month));
  // Only Nil falls back to the current field; a history value of 0 is a real value and is kept.
  return int(h.isNil() ? lpu.get(field).number() : h.number());
}

// Rows valid in a month by the months of their dates.
bool validInMonth(const Date& begin, const Date& end, std::string_view month) {
  // Whole months are compared, so a row that begins on 20 March is valid for all of March. An
  // empty begin date becomes "", which sorts before any month and so leaves the start open.
  return monthOf(begin) <= month && (end.empty() || monthOf(end) >= month);
}

}  // namespace

Value SEEKLPUHIST(std::string_view name, const Date& date) {
  WorkArea& lpu = area("LPU");
  WorkArea& hist = area("LPUHIST");
  PositionGuard guard(hist);
  hist.setOrder(1);
  // The attribute name is padded to 10 characters to fill its part of the key; for MO 42 and "AGE"
  // the date follows after "  42AGE       ".
  const std::string key = str(lpu.get("NPP").number(), 4) + plat::padr(name, 10);
  if (!hist.seekKey(key)) return Value();
  // Finds the row that begins on the date or, failing that, steps back to the latest one before
  // it. With rows from 1 January and 1 June, a date in March first meets the June row and steps
  // back to January.
  if (!hist.seekKey(key + date.dtos(), true)) hist.skip(-1);
  // The step back can leave the rows of this MO and attribute, so the key prefix is checked again.
  if (hist.bof() || hist.eof() || hist.currentKey(1).compare(0, key.size(), key) != 0)
    return Value();
  // Only this nearest row is tested; when it does not apply, no earlier row is tried and the
  // result is Nil.
  if (!su::lpuHistRowApplies(hist, date)) return Value();
  const std::string type = plat::alltrim(hist.get("TYPE_FLD").text());
  if (type != "C" && type != "N" && type != "D" && type != "L") return Value();
  const std::string field = "VAL_" + type;
  if (!hist.fieldPos(field)) return Value();
  return hist.get(field);
}

// Both ends of the attachment period are included. Outside it, kinds other than 1 return before
// any table is read.
bool DEFMASTER(int mo, std::string_view month, int kind) {
  if (kind != 1 && (month < su::CBEGATTACH || month > su::CENDATTACH)) return false;
  return attributeInMonth(mo, month, "NOR_PAY") == 2;
}

// An MO that does not count still goes through the look-up with level 0. The result is never empty
// because of the two fixed rows at the end.
std::vector<LevelRow> DEFCATEGORY(int mo, std::string_view month) {
  const int level = attributeInMonth(mo, month, "CATEGORY");
  std::vector<LevelRow> rows;
  WorkArea& lvl = area("LVL");
  PositionGuard guard(lvl);
  lvl.setOrder(1);
  for (int cond : {1, 2}) {
    for (int hmp : {0, 1}) {
      // The choice between the MO's own rows and those of MO 0 is made afresh for each pair of
      // condition and high-tech flag, so one result can mix both.
      for (int code : {mo, 0}) {
        // Condition 1, level 2, flag 0 and MO 42 give the key "120  42".
        const std::string key = str(cond, 1) + str(level, 1) + str(hmp, 1) + str(code, 4);
        bool any = false;
        for (lvl.seekKey(key); !lvl.eof(); lvl.skip()) {
          if (lvl.currentKey(1).compare(0, key.size(), key) != 0) break;
          // A row outside the month does not set `any`, so an MO whose own rows have all expired
          // falls back to the rows of MO 0.
          if (!validInMonth(lvl.get("DATEBEG").date(), lvl.get("DATEEND").date(), month)) continue;
          rows.push_back(LevelRow{level, plat::padr(lvl.get("LVL").text(), 3), cond, hmp,
                                  int(lvl.get("PODR").number())});
          any = true;
        }
        // The test for code 0 also ends the loop after one pass when `mo` itself is 0; otherwise
        // the same rows would be read twice if none was valid.
        if (any || code == 0) break;
      }
    }
  }
  rows.push_back(LevelRow{level, "   ", 3, 0, 0});
  rows.push_back(LevelRow{level, "   ", 4, 0, 0});
  return rows;
}

int DEFLPU_AGE(int mo, std::string_view month) { return attributeInMonth(mo, month, "AGE"); }

int DEFSKOR_MP(int mo, std::string_view month) { return attributeInMonth(mo, month, "SKOR_MP"); }

RegisterDates DEFLPU_BE(int mo, const Date& date) {
  WorkArea& lpu = area("LPU");
  PositionGuard guard(lpu);
  lpu.setOrder(1);
  // Empty dates, not Nil, mark an MO missing from `LPU`; Nil is left to mean that no history row
  // applies.
  if (!lpu.seekKey(str(mo, 4))) return {Value(Date()), Value(Date())};
  const Date b = lpu.get("DATE_BEG").date(), e = lpu.get("DATE_END").date();
  if (su::validOn(b, e, date)) return {Value(b), Value(e)};
  // `LPU` still stands on the MO here, as SEEKLPUHIST needs. The two dates are sought separately,
  // so one can be Nil while the other has a value.
  return {SEEKLPUHIST("DATE_BEG", date), SEEKLPUHIST("DATE_END", date)};
}

// ---- coefficient sets -------------------------------------------------------------------------

namespace {

// A candidate level row of the coefficient set: the sub-level with ".0" as two blanks, and
// whether it is one of the general rows (types 2 and 3) rather than the MO's own (type 1).
struct Candidate {
  LevelRow row;
  bool general = false;
};

// "2.0" becomes "2  " and "2.1" stays as it is, giving the three-character form used in the `KOEF`
// key.
std::string subLevel(const std::string& lvl) { return plat::padr(plat::strtran(lvl, ".0", "  "), 3); }

// Reads the `KOEF` row on which `k` stands, so the caller must have positioned it. Level,
// high-tech flag and department come from the level row instead.
KoeffEntry entryOf(WorkArea& k, int type, const LevelRow& row) {
  KoeffEntry e;
  const std::string lvl = k.get("LVL").text();
  if (type == 1) {
    const double k1 = k.get("KOEF1").number(), k2 = k.get("KOEF2").number();
    e.value = k1 * k2;
    // The product text is kept only when both factors differ from 1: 1.2 and 0.5 give the value
    // 0.6 with a text, while 1 and 0.5 give 0.5 without one.
    if (k1 != 1 && k2 != 1) e.product = FSAYKOEFF(k1) + "*" + FSAYKOEFF(k2);
  } else {
    e.value = k.get("KOEF").number();
  }
  e.comment = plat::rtrim(k.get("COMMENT").text());
  if (type == 1) {
    e.comment += " (МО "_cp;
    e.comment += str(row.level, 1);
    e.comment += " уровня, "_cp;
    e.comment += lvl;
    e.comment += " ур./подур. оказания МП"_cp;
    if (row.podr != 0) {
      e.comment += " в отделении "_cp;
      e.comment += std::to_string(row.podr);
      e.comment += ", оказывающем ВМП)"_cp;
    } else {
      e.comment += ")";
    }
  }
  e.id = int(k.get("ID").number());
  e.typ = type;
  e.uslOk = int(k.get("USL_OK").number());
  e.codLpu = int(k.get("COD_LPU").number());
  e.param = plat::rtrim(k.get("PARAM_EX").text());
  e.typ2 = int(k.get("TYP2").number());
  e.lvl = lvl;
  e.hmp = row.hmp;
  e.podr = row.podr;
  e.dateBeg = k.get("DATEBEG").date();
  e.dateEnd = k.get("DATEEND").date();
  return e;
}

}  // namespace

// Walks type, group, condition, MO code and candidate level row, in that nesting, and takes each
// `KOEF` row that matches the key and is valid in the month. The order of the entries is therefore
// the order in which PPRINTKOEF prints them.
KoeffSet DEFKOEF16(int mo, int kind, std::string_view month, const std::vector<LevelRow>& levels) {
  KoeffSet set;
  set.month = std::string(month);
  if (kind != 1 && kind != 2) return set;
  std::vector<int> groups;
  std::vector<int> conditions;
  if (kind == 1) {
    groups = {0, 5, 10, 11, 12, 13, 25, 27};
    conditions = {2};
  } else {
    groups = {0, 1, 2, 3, 4, 6, 7, 8};
    // Kind 2 ends up with groups 0 to 4, 6 to 8 and 14 to 27.
    for (int g = 14; g <= 27; ++g) groups.push_back(g);
    conditions = {1, 2};
  }
  const int firstLevel = levels.empty() ? 0 : levels.front().level;
  std::vector<Candidate> candidates;
  for (const LevelRow& r : levels) {
    // Drops the level rows whose condition this kind does not use, among them the fixed rows for
    // conditions 3 and 4 from DEFCATEGORY.
    if (kind == 1 ? r.uslOk != 2 : r.uslOk > 2) continue;
    LevelRow c = r;
    c.lvl = subLevel(r.lvl);
    candidates.push_back(Candidate{c, false});
  }
  // Rows of types 2 and 3 are sought with a blank sub-level, so each condition gets one general
  // candidate; it carries the MO's level only for the entry.
  for (int cond : conditions) candidates.push_back(Candidate{LevelRow{firstLevel, "   ", cond, 0, 0}, true});

  WorkArea& k = area("KOEF");
  PositionGuard guard(k);
  k.setOrder(1);
  for (int type : {1, 2, 3}) {
    for (int group : groups) {
      for (int cond : conditions) {
        // Types 1 and 3: rows of the MO's own code make the all-MO rows be skipped.
        bool ownFound = false;
        // With `mo` 0 the list holds a single code; {0, 0} would enter every row twice.
        const std::vector<int> codes = mo == 0 ? std::vector<int>{0} : std::vector<int>{mo, 0};
        for (int code : codes) {
          // The flag is reset for each type, group and condition. Within them, one valid own row
          // for one sub-level is enough to drop the all-MO rows for all sub-levels; type 2
          // collects both.
          if (code == 0 && mo != 0 && type != 2 && ownFound) continue;
          for (const Candidate& c : candidates) {
            // Type 1 takes only the MO's own level rows, types 2 and 3 only the general ones.
            if (c.row.uslOk != cond || c.general != (type != 1)) continue;
            // Type 1, group 5, condition 2, MO 42 and sub-level "2.1" give " 1 52  422.1".
            const std::string key =
                str(type, 2) + str(group, 2) + str(cond, 1) + str(code, 4) + c.row.lvl;
            // Level rows that share a sub-level but differ in high-tech flag or department find
            // the same `KOEF` row, which is then entered once for each of them.
            for (k.seekKey(key); !k.eof(); k.skip()) {
              if (k.currentKey(1).compare(0, key.size(), key) != 0) break;
              if (!validInMonth(k.get("DATEBEG").date(), k.get("DATEEND").date(), month)) continue;
              set.entries.push_back(entryOf(k, type, c.row));
              if (code != 0) ownFound = true;
            }
          }
        }
      }
    }
  }
  return set;
}

void PPRINTKOEF(std::vector<std::string>& lines) {
  if (NVID != 1 && NVID != 2) return;
  bool any = false;
  for (const KoeffSet& set : AKOEFF) {
    bool inSet = false;
    for (const KoeffEntry& e : set.entries) {
      // Both headings wait for the first used entry, so a set without one prints no month, and
      // nothing at all is appended when no entry was used.
      if (!e.used) continue;
      if (!any) {
        lines.emplace_back();
        lines.emplace_back("Данные были приняты со следующими коэффициентами индексации:"_cp);
        any = true;
      }
      if (!inSet) {
        lines.push_back(NTOCMONTH(int(plat::parseNumber(plat::substr(set.month, 5, 2)))) + ", " +
                        plat::left(set.month, 4));
        inSet = true;
      }
      std::string line = "- " + e.comment + " " + FSAYKOEFF(e.value);
      if (e.product.find('*') != std::string::npos) line += " (" + e.product + ")";
      lines.push_back(std::move(line));
    }
  }
}

// ---- old-year coefficient slots -----------------------------------------------------------------

namespace {

// The slots of a kind of care in a year.
std::vector<int> oldSlots(int kind, int year) {
  // The numbers are 1-based slot positions in OldKoeffSet. Before 2014, DEFKOEFF_ also fills slots
  // 3 and 8 from slots 5 and 15, which is why they are not listed.
  switch (kind) {
    case 1:
      return year <= 2014 ? std::vector<int>{1, 2, 6, 7} : std::vector<int>{6, 16, 17, 18};
    case 2:
      if (year < 2012) return {4, 5, 15, 9};
      if (year < 2014) return {5, 15, 9, 14, 11, 12};
      if (year == 2014) return {5, 11};
      return {5, 19, 20, 11, 22, 23};
    case 3:
      if (year < 2014) return {10};
      if (year == 2014) return {10, 13};
      return {};
    default:
      return {};
  }
}

// Multiplies the coefficients other than 1 into the slot with their texts.
void multiply(OldKoeffSlot& slot, const std::vector<double>& factors) {
  // Starting afresh lets a slot be filled again. Factors 1, 1.2 and 0.5 give 0.6 and a text with
  // both factors and the product; factors that are all 1 give the value 1 and an empty text.
  slot.value = 1;
  slot.text.clear();
  for (double f : factors) {
    if (f == 1) continue;
    slot.value *= f;
    if (!slot.text.empty()) slot.text += " * ";
    slot.text += FSAYKOEFF(f);
  }
  if (slot.text.find('*') != std::string::npos) slot.text += " = " + FSAYKOEFF(slot.value);
}

// The comment of a slot from 2015 that replaces the place's comment, or "".
std::string replacedComment(int slot, const std::string& purpose) {
  // Slot and purpose must both match; any other pair returns "", and the caller then keeps the
  // comment it has built.
  if (plat::textEq(purpose, "К"_cp)) {
    if (slot == 5) return std::string("КС без к/кур."_cp);
    if (slot == 19) return std::string("КС с к/кур. по уходу "_cp);
    if (slot == 20) return std::string("КС с к/кур. по родоразрешению"_cp);
  }
  if (plat::textEq(purpose, "Д"_cp)) {
    if (slot == 11) return std::string("ДС при КС (кроме диализа)"_cp);
    if (slot == 22) return std::string("ДС при КС,гемодиализ"_cp);
    if (slot == 23) return std::string("ДС при КС,перит.диализ"_cp);
  }
  return {};
}

}  // namespace

std::optional<OldKoeffSet> DEFKOEFF_(int mo, int kind, std::string_view month) {
  if (kind == 4) return std::nullopt;
  OldKoeffSet set;
  set.month = std::string(month);
  const int year = int(plat::parseNumber(plat::left(month, 4)));
  const int monthNo = int(plat::parseNumber(plat::substr(month, 5, 2)));
  struct YearScope {
    // Saves the year when `scope` is constructed, before the assignment below, and puts it back on
    // every way out, including an exception.
    std::string saved = su::CSETYEAR;
    ~YearScope() { su::CSETYEAR = saved; }
  } scope;
  su::CSETYEAR = plat::left(month, 4);

  WorkArea& plac = area("PLAC");
  PositionGuard guard(plac);
  plac.setOrder(1);
  // The widening for kind 2 makes room for the four characters of ", КС" or ", ДС" after a
  // full-width comment.
  int width = plac.field(plac.fieldPos("COMMENT")).width;
  if (kind == 2) width += 4;
  if (kind == 1 && year >= 2015) width += 8;

  for (int s : oldSlots(kind, year)) {
    const su::PlacePurpose pp = su::FPLACPURP(s, month);
    // The call passes the month number without its year, so `CSETYEAR` must already hold the year
    // of the month.
    const Value k = su::GETKOEF(mo, monthNo, pp.place, pp.purpose, 1, pp.param, pp.type);
    std::vector<double> factors;
    // A result that is not an array leaves no factors, and the slot then gets the value 1 and an
    // empty text.
    if (k.isArray())
      for (const Value& v : k.items()) factors.push_back(v.number());
    OldKoeffSlot& slot = set.slots[size_t(s - 1)];
    multiply(slot, factors);
    std::string comment =
        plac.seekKey(str(pp.place, 2)) ? plat::rtrim(plac.get("COMMENT").text()) : std::string();
    const bool hasPurpose = !plat::isBlank(pp.purpose);
    if (year < 2015) {
      if (hasPurpose) {
        if (s == 13)
          comment += ", Диализ"_cp;
        else
          comment += plat::textEq(pp.purpose, "Д"_cp) ? ", ДС"_cp : ", КС"_cp;
      } else if (s == 10 && month >= "201404") {
        comment += " (кроме диализа)"_cp;
      }
    } else {
      if (pp.place == 6) {
        if (s == 6) comment += " (кроме диализа,ЭКО)"_cp;
        if (s == 16) comment += ", гемодиализ"_cp;
        if (s == 17) comment += ", перит.диализ"_cp;
        if (s == 18) comment += ", ЭКО"_cp;
      }
      // The replacement discards the whole comment built so far, so it has to come after the
      // additions above.
      const std::string replaced = replacedComment(s, pp.purpose);
      if (!replaced.empty()) comment = replaced;
    }
    slot.comment = plat::padr(comment, width);
    // Before 2014 slot 5 also feeds slot 3, and slot 15 feeds slot 8, from the first two factors
    // only: 1.2, 0.5 and 2 give 1.2 in slot 5 but 0.6 in slot 3. The min keeps the copy within a
    // shorter list.
    if (year < 2014 && (s == 5 || s == 15)) {
      OldKoeffSlot& care = set.slots[size_t((s == 5 ? 3 : 8) - 1)];
      std::vector<double> firstTwo(factors.begin(), factors.begin() + std::min<size_t>(2, factors.size()));
      multiply(care, firstTwo);
      care.comment = plat::padr("Койки по уходу"_cp, width);
    }
  }
  return set;
}

}  // namespace rc
