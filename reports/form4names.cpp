// reports/form4names.cpp: row names and types of form 4 by grouping, and the KPG/KSG name rewrite.
#include "reports/form4names.hpp"

#include <optional>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/date.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/classifiers.hpp"
#include "reports/shared.hpp"
#include "startup/globals.hpp"
#include "startup/yearutil.hpp"

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {

// Returns null when no area is open under the alias, so each caller tests the result before using
// it.
db::WorkArea* maybe(std::string_view alias) { return su::workspace().find(alias); }

// A field of the current record as text or number; a missing area or field reads as empty or 0.
std::string text(std::string_view alias, std::string_view field) {
  // The field test comes before the read, so a table without the field gives an empty string, the
  // same as a position past the last row.
  db::WorkArea* a = maybe(alias);
  if (!a || a->fieldPos(field) == 0 || a->eof()) return {};
  return a->get(field).text();
}
// The conversion drops any fraction, so this suits codes and flags; amounts are read through
// `measure` itself.
int num(std::string_view alias, std::string_view field) { return int(measure(alias, field)); }
std::string trimmed(std::string_view alias, std::string_view field) {
  return plat::alltrim(text(alias, field));
}
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
std::string S(std::string_view v) { return std::string(v); }

// Only 0 counts as adult; every other number gives the child mark.
std::string typeText(int typed) { return typed == 0 ? S("взр"_cp) : S("дет"_cp); }

// The purpose of the current register row without its padding.
std::string purpose(std::string_view table) { return plat::rtrim(text(table, "PURPOSE")); }

// An exact look-up of `key` in `alias` on order 1; `read` runs on the row found. The area is put
// back on its order and record. False when the table is not open or has no such row.
template <typename F>
bool lookup(std::string_view alias, const std::string& key, F read) {
  // The guard is made before the order is changed, because it has to remember the caller's order
  // and record. It restores them when the function returns, so `read` must copy out what it needs
  // while the found row is still current.
  db::WorkArea* a = maybe(alias);
  if (!a) return false;
  db::PositionGuard guard(*a);
  a->setOrder(1);
  if (!a->seekKey(key)) return false;
  read(*a);
  return true;
}

// The trimmed name of bed profile `code` in `PROF`.
std::optional<std::string> profName(int code) {
  // A row found with a blank name gives an empty string, not nullopt, so callers use the "*"
  // fallback only when the code itself is not found. The key is the code in 3 places.
  std::string out;
  if (!lookup("PROF", str(code, 3), [&](db::WorkArea& a) { out = plat::alltrim(a.get("NAME").text()); }))
    return std::nullopt;
  return out;
}
// The type of bed profile `code` in `PROF`.
std::optional<int> profType(int code) {
  // Nullopt keeps "no such profile" apart from a real type 0, so callers can fall back to the
  // speciality's type.
  int out = 0;
  if (!lookup("PROF", str(code, 3), [&](db::WorkArea& a) { out = int(a.get("TYPED").number()); }))
    return std::nullopt;
  return out;
}
// The trimmed name of V002 profile `code` (its first row).
std::optional<std::string> v002Name(int code) {
  std::string out;
  if (!lookup("V002", str(code, 3), [&](db::WorkArea& a) { out = plat::alltrim(a.get("PRNAME").text()); }))
    return std::nullopt;
  return out;
}

// A plain day-hospital row of the visit register: purpose "Д", no KSG case, no high-tech model.
bool dayRowWithoutKsg() {
  return purpose("VED") == S("Д"_cp) && num("VED", "KSG_SLUCH") == 0 && num("VED", "HMP_ID") == 0;
}

// The grouping after its fallbacks on the current `VED` row (3 is 0; KPG groupings are 0 for a
// speciality of kind 1 or 3 and for a plain day-hospital row, but a dialysis service of KPG 99
// named apart from the bed payment keeps its grouping).
int effectiveGrouping(int grouping, bool dialysis) {
  // Grouping 5 with `FUNICUM` 1 normally becomes 0. With `DETAIL` 3, `KPG` 99 and `dialysis` false
  // it stays 5; the same row with `dialysis` true becomes 0. `FUNICUM` comes from the current
  // `DOC` record, so the result depends on where `DOC` stands at the call.
  if (grouping == 3) return 0;
  if (grouping == 4 || grouping == 5) {
    const int funicum = num("DOC", "FUNICUM");
    const bool plainDay = dayRowWithoutKsg() && num("VED", "OVER_BASE") == 0;
    const bool dialysisService = num("VED", "DETAIL") == 3 && num("VED", "KPG") == 99 && !dialysis;
    if ((funicum == 1 || funicum == 3 || plainDay) && !dialysisService) return 0;
  }
  return grouping;
}

// The first day of "YYYYMM".
plat::Date monthStart(std::string_view month) {
  // "202403" becomes 202403, which splits into year 2024 and month 3, giving 1 March 2024.
  const int ym = int(plat::parseNumber(month));
  return plat::Date::fromYmd(ym / 100, ym % 100, 1);
}

std::string monthArg(std::string_view month) {
  return month.empty() ? su::CSETYEAR + "01" : std::string(month);
}

// ---- the paraclinic register ------------------------------------------------------------------

std::string fallbackName(std::string_view alias, int typed) {
  return "*" + trimmed(alias, "NAME") + "(" + typeText(typed) + ")";
}

std::string parName(int grouping) {
  if (grouping >= 3) grouping = 0;
  // From 2020 the name comes from `DOC`; for earlier years it comes from `RSRCH`, with the
  // condition and type taken from `PAR`.
  if (su::yearutil::workingYear() >= 2020) {
    if (grouping == 0) return trimmed("DOC", "NAME");
    const std::optional<std::string> name =
        grouping == 1 ? profName(num("DOC", "COD_PROFIL")) : v002Name(num("DOC", "PRMP2"));
    return name ? *name : fallbackName("DOC", num("DOC", "TYPED"));
  }
  if (grouping == 0) {
    std::string name = trimmed("RSRCH", "NAME");
    const int cond = num("PAR", "COND_ID");
    if (cond != 0) {
      std::string shortName;
      // The key joins the untrimmed `RSRCH_ID` with the condition in 3 places; trimming the first
      // part would shift the second. When no row matches, the name stays without brackets.
      if (lookup("CNDPTAR", text("PAR", "RSRCH_ID") + str(cond, 3),
                 [&](db::WorkArea& a) { shortName = plat::alltrim(a.get("SHORTNAME").text()); }))
        name += "(" + shortName + ")";
    }
    return name;
  }
  const std::optional<std::string> name =
      grouping == 1 ? profName(num("RSRCH", "PROFIL")) : v002Name(num("RSRCH", "PRMP2"));
  if (name) return *name;
  std::string out = "*" + trimmed("RSRCH", "NAME");
  // The type is added only for purpose 18, the one purpose for which `FTYPED` also returns a type
  // before 2020.
  if (purpose("PAR") == "18") out += "(" + typeText(num("PAR", "TYPED")) + ")";
  return out;
}

// ---- the visit register -----------------------------------------------------------------------

// Grouping 0: the speciality with its reanimation, completed-case and examination marks.
std::string tariffName(bool withCompleted, bool withStay) {
  std::string name = trimmed("DOC", "NAME");
  const int typeR = num("VED", "TYPE_R");
  const int longR = num("VED", "LONG_R");
  const bool stay = withStay && longR > 0;
  if (typeR > 0 || stay) {
    name += " (";
    if (typeR > 0) name += typeR == 1 ? S("дет.реан"_cp) : S("взр+дет.реан"_cp);
    if (typeR > 0 && stay) name += ",";
    // `LONG_R` counts from 1, so a value of 2 takes `ALONG_R[1]`. The size test keeps a value
    // beyond the list from indexing past its end.
    if (stay && size_t(longR) <= su::ALONG_R.size()) name += su::ALONG_R[size_t(longR - 1)];
    name += ")";
  }
  if (withCompleted && num("VED", "PR") != 100 && num("VED", "PRIZN_ZS") == 1) name += S("  (ЗС)"_cp);
  if (num("VED", "DISP_TYP") == 9 && num("VED", "DISP_LEVEL") == 1 && num("VED", "DISP_OPLAT") == 0 &&
      num("VED", "DETAIL") <= 1)
    name += S(" (с доп.исслед.)"_cp);
  return name;
}

// Groupings 4 and 5: the KPG/KSG name in its fixed positions.
std::string kpgName(int grouping, std::string_view month, bool dialysis) {
  const int detail = num("VED", "DETAIL");
  const int kpgField = num("VED", "KPG");
  const int hmp = num("VED", "HMP_ID");
  int kpg = 0, ksg = 0;
  // A dialysis service paid apart from the bed uses its own `KPG` and `KSG`, and only for KPG 99;
  // otherwise both numbers stay 0. All other rows take the numbers of the case, `KPG_SLUCH` and
  // `KSG_SLUCH`. The KSG is filled only for grouping 5.
  if (detail == 3 && !dialysis) {
    if (kpgField == 99) {
      kpg = kpgField;
      ksg = grouping == 5 ? num("VED", "KSG") : 0;
    }
  } else {
    kpg = num("VED", "KPG_SLUCH");
    ksg = grouping == 5 ? num("VED", "KSG_SLUCH") : 0;
  }
  // Builds the first ten positions: KPG 7 with KSG 123 gives "  7.   123", and KSG 0 leaves six
  // blanks. The fixed captions below start with a blank, which fills position 11.
  std::string name = str(kpg, 3) + "." + (ksg == 0 ? std::string(6, ' ') : str(ksg, 6));
  // The first matching branch wins, so the speciality's "{KPG=0}" mark overrides the high-tech and
  // over-base captions.
  if (text("DOC", "PARAM_EX").find("{KPG=0}") != std::string::npos) {
    name += " " + trimmed("DOC", "NAME");
  } else if (hmp != 0 && (detail == 0 || kpgField != 99 || dialysis)) {
    name += detail == 0 ? S(" ВМП"_cp) : S(" Диализ при оказании ВМП"_cp);
  } else if (num("VED", "OVER_BASE") != 0) {
    name += S(" МП сверх БП ОМС"_cp);
  } else if (detail == 3 && kpgField != 99 && !dialysis) {
    name += S(" Диализ при оказании МП по КСГ"_cp);
  } else {
    const plat::Date first = monthStart(month);
    plat::Date date = first;
    db::WorkArea* ved = maybe("VED");
    if (ved && ved->fieldPos("DATE_LECH") != 0 && !ved->eof()) {
      const plat::Date lech = ved->get("DATE_LECH").date();
      // `NPPLPU` 12 with `PLACE` 3 gives 1203. The treatment date replaces the first of the month
      // only when it is filled and this code is not in the exception list.
      const long code = long(num("VED", "NPPLPU")) * 100 + num("VED", "PLACE");
      if (!lech.empty() && !rc::inExceptionList(kListKsgMonthDate, code, first)) date = lech;
    }
    // This replaces the number prefix built above; the cuts below rely on the result having the
    // same fixed positions.
    name = rc::FSEEKKSG(text("VED", "PURPOSE"), kpg, ksg, date, 1);
    if (detail == 3) {
      if (dayRowWithoutKsg()) {
        // Grouping 4 keeps the trimmed KPG number, a dot and the caption from position 12, as in
        // "99.caption". Grouping 5 drops the first four positions, the KPG number and its dot.
        name = grouping == 4 ? plat::alltrim(plat::substr(name, 1, 3)) + "." + plat::substr(name, 12)
                             : plat::ltrim(plat::substr(name, 5));
      } else if (!dialysis) {
        name += hmp != 0 ? S(" (при оказании ВМП)"_cp) : S(" (при оказании МП по КСГ)"_cp);
      }
    }
  }
  return name;
}

std::string vedName(int grouping, bool withCompleted, bool withStay, std::string_view month,
                    bool dialysis) {
  std::string suffix;
  // Declared at function level so that `DOC` stays on the dialysis speciality until the name is
  // complete and goes back only on return. In an inner block it would be restored before the
  // naming below reads it.
  std::optional<db::PositionGuard> docBack;
  if (num("VED", "SPEC1_T") == 1 && dialysis) {
    const bool dayDialysis = dayRowWithoutKsg();
    if (!(num("VED", "PLACE") == 1 || dayDialysis)) {
      // The test uses the grouping asked for, not the one after fallback: a high-tech row
      // requested with grouping 4 gets no suffix even if it ends up named by tariff.
      if (num("VED", "HMP_ID") != 0)
        suffix = grouping < 4 ? S(" (с диализом при оказании ВМП)"_cp) : std::string();
      else
        suffix = S(" (с диализом)"_cp);
    }
    db::WorkArea* doc = maybe("DOC");
    if (num("VED", "DETAIL") == 3 && doc) {
      // The guard must be made before `setOrder` and `seekKey`, or it would restore the moved
      // position.
      docBack.emplace(*doc);
      // Named after the dialysis speciality itself for the rest of the naming.
      doc->setOrder(1);
      doc->seekKey(str(num("VED", "SPEC1_V"), 4));
    }
  }
  // Must follow the move of `DOC`, since the fallback reads `FUNICUM` from the record now current.
  const int g = effectiveGrouping(grouping, dialysis);
  std::string name;
  if (g == 0) {
    name = tariffName(withCompleted, withStay);
  } else if (g == 1 || g == 2) {
    const std::optional<std::string> n =
        g == 1 ? profName(num("DOC", "COD_PROFIL")) : v002Name(num("DOC", "PRMP2"));
    name = n ? *n : fallbackName("DOC", num("DOC", "TYPED"));
  } else {
    name = kpgName(g, monthArg(month), dialysis);
  }
  return name + suffix;
}

}  // namespace

// A closed table, a missing field, a position past the last row and a stored zero all give 0, so
// callers cannot tell them apart.
double measure(std::string_view alias, std::string_view field) {
  db::WorkArea* a = maybe(alias);
  if (!a || a->eof()) return 0;
  const int pos = a->fieldPos(field);
  return pos == 0 ? 0.0 : a->get(pos).number();
}

std::string FDOCNAME(int grouping, std::string_view table, bool withCompleted, bool withStay,
                     std::string_view month, bool dialysis) {
  // The comparison ignores case. Any table name other than `PAR` is handled as the visit register
  // and read from `VED`; the last four arguments have no effect for `PAR`.
  if (plat::text::upper(table) == "PAR") return parName(grouping);
  return vedName(grouping, withCompleted, withStay, month, dialysis);
}

Value FTYPED(int grouping, std::string_view table, bool dialysis) {
  int typed = 0;
  if (plat::text::upper(table) == "PAR") {
    if (grouping >= 3) grouping = 0;
    if (grouping == 2) return Value(0);
    if (su::yearutil::workingYear() >= 2020) {
      typed = num("DOC", "TYPED");
      if (grouping == 1) typed = profType(num("DOC", "COD_PROFIL")).value_or(typed);
    } else {
      if (purpose("PAR") != "18") return Value(0);
      typed = num("PAR", "TYPED");
      if (grouping == 1) typed = profType(num("RSRCH", "PROFIL")).value_or(typed);
    }
    return Value(typeText(typed));
  }
  // Uses the same fallback as the row name, so a KPG grouping that falls back to 0 takes the
  // speciality's type. If it stays 4 or 5, `typed` keeps its initial 0 and the result is the adult
  // mark.
  const int g = effectiveGrouping(grouping, dialysis);
  if (g == 2) return Value(0);
  if (g == 0 || g == 3) typed = num("DOC", "TYPED");
  if (g == 1) typed = profType(num("DOC", "COD_PROFIL")).value_or(num("DOC", "TYPED"));
  return Value(typeText(typed));
}

void PNAMEKPG(std::vector<fw::ReportRow>& rows, const std::vector<fw::ReportColumn>& columns,
              int grouping) {
  if (rows.empty() || (grouping != 4 && grouping != 5)) return;
  auto nameOf = [](const fw::ReportRow& r) { return r.empty() ? std::string() : r[0].text(); };
  // Depends on the list being sorted by name: with right-aligned numbers the last row holds the
  // widest one. If it is KPG 12 the width is 2, and KPG 7 is padded to " 7".
  const int width = int(plat::alltrim(plat::substr(nameOf(rows.back()), 1, 3)).size());
  const int firstWidth = columns.empty() ? 0 : columns[0].width;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    const std::string old = nameOf(rows[i]);
    std::string kpg = plat::alltrim(plat::substr(old, 1, 3));
    if (grouping == 4) kpg = plat::padl(kpg, width);
    const std::string ksg = plat::alltrim(plat::substr(old, 5, 6));
    // In "  7.   123 caption" positions 5-10 give KSG 123, so the name becomes "123.caption". With
    // those positions blank it becomes "7.caption".
    const std::string name = (ksg.empty() ? kpg : ksg) + "." + plat::substr(old, 12);
    rows[i][0] = Value(name);
    if (grouping == 5) {
      // Needs the KSG cut from the old name, since the rewritten name no longer shows which level
      // the row belongs to. Rows are numbered from 1 in this call, hence `i + 1`.
      if (!ksg.empty())
        CHANGEN_C(rows, columns, int(i + 1), 4);
      else
        rows[i][0] = Value(plat::padc(name, firstWidth, '-'));
    }
  }
}

}  // namespace rp
