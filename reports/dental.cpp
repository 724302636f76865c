// reports/dental.cpp: the dental statement `SVOD11` and its row `FSPRAVSTOM`, registered for mode 11.
#include "reports/dental.hpp"

#include <algorithm>

#include "framework/msgbox.hpp"
#include "framework/report.hpp"
#include "framework/viewer.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/moattr.hpp"
#include "reports/dispatch.hpp"
#include "reports/legacycommon.hpp"
#include "reports/shared.hpp"
#include "reports/statement.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/workyear.hpp"

// Builds the dental statement from plan rows and register rows, month by month. SVOD11 takes the
// content from dentalStatement, which picks the territories and their MOs; moRow adds up one
// FSPRAVSTOM row per month and source pass, and dentalReport lays the rows out as a table. The
// months come from the shared settings(), so these must be set before a run. The database areas
// are shared as well, so the orders of `VED` and `LPU` are set back on leaving; a `PLANM`, `VED`
// or `EXCLIST` that is not open contributes nothing.
RVMO_REPORT_UNIT(dental)

namespace rp {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;
using plat::text::FROUND_;

namespace {

using namespace legacy;

// `UET_ALL` of the MO's month plan.
double planUnits(int mo, int month) {
  // Several plan rows with the same key are summed; an area that is not open gives a plan of 0.
  double plan = 0;
  if (db::WorkArea* p = areaOf("PLANM"))
    walkKey(*p, 1, str(workingYear(), 4) + str(mo, 4) + str(month, 2), [&](db::WorkArea& r) { plan += fld(r, "UET_ALL"); });
  return plan;
}

// Prefix for order 3 of `VED`, also walked on order 1 of `VED0606`. The widths, 4 for the MO and 2
// for the month, must stay in step with both indexes.
std::string dentalKey(int mo, int month) { return str(mo, 4) + str(month, 2) + str(7, 2) + S("У "_cp); }

// Only the text "-1" marks a population as not identified; a blank field passes.
bool identifiedPopulation(const db::WorkArea& v, std::string_view suffix) {
  return plat::rtrim(std::string(v.get(vedField(VedMeasure::SmoFin, suffix)).text())) != "-1";
}

// The month's dental rows of care of the month; June 2006 from its register copy when that copy is
// open and holds rows of the MO.
template <class Fn>
void monthRows(int mo, int month, Fn fn) {
  db::WorkArea* ved = areaOf("VED");
  db::WorkArea* src = ved;
  int order = 3;
  if (workingYear() == 2006 && month == 6) {
    db::WorkArea* copy = areaOf("VED0606");
    if (copy && copy->orderCount() >= 1) {
      db::PositionGuard keep(*copy);
      copy->setOrder(1);
      // The probe uses MO and month alone, so a single row of whatever kind makes the copy replace
      // `VED` for this MO. Without a hit the walk stays on order 3 of the register.
      if (copy->seekKey(str(mo, 4) + str(month, 2))) {
        src = copy;
        order = 1;
      }
    }
  }
  if (!src) return;
  walkKey(*src, order, dentalKey(mo, month), [&](db::WorkArea& v) {
    if (v.get("DATE_LECH").date().empty()) fn(v);
  });
}

// The quarter's units above the plan and the money withdrawn for them, into [4] and [6].
void quarterExcess(DentalRow& row, int mo, int month) {
  const int year = workingYear();
  double plan = 0, money = 0, units = 0, identified = 0;
  for (int k = month - 2; k <= month; ++k) {
    plan += planUnits(mo, k);
    // The plan above counts even in a month without financing; from 2009 the units and money of
    // such a month are left out.
    if (!(year < 2009 || su::FINLPU(mo, k))) continue;
    monthRows(mo, k, [&](db::WorkArea& v) {
      money += fld(v, "SUM_K") + fld(v, "SUM1_K");
      units += fld(v, "UET_ALL") + fld(v, "UET_ALL1");
      if (year >= 2009)
        for (const char* x : {"1", ""})
          if (identifiedPopulation(v, x)) identified += vedNumber(v, VedMeasure::Uet, x);
    });
  }
  // From 2009 the excess is measured on identified units, while the unit price still comes from
  // all units and their money. With 100000 billed for 3000 units, all identified, and a plan of
  // 2000, [4] is 1000, the price is rounded first to 33.33 and [6] becomes 33330; rounding only at
  // the end would give 33333.
  const double fact = year < 2009 ? units : identified;
  if (fact <= plan) return;
  row[4] = fact - plan;
  // No billed units: no price of a unit, nothing withdrawn.
  row[6] = units == 0 ? 0 : FROUND_(FROUND_(money / units, 2) * (fact - plan), 0);
}

}  // namespace

// Reads `EXCLIST` anew on each call and does not remove duplicates. A merge must stand in one
// source only, since FSPRAVSTOM adds the absorbed MO once per matching entry.
std::vector<MoMerge> legacyMerges() {
  std::vector<MoMerge> out = moMerges();
  db::WorkArea* x = areaOf("EXCLIST");
  if (!x || x->orderCount() < 1) return out;
  const std::string list = plat::padr("MOMERGE811", 10);
  // June 2009 becomes "200906", a form that sorts as text in date order; an empty date stays an
  // empty string.
  auto ym = [](const plat::Date& d) {
    return d.empty() ? std::string() : str(d.year(), 4) + (d.month() < 10 ? "0" : "") + std::to_string(d.month());
  };
  walkKey(*x, 1, list, [&](db::WorkArea& r) {
    MoMerge m;
    m.absorbed = int(fld(r, "CODE"));
    m.host = int(plat::parseNumber(plat::alltrim(std::string(r.get("VALUE").text()))));
    m.from = ym(r.get("DATE_BEG").date());
    m.to = ym(r.get("DATE_END").date());
    out.push_back(m);
  });
  return out;
}

// moRow drops a month when this holds, because FSPRAVSTOM reads the same rows under the host;
// without the skip they would count twice.
bool absorbedLegacy(int mo, const std::string& ym) {
  for (const MoMerge& m : legacyMerges())
    if (m.absorbed == mo && m.covers(ym)) return true;
  return false;
}

// Adds up the MO and the MOs merged into it that month. A plan row, even one of zero units, or a
// population with a nonzero sum makes the row; otherwise it comes back not made and the caller
// skips it.
DentalRow FSPRAVSTOM(DentalRow row, int pass, int mo, const std::string& name, int month) {
  const int year = workingYear();
  const std::string p = monthKey(month);
  auto make = [&] {
    if (row.made) return;
    row.made = true;
    row.name = name;
  };
  std::vector<int> codes{mo};
  for (const MoMerge& m : legacyMerges())
    if (m.host == mo && m.covers(p)) codes.push_back(m.absorbed);
  for (int code : codes) {
    // The plan belongs to pass 1: taking it again in pass 2 would double it when both passes are
    // read.
    if (pass != 2) {
      db::WorkArea* planm = areaOf("PLANM");
      bool found = false;
      if (planm && planm->orderCount() >= 1) {
        db::PositionGuard keep(*planm);
        planm->setOrder(1);
        found = planm->seekKey(str(year, 4) + str(code, 4) + str(month, 2));
      }
      if (found) {
        make();
        row[2] += planUnits(code, month);
      }
    }
    // Stands after the plan step, so a month without financing still shows its planned units but
    // no billed ones.
    if (!su::FINLPU(code, month)) continue;
    db::WorkArea* ved = areaOf("VED");
    if (!ved) continue;
    walkKey(*ved, 3, dentalKey(code, month), [&](db::WorkArea& v) {
      const bool earlier = !v.get("DATE_LECH").date().empty();
      if (earlier != (pass == 2)) return;
      for (const char* x : {"1", ""}) {
        if (!(year < 2009 || identifiedPopulation(v, x))) continue;
        // A zero sum drops the population's units too, not just its money.
        if (vedNumber(v, VedMeasure::Summa, x) == 0) continue;
        make();
        row[5] += vedNumber(v, VedMeasure::SumK, x);
        row[3] += vedNumber(v, VedMeasure::Uet, x);
      }
    });
  }
  if (row.empty()) return row;
  // Rounded once, after the merged MOs are added. Totals over months are thus sums of whole
  // amounts.
  row[5] = FROUND_(row[5], 0);
  // Pass 2 is kept out so that moRow, adding both passes, does not withdraw a quarter's excess
  // twice. The call fills [4] and [6], so it must come before [7] is worked out.
  if (!rc::DEFMASTER(mo, p, 0) && pass != 2 && month % 3 == 0 && p != "201012" && p <= "201203")
    quarterExcess(row, mo, month);
  row[7] = row[5] - row[6];
  return row;
}

namespace {

fw::ReportColumn column(const std::string& heading, int width, int decimals, bool numeric = true) {
  fw::ReportColumn c;
  c.heading = heading;
  c.width = width;
  c.decimals = decimals;
  c.showZeros = numeric;
  c.total = numeric;
  return c;
}

// The order must match printed(): the name, then cells [2] to [7].
std::vector<fw::ReportColumn> columns(const std::string& first) {
  return {column(first, 25, 0, false),          column(S("План|УЕТ"_cp), 5, 2),
          column(S("Факт|УЕТ"_cp), 5, 2),         column(S("Отклонение|УЕТ"_cp), 10, 2),
          column(S("Сумма|по р/в"_cp), 6, 0),     column(S("Сумма|снятия"_cp), 6, 0),
          column(S("Сумма|оплач."_cp), 6, 0)};
}

fw::ReportRow printed(const DentalRow& r) {
  fw::ReportRow out{Value(r.name)};
  for (int k = 2; k <= 7; ++k) out.push_back(Value(r[k]));
  return out;
}

// The MO row of the period: the dental rows of every month and pass.
DentalRow moRow(int mo, const std::string& name, int source) {
  const ReportSettings& s = settings();
  DentalRow total;
  total.name = name;
  for (int month = s.nbeg; month <= s.nend; ++month) {
    if (absorbedLegacy(mo, monthKey(month))) continue;
    for (int pass = 1; pass <= 2; ++pass) {
      // Source 3 matches neither test and so reads both passes.
      if ((source == 1 && pass == 2) || (source == 2 && pass == 1)) continue;
      const DentalRow r = FSPRAVSTOM(DentalRow{}, pass, mo, name, month);
      if (r.empty()) continue;
      total.made = true;
      total.add(r);
    }
  }
  return total;
}

// The MOs of a territory: the leaves with register rows of every child, children by name.
MoList territoryMos(int territory) {
  return territoryLeaves(territory, [](const std::string& code, MoList& list) { GODOWN3(code, list, "VED"); });
}

}  // namespace

DentalStatement dentalStatement(int period, int scope, int source) {
  const int year = workingYear();
  DentalStatement out;
  TitleCond cond;
  cond.source = source;
  out.title = scope == 2 ? FTITLE2(period, 1, 10, cond) : FTITLE2(period, scope, 9, cond);
  out.heading = S("Справка об оплате стоматологии "_cp) + out.title;
  if (year >= 2009) out.heading += S(" (финанс. ч/з СМО)"_cp);

  db::WorkArea& lpu = su::workspace().at("LPU");
  db::PositionGuard keepLpu(lpu);
  // Declared after `keepLpu` and so destroyed before it: the orders are reset first, then the
  // guard puts `LPU` back.
  struct OrderBack {
    db::WorkArea& lpu;
    ~OrderBack() {
      if (db::WorkArea* v = areaOf("VED"); v && v->orderCount() >= 1) v->setOrder(1);
      if (lpu.orderCount() >= 2) lpu.setOrder(2);
    }
  } orderBack{lpu};

  std::vector<su::NamedCode> territories;
  const int current = int(fld(lpu, "NPP"));
  if (scope == 2) {
    db::PositionGuard keep(lpu);
    lpu.setOrder(2);
    // Territories are the `LPU` rows whose order 2 key starts with 0 in width 4; the walk ends at
    // the first other prefix.
    const std::string key = str(0, 4);
    for (bool ok = lpu.seekKey(key); ok && !lpu.eof(); lpu.skip()) {
      if (lpu.currentKey(2).compare(0, key.size(), key) != 0) break;
      if (!lpu.deleted()) territories.push_back({plat::alltrim(std::string(lpu.get("NAME").text())), int(fld(lpu, "NPP"))});
    }
  } else {
    territories.push_back(su::SEEKTER(current, true));
  }
  if (db::WorkArea* v = areaOf("VED"); v && v->orderCount() >= 3) v->setOrder(3);

  std::vector<DentalRow> moRows, territoryRows;
  DentalRow single;
  for (const su::NamedCode& ter : territories) {
    MoList list;
    if (scope == 0) GODOWN3(str(current, 4), list, "VED");
    else list = territoryMos(ter.code);
    DentalRow terRow;
    terRow.name = ter.name;
    for (const auto& [code, name] : list) {
      plat::con::console().writeLine(plat::substr(plat::alltrim(name), 1, 48));
      const DentalRow r = moRow(code, plat::alltrim(name), source);
      if (r.empty()) continue;
      if (scope == 2) {
        terRow.made = true;
        terRow.add(r);
      } else if (list.size() > 1) {
        // The length of the list decides, not the number of rows with data: five MOs of which one
        // has data still give the table by MO.
        moRows.push_back(r);
      } else {
        single = r;
      }
    }
    if (scope == 2 && !terRow.empty()) territoryRows.push_back(terRow);
  }

  out.firstColumn = S("Наименование МО"_cp);
  out.viewerTitle = S("Справка об оплате стоматологии"_cp);
  if (scope == 2) {
    out.rows = territoryRows;
    out.firstColumn = S("Наименование территории"_cp);
    out.viewerTitle = S("Справка об оплате стоматологии (по терр.)"_cp);
  } else if (!moRows.empty()) {
    out.rows = moRows;
    out.viewerTitle = S("Справка об оплате стоматологии (по МО)"_cp);
  } else if (!single.empty()) {
    out.rows = {single};
  }
  return out;
}

fw::ReportRecord dentalReport(const DentalStatement& s) {
  std::vector<fw::ReportRow> body;
  for (const DentalRow& r : s.rows) body.push_back(printed(r));
  return fw::MYGENER1(s.heading, {}, {}, columns(s.firstColumn), body, "");
}

void SVOD11(int period, int scope, int source) {
  const DentalStatement s = dentalStatement(period, scope, source);
  if (s.rows.empty()) {
    fw::PMSG(S("Сообщение|"_cp) + s.title + S("|Нет данных по выбранным критериям!"_cp));
    return;
  }
  // The text file serves the viewer only and is deleted once VIEWDOC returns.
  const std::string file = su::CPATHTMP + "SVOD.TXT";
  fw::VIEWDOC(s.viewerTitle, file, {}, fw::setprnBlock(), 1301, dentalReport(s));
  fw::PDELFILEOUT(file);
}

RVMO_REGISTER_REPORT(11, [](const DialogValues& v) { SVOD11(v.kvart, v.typ, v.vidoth); });

}  // namespace rp
