// startup/insurers.cpp: insurer names and histories, the exception lists of the insurer rules, the
// FinancingCode display text and the contract search with its cache.
#include "startup/insurers.hpp"

#include <set>

#include "platform/db/lookup.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"
#include "startup/yearutil.hpp"
#include "startup/reftables.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
using namespace yearutil;
using plat::Date;

namespace {


// The cast drops any fraction of the field's number; the codes, years, months and flags that the
// rules compare all pass through here.
int num(const db::WorkArea& a, std::string_view field) { return int(a.get(field).number()); }

// The area of `alias` when it is open with at least `order` orders.
db::WorkArea* areaWith(std::string_view alias, int order) {
  // An area that is not open and one with too few orders both give null, so a caller that gets an
  // area may set that order at once, and otherwise returns its own neutral answer.
  db::WorkArea* a = workspace().find(alias);
  return a && a->orderCount() >= order ? a : nullptr;
}

// An empty date compares below every date: "ended before D" holds for it too.
bool endedBefore(const Date& end, const Date& d) { return end.empty() || end < d; }

// The insurer's row of `SMO` (order 1); the area stands on it when true.
bool seekInsurer(db::WorkArea& smo, int code) {
  // This leaves the area on order 1 and moves its record, so callers take a PositionGuard first.
  smo.setOrder(1);
  return smo.seekKey(str(code, 2));
}

// What the reassignment rules read of an insurer's row.
struct InsurerRow {
  bool found = false;
  Date dateEnd;
  int successor = 0;
  Date endAssign;
  bool prizOld = false;
  int prizPop = 0;
};

// The fields are copied out before the guard puts `SMO` back, so a caller can look up the next
// insurer of a chain without holding a position. A closed area and an unknown code both give
// `found` false.
InsurerRow insurerRow(int code) {
  InsurerRow r;
  db::WorkArea* smo = areaWith("SMO", 1);
  if (!smo) return r;
  db::PositionGuard keep(*smo);
  if (!seekInsurer(*smo, code)) return r;
  r.found = true;
  r.dateEnd = smo->get("DATE_END").date();
  r.successor = num(*smo, "SMO_ASSIGN");
  r.endAssign = smo->get("END_ASSIGN").date();
  r.prizOld = smo->get("PRIZN_OLD").logical();
  r.prizPop = num(*smo, "PRIZN_POP");
  return r;
}

// One step of the reassignment chain from `code` at `d`: the successor, or 0 when the chain ends.
int nextInChain(int code, const Date& d) {
  // The successor counts only when the insurer has ended before `d`, which an empty DATE_END also
  // satisfies, or is on the always-reassigned list.
  const InsurerRow r = insurerRow(code);
  if (!r.found || r.successor == 0) return 0;
  if (!endedBefore(r.dateEnd, d) && !alwaysReassigned(code)) return 0;
  // END_ASSIGN is exclusive: with 1 May stored, a date of 30 April still follows the successor and
  // 1 May does not. An empty date sets no limit.
  if (!r.endAssign.empty() && !(r.endAssign > d)) return 0;
  return r.successor;
}

// A contract row (current row of `FNS`) is valid in month `month` of `year`.
bool contractValid(const db::WorkArea& f, int year, int month) {
  // Year and month are compared as one fixed-width text. The blank that pads a one-digit month
  // sorts below a digit, so "2009 3" comes before "200910".
  const std::string ym = str(year, 4) + str(month, 2);
  const std::string beg = str(num(f, "YEARBEG"), 4) + str(num(f, "MONTHBEG"), 2);
  if (beg > ym) return false;
  // Both end fields must be zero for an open-ended contract. Otherwise the end month itself is
  // still covered.
  if (num(f, "YEAREND") == 0 && num(f, "MONTHEND") == 0) return true;
  return ym <= str(num(f, "YEAREND"), 4) + str(num(f, "MONTHEND"), 2);
}

// The FinancingCode of the current `FNS` row.
std::string codeOf(const db::WorkArea& f) {
  // The parts keep their width, so insurer 3 gives a leading blank, as in " 3_0_99"; readers of
  // the code must trim each part.
  return str(num(f, "SMOFIN"), 2) + "_" + str(num(f, "POP"), 1) + "_" + str(num(f, "SMO"), 2);
}

// Walks the `FNS` rows of an order-1 key valid in the month; `first`: stop at the first. The code
// found ("" when none): the last valid row in index order, or the first with `first`.
std::string contractFor(int mo, int covered, int kind, int population, int year, int month,
                        bool first) {
  // The guard restores the caller's order and record of `FNS` on every return, which lets the
  // search call this repeatedly.
  db::WorkArea* f = areaWith("FNS", 1);
  if (!f) return "";
  db::PositionGuard keep(*f);
  f->setOrder(1);
  // The widths must match the index key: MO 0, covered 98, kind 2, population 1 give "   09821".
  // Rows sharing this prefix lie together, so the walk ends at the first key that differs.
  const std::string key = str(mo, 4) + str(covered, 2) + str(kind, 1) + str(population, 1);
  std::string code;
  for (bool ok = f->seekKey(key); ok && !f->eof(); f->skip()) {
    if (f->currentKey(1).compare(0, key.size(), key) != 0) break;
    if (!contractValid(*f, year, month)) continue;
    // Without `first` the loop goes on and a later valid row overwrites the code.
    code = codeOf(*f);
    if (first) break;
  }
  return code;
}

// The contract of one population q (0 working, 1 non-working) of an insured record: the nested
// search over contract kind, contract population and covered insurer.
std::string searchPopulation(int mo, int insurer, int ownKind, int q, bool former, int year,
                             int month) {
  // The order of the loops is the priority: contracts of kind 2 come before the record's own kind,
  // then the exact population before population 2, then the insurer itself before the kinds 99 to
  // 96.
  for (int kind : {2, ownKind}) {
    for (int pop : {q, 2}) {
      const int covered[] = {insurer, 99, 98, 97, 96};
      for (int c : covered) {
        bool tried = false;
        // For a former insurer its own contracts are passed over. Its working population can then
        // match only 97, its non-working population only 99 or 98. For a current insurer 97 is
        // passed over instead, and 96 is tried last.
        if (c == insurer) tried = (pop == 0 || pop == 2) && !former;
        else if (c == 99 || c == 98) tried = pop == 1;
        else if (c == 97) tried = pop == 0 && former;
        else if (c == 96) tried = pop == 1 && !former;
        if (!tried) continue;
        std::string code = contractFor(mo, c, kind, pop, year, month, false);
        if (!code.empty()) return code;
      }
    }
  }
  return "-1";
}


// A field of the current `VED` row (nil when `VED` is not open).
plat::Value vedField(std::string_view field) {
  // A missing field gives nil just as a closed area does, so the exceptions in `GETFINANS` can ask
  // without checking first.
  db::WorkArea* v = workspace().find("VED");
  if (!v || !v->fieldPos(field)) return {};
  return v->get(field);
}

}  // namespace

// ---- exception lists --------------------------------------------------------------------------

std::optional<std::string> exceptionValue(std::string_view list, int code, const Date& date) {
  db::WorkArea* e = areaWith("EXCLIST", 1);
  if (!e) return std::nullopt;
  db::PositionGuard keep(*e);
  e->setOrder(1);
  // The key is the upper-case list name padded to 10 and the code in 6, so "SMOPOP" with 57 gives
  // "SMOPOP    " followed by "    57".
  const std::string key = plat::padr(plat::text::upper(list), 10) + str(code, 6);
  for (bool ok = e->seekKey(key); ok && !e->eof(); e->skip()) {
    if (e->currentKey(1).compare(0, key.size(), key) != 0) break;
    const Date b = e->get("DATE_BEG").date(), en = e->get("DATE_END").date();
    // Both bounds are inclusive. A row outside its dates is passed over, and the walk goes on to
    // the next row of the same list and code.
    if (!date.empty() && ((!b.empty() && date < b) || (!en.empty() && date > en))) continue;
    return plat::alltrim(e->get("VALUE").text());
  }
  return std::nullopt;
}

std::vector<int> exceptionCodes(std::string_view list) {
  std::vector<int> codes;
  db::WorkArea* e = workspace().find("EXCLIST");
  if (!e) return codes;
  db::PositionGuard keep(*e);
  // Order 0 walks the table in record order, which gives the codes the order of the rows. Dates
  // are not tested and repeated codes stay in the result.
  e->setOrder(0);
  const std::string name = plat::text::upper(list);
  for (e->goTop(); !e->eof(); e->skip())
    if (plat::textExact(plat::alltrim(e->get("LIST").text()), name)) codes.push_back(num(*e, "CODE"));
  return codes;
}

bool codeInRanges(std::string_view ranges, int code) {
  for (const std::string& part : plat::tokens(ranges, ", ")) {
    // `at` counts from 1 and gives 0 when there is no dash. For "3-5" the dash is at 2, so the
    // bounds are 3 and 5 and code 4 matches; a single "1" is both its own bounds. A range written
    // high to low matches nothing.
    const int dash = plat::at("-", part);
    const int lo = int(plat::parseNumber(dash ? plat::left(part, dash - 1) : part));
    const int hi = dash ? int(plat::parseNumber(plat::substr(part, dash + 1))) : lo;
    if (code >= lo && code <= hi) return true;
  }
  return false;
}

bool alwaysReassigned(int insurer) {
  // The empty date makes any row count, so the row's own dates and value play no part.
  return exceptionValue(kListAssign, insurer, Date()).has_value();
}

// ---- look-ups ---------------------------------------------------------------------------------

std::string SEEKSMO(int code, bool uninsuredText) {
  if (uninsuredText && code == 0) return std::string("Незастрахованные"_cp);
  db::WorkArea* smo = areaWith("SMO", 1);
  // The code stands in for the name both when `SMO` is closed and when the insurer is unknown.
  if (!smo) return str(code, 2);
  db::PositionGuard keep(*smo);
  if (!seekInsurer(*smo, code)) return str(code, 2);
  return plat::alltrim(smo->get("NAME").text());
}

std::string kindText(int covered) {
  // Kind 99 reads index 1 and kind 96 index 4. The bounds test turns codes above 100, or beyond
  // the end of the array, into an empty text.
  const int i = 100 - covered;  // AVIDSMP[101 - c], 1-based
  return i >= 0 && i < int(AVIDSMP.size()) ? AVIDSMP[size_t(i)] : std::string();
}

std::string SEEKSMOFIN(const std::string& code) {
  if (plat::alltrim(code) == "-1") return std::string("Неидентифицированные "_cp);
  const std::vector<std::string> parts = plat::tokens(code, "_");
  // A part that is missing reads as 0, so a short code still gives a text.
  auto part = [&](size_t i) {
    return i < parts.size() ? int(plat::parseNumber(plat::alltrim(parts[i]))) : 0;
  };
  const int payer = part(0), pop = part(1), covered = part(2);
  std::string text = SEEKSMO(payer);
  // "57_0_99" gives the name of insurer 57 and a bracket with the population and the kind text of
  // 99. Population 2 with a covered insurer below 96 gives the name alone.
  if (pop != 2 || covered >= 96) {
    text += " (";
    if (pop == 0) text += std::string("раб"_cp);
    if (pop == 1) text += std::string("нераб"_cp);
    if (covered >= 96) text += std::string(",СМП "_cp) + kindText(covered);
    text += ")";
  }
  return text;
}

int SEEKSMOHIST(int insurer, Date date, int defaultAttribute, int requested) {
  // Three sources apply in rising priority: the caller's default, the history row valid at the
  // date, then the exception list. The history is looked up by `insurer`, the exception by
  // `requested`, which can differ once an insurer has been reassigned.
  int attribute = defaultAttribute;
  if (db::WorkArea* h = areaWith("SMOHIST", 1)) {
    db::PositionGuard keep(*h);
    h->setOrder(1);
    if (h->seekKey(str(insurer, 2))) {
      const db::ValidityFields fields{"DATE_BEG", "DATE_END"};
      // The order of the two tests matters: the first puts the area on the row valid at the date,
      // the second judges that row.
      if (db::seekValidAt(*h, str(insurer, 2), date, fields) && smoHistRowApplies(*h, date))
        attribute = num(*h, "PRIZN_POP");
    }
  }
  if (std::optional<std::string> v = exceptionValue(kListPopulation, requested, date))
    attribute = int(plat::parseNumber(*v));
  return attribute;
}

int FSMO_ASSIGN(int insurer, Date date) {
  // The start counts as met. With 5 leading to 7 and 7 back to 5, the second step is refused and
  // the answer is 7. An insurer without a successor is its own answer.
  std::set<int> seen{insurer};
  int code = insurer;
  // A chain that comes back to an insurer already met ends there.
  for (int next = nextInChain(code, date); next != 0 && seen.insert(next).second;
       next = nextInChain(code, date))
    code = next;
  return code;
}

bool FPRIZN_OLD(int insurer, Date date, int population, int requested) {
  const InsurerRow r = insurerRow(insurer);
  if (!r.found || !endedBefore(r.dateEnd, date)) return false;
  // PRIZN_OLD decides at once for both populations; the population attribute is consulted only
  // without it, and only from 1 March 2009.
  if (r.prizOld) return true;
  if (date < Date::fromYmd(2009, 3, 1)) return false;
  const int a = SEEKSMOHIST(insurer, date, r.prizPop, requested);
  // Attributes 2 and -1 make the insurer former for neither population. Attribute 1 gives true for
  // population 0 and false for population 1.
  return a != 2 && a != -1 && a != population;
}

bool FINLPU(int mo, int month) {
  const int year = workingYear();
  // From 2010 the answer does not depend on `FNS` at all, matching `GETFINANS`, which then
  // searches under MO 0.
  if (year >= 2010) return true;
  db::WorkArea* f = areaWith("FNS", 2);
  if (!f) return false;
  db::PositionGuard keep(*f);
  f->setOrder(2);
  const std::string key = str(mo, 4);
  for (bool ok = f->seekKey(key); ok && !f->eof(); f->skip()) {
    if (f->currentKey(2).compare(0, key.size(), key) != 0) break;
    // Rows with paying insurer 0 do not count as financing.
    if (num(*f, "SMOFIN") != 0 && contractValid(*f, year, month)) return true;
  }
  return false;
}

bool FINLPU3(int mo, int month) {
  db::WorkArea* f = areaWith("FNS", 2);
  if (!f) return false;
  db::PositionGuard keep(*f);
  f->setOrder(2);
  const std::string key = str(mo, 4) + str(3, 2);
  for (bool ok = f->seekKey(key); ok && !f->eof(); f->skip()) {
    if (f->currentKey(2).compare(0, key.size(), key) != 0) break;
    const int stac = num(*f, "STAC"), pop = num(*f, "POP");
    // Care kind 0 is the polyclinic value that `GETFINANS` derives as `kind - 1`; 2 is accepted
    // alongside it, as population 2 is alongside 1.
    if ((stac == 0 || stac == 2) && (pop == 1 || pop == 2) &&
        contractValid(*f, workingYear(), month))
      return true;
  }
  return false;
}

// ---- the contract search ------------------------------------------------------------------------

FinanceCache::Row* FinanceCache::find(int insurer, int month) {
  // The pointer goes into the vector and is valid only until the next row is added.
  for (Row& r : rows)
    if (r.insurer == insurer && (insurer == 0 || r.month == month)) return &r;
  return nullptr;
}

FinancingPair GETFINANS(FinanceCache& cache, bool search, int mo, int month, int insurer, int kind,
                        const plat::Value& extra) {
  FinancingPair result;
  if (!search) return result;
  const int year = workingYear();
  const Date d = Date::fromYmd(year, month, 1);
  // From 2010 contracts are searched under MO 0, whatever MO the caller passes.
  if (year >= 2010) mo = 0;

  // The uninsured take the first valid contract of kind 2, under 98 for non-working and 97 for
  // working. They return before the exceptions, and the codes found for the first month asked
  // serve every later month in this cache.
  if (insurer == 0) {
    FinanceCache::Row* row = cache.find(0, month);
    if (!row) {
      FinanceCache::Row r{0, {}, 0};
      const std::string nonWorking = contractFor(mo, 98, 2, 1, year, month, true);
      const std::string working = contractFor(mo, 97, 2, 0, year, month, true);
      if (!nonWorking.empty()) r.codes.nonWorking = nonWorking;
      if (!working.empty()) r.codes.working = working;
      cache.rows.push_back(r);
      // The pointer is taken after the row is added, since growing the vector may move its rows.
      row = &cache.rows.back();
    }
    return row->codes;
  }

  // The exceptions below are tested against the insurer asked for, not the one the chain ends at.
  const int requested = insurer;
  if (FinanceCache::Row* row = cache.find(insurer, month)) {
    result = row->codes;
  } else {
    // -1 means no attribute is known yet. One found for the original insurer is kept, even when
    // the chain leads to another.
    int attribute = -1;
    int current = insurer;
    const InsurerRow first = insurerRow(insurer);
    if (first.found && (endedBefore(first.dateEnd, d) || alwaysReassigned(insurer))) {
      attribute = SEEKSMOHIST(insurer, d, first.prizPop, insurer);
      current = FSMO_ASSIGN(insurer, d);
    }
    bool former = false;
    bool fillWorking = true, fillNonWorking = true;
    const InsurerRow last = insurerRow(current);
    if (last.found && endedBefore(last.dateEnd, d)) {
      former = last.prizOld;
      if (d >= Date::fromYmd(2009, 3, 1)) {
        if (attribute == -1) attribute = SEEKSMOHIST(current, d, last.prizPop, requested);
        // The attribute names the population left without a search: 0 leaves the working code at
        // "-1", 1 the non-working code. Before March 2009 both are searched.
        if (attribute == 0) fillWorking = false;
        if (attribute == 1) fillNonWorking = false;
      }
    }
    const int ownKind = kind - 1;
    FinancingPair codes;
    if (fillWorking) codes.working = searchPopulation(mo, current, ownKind, 0, former, year, month);
    if (fillNonWorking)
      codes.nonWorking = searchPopulation(mo, current, ownKind, 1, former, year, month);
    // The row is keyed by insurer and month only, so one cache must serve a single MO and a single
    // kind.
    cache.rows.push_back({insurer, codes, month});
    result = codes;
  }

  // Exceptions: they change the answer, never the cache.
  const plat::Value speciality = extra.isNumber() ? extra : vedField("NPPDOCTOR");
  // The type of `extra` picks its role: a number replaces NPPDOCTOR, a text replaces PENS, and
  // whichever is not given comes from the current `VED` row.
  const plat::Value representative = extra.isText() ? extra : vedField("PENS");
  if (kind == 2) {
    if (std::optional<std::string> insurers =
            exceptionValue(kListSpecialityWork, int(speciality.number()), d))
      if (codeInRanges(*insurers, requested)) result.nonWorking = result.working;
  }
  // Unlike the speciality exception, this one applies to both kinds.
  if (plat::alltrim(representative.text()) == "D" &&
      exceptionValue(kListRepresentative, requested, d))
    result.nonWorking = result.working;
  return result;
}

}  // namespace su
