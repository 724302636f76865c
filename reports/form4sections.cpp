// reports/form4sections.cpp: the sections of form 4: the row helpers, the polyclinic measures and
// lists with their tables (outpatient, day and home hospital, dental, dialysis), the paraclinic
// pass and tables, the dispensarisation rows and table and the volume form.
#include <algorithm>
#include <map>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "framework/viewer.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "reports/dispatch.hpp"
#include "reports/form4names.hpp"
#include "reports/form4rows.hpp"
#include "reports/shared.hpp"
#include "startup/globals.hpp"

namespace rp::f4 {

namespace db = plat::db;
using namespace plat::text::literals;
using plat::Value;

namespace {
// Turns a literal or view into an owned string, so that it can be compared and joined with the
// trimmed text read from the tables.
std::string S(std::string_view v) { return std::string(v); }
// Gives a reference through at(), for places that take the area to be open; areaOf below gives a
// pointer that fieldNumber and vtext test for null.
db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
}  // namespace

// ---- helpers -----------------------------------------------------------------------------------

std::string twin(const std::string& base, const std::string& suffix) {
  // With an empty suffix the base name itself is read, so the same reading code serves both sets
  // of fields.
  if (suffix.empty()) return base;
  // The working population's twins of the measures that do not simply take "1" at the end.
  static const std::map<std::string, std::string> named = {
      {"SUM_K", "SUM1_K"},       {"SUM_DOP", "SUM1_DOP"},   {"SUMV2", "SUMV21"},
      {"VISIT_STAT", "VISIT_STA1"}, {"SUM_SNGL", "SUM1_SNGL"}, {"SUM_B", "SUM1_B"},
      {"SUMMA_TF", "SUMMA1_TF"}, {"SUMMA_FF", "SUMMA1_FF"}};
  // A name in the map is swapped whole and any other gets the suffix appended: with "1", SUM_K
  // becomes SUM1_K while VISIT becomes VISIT1. The map ignores the suffix text, so any suffix that
  // is not empty gives the same mapped name.
  auto it = named.find(base);
  return it != named.end() ? it->second : base + suffix;
}

namespace {
// The register and speciality areas of the walk in hand (found by alias once per walk, not once
// per field read); null outside a walk.
db::WorkArea* boundVed = nullptr;
db::WorkArea* boundDoc = nullptr;
// The first letter is tested before the full name to keep the frequent reads cheap. Without a
// bound pointer it falls back to a search by alias, so fields can also be read outside a walk.
db::WorkArea* areaOf(const char* alias) {
  if (boundVed && alias[0] == 'V' && std::string_view(alias) == "VED") return boundVed;
  if (boundDoc && alias[0] == 'D' && std::string_view(alias) == "DOC") return boundDoc;
  return su::workspace().find(alias);
}
// An area that is null or at its end, or a field the table lacks (position 0), reads as 0. Callers
// can therefore ask for a measure without checking that it exists, but a misspelt field name also
// passes silently as 0.
double fieldNumber(db::WorkArea* a, std::string_view field) {
  if (!a || a->eof()) return 0;
  const int pos = a->fieldPos(field);
  return pos == 0 ? 0.0 : a->get(pos).number();
}
}  // namespace

// The pointers are shared by the whole file, so the object has to live as long as the walk, and
// VED and DOC must not be closed or reopened meanwhile.
WalkAreas::WalkAreas() {
  boundVed = su::workspace().find("VED");
  boundDoc = su::workspace().find("DOC");
}
// Resets to null and does not restore earlier values, so these objects must not be nested: the
// inner one would unbind the areas for the outer walk as well.
WalkAreas::~WalkAreas() { boundVed = boundDoc = nullptr; }

// Reads one measure of the current record for the population that the suffix selects; the name
// goes through twin first, so callers pass the plain base name.
double m(const char* alias, const std::string& base, const std::string& suffix) {
  return fieldNumber(areaOf(alias), twin(base, suffix));
}

// Reads a code or flag of the current VED record. No suffix is applied, so both populations see
// the same value, and a fraction would be cut off.
int vi(const char* field) { return int(fieldNumber(areaOf("VED"), field)); }

// Returns the text as stored, or an empty string when area, record or field is absent. Callers
// that compare the whole value trim it on the right first.
std::string vtext(const char* alias, const char* field) {
  db::WorkArea* a = areaOf(alias);
  if (!a || a->eof()) return {};
  const int pos = a->fieldPos(field);
  return pos == 0 ? std::string() : a->get(pos).text();
}

// This is a plain substring search, so a short token also matches a longer one: DIAL is found in
// DIAL=1 too. Where the value matters, the token has to include it.
bool docHas(std::string_view token) { return vtext("DOC", "PARAM_EX").find(token) != std::string::npos; }

// Finds the row whose key cells all match, or appends one. Cell numbers count from 1, as in the
// printed table. The returned reference points into the vector, so a later call that appends may
// leave it dangling; finish with a row before asking for the next.
fw::ReportRow& row(Rows& list, size_t cells, const std::vector<std::pair<int, Value>>& key) {
  auto same = [](const Value& a, const Value& b) {
    // The kinds are compared before the values, so the text "0" and the number 0 make different
    // rows.
    if (a.isText() != b.isText()) return false;
    return a.isText() ? a.text() == b.text() : a.number() == b.number();
  };
  for (fw::ReportRow& r : list) {
    bool eq = true;
    for (const auto& [cell, v] : key)
      if (!same(r[size_t(cell - 1)], v)) {
        eq = false;
        break;
      }
    if (eq) return r;
  }
  // The other cells start as numeric zero, which is what add and at work on.
  fw::ReportRow r(cells, Value(0.0));
  for (const auto& [cell, v] : key) r[size_t(cell - 1)] = v;
  list.push_back(std::move(r));
  return list.back();
}

// Rounding after each addition keeps binary fractions from building up over many records. A zero
// amount leaves the cell as it is, so a text cell is not turned into a number by an empty
// addition.
void add(fw::ReportRow& r, int cell, double v) {
  if (v == 0) return;
  Value& c = r[size_t(cell - 1)];
  c = Value(plat::text::FROUND_(c.number() + v, 2));
}

double at(const fw::ReportRow& r, int cell) { return r[size_t(cell - 1)].number(); }

// A zero divisor gives 0, which lets the printers compute averages for rows without any cases.
double ratio(double a, double b) { return b == 0 ? 0.0 : plat::text::FROUND_(a / b, 2); }

void averages(fw::ReportRow& w, int count, int second) {
  // Expects count, days and the two sums in four adjacent cells, and a second quantity with its
  // sum at second and second + 1. Results go to the five cells after those: averages(w, 16, 20)
  // reads 16 to 21 and writes 22 to 26.
  const int days = count + 1, sum = count + 2, sum2 = count + 3;
  auto put = [&](int cell, double v) { w[size_t(cell - 1)] = Value(v); };
  if (at(w, count) != 0) {
    put(second + 2, ratio(at(w, sum), at(w, count)));
    put(second + 3, ratio(at(w, sum2), at(w, count)));
  }
  if (at(w, days) != 0) {
    put(second + 4, ratio(at(w, sum), at(w, days)));
    put(second + 5, ratio(at(w, sum2), at(w, days)));
  }
  if (at(w, second) != 0) {
    put(second + 6, ratio(at(w, second + 1), at(w, second)));
    // With no cases at all, the two per-day cells take the sums divided by the second quantity,
    // replacing what the days block above may have written.
    if (at(w, count) == 0) {
      put(second + 4, ratio(at(w, sum), at(w, second)));
      put(second + 5, ratio(at(w, sum2), at(w, second)));
    }
  }
}

fw::ReportColumn N(const std::string& h, int w, int d) { return numberColumn(h, w, d); }

// The numerator cell comes first and the divisor second: R(..., 19, 18) stands for cell 19 over
// cell 18, as in the avg list of POLAPMP. Both are cell numbers counted from 1.
fw::ReportColumn R(const std::string& h, int w, int a, int b) {
  fw::ReportColumn c;
  c.heading = h;
  c.width = w;
  c.decimals = 2;
  c.ratio = fw::RatioRef{a, b, true};
  return c;
}

fw::ReportColumn C(const std::string& h, int w) { return textColumn(h, w); }

void table(Run& r, const std::string& title, std::vector<fw::HeadingGroup> upper,
           std::vector<fw::HeadingGroup> lower, std::vector<fw::ReportColumn> cols, Rows& rows,
           bool numbers) {
  // An empty list prints no heading either, so printers may call this without a check of their
  // own.
  if (rows.empty()) return;
  // Cuts helper cells beyond the last column, such as cell 48 of the outpatient rows or cell 9 of
  // the dialysis rows. The caller's rows are changed, so anything that needs those cells has to
  // run before this call.
  for (fw::ReportRow& row : rows) row.resize(cols.size());
  const fw::ReportRecord rec =
      fw::MYGENER1(title, std::move(upper), std::move(lower), std::move(cols), rows, "", numbers, false);
  fw::FAADDTEXT(settings().text, rec);
  // Keeps the widest line of the tables added so far.
  r.nlenline = std::max(r.nlenline, rec.lineWidth());
}

namespace {
// Names are compared in upper case and padded to 50, so letter case and trailing blanks do not
// affect the order; a first cell that is not text sorts as blank.
std::string sortName(const fw::ReportRow& r) {
  return plat::padr(plat::text::upper(r[0].isText() ? r[0].text() : std::string()), 50);
}
// A numeric type counts as an empty key, so in groupings where the type is a number it does not
// influence the order.
std::string typeKey(const fw::ReportRow& r) { return r[1].isText() ? r[1].text() : std::string(); }
}  // namespace

void sortRows(Rows& rows, bool withoutType) {
  // Orders by name, then type, then percent. With withoutType set, rows of one name go straight to
  // the percent. The sort is stable, so full ties keep the order in which they were entered.
  std::stable_sort(rows.begin(), rows.end(), [&](const fw::ReportRow& a, const fw::ReportRow& b) {
    const std::string na = sortName(a), nb = sortName(b);
    if (na != nb) return na < nb;
    if (!withoutType && typeKey(a) != typeKey(b)) return typeKey(a) < typeKey(b);
    return at(a, 3) < at(b, 3);
  });
}

bool skipOwnEntry(const Run& r) {
  // The record's own month leaves out an entry with DATE_LECH filled, under this one choice of
  // settings; enter and the running totals both rely on the answer.
  return settings().lident && r.a.vidoth == 3 && r.a.vidfin == 2 && !area("VED").get("DATE_LECH").date().empty();
}

bool identifiedEarlier(const Run& r) {
  const ReportSettings& s = settings();
  // Month 1 has no earlier month in the year, and leaving here also keeps the month - 1 below from
  // becoming 0.
  if (!s.lident || r.a.vidoth != 3 || (r.a.vidfin != 2 && r.a.vidfin != 3) || r.month == 1) return false;
  const plat::Date on = area("VED").get("DATE_LECH").date();
  if (on.empty()) return false;
  // Both ends are included, and the upper one is the first day of the previous month. With nbeg 1
  // and month 3, dates from 1 January up to and including 1 February qualify.
  return !(on < plat::Date::fromYmd(r.year, s.nbeg, 1)) && !(plat::Date::fromYmd(r.year, r.month - 1, 1) < on);
}

void enter(Run& r, Rows& list, size_t cells, const Key& key, const std::vector<int>& less,
           const std::function<void(fw::ReportRow&)>& feed) {
  // The feed may run not at all, once or twice for a record, so it must do nothing except add to
  // the row it is given.
  if (!skipOwnEntry(r)) feed(row(list, cells, key));
  if (!identifiedEarlier(r)) return;
  // The second feed goes to a scratch row, from which only the cells in less are subtracted. With
  // vidfin 3 the own entry was also added, so those cells cancel out while the rest keep their
  // amounts; with vidfin 2 only the negative part remains, possibly in a new row.
  fw::ReportRow entry(cells, Value(0.0));
  feed(entry);
  fw::ReportRow& w = row(list, cells, key);
  for (int c : less) add(w, c, -at(entry, c));
}

int percent(const Run& r, bool poly) {
  // Only grouping 0 splits rows by percent; elsewhere the 0 makes records of different percents
  // fall into one row.
  if (r.a.profil != 0) return 0;
  const int pr = vi("PR");
  // A percent stored in the record takes precedence over the rules below.
  if (pr != 0) return pr;
  const int place = vi("PLACE");
  const std::string purpose = plat::rtrim(vtext("VED", "PURPOSE"));
  if (poly && (place == 1 || place == 2 || place == 7)) {
    const int dt = vi("DISP_TYP");
    // Any one of these conditions gives 100, otherwise the row is paid at 80. DISP_TYP 3 depends
    // on the year: without any other condition it gives 80 in 2017 and 100 from 2018.
    if (plat::rtrim(vtext("VED", "KVAL")) == S("В"_cp) || docHas("{KVAL=Ф}"_cp) || docHas("{DETAIL") ||
        vi("DISP_OPLAT") == 1 || dt == 1 || dt >= 8 || (dt == 3 && r.year >= 2018))
      return 100;
    return 80;
  }
  // For the remaining polyclinic places only dialysis with purpose Д and no KSG gives 100. The
  // hospital rule on the next line tests HMP_ID where this one tests the DIAL mark.
  if (poly) return purpose == S("Д"_cp) && vi("KSG_SLUCH") == 0 && docHas("DIAL") ? 100 : 0;
  return purpose == S("Д"_cp) && vi("KSG_SLUCH") == 0 && vi("HMP_ID") == 0 ? 100 : 0;
}

// ---- polyclinic measures and lists ---------------------------------------------------------------

Poly polyMeasures(const Run& r, const std::string& sx) {
  // Gathers all amounts of the current record once, so the list functions only have to choose
  // cells. The base sum is settled first, then the indexed sum, then the supplements, and the sign
  // comes last.
  Poly p;
  const int detail = vi("DETAIL"), place = vi("PLACE"), dt = vi("DISP_TYP"), oplat = vi("DISP_OPLAT");
  const int obr = vi("OBR_VIS"), over = vi("OVER_BASE"), subset = r.a.vidstac, sign = r.sign;
  db::WorkArea& ved = area("VED");
  // Rows with DETAIL 3 carry services, not visits: their number goes to serviceDays and their
  // count stays 0.
  p.count = detail != 3 ? m("VED", "VISIT", sx) * sign : 0;
  p.serviceDays = detail == 3 ? m("VED", "BED_DAY", sx) : 0;
  if (place == 6) p.serviceDays = subset == 3 ? 0 : p.serviceDays * sign;
  // At place 6 BED_DAY ends up in exactly one of the two measures: service days for DETAIL 3, bed
  // days otherwise. In subset 3 it goes to bed days whatever the DETAIL.
  if (place == 6 && (detail != 3 || subset == 3)) p.bedDays = m("VED", "BED_DAY", sx) * sign;
  const bool deepCase = dt == 9 && vi("DISP_LEVEL") == 1 && oplat == 0 && detail == 0;
  // In these three cases the sum is taken from SUMV2 instead of SUMMA, and for deepCase it is 0.
  // The flag also makes the indexed sum follow the plain one, as no separate indexed amount is
  // read then.
  p.visitSum = (dt != 0 && oplat == 0 && detail == 1) || (obr != 0 && ved.get("DATE_TAR").date().empty()) || deepCase;
  // vidtar 2 comes before the visitSum rule, so the two financing parts are added up even for a
  // record that would otherwise use SUMV2.
  if (r.a.vidtar == 2) p.sum = m("VED", "SUMMA_FF", sx) + m("VED", "SUMMA_TF", sx);
  else if (p.visitSum) p.sum = deepCase ? 0 : m("VED", "SUMV2", sx) - (obr != 0 ? m("VED", "TAR1_S", sx) : 0);
  else p.sum = m("VED", "SUMMA", sx);
  // Subset 3 picks its amounts by OVER_BASE alone and takes none of the supplements of the other
  // branch. For 8 and 11 the sum computed above stays, for 9, 10 and 12 SUMMA is read afresh, and
  // the rest show SUM_DOP in both sums.
  if (subset == 3) {
    if (over == 8 || over == 11) p.indexed = p.visitSum ? p.sum : m("VED", "SUM_K", sx);
    else if (over == 9 || over == 10 || over == 12) {
      p.sum = m("VED", "SUMMA", sx);
      p.indexed = m("VED", "SUM_K", sx);
    } else {
      p.sum = p.indexed = m("VED", "SUM_DOP", sx);
    }
  } else {
    p.indexed = p.visitSum ? p.sum : m("VED", "SUM_K", sx);
    // A supplement has to enter both sums alike, otherwise it would look like an effect of the
    // indexation.
    auto both = [&](double v) {
      p.sum += v;
      p.indexed += v;
    };
    // vidtar 5 combines 3 and 4: with SUMMA_TF 100 and SUM_SNGL 20 both sums grow by 120, while
    // vidtar 3 adds just the 100 and vidtar 4 just the 20.
    if (r.a.vidtar == 3 || r.a.vidtar == 5) both(m("VED", "SUMMA_TF", sx));
    if (r.a.vidtar == 4 || r.a.vidtar == 5) both(m("VED", "SUM_SNGL", sx));
    if (r.a.vidtar == 7) both(m("VED", "SUM_B", sx));
    if (r.addFin) both(m("VED", "TAR1_S", sx));
    if (subset == 0 && !ved.get("DATE_TAR_D").date().empty()) both(m("VED", "SUM_DOP", sx));
  }
  // The sign is applied after all the branches, since they read unsigned fields; applying it
  // earlier would leave later supplements positive in a reversed record.
  p.sum *= sign;
  p.indexed *= sign;
  p.serviceSum = detail == 3 ? m("VED", "SUM_K", sx) * sign : 0;
  p.addTariff = r.addFin ? m("VED", "TAR1_S", sx) * sign : 0;
  p.units = m("VED", "UET_ALL", sx) * sign;
  const std::string purpose = plat::rtrim(vtext("VED", "PURPOSE"));
  // Outside the dialysis form, kind 1 means the record carries DIAL=1 and kind 2 any other DIAL
  // mark. dialysisList uses the kind to decide on an additional service row.
  if (!r.dialysis && subset != 3 && docHas("DIAL") &&
      (place == 1 || (purpose == S("Д"_cp) && vi("KSG_SLUCH") == 0)))
    p.dialKind = docHas("DIAL=1") ? 1 : 2;
  return p;
}

bool accepted(const Run& r, const Poly& p) {
  // From 2013 the visits or service days decide, not the money. A record with OBR_VIS 1 passes on
  // its count only from 2018; in 2016 it needs service days.
  if (r.year >= 2013) return (p.count != 0 && (vi("OBR_VIS") != 1 || r.year >= 2018)) || p.serviceDays != 0;
  if (r.year == 2012) return p.sum != 0;
  // Before 2012 a record without money still passes under vidtar 3 if it has visits.
  return p.sum != 0 || (r.a.vidtar == 3 && p.count != 0);
}

namespace {

void outpatient(Run& r, const Poly& p, const std::vector<std::pair<int, Value>>& key) {
  // The cells listed are the ones corrected for an identified earlier entry: clinic visits, home
  // visits and the totals. The "of which" blocks are not reduced.
  enter(r, r.list1, 48, key, {4, 5, 6, 7, 14, 15, 16, 17, 18, 19}, [&](fw::ReportRow& w) {
  const int place = vi("PLACE"), detail = vi("DETAIL"), dt = vi("DISP_TYP"), obr = vi("OBR_VIS");
  const std::string u = plat::rtrim(vtext("VED", "PURPOSE"));
  const bool L = u == S("Л"_cp), P = u == S("П"_cp), appeal = obr == 1;
  const bool dispCase = detail == 0 && dt != 0;
  const double c = dispCase ? 0 : p.count;  // a dispensary case counts only in its case cells
  const double ix = p.indexed;
  if (place == 1 && L && !appeal) {
    add(w, 4, c);
    add(w, 5, ix);
  }
  if (place == 1 && P) {
    if (dt == 0 || detail != 0) add(w, 6, c);
    add(w, 7, ix);
    // DETAIL 0 is the case itself and any other value a visit within it, so the number goes to one
    // of two cells while the money always goes to the shared sum cell.
    auto disp = [&](int caseCell, int visitCell, int sumCell) {
      if (detail == 0) add(w, caseCell, p.count);
      else add(w, visitCell, p.count);
      add(w, sumCell, ix);
    };
    // Types 9 and 10 feed the common block and then their own. A type 9 case with count 1 puts 1
    // in cells 8 and 24 and its sum in 7, 10 and 26; visit cell 6 stays unchanged.
    if (dt == 1 || dt == 2 || dt >= 7) disp(8, 9, 10);
    if (dt >= 3 && dt <= 6) disp(11, 12, 13);
    if (dt == 9) disp(24, 25, 26);
    if (dt == 10) disp(40, 41, 42);
    if (dt == 0 && docHas("SCHOOL_DIAB=1")) {
      add(w, 37, c);
      add(w, 38, ix);
    }
  }
  if (place == 2 && L && !appeal) {
    add(w, 14, c);
    add(w, 15, ix);
  }
  if (place == 2 && P) {
    add(w, 16, c);
    add(w, 17, ix);
  }
  // Appeals stay out of the totals in 18 and 19, and out of the additional tariff; they have cells
  // 21 and 22.
  if (!appeal) {
    add(w, 18, c);
    add(w, 19, ix);
    add(w, 23, p.addTariff);
  }
  // A REABIL=2 record that is not an appeal is counted here and in the totals above, so this pair
  // is not simply the complement of them.
  if (L && (appeal || docHas("REABIL=2"))) {
    add(w, 21, c);
    add(w, 22, ix);
  }
  // An appeal gives only its number here, while visits bring both number and money. POLAPMP then
  // divides the one sum in cell 31 by appeals for cell 32 and by visits for cell 33.
  if (L && docHas("DS1_ITOG=U07.1")) {
    if (appeal) add(w, 29, c);
    else {
      add(w, 30, c);
      add(w, 31, ix);
    }
  }
  if (L && !appeal && (docHas("DN=2") || docHas("DN=3"))) {
    add(w, 34, c);
    add(w, 35, ix);
  }
  // The same division of work: appeals give the number in cell 45, the other records the money in
  // 46, and cell 47 becomes their ratio.
  if (place == 1 && L && vi("OVER_BASE") == 11) {
    if (appeal) add(w, 45, c);
    else add(w, 46, ix);
  }
  });
}

void dayHospital(Run& r, const Poly& p, const std::vector<std::pair<int, Value>>& key) {
  const std::string u = plat::rtrim(vtext("VED", "PURPOSE"));
  auto feed = [&](fw::ReportRow& w) {
    // Six adjacent cells in a fixed order, so block(4) fills 4 to 9, block(10) fills 10 to 15 and
    // block(16) the totals in 16 to 21. POLSTAC builds its columns in the same order.
    auto block = [&](int first) {
      add(w, first, p.count);
      add(w, first + 1, p.bedDays);
      add(w, first + 2, p.sum);
      add(w, first + 3, p.indexed);
      add(w, first + 4, p.serviceDays);
      add(w, first + 5, p.serviceSum);
    };
    if (u == S("Д"_cp)) block(4);
    if (u == S("Н"_cp)) block(10);
    // The total takes every record, including one whose purpose is neither of the two above.
    block(16);
    const int over = vi("OVER_BASE");
    if (u == S("Д"_cp) && (over == 9 || over == 10 || over == 12)) {
      add(w, 27, p.count);
      add(w, 28, p.bedDays);
      add(w, 29, p.indexed);
    }
  };
  // The dialysis service cells of each block (8 and 9, 14 and 15, 20 and 21) are not in the list,
  // so an identified earlier entry does not reduce them.
  static const std::vector<int> less = {4, 5, 6, 7, 10, 11, 12, 13, 16, 17, 18, 19};
  enter(r, r.list2, 29, key, less, feed);
  // In grouping 5 a KSG row also feeds the KPG row of its type and percent.
  const std::string name = key[0].second.text();
  // The name carries the KPG number in its first three characters and, for a KSG row, more text
  // from the fifth on. If that part is blank, the row already is the KPG row and must not be fed
  // twice.
  if (r.a.profil == 5 && !plat::alltrim(plat::substr(name, 5, 6)).empty()) {
    const int kpg = int(plat::parseNumber(plat::substr(name, 1, 3)));
    // The period is one number of year and month: 202403 splits into 2024 and 3.
    const int ym = int(plat::parseNumber(r.yearMonth));
    const std::string kpgName =
        rc::FSEEKKSG(vtext("VED", "PURPOSE"), kpg, 0, plat::Date::fromYmd(ym / 100, ym % 100, 1), 1);
    // The same feed and cells are used, so a KPG row holds the sum of its KSG rows. Adding up the
    // whole list in grouping 5 therefore counts such a case twice.
    enter(r, r.list2, 29, {{1, Value(kpgName)}, key[1], key[2]}, less, feed);
  }
}

void dental(Run& r, const Poly& p, const std::vector<std::pair<int, Value>>& key) {
  // Only the total visits, units and sum are corrected for an earlier entry; the dispensary and
  // examination parts are not.
  enter(r, r.list3, 23, key, {4, 7, 10}, [&](fw::ReportRow& w) {
  const int dt = vi("DISP_TYP"), over = vi("OVER_BASE");
  // Appeals have cells of their own and leave here, so they never raise the visit cells below.
  if (vi("OBR_VIS") == 1) {
    add(w, 15, p.count);
    add(w, 16, p.units);
    add(w, 17, p.indexed);
    if (over == 8) {
      add(w, 19, p.count);
      add(w, 20, p.indexed);
    }
    return;
  }
  add(w, 4, p.count);
  add(w, 7, p.units);
  add(w, 10, p.indexed);
  // These are "of which" cells: the record was already added to 4, 7 and 10. Type 0 falls into
  // neither branch.
  if (dt == 1 || dt == 2 || dt >= 7) {
    add(w, 5, p.count);
    add(w, 8, p.units);
    add(w, 11, p.indexed);
  } else if (dt >= 3 && dt <= 6) {
    add(w, 6, p.count);
    add(w, 9, p.units);
    add(w, 12, p.indexed);
  }
  // Only the number is added; the money in cell 20 comes from the appeals above, and POLSTOM
  // divides it by both 18 and 19.
  if (over == 8) add(w, 18, p.count);
  add(w, 23, p.addTariff);
  });
}

void dialysisList(Run& r, Rows& list, const Poly& p, const std::vector<std::pair<int, Value>>& key,
                  bool second) {
  auto feed = [&](fw::ReportRow& w) {
    add(w, 4, p.count);
    add(w, 5, p.serviceDays);
    add(w, 6, p.serviceSum);
    if ((r.a.vidstac == 0 || r.a.vidstac == 3) && !area("VED").get("DATE_TAR_D").date().empty())
      add(w, 6, m("VED", "SUM_DOP", "") * r.sign);
  };
  std::vector<std::pair<int, Value>> k = key;
  // Cell 9 belongs to the key: 0 marks an ordinary row and 3 a service row, so the two stay apart
  // even if name, type and percent agree.
  k.push_back({9, Value(0.0)});
  feed(row(list, 9, k));
  // The service row repeats amounts that the ordinary row already has, under the name without
  // dialysis. The second list takes it for kind 1 only, the first for either kind. Whoever adds up
  // the list has to leave out rows with cell 9 equal to 3, as POLDIAL does.
  if (vi("DETAIL") == 3 && (second ? p.dialKind == 1 : p.dialKind != 0)) {
    const std::string plain = FDOCNAME(r.a.profil, "VED", false, false, r.yearMonth, false);
    feed(row(list, 9, {{1, Value(plain)}, key[1], key[2], {9, Value(3.0)}}));
  }
}

}  // namespace

void polyclinicRow(Run& r, const std::string& suffix) {
  // The measures come first because acceptance depends on them; a rejected record touches neither
  // a list nor the running totals.
  const Poly p = polyMeasures(r, suffix);
  if (!accepted(r, p)) return;
  const int g = r.a.profil, place = vi("PLACE");
  const bool dialArg = p.dialKind != 0 ? true : r.dialysis;
  const std::string name = FDOCNAME(g, "VED", false, false, r.yearMonth, dialArg);
  const Value type = FTYPED(g, "VED", r.dialysis);
  const Value pct(double(percent(r, true)));
  std::vector<std::pair<int, Value>> key = {{1, Value(name)}, {2, type}, {3, pct}};
  // Kind 15 hands the record over completely, so none of the lists or totals below change.
  if (r.a.vid == 15) {
    dayAllPolyclinic(r, p, key);
    return;
  }
  const bool dial = docHas("DIAL");
  // Dialysis is tested before the place alone, so a place 1 record with the mark goes to the
  // dialysis list and not to the outpatient one as well.
  if (place == 1 && dial) dialysisList(r, r.dial1, p, key, false);
  else if (place == 6 && dial && vi("KSG_SLUCH") == 0) dialysisList(r, r.dial2, p, key, true);
  else if (place == 1 || place == 2) {
    const bool feldsher = plat::rtrim(vtext("VED", "KVAL")) == S("Ф"_cp);
    // The flag keeps feldsher rows apart within the outpatient list. It is added to the key only
    // here, because the other lists have 29, 23 or 9 cells and cell 48 would lie outside their
    // rows.
    key.push_back({48, Value(feldsher ? 1.0 : 0.0)});
    outpatient(r, p, key);
  } else if (place == 6) dayHospital(r, p, key);
  else if (place == 7) dental(r, p, key);
  else return;
  // Appeals do not enter the running totals, just as they do not enter outpatient cells 18 and 19.
  if (vi("OBR_VIS") != 1) {
    // The running totals take the own entry and lose an identified earlier one.
    const int times = (skipOwnEntry(r) ? 0 : 1) - (identifiedEarlier(r) ? 1 : 0);
    // times is 1 for an ordinary record, 0 when the entry is skipped or cancels itself, and -1
    // when it is skipped here but an earlier entry has to be taken back.
    r.nsum1 = plat::text::FROUND_(r.nsum1 + times * p.sum, 2);
    r.nsum2 = plat::text::FROUND_(r.nsum2 + times * p.indexed, 2);
  }
}

// ---- polyclinic printers ---------------------------------------------------------------------------

namespace {

std::string addTariffHeading(int year) {
  return year < 2024 ? S("В т.ч. сумма|по доп.тар.|из ср-в|МБТ субъекта"_cp)
                     : S("В т.ч. сумма|по доп.тар.|из средств|МБТ ФФОМС|на индик."_cp);
}
fw::ReportColumn addTariffColumn(int year) {
  return year < 2024 ? N(addTariffHeading(year), 12, 2) : N(addTariffHeading(year), 10, 2);
}
// The type and percent columns by grouping.
fw::ReportColumn typeColumn(int grouping) {
  // Grouping 2 also sorts without the type, so there the column is marked to vanish when it holds
  // nothing.
  if (grouping != 2) return C(S("Тип"_cp), 3);
  fw::ReportColumn c = C(S("Тип"_cp), 3);
  c.total = c.dropWhenEmpty = true;
  return c;
}
fw::ReportColumn pctColumn(int grouping) {
  fw::ReportColumn c = C(" %", 3);
  // Outside grouping 0 percent returns 0 for each row, so the column has nothing to show and is
  // marked as droppable.
  if (grouping != 0) c.total = c.dropWhenEmpty = true;
  return c;
}

void POLAPMP(Run& r) {
  // Lists the cells that may be added when rows are merged. The averages (20, 27, 28, 32, 33, 36,
  // 39, 43, 44 and 47) are missing on purpose: they have to be recomputed from merged sums.
  static const int summed[] = {4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23,
                               24, 25, 26, 29, 30, 31, 34, 35, 37, 38, 40, 41, 42, 45, 46};
  // The first pass merges all rows by name, type and percent, ignoring the feldsher flag; the
  // second repeats this with flagged rows only. Feldsher amounts thus appear in both tables.
  for (int pass = 0; pass < 2; ++pass) {
    Rows merged;
    for (const fw::ReportRow& src : r.list1) {
      if (pass == 1 && at(src, 48) != 1) continue;
      fw::ReportRow& w = row(merged, 48, {{1, src[0]}, {2, src[1]}, {3, src[2]}});
      for (int c : summed) add(w, c, at(src, c));
    }
    if (merged.empty()) continue;
    for (fw::ReportRow& w : merged) {
      // Each entry names the result cell, then numerator and divisor. Cell 27 is 26 over 24, so a
      // sum of 3000 for 2 cases gives 1500.
      const std::pair<int, std::pair<int, int>> avg[] = {{20, {19, 18}}, {27, {26, 24}}, {28, {26, 25}},
                                                         {32, {31, 29}}, {33, {31, 30}}, {36, {35, 34}},
                                                         {39, {38, 37}}, {43, {42, 40}}, {44, {42, 41}},
                                                         {47, {46, 45}}};
      for (const auto& [cell, q] : avg) w[size_t(cell - 1)] = Value(ratio(at(w, q.first), at(w, q.second)));
    }
    sortRows(merged, r.a.profil == 2);
    const int g = r.a.profil;
    const std::string SUM = S("Cумма"_cp);
    // The position of a column is its cell number, and the heading groups, the R columns and the
    // avg list all refer to it. A column inserted in the middle means renumbering every one of
    // them, and the cells in outpatient too.
    std::vector<fw::ReportColumn> cols = {
        C(S("Врачебная специальность"_cp), 40), typeColumn(g), pctColumn(g),
        N(S("Л.-Д.|посещ"_cp), 5, 0), N(SUM, 5, 2), N(S("Проф.|посещ"_cp), 5, 0), N(SUM, 5, 2),
        N(S("Случ."_cp), 5, 0), N(S("Посещ"_cp), 5, 0), N(SUM, 5, 2), N(S("Случ."_cp), 5, 0),
        N(S("Посещ"_cp), 5, 0), N(SUM, 5, 2), N(S("Л.-Д.|посещ"_cp), 5, 0), N(SUM, 5, 2),
        N(S("Проф.|посещ"_cp), 5, 0), N(SUM, 5, 2), N(S("Посещ."_cp), 6, 0), N(SUM, 6, 2),
        R(S("Cр.|ст-ть|посещ."_cp), 8, 19, 18), N(S("Кол-во"_cp), 6, 0), N(SUM, 5, 2),
        addTariffColumn(r.year), N(S("Случ."_cp), 5, 0), N(S("Посещ"_cp), 5, 0), N(SUM, 5, 2),
        R(S("Cт-ть|1 случ."_cp), 8, 26, 24), R(S("Cт-ть|1 пос."_cp), 8, 26, 25), N(S("Обращ"_cp), 5, 0),
        N(S("Посещ"_cp), 5, 0), N(SUM, 5, 2), R(S("Cт-ть|1 обращ."_cp), 8, 31, 29),
        R(S("Cт-ть|1 пос."_cp), 8, 31, 30), N(S("Компл.|посещ."_cp), 6, 0), N(SUM, 5, 2),
        R(S("Cт-ть|1|компл.|пос."_cp), 8, 35, 34), N(S("Компл.|посещ."_cp), 6, 0), N(SUM, 5, 2),
        R(S("Cт-ть|1|компл.|пос."_cp), 8, 38, 37), N(S("Случ."_cp), 5, 0), N(S("Посещ"_cp), 5, 0),
        N(SUM, 5, 2), R(S("Cт-ть|1 случ."_cp), 8, 42, 40), R(S("Cт-ть|1 пос."_cp), 8, 42, 41),
        N(S("Обращ"_cp), 5, 0), N(SUM, 5, 2), R(S("Cт-ть|1 обращ."_cp), 8, 46, 45)};
    std::vector<fw::HeadingGroup> upper = {
        {S("Поликлиника"_cp), {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {S("На дому"_cp), {14, 15, 16, 17}},
        {S("Итого"_cp), {18, 19}},
        {S("Обращения"_cp) + (r.year >= 2022 ? S("/|компл.пос."_cp) : ""), {21, 22}},
        {S("в т.ч. по углубл. дисп.|взр. нас. (БП ОМС)"_cp), {24, 25, 26, 27, 28}},
        {S("в т.ч. АПП обр. с МКБ-10:|U07.1,U07.2, РП РФ №109-р (БП ОМС)"_cp), {29, 30, 31, 32, 33}},
        {S("в т.ч. диспансерное|наблюдение"_cp), {34, 35, 36}},
        {S("в т.ч. школы для пациентов с сахарным диабетом"_cp), {37, 38, 39}},
        {S("в т.ч. по дисп. по оценке рекродукт. здоровья"_cp), {40, 41, 42, 43, 44}},
        {S("В т.ч.|из средств|МБТ субъекта|сверх БП ОМС"_cp), {45, 46, 47}}};
    std::vector<fw::HeadingGroup> lower = {{S("в т.ч. по|диспансеризации"_cp), {8, 9, 10}},
                                           {S("в т.ч. по|мед.осмотрам"_cp), {11, 12, 13}}};
    table(r, pass == 0 ? S(" |Общий"_cp) : S(" |Фельдшера"_cp), upper, lower, cols, merged, true);
  }
}

void POLSTAC(Run& r, const std::string& groupingCaption) {
  if (r.list2.empty()) return;
  // Works on a copy, since the steps below overwrite, sort and cut the rows.
  Rows rows = r.list2;
  double t16 = 0, t20 = 0;
  for (fw::ReportRow& w : rows) {
    // When only one sum is shown, the sums without index are cleared. This has to precede
    // averages, so that the averages built on cell 18 become 0 as well.
    if (!r.bothSums)
      for (int c : {6, 12, 18}) w[size_t(c - 1)] = Value(0.0);
    averages(w, 16, 20);
    t16 += at(w, 16);
    t20 += at(w, 20);
  }
  sortRows(rows, r.a.profil == 2);
  // Runs on the sorted rows, so it has to stay after sortRows.
  if (r.a.profil == 4 || r.a.profil == 5) PNAMEKPG(rows, {C(groupingCaption, 50)}, r.a.profil);
  const int g = r.a.profil;
  std::vector<fw::ReportColumn> cols = {C(groupingCaption, 50), typeColumn(g), pctColumn(g)};
  // The three rounds give cells 4 to 9, 10 to 15 and 16 to 21, matching the blocks filled in
  // dayHospital.
  for (int block = 0; block < 3; ++block) {
    cols.push_back(N(S("Случ."_cp), 5, 0));
    cols.push_back(N(S("Дни|лечен"_cp), 5, 0));
    cols.push_back(N(r.bothSums ? S("б/инд"_cp) : S("Сумма"_cp), 5, 2));
    cols.push_back(N(r.bothSums ? S("c/инд"_cp) : S("Сумма"_cp), 5, 2));
    cols.push_back(N(S("Кол-во"_cp), 6, 0));
    cols.push_back(N(S("Сумма "_cp), 9, 2));
  }
  if (g == 2)
    for (int c : {4, 5}) cols[size_t(c - 1)].dropWhenEmpty = true;
  // Without a single case the per-case columns would divide by an empty cell 16, so plain numeric
  // columns hold their places and keep the later numbers unchanged. t16 is only compared with
  // zero, so KPG rows repeating their KSG rows do no harm.
  if (t16 != 0) {
    cols.push_back(R(r.bothSums ? S("б/инд"_cp) : S("Случ."_cp), 9, 18, 16));
    cols.push_back(R(r.bothSums ? S("с/инд"_cp) : S("Случ."_cp), 9, 19, 16));
  } else {
    cols.push_back(N(S("Случ."_cp), 5, 0));
    cols.push_back(N(S("Случ."_cp), 5, 0));
  }
  cols.push_back(R(r.bothSums ? S("б/инд"_cp) : S("Дня|лечен."_cp), 9, 18, 17));
  cols.push_back(R(r.bothSums ? S("с/инд"_cp) : S("Дня|лечен."_cp), 9, 19, 17));
  cols.push_back(t20 != 0 ? R(S("Услуги|диализа"_cp), 9, 21, 20) : N(S("В т.ч.|за усл.|диализа"_cp), 9, 2));
  cols.push_back(N(S("Случ."_cp), 7, 0));
  cols.push_back(N(S("Дни|лечен."_cp), 7, 0));
  cols.push_back(N(S("Сумма"_cp), 5, 2));
  std::vector<fw::HeadingGroup> upper = {{S("Дневной"_cp), {4, 5, 6, 7, 8, 9}},
                                         {S("Hа дому"_cp), {10, 11, 12, 13, 14, 15}},
                                         {S("Итого"_cp), {16, 17, 18, 19, 20, 21}},
                                         {S("Cр. ст-ть"_cp), {22, 23, 24, 25, 26}},
                                         {S("В т.ч.|из средств|МБТ субъекта|сверх БП ОМС"_cp), {27, 28, 29}}};
  std::vector<fw::HeadingGroup> lower = {{S("В т.ч. за услуги|диализа"_cp), {8, 9}},
                                         {S("В т.ч. за услуги|диализа"_cp), {14, 15}},
                                         {S("В т.ч. за услуги|диализа"_cp), {20, 21}}};
  // The second heading level splits each pair into without and with index, which has a meaning
  // only when both sums are shown.
  if (r.bothSums) {
    lower.push_back({S("Cумма"_cp), {6, 7}});
    lower.push_back({S("Cумма"_cp), {12, 13}});
    lower.push_back({S("Cумма"_cp), {18, 19}});
    lower.push_back({S("Случ."_cp), {22, 23}});
    lower.push_back({S("Дня|лечен."_cp), {24, 25}});
  }
  table(r, S(" |Стационар в поликлинике"_cp), upper, lower, cols, rows, false);
}

void POLSTOM(Run& r) {
  if (r.list3.empty()) return;
  Rows rows = r.list3;
  for (fw::ReportRow& w : rows) {
    // The index is one less than the cell: these four lines fill cells 13, 14, 21 and 22, the same
    // divisions that the R columns below name.
    w[12] = Value(ratio(at(w, 10), at(w, 4)));
    w[13] = Value(ratio(at(w, 10), at(w, 7)));
    w[20] = Value(ratio(at(w, 20), at(w, 18)));
    w[21] = Value(ratio(at(w, 20), at(w, 19)));
  }
  sortRows(rows, r.a.profil == 2);
  const int g = r.a.profil;
  std::vector<fw::ReportColumn> cols = {
      C(S("Врачебная специальность"_cp), 40), typeColumn(g), pctColumn(g), N(S("Посещ."_cp), 6, 0),
      N(S("в т.ч.|посещ.|по|дисп."_cp), 6, 0), N(S("в т.ч.|посещ.|по|мед.осм"_cp), 7, 0), N(S("УЕТ"_cp), 5, 2),
      N(S("в т.ч.|УЕТ|по|дисп."_cp), 6, 2), N(S("в т.ч.|УЕТ|по|мед.осм"_cp), 7, 2), N(S("Cумма"_cp), 6, 2),
      N(S("в т.ч.|сумма|по|дисп."_cp), 6, 2), N(S("в т.ч.|сумма|по|мед.осм"_cp), 7, 2),
      R(S("Посещ."_cp), 6, 10, 4), R(S("УЕТ"_cp), 6, 10, 7), N(S("Кол-во"_cp), 6, 0), N(S("УЕТ"_cp), 5, 2),
      N(S("Cумма"_cp), 5, 2), N(S("Посещ."_cp), 6, 0), N(S("Обращ."_cp), 6, 0), N(S("Cумма"_cp), 5, 2),
      R(S("Cт-ть|1 пос."_cp), 8, 20, 18), R(S("Cт-ть|1 обр."_cp), 8, 20, 19),
      N(S("В т.ч. сумма|по доп.тар.|из средств|МБТ ФФОМС|на индик."_cp), 10, 2)};
  std::vector<fw::HeadingGroup> upper = {{S("Стоимость 1"_cp), {13, 14}},
                                         {S("Обращения"_cp), {15, 16, 17}},
                                         {S("В т.ч.|из средств|МБТ субъекта|сверх БП ОМС"_cp), {18, 19, 20, 21, 22}}};
  table(r, S(" |Стоматология по УЕТ"_cp), upper, {}, cols, rows, false);
}

// The list comes by value, so sorting and cutting it here leaves the lists in Run intact.
void POLDIAL(Run& r, Rows list, int mode) {
  if (list.empty()) return;
  double t4 = 0;
  for (fw::ReportRow& w : list) {
    w[6] = Value(ratio(at(w, 6), at(w, 4)));
    w[7] = Value(ratio(at(w, 6), at(w, 5)));
    // Service rows repeat amounts of the ordinary rows, so they do not count when deciding whether
    // there are any cases.
    if (at(w, 9) != 3) t4 += at(w, 4);
  }
  sortRows(list, r.a.profil == 2);
  const int g = r.a.profil;
  std::vector<fw::ReportColumn> cols = {
      C("", 40), typeColumn(g), pctColumn(g), N(S("Кол-во|случ."_cp), 6, 0),
      N(mode == 1 ? S("Кол-во|услуг/|дней|обмена"_cp) : S("Кол-во|услуг"_cp), 6, 0), N(S("Сумма"_cp), 5, 2),
      t4 != 0 ? R(S("случая"_cp), 9, 6, 4) : N(S("случая"_cp), 9, 2),
      R(mode == 1 ? S("услуги/|дня|обмена"_cp) : S("услуги"_cp), 9, 6, 5)};
  // Goes by row position, so it must follow the sort, and it reads cell 9, which table cuts off
  // because only eight columns are printed.
  for (size_t i = 0; i < list.size(); ++i)
    if (at(list[i], 9) == 3) CHANGEN_C(list, cols, int(i + 1), 4);
  table(r, S(" |Диализ в "_cp) + (mode == 1 ? S("АПП"_cp) : S("ДС"_cp)), {{S("Cр. ст-ть"_cp), {7, 8}}}, {},
        cols, list, false);
}

}  // namespace

void printPolyclinic(Run& r) {
  // Up to grouping 3 the first column names bed profiles, in 4 the KPG, and beyond that KPG and
  // KSG together.
  const std::string caption =
      r.a.profil <= 3 ? S("Профиль коек"_cp) : r.a.profil == 4 ? S("KПГ"_cp) : S("KПГ/КСГ"_cp);
  POLAPMP(r);
  POLSTAC(r, caption);
  POLSTOM(r);
  POLDIAL(r, r.dial1, 1);
  POLDIAL(r, r.dial2, 2);
}

// ---- paraclinic ------------------------------------------------------------------------------------

namespace {

// Gives the column block of a STACIONAR code in the printed order, which is not the order of the
// codes: 3 comes second. An unknown code gives -1 and the caller skips the record.
int parSlot(int stacionar) {
  switch (stacionar) {
    case 0: return 0;
    case 3: return 1;
    case 1: return 2;
    case 2: return 3;
    default: return -1;
  }
}

// The kind-13 column of a paraclinic purpose code.
int volumeColumn(const std::string& code, int year) {
  // The two code lists share columns 5 to 15 but assign them differently, so the year decides
  // which one applies. Code 22 means column 7 from 2020 and has no column before.
  static const std::map<std::string, int> from2020 = {{"26", 5}, {"27", 6}, {"22", 7},  {"23", 8},
                                                      {"24", 9}, {"25", 10}, {"28", 11}, {"29", 12},
                                                      {"30", 13}, {"90", 14}, {"31", 15}};
  static const std::map<std::string, int> before = {{"7 ", 5}, {"19", 6}, {"20", 7}, {"21", 8},
                                                    {"18", 9}, {"17", 10}, {"6 ", 11}};
  const auto& t = year >= 2020 ? from2020 : before;
  // Codes are padded to two characters because the older list holds one-digit codes with a blank,
  // such as "7 ". A result of 0 means that the code is not part of the volume form.
  auto it = t.find(plat::padr(code, 2));
  return it == t.end() ? 0 : it->second;
}

std::string purposeCaption(const std::string& code) {
  // The code is compared as a number with the second item of each pair, and the first item is the
  // caption. If nothing matches, the caption stays empty.
  const int n = int(plat::parseNumber(code));
  for (const Value& item : su::APARPURPOSE)
    if (item.isArray() && item.items().size() >= 2 && int(item.items()[1].number()) == n)
      return item.items()[0].text();
  return {};
}

}  // namespace

void paraclinicPass(Run& r) {
  const Form4Args& a = r.a;
  const ReportSettings& s = settings();
  db::WorkArea& par = area("PAR");
  // The key is the organisation in four places and the month in two. The loop does no search of
  // its own: PAR must already stand on the first record of this key, ordered by index 1, and the
  // first differing key ends the walk.
  const std::string key = plat::formatNumber(r.mo, 4, 0) + plat::formatNumber(r.month, 2, 0);
  for (; !par.eof() && par.currentKey(1).compare(0, key.size(), key) == 0; par.skip()) {
    const bool lech = !par.get("DATE_LECH").date().empty();
    // vidoth 1 leaves out records with DATE_LECH filled, 2 leaves out those without it, and other
    // values take both.
    if ((a.vidoth == 1 && lech) || (a.vidoth == 2 && !lech)) continue;
    const int over = int(measure("PAR", "OVER_BASE"));
    // vidstac 1 wants OVER_BASE equal to 0, 3 wants it different from 0, and 0 takes everything;
    // any other value skips each record.
    if (a.vidstac == 1 ? over != 0 : a.vidstac == 3 ? over == 0 : a.vidstac != 0) continue;
    const int overMz = int(measure("PAR", "OVER_MZ")), prNov = int(measure("PAR", "PR_NOV"));
    const bool counts = (a.vidmz == 2 && overMz != 3) || overMz == a.vidmz || (a.vidmz == 1 && prNov == 2 && !r.repeated);
    if (!counts) continue;
    // Reset for every record, because the sign lives in Run and a reversal would otherwise carry
    // over to the next one.
    r.sign = 1;
    if (prNov == 2) {
      // Records with PR_NOV 2 need to pass a second test that depends on whether this is the
      // repeated pass and on the period. Passing the test above is not enough for them.
      const bool ok = (overMz == 0 && (a.vidmz == 0 || (a.vidmz == 2 && r.repeated) ||
                                       (a.vidmz == 1 && !r.repeated && r.month != s.nbeg))) ||
                      (overMz == 1 && s.nbeg == s.nend && r.repeated);
      if (!ok) continue;
      // Here the record is taken back. With nbeg 1, month 3, vidmz 1 and OVER_MZ 0, a count of 2
      // enters as -2 on the pass that is not repeated.
      if (a.vidmz == 1 && !r.repeated && r.month != s.nbeg) r.sign = -1;
    }
    if (a.feld != 2 && int(measure("PAR", "TYPED")) != a.feld) continue;
    const int category = int(measure("PAR", "CATEGORY"));
    if (a.vidfmba == 1 && category >= 5) continue;
    if (a.vidfmba == 2 && category < 5) continue;
    // Categories come in two series four apart, so vidcateg 1 accepts both 1 and 5.
    if (a.vidcateg != 0 && category != a.vidcateg && category != a.vidcateg + 4) continue;
    // One record can give amounts for both populations; number 1 reads the fields with suffix "1",
    // the other the plain ones. Each has its own payer, so the payer test is repeated inside the
    // loop.
    for (int p = s.npop1; p <= s.npop2; ++p) {
      if (!s.apop[size_t(r.month - 1)][size_t(p - 1)]) continue;
      const std::string sx = p == 1 ? "1" : "";
      const std::string smofin = par.get("SMOFIN" + sx).text();
      const double count = m("PAR", "VISIT", sx) * r.sign;
      std::string code = plat::rtrim(par.get("PURPOSE").text());
      // The mark moves these tests from code 30 to 90, which gives them a separate column in the
      // volume form and a separate group in the tables.
      if (code == "30" && docHas("{CV19PCR=1}")) code = "90";
      const int payer = int(plat::parseNumber(smofin.substr(0, 2)));
      // An insurer of 0 accepts every payer that LFIN lets through; a chosen insurer is matched
      // only under vidfin 1. A zero count drops the record even if it has a sum.
      if (!LFIN(smofin) || !(r.insurer == 0 || (a.vidfin == 1 && r.insurer == payer)) || count == 0) continue;
      const int stacionar = int(measure("PAR", "STACIONAR"));
      if (a.vid == 13) {
        const int col = volumeColumn(code, r.year);
        // These are row numbers in the captions of volumeRows, which therefore has to run before
        // this pass.
        const int rowNo = stacionar == 0 ? 6 : stacionar == 3 ? 9 : stacionar == 1 ? 10 : stacionar == 2 ? 11 : 0;
        if (col == 0 || rowNo == 0) continue;
        add(r.list1[size_t(rowNo - 1)], col, count);
        // Row 13 collects the paraclinic volumes of all four rows above.
        add(r.list1[12], col, count);
        continue;
      }
      const int slot = parSlot(stacionar);
      if (slot < 0) continue;
      // For code 19 the second quantity is days, for the other codes units; printParaclinic
      // changes the heading for that code accordingly.
      const double second = code == "19" ? m("PAR", "BED_DAY", sx) * r.sign : m("PAR", "UET_ALL", sx) * r.sign;
      const double sum = m("PAR", "SUMMA", sx) * r.sign, indexed = m("PAR", "SUM_K", sx) * r.sign;
      // Groups are created when a code first occurs. After push_back the iterator has to be taken
      // again, since the vector may have moved.
      auto g = std::find_if(r.parGroups.begin(), r.parGroups.end(), [&](const ParGroup& x) { return x.code == code; });
      if (g == r.parGroups.end()) {
        r.parGroups.push_back({{}, purposeCaption(code), code, 0});
        g = r.parGroups.end() - 1;
      }
      fw::ReportRow& w = row(g->rows, 28, {{1, Value(FDOCNAME(a.profil, "PAR"))}, {2, FTYPED(a.profil, "PAR")}});
      g->counted++;
      // Each amount goes to the block of its slot and to the total block. Slot 2 fills cells 11 to
      // 14, and 19 to 22 receive the same four values.
      for (int first : {3 + 4 * slot, 19}) {
        add(w, first, count);
        add(w, first + 1, second);
        add(w, first + 2, sum);
        add(w, first + 3, indexed);
      }
      // "Of which" cells: the amounts are already in the blocks above.
      if (over != 0) {
        add(w, 27, count);
        add(w, 28, indexed);
      }
      r.nsum1 = plat::text::FROUND_(r.nsum1 + sum, 2);
      r.nsum2 = plat::text::FROUND_(r.nsum2 + indexed, 2);
    }
  }
}

void printParaclinic(Run& r) {
  std::vector<ParGroup> groups = r.parGroups;
  // Groups are printed by caption, ignoring case, not in the order in which the codes turned up.
  std::stable_sort(groups.begin(), groups.end(), [](const ParGroup& a, const ParGroup& b) {
    return plat::padr(plat::text::upper(a.caption), 30) < plat::padr(plat::text::upper(b.caption), 30);
  });
  for (ParGroup& g : groups) {
    if (g.counted == 0) continue;
    const bool dialysis = g.code == "19";
    // For these codes the average per unit is printed; for the others the two columns remain but
    // are blank.
    const bool perUnit = g.code == "7" || g.code == "17" || g.code == "20" || g.code == "19";
    for (fw::ReportRow& w : g.rows) {
      // Fills cells 23 to 26: both sums per examination, then both sums per unit.
      w[22] = Value(ratio(at(w, 21), at(w, 19)));
      w[23] = Value(ratio(at(w, 22), at(w, 19)));
      w[24] = Value(ratio(at(w, 21), at(w, 20)));
      w[25] = Value(ratio(at(w, 22), at(w, 20)));
    }
    sortRows(g.rows);
    fw::ReportColumn type = C(S("Тип"_cp), 3);
    // The first row is enough for this test, taking all rows of a group to have the same kind of
    // type.
    if (!g.rows.empty() && g.rows[0][1].isNumber()) type.dropWhenEmpty = true;
    std::vector<fw::ReportColumn> cols = {C(S("Вид обследования"_cp), 40), type};
    for (int slot = 0; slot < 5; ++slot) {
      cols.push_back(N(S("Кол-во|"_cp) + (dialysis ? S("сеансов|(обмен.)"_cp) : S("обслед."_cp)), 8, 0));
      cols.push_back(N(S("Кол-во|"_cp) + (dialysis ? S("к/дней,|(п/дней)"_cp) : S("УЕ"_cp)), 8, dialysis ? 0 : 2));
      cols.push_back(N(S("б/инд"_cp), 5, 2));
      cols.push_back(N(S("с/инд"_cp), 5, 2));
    }
    cols.push_back(R(S("б/инд"_cp), 5, 21, 19));
    cols.push_back(R(S("с/инд"_cp), 5, 22, 19));
    if (perUnit) {
      cols.push_back(R(S("б/инд"_cp), 5, 21, 20));
      cols.push_back(R(S("с/инд"_cp), 5, 22, 20));
    } else {
      cols.push_back(C(S("б/инд"_cp), 5));
      cols.push_back(C(S("с/инд"_cp), 5));
      // The columns became text ones, so the averages computed above are replaced by empty
      // strings.
      for (fw::ReportRow& w : g.rows) w[24] = w[25] = Value(std::string());
    }
    cols.push_back(N(S("Кол-во|обслед."_cp), 8, 0));
    cols.push_back(N(S("Сумма"_cp), 8, 2));
    const std::string unitAvg = S("Cр.ст-ть|"_cp) + (dialysis ? S("к/дня,|(п/дня)"_cp) : S("УЕ"_cp));
    const std::string countAvg = S("Cр.ст-ть|"_cp) + (dialysis ? S("сеанса|(обмена)"_cp) : S("обслед."_cp));
    std::vector<fw::HeadingGroup> upper = {{S("АПП"_cp), {3, 4, 5, 6}},
                                           {S("Дневной стационар при АПП"_cp), {7, 8, 9, 10}},
                                           {S("Круглосуточный стационар"_cp), {11, 12, 13, 14}},
                                           {S("Дневной стационар при КС"_cp), {15, 16, 17, 18}},
                                           {S("Итого"_cp), {19, 20, 21, 22, 23, 24, 25, 26}},
                                           {S("В т.ч.|из средств|МБТ субъекта|сверх БП ОМС"_cp), {27, 28}}};
    std::vector<fw::HeadingGroup> lower = {{S("Сумма"_cp), {5, 6}},   {S("Сумма"_cp), {9, 10}},
                                           {S("Сумма"_cp), {13, 14}}, {S("Сумма"_cp), {17, 18}},
                                           {S("Сумма"_cp), {21, 22}}, {countAvg, {23, 24}},
                                           {unitAvg, {25, 26}}};
    table(r, "|" + g.caption, upper, lower, cols, g.rows, true);
  }
}

// ---- dispensarisation --------------------------------------------------------------------------

namespace {

// The fields after the caption are written by dispensaryRows into the cells by which fixed and
// detail rows are later sorted together.
struct FixedRow {
  std::string_view caption;
  bool detail;
  int type, stage, students, child;
};

const std::vector<FixedRow>& fixedRows(int kind) {
  // The order is binding, because dispensaryRow addresses these rows by number: the programmes
  // begin at 1, 7, 10, 13, 16 and 19 and the students at 4. Inserting a row means changing those
  // numbers.
  static const std::vector<FixedRow> k11 = {
      {"Диспансеризация взрослого населения"_cp, false, 1, 0, 0, 0},
      {" - I этап"_cp, true, 1, 1, 0, 0},
      {" - II этап"_cp, true, 1, 2, 0, 0},
      {"в т.ч. студентов, обучающихся по очной форме"_cp, true, 1, 0, 1, 0},
      {" - I этап"_cp, true, 1, 1, 1, 0},
      {" - II этап"_cp, true, 1, 2, 1, 0},
      {"Диспансеризация детей-сирот и детей, находящихся в трудной жизненной ситуации"_cp, false, 2, 0, 0, 1},
      {" - I этап"_cp, true, 2, 1, 0, 1},
      {" - I и II этапы"_cp, true, 2, 2, 0, 1},
      {"Диспансеризация детей-сирот и детей без попечения родителей"_cp, false, 7, 0, 0, 1},
      {" - I этап"_cp, true, 7, 1, 0, 1},
      {" - I и II этапы"_cp, true, 7, 2, 0, 1},
      {"Диспансеризация участников ВОВ"_cp, false, 8, 0, 0, 0},
      {" - I этап"_cp, true, 8, 1, 0, 0},
      {" - II этап"_cp, true, 8, 2, 0, 0},
      {"Угл. диспансеризация взрослого населения"_cp, false, 9, 0, 0, 0},
      {" - I этап"_cp, true, 9, 1, 0, 0},
      {" - II этап"_cp, true, 9, 2, 0, 0},
      {"Дисп. по оценке репродукт. здоровья"_cp, false, 10, 0, 0, 0},
      {" - I этап"_cp, true, 10, 1, 0, 0},
      {" - II этап"_cp, true, 10, 2, 0, 0}};
  // Here too the position counts: 1 and 2 are adults, 3 all minors, 4 to 7 the first stage with
  // its three kinds, and 8 to 10 both stages.
  static const std::vector<FixedRow> k12 = {
      {"Профилактические мед.осмотры взрослого населения"_cp, false, 3, 1, 0, 0},
      {"в т.ч. студентов, обучающихся по очной форме"_cp, true, 3, 1, 1, 0},
      {"Мед.осмотры несовершеннолетних"_cp, false, 0, 0, 0, 1},
      {" - I этап"_cp, true, 0, 1, 0, 1},
      {" профилактические"_cp, true, 4, 1, 0, 1},
      {" предварительные"_cp, true, 5, 1, 0, 1},
      {" периодические"_cp, true, 6, 1, 0, 1},
      {" - I и II этапы"_cp, true, 0, 2, 0, 1},
      {" профилактические"_cp, true, 4, 2, 0, 1},
      {" предварительные"_cp, true, 5, 2, 0, 1}};
  return kind == 11 ? k11 : k12;
}

}  // namespace

void dispensaryRows(Run& r) {
  // Has to run before the walk, as dispensaryRow only adds to existing rows and ignores row
  // numbers outside the list.
  r.list1.clear();
  for (const FixedRow& f : fixedRows(r.a.vid)) {
    // Fixed rows have type 0 and percent 0.
    fw::ReportRow w(15, Value(0.0));
    // Cells 9 to 12 and 14 receive the attributes. Cell 13 stays 0, which later puts a fixed row
    // ahead of the detail rows that carry 4 or 5 there.
    w[0] = Value(S(f.caption));
    w[8] = Value(f.detail);
    w[9] = Value(double(f.type));
    w[10] = Value(double(f.stage));
    w[11] = Value(double(f.students));
    w[13] = Value(double(f.child));
    r.list1.push_back(w);
  }
}

namespace {

// The payment percent of a dispensarisation detail row: the row's, or 100/80 by who was paid.
int dispensaryPercent(const Run& r) {
  const int pr = vi("PR");
  if (pr != 0) return pr;
  const int dt = vi("DISP_TYP");
  if (plat::rtrim(vtext("VED", "KVAL")) == S("В"_cp) || docHas("{KVAL=Ф}"_cp) || docHas("{DETAIL") ||
      vi("DISP_OPLAT") == 1 || dt == 1 || dt >= 8 || (dt == 3 && r.year >= 2018))
    return 100;
  return 80;
}

// The detail rows by speciality (second list) of a dispensarisation row, shown with the
// specialists' examinations.
void dispensaryDetail(Run& r, double count, double sum, double visitSum) {
  const int dt = vi("DISP_TYP"), detail = vi("DETAIL"), level = vi("DISP_LEVEL"), oplat = vi("DISP_OPLAT");
  const bool deepFirst = dt == 9 && level == 1;
  const std::string name = "  " + FDOCNAME();
  const Value type = FTYPED();
  const Value pct(double(dispensaryPercent(r)));
  // Has to agree with the child mark of the fixed rows, where types 2, 4, 5, 6 and 7 are the
  // children's ones, or the details would sort away from their heading.
  const double child = dt == 1 || dt == 3 || dt >= 8 ? 0 : 1;
  const double extra = deepFirst ? double(1 - oplat) : 0;
  const int col = detail == 0 ? 4 : 5;
  const bool visitRow = detail == 1;
  auto detailRow = [&](const std::string& n, double students, double extraFlag, int column) -> fw::ReportRow& {
    const size_t before = r.list2.size();
    fw::ReportRow& w = row(r.list2, 15,
                           {{1, Value(n)}, {2, type}, {3, pct}, {10, Value(double(dt))}, {11, Value(double(level))},
                            {12, Value(students)}, {14, Value(child)}, {15, Value(extraFlag)}});
    // Cells 9 and 13 are set only when the row is new. The column is not part of the key, so the
    // record that created the row decides its place in the order.
    if (r.list2.size() != before) {
      w[8] = Value(true);
      w[12] = Value(double(column));
    }
    return w;
  };
  // Each reference from detailRow is used up before the next call, because a new row may move the
  // whole list.
  fw::ReportRow& w = detailRow(name, 0, extra, col);
  add(w, col, count);
  if (sum != 0 && (!visitRow || r.dispResearch))
    add(w, 6, detail == 0 && dt == 9 && visitSum != 0 ? visitSum : sum);
  // Students are entered a second time under the student mark, so their details stand below the
  // student rows as well as among all adults.
  if ((dt == 1 || dt == 3) && plat::rtrim(vtext("VED", "PENS")) == "S") {
    fw::ReportRow& st = detailRow(name, 1, extra, col);
    add(st, col, count);
    if (visitSum != 0 && (sum == 0 || visitRow)) add(st, 6, r.dispResearch ? sum : visitSum);
  }
  if (r.dispResearch && deepFirst && oplat == 0 && detail == 0) {
    // Cuts the addition from the name; if it is not there, the whole name is kept. The row carries
    // the extra mark and so forms a block of its own.
    const size_t cut = name.find(S(" (с доп."_cp));
    fw::ReportRow& ex = detailRow(" " + name.substr(0, cut), 0, 1, 5);
    add(ex, 5, count);
    add(ex, 6, sum);
  }
}

}  // namespace

void dispensaryRow(Run& r, const std::string& sx) {
  const int k = r.a.vid, dt = vi("DISP_TYP"), detail = vi("DETAIL"), level = vi("DISP_LEVEL");
  // Kind 11 takes dispensarisation types and kind 12 the examination types 3 to 6, so no record
  // enters both forms.
  if (k == 11 ? !(dt == 1 || dt == 2 || dt >= 7) : !(dt >= 3 && dt <= 6)) return;
  if (!r.dispResearch && (detail == 2 || detail == 4)) return;
  const double count = m("VED", "VISIT", sx) * r.sign;
  double sum = m("VED", "SUM_K", sx) * r.sign;
  const double visitSum = m("VED", "SUMV2", sx) * r.sign;
  if (!r.dispResearch) {
    // Without the research detail, unpaid visits show their visit sum, and the first stage of type
    // 9 shows no money on the case itself.
    if (detail == 1 && vi("DISP_OPLAT") == 0 && visitSum != 0) sum = visitSum;
    if (dt == 9 && level == 1 && vi("DISP_OPLAT") == 0 && detail == 0) sum = 0;
  }
  if (k == 12 && r.a.vidtar == 4) sum += m("VED", "SUM_SNGL", sx) * r.sign;
  const int col = detail == 0 ? 4 : 5;
  const bool students = plat::rtrim(vtext("VED", "PENS")) == "S";
  auto feed = [&](int rowNo) {
    // Protects against numbers outside the list: type 6 at level 2 asks for row 11 of the ten rows
    // and is simply not shown there.
    if (rowNo < 1 || size_t(rowNo) > r.list1.size()) return;
    add(r.list1[size_t(rowNo - 1)], col, count);
    add(r.list1[size_t(rowNo - 1)], 6, sum);
  };
  if (k == 11) {
    static const std::map<int, int> programme = {{1, 1}, {2, 7}, {7, 10}, {8, 13}, {9, 16}, {10, 19}};
    auto it = programme.find(dt);
    if (it == programme.end()) return;
    feed(it->second);
    // The stage rows follow their programme row, so type 9 at level 2 feeds rows 16 and 18. A
    // student of type 1 at level 1 feeds 1, 2, 4 and 5.
    feed(it->second + level);
    if (dt == 1 && students) {
      feed(4);
      feed(4 + level);
    }
  } else {
    if (dt == 3) {
      feed(1);
      if (students) feed(2);
    } else {
      feed(3);
      const int stageRow = level == 2 ? 8 : 4;
      feed(stageRow);
      // Type 4 is the first row after the stage row, so at level 1 types 4, 5 and 6 feed rows 5, 6
      // and 7.
      feed(stageRow + (dt - 3));
    }
  }
  if (r.dispExams && (detail <= 1 || r.dispResearch)) dispensaryDetail(r, count, sum, visitSum);
}

void printDispensary(Run& r) {
  Rows rows;
  // A fixed row is printed only if it has cases in cell 4; visits alone do not bring it in.
  for (const fw::ReportRow& w : r.list1)
    if (at(w, 4) != 0) rows.push_back(w);
  if (r.dispExams) {
    // The fixed rows lose their type and percent; the detail rows join them in order.
    for (fw::ReportRow& w : rows) w[1] = w[2] = Value(std::string());
    rows.insert(rows.end(), r.list2.begin(), r.list2.end());
    auto text = [](const fw::ReportRow& w, int c) { return w[size_t(c - 1)].isText() ? w[size_t(c - 1)].text() : ""; };
    auto key = [&](const fw::ReportRow& w) {
      const std::string name = plat::padr(plat::text::upper(w[0].text()), 50);
      const std::string tail = name + text(w, 2) + plat::formatNumber(at(w, 3), 3, 0);
      auto n = [&](int c, int width) { return plat::formatNumber(at(w, c), width, 0); };
      // Kind 11 sorts by programme first, kind 12 by adults and children first. Cell 13 comes
      // before the name, so the fixed row with type 1, stage 1 and 0 in cell 13 precedes its case
      // details with 4 and its visit details with 5.
      return r.a.vid == 11 ? n(10, 2) + n(12, 1) + n(11, 1) + n(15, 1) + n(13, 1) + tail
                           : n(14, 1) + n(12, 1) + n(11, 1) + n(10, 2) + n(13, 1) + tail;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const fw::ReportRow& a, const fw::ReportRow& b) { return key(a) < key(b); });
  }
  if (rows.empty()) return;
  for (fw::ReportRow& w : rows) {
    w[6] = Value(ratio(at(w, 6), at(w, 4)));
    w[7] = Value(ratio(at(w, 6), at(w, 5)));
  }
  std::vector<fw::ReportColumn> cols = {
      C(S("Вид "_cp) + (r.a.vid == 11 ? S("диспансеризации"_cp) : S("мед.осмотров"_cp)), 40),
      pctColumn(r.dispExams ? 0 : 1), pctColumn(r.dispExams ? 0 : 1), N(S("Кол-во|случ."_cp), 6, 0), N(S("Кол-во|посещ."_cp), 6, 0),
      N(S("Сумма,|руб."_cp), 6, 2), R(S("1 случай"_cp), 8, 6, 4), R(S("1 посещ."_cp), 8, 6, 5)};
  // The column was made by pctColumn to get the same width and dropping rule, so only its heading
  // has to be changed.
  cols[1].heading = S("Тип"_cp);
  Rows out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const fw::ReportRow& w = rows[i];
    // A blank line separates groups that differ in type, student mark, extra mark or column, and
    // so also a fixed row from its details. The comparison uses rows and not out, so the blank
    // lines themselves take no part.
    if (i > 0) {
      const fw::ReportRow& p = rows[i - 1];
      if (at(w, 10) != at(p, 10) || at(w, 12) != at(p, 12) || at(w, 15) != at(p, 15) || at(w, 13) != at(p, 13))
        out.push_back(fw::ReportRow(15, Value(std::string())));
    }
    out.push_back(w);
  }
  // Cell 9 is logical in real rows and text in the blank ones, hence the check of the kind first.
  // This must come before table, which keeps only eight cells.
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i][8].isLogical() && out[i][8].logical()) CHANGEN_C(out, cols, int(i + 1), 4);
  table(r, "|", {{S("Ср.тариф, руб."_cp), {7, 8}}}, {}, cols, out, false);
}

// ---- volumes of care (kind 13) ----------------------------------------------------------------------

void volumeRows(Run& r) {
  // Thirteen rows addressed by position from volumeRow and paraclinicPass; the order must not
  // change without them.
  static const std::string_view captions[] = {
      "АПП, заболевание, поликлиника"_cp, "АПП, заболевание, на дому"_cp, "АПП, профосмотр, поликлиника "_cp,
      "АПП, профосмотр, на дому"_cp, "АПП, стоматология"_cp, "АПП, параклиника"_cp, "АПП, ДС"_cp, "АПП, СД"_cp,
      "АПП, СЗМП, параклиника"_cp, "КС"_cp, "КС, ДС"_cp, "СМП"_cp, "Параклиника"_cp};
  r.list1.clear();
  for (std::string_view c : captions) {
    fw::ReportRow w(17, Value(0.0));
    w[0] = Value(S(c));
    r.list1.push_back(w);
  }
}

void volumeRow(Run& r, const std::string& sx) {
  const int place = vi("PLACE"), detail = vi("DETAIL");
  const std::string u = plat::rtrim(vtext("VED", "PURPOSE"));
  if (r.group == 1) {
    const Poly p = polyMeasures(r, sx);
    // Appeals are left out, as the form counts visits and an appeal would come on top of them.
    if (!accepted(r, p) || vi("OBR_VIS") == 1) return;
    // Of a dispensarisation only the visit rows count as visits; the case row itself would be one
    // too many.
    const bool dispFree = vi("DISP_TYP") == 0 || detail == 1;
    int rowNo = 0, cell = 2;
    if (place == 1 && u == S("Л"_cp)) rowNo = 1;
    else if (place == 2 && u == S("Л"_cp)) rowNo = 2;
    else if (place == 1 && u == S("П"_cp) && dispFree) rowNo = 3;
    else if (place == 2 && u == S("П"_cp)) rowNo = 4;
    else if (place == 7) rowNo = 5;
    else if (place == 6 && u == S("Д"_cp)) rowNo = 7, cell = 4;
    else if (place == 6 && u == S("Н"_cp)) rowNo = 8, cell = 4;
    // A combination of place and purpose without a row leaves rowNo at 0 and is not counted. Day
    // hospital rows use cell 4 instead of the visit cell 2.
    if (rowNo) add(r.list1[size_t(rowNo - 1)], cell, p.count);
  } else if (r.group == 2) {
    double count = 0, beds = 0;
    if (!hospitalVolume(r, sx, r.vc, count, beds)) return;
    // Places 4 and 14 give their beds value in the inpatient column, the other places the number
    // of cases. Indexes 9 and 10 are rows 10 and 11.
    if (u == S("К"_cp)) add(r.list1[9], 3, place == 4 || place == 14 ? beds : count);
    else add(r.list1[10], 4, beds);
  } else if (r.group == 4) {
    add(r.list1[11], 16, m("VED", "VISIT", sx) * r.sign);
  }
}

void printVolumes(Run& r) {
  bool any = false;
  for (fw::ReportRow& w : r.list1) {
    double t = 0;
    // Cell 17 becomes the row total of cells 2 to 16. It is written into list1 itself, before the
    // copy for printing is made.
    for (int c = 2; c <= 16; ++c) t += at(w, c);
    w[16] = Value(plat::text::FROUND_(t, 2));
    if (t != 0) any = true;
  }
  // Any row with a total other than 0 is enough to print the form, and then all thirteen rows
  // appear.
  if (!any) return;
  Rows rows = r.list1;
  std::vector<fw::ReportColumn> cols = {C(S("Вид МП"_cp), 40)};
  auto n8 = [](const std::string& h) {
    fw::ReportColumn c = N(h, 8, 0);
    // Turns off dropping, so that the columns made here stay in the form even when empty.
    c.dropWhenEmpty = false;
    return c;
  };
  cols.push_back(n8(S("АПП|(посещ.)"_cp)));
  cols.push_back(n8(S("КС|(пролеч.|больные)"_cp)));
  cols.push_back(n8(S("СЗМП|(пролеч.|больные)"_cp)));
  if (r.year >= 2020) {
    for (std::string_view h : {"КТ"_cp, "МРТ"_cp, "УЗИ"_cp, "Эндо"_cp, "МГИ"_cp, "Гист"_cp, "ПренД"_cp, "РНД"_cp,
                               "Иные"_cp, "Covid-19"_cp, "ТестИнф"_cp})
      cols.push_back(n8(S(h)));
  } else {
    for (std::string_view h : {"РХМ|(обслед)"_cp, "Диализ|(сеансы|обмены)"_cp, "ИБД|(обслед)"_cp,
                               "КДС|(обслед)"_cp, "КТ и МРТ|(обслед)"_cp, "УЗИ|скрининг|(обслед)"_cp})
      cols.push_back(n8(S(h)));
    fw::ReportColumn c = N(S("РНД|(обслед)"_cp), 8, 0);
    cols.push_back(c);
    // Fills up to eleven columns, as many as the newer form has, so that the ambulance stays in
    // cell 16 and the total in 17 for every year.
    for (int i = 0; i < 4; ++i) cols.push_back(N(S("Иные"_cp), 8, 0));
  }
  cols.push_back(n8(S("СМП|(вызовы)"_cp)));
  cols.push_back(n8(S("Итого"_cp)));
  // Row 13 repeats the paraclinic numbers of rows 6, 9, 10 and 11, and its cells from 5 on are
  // turned into text. This has to follow the totals loop, which reads them as numbers and fills
  // cell 17.
  for (int c = 5; c <= 17; ++c) rows[12][size_t(c - 1)] = Value(plat::alltrim(plat::formatNumber(at(rows[12], c), 14, 0)));
  std::vector<fw::HeadingGroup> upper;
  if (r.year >= 2020) upper.push_back({S("Параклиника (обслед.)"_cp), {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}});
  table(r, "|", upper, {}, cols, rows, false);
}

}  // namespace rp::f4
