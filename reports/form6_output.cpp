// reports/form6_output.cpp: the groupings of form 6: the row printers that turn its rows into
// grouped tables (by contract, MO or territory, insurer, attachment role), the tables by
// financing choice with their grouping names, and the menu that shows them.
#include <algorithm>
#include <functional>
#include <map>

#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "recvcore/checkfn.hpp"
#include "reports/form6.hpp"
#include "startup/globals.hpp"

namespace rp {

using namespace plat::text::literals;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
// The working year decides how ranges are split by role and whether norms survive in grand totals,
// so both entry points and printers read it through this helper.
int yearNow() { return int(plat::parseNumber(su::CFILEYEAR)); }

// A printed row while the printers build it.
struct PRow {
  // Numbers cells reach the report as numeric values and can be totalled; Text prints the same
  // figures as strings, so they show without being counted again. Blank leaves even the name
  // empty, and NameOnly fills just the first column.
  enum class Kind { Numbers, Text, Blank, NameOnly } kind = Kind::Numbers;
  std::string name;
  std::vector<double> v;  // v[k] is cell k (1-based); cells 2..width
};

// Holds the layout by reference, so the layout must outlive the printer. Rows are appended to out
// in print order, and later steps go back to a row by its index, because push_back may move the
// whole vector and invalidate references.
struct Printer {
  const Form6Layout& L;
  int kind;
  int attachment;
  bool pensioners;
  std::vector<PRow> out;

  int width() const { return int(L.columns.size()); }
  PRow numbers(const std::string& name) const {
    PRow p;
    p.name = name;
    // One more than the column count, so that cell numbers index directly: with 12 columns v has
    // 13 elements and v[12] is the last. Elements 0 and 1 stay unused, the name taking column 1.
    p.v.assign(size_t(width() + 1), 0.0);
    return p;
  }
  void blank() {
    PRow p;
    p.kind = PRow::Kind::Blank;
    out.push_back(p);
  }
  void dashes() {
    PRow p;
    p.kind = PRow::Kind::NameOnly;
    p.name = std::string(size_t(L.columns.empty() ? 31 : L.columns[0].width), '-');
    out.push_back(p);
  }
  // Adds the row's cells 2..n, and the pensioner and norm cells, into a printed row.
  void add(PRow& p, const Form6Row& r, bool normCells) const {
    // The second bound drops cells that the layout has no column for, instead of writing past the
    // row.
    for (int k = 2; k <= L.n && size_t(k) < p.v.size(); ++k) p.v[size_t(k)] += r.at(k);
    if (!normCells) return;
    if (pensioners) {
      // Pensioner tables carry two more columns after the n ordinary ones: the surcharge, and cell
      // 43 with the surcharge added. With n = 10, cell 43 = 100 and surcharge = 5, cell 11 grows
      // by 5 and cell 12 by 105. Both are skipped unless the second one fits.
      if (size_t(L.n + 2) < p.v.size()) {
        p.v[size_t(L.n + 1)] += r.surcharge;
        p.v[size_t(L.n + 2)] += r.at(43) + r.surcharge;
      }
    } else if (kind == 1 || kind == 16 || kind == 4) {
      // A norm is assigned, not summed, because several rows of one MO can repeat it: two rows
      // with norm 120 show 120, not 240. It replaces what the loop above summed into that cell; a
      // zero norm leaves the sum visible.
      auto show = [&](int cell, double norm) {
        if (norm != 0 && size_t(cell) < p.v.size()) p.v[size_t(cell)] = norm;
      };
      show(3, r.norm);
      show(5, r.normA);
      show(7, r.normI);
      show(9, r.normM);
    }
  }
};

using Rows = std::vector<Form6Row>;
using Key = std::function<std::string(const Form6Row&)>;

// Consecutive runs of rows with the same key.
std::vector<std::pair<size_t, size_t>> runs(const Rows& rows, size_t from, size_t to, const Key& key) {
  // Ranges are half-open and only neighbours are joined, so callers must bring rows with equal
  // keys together first. Keys A, A, B give {0,2} and {2,3}, while A, B, A would give three ranges.
  // An empty input gives none.
  std::vector<std::pair<size_t, size_t>> r;
  for (size_t i = from; i < to;) {
    size_t j = i + 1;
    while (j < to && key(rows[j]) == key(rows[i])) ++j;
    r.emplace_back(i, j);
    i = j;
  }
  return r;
}

std::string upper(const std::string& s) { return plat::text::upper(s); }
// As a leading sort key this puts rows with an insurer ("0") ahead of those without one ("1").
std::string presence(const Form6Row& r) { return r.insurer != 0 ? "0" : "1"; }
std::string contractKey(const Form6Row& r) {
  // The padding keeps the name from running into whatever the callers append, such as role or
  // insurer name, so that contracts are compared before those parts.
  return std::to_string(financingClass(r.financing)) + plat::padr(r.contractName, 60);
}

// ---- one-range printers --------------------------------------------------------------------------

// The header of a range by pass (see FILLPRNSMO/FILLPRNLPU) and its sub-rows.
void printRange(Printer& P, int code, Rows rows, int pass) {
  // Pass 0 prints an unsplit range, 1 and 2 print its two role parts, and 3 prints the whole range
  // again under the parts. Codes 611 and 622 give a single line; the others give a header with
  // sub-rows. The range must not be empty, since the name comes from its first row.
  const bool plain611 = code == 611, plain622 = code == 622;
  std::string name;
  if (pass == 0) name = code == 611 ? rows.front().contractName : rows.front().name;
  else if (pass == 1 || pass == 2) name = ((plain611 || plain622) ? " -" : "") + rows.front().roleText;
  else name = (plain611 || plain622) ? S(" -Итого по Мед.орг."_cp) : S("Итого по Мед.орг."_cp);
  if (pass >= 1 && !(plain611 || plain622)) P.blank();
  const bool norms = pass == 0 || pass == 3 || !P.pensioners;
  PRow head = P.numbers(name);
  // Tables 623 and 633 show neither norms nor the pensioner columns, as their rows are broken down
  // by insurer.
  const bool ownNorms = code == 611 || code == 612 || code == 614 || code == 622 || code == 632;
  // For pensioners the two extra columns are filled in the header only when it covers the whole
  // range, so a role header (pass 1 or 2) leaves them at zero. Without pensioners the norms go
  // into the header on every pass.
  for (const Form6Row& r : rows) P.add(head, r, ownNorms && (P.pensioners ? (pass == 0 || pass == 3) : true));
  (void)norms;
  if (plain611 || plain622) {
    P.out.push_back(head);
    return;
  }
  // The header's index is kept because its kind is settled only after the sub-rows are known, when
  // the vector may have been reallocated.
  const size_t headAt = P.out.size();
  P.out.push_back(head);
  // Prints one sub-row per distinct key, in order of first appearance, so the order of the
  // incoming rows decides the printed order. Rows with the same key need not be adjacent; the
  // label comes from the first of them.
  auto subRows = [&](const Key& key, const std::function<std::string(const Form6Row&)>& label) {
    std::vector<std::string> keys;
    for (const Form6Row& r : rows)
      if (std::find(keys.begin(), keys.end(), key(r)) == keys.end()) keys.push_back(key(r));
    for (const std::string& k : keys) {
      PRow sub;
      bool made = false;
      for (const Form6Row& r : rows)
        if (key(r) == k) {
          if (!made) sub = P.numbers(label(r)), made = true;
          P.add(sub, r, ownNorms);
        }
      P.out.push_back(sub);
    }
  };
  switch (code) {
    case 612: subRows([](const Form6Row& r) { return std::to_string(r.code); },
                      [](const Form6Row& r) { return "-" + r.name; }); break;
    case 614:
    case 623:
      // Insurers are listed flat here. In the other branch, rows with an insurer are gathered
      // under a subtotal and rows without one stand beside it.
      if (code == 614 || P.attachment == 2 || P.attachment == 4) {
        subRows([](const Form6Row& r) { return std::to_string(r.insurer); },
                [](const Form6Row& r) { return "-" + r.insurerName; });
      } else {
        // Per insurer, the insured under a subtotal over them.
        std::vector<int> insured;
        // The number of distinct insurers decides below whether the subtotal is worth keeping.
        for (const Form6Row& r : rows)
          if (r.insurer != 0 && std::find(insured.begin(), insured.end(), r.insurer) == insured.end())
            insured.push_back(r.insurer);
        // With a single row the sub-row would repeat the header's figures, so the header keeps
        // only its name.
        if (rows.size() == 1) P.out[headAt].kind = PRow::Kind::NameOnly;
        size_t subtotal = 0;
        bool subtotalMade = false;
        std::vector<int> seen;
        for (const Form6Row& r : rows) {
          if (std::find(seen.begin(), seen.end(), r.insurer) != seen.end()) continue;
          seen.push_back(r.insurer);
          // The subtotal goes in just before the first insurer and is filled as the insurers
          // follow. The incoming order should therefore put rows with an insurer first, as the
          // presence key does.
          if (r.insurer != 0 && !subtotalMade) {
            P.out.push_back(P.numbers(plat::padr(S("-По СМП"_cp), P.L.columns.empty() ? 31 : P.L.columns[0].width)));
            subtotal = P.out.size() - 1;
            subtotalMade = true;
          }
          PRow sub = P.numbers((r.insurer != 0 ? " " : "-") + r.insurerName);
          for (const Form6Row& x : rows)
            if (x.insurer == r.insurer) {
              P.add(sub, x, false);
              if (r.insurer != 0) P.add(P.out[subtotal], x, false);
            }
          P.out.push_back(sub);
        }
        // With one insurer the subtotal would duplicate it, so that insurer's line takes over the
        // top-level "-" mark and the subtotal is removed. The line sits right after the subtotal,
        // so it must be renamed before the erase shifts the indexes. The header lies earlier and
        // its index stays valid.
        if (subtotalMade && insured.size() == 1) {
          P.out[subtotal + 1].name = "-" + plat::alltrim(P.out[subtotal + 1].name);
          P.out.erase(P.out.begin() + long(subtotal));
        } else if (subtotalMade) {
          // The insurers' own lines stay numeric, so the subtotal over them must not be counted a
          // second time.
          P.out[subtotal].kind = PRow::Kind::Text;
        }
      }
      break;
    case 632: subRows([](const Form6Row& r) { return r.financing; },
                      [](const Form6Row& r) { return "-" + r.contractName; }); break;
    case 633: {
      // Two levels: a line per contract and under it a line per insurer found in that contract,
      // both in order of first appearance.
      std::vector<std::string> contracts;
      for (const Form6Row& r : rows)
        if (std::find(contracts.begin(), contracts.end(), r.financing) == contracts.end())
          contracts.push_back(r.financing);
      for (const std::string& c : contracts) {
        PRow crow;
        std::vector<int> insurers;
        bool made = false;
        for (const Form6Row& r : rows)
          if (r.financing == c) {
            if (!made) crow = P.numbers("-" + r.contractName), made = true;
            P.add(crow, r, false);
            if (std::find(insurers.begin(), insurers.end(), r.insurer) == insurers.end()) insurers.push_back(r.insurer);
          }
        std::vector<PRow> subs;
        for (int ins : insurers) {
          PRow s;
          bool m2 = false;
          for (const Form6Row& r : rows)
            if (r.financing == c && r.insurer == ins) {
              if (!m2) s = P.numbers(" " + r.insurerName), m2 = true;
              P.add(s, r, false);
            }
          subs.push_back(s);
        }
        if (insurers.size() == 1) {
          // One insurer: its own contract needs no second line; another's shows under a
          // contract line without numbers.
          if (c.substr(0, 2) == plat::formatNumber(insurers[0], 2, 0)) subs.clear();
          else crow.kind = PRow::Kind::NameOnly;
        } else {
          // Several insurers each keep a numeric line, so the contract line over them becomes
          // text.
          crow.kind = PRow::Kind::Text;
        }
        P.out.push_back(crow);
        for (PRow& s : subs) P.out.push_back(s);
      }
      break;
    }
    default: break;
  }
  // The sub-rows now carry the countable figures. The test keeps a header already reduced to its
  // name from getting its numbers back.
  if (P.out[headAt].kind == PRow::Kind::Numbers) P.out[headAt].kind = PRow::Kind::Text;
}

// The grouping printers (see the header): `key` the range key, `sortWhole` the order of pass 3.
void printGrouped(Printer& P, int code, Rows rows, const Key& key, bool perTerritory, bool oneMo, bool smo);

void printPass(Printer& P, int code, const Rows& range, int pass) {
  int c = code;
  // Under attachment 2 or 4, role part 1 and the whole range lose the insurer breakdown, while
  // part 2 keeps it. For code 614 the passes run as 612 for pass 1, 614 for pass 2 and 612 for
  // pass 3.
  const bool att = P.attachment == 2 || P.attachment == 4;
  if ((code == 614 && att && (pass == 1 || pass == 3))) c = 612;
  if ((code == 623 && att && (pass == 1 || pass == 3))) c = 622;
  if ((code == 633 && att && (pass == 1 || pass == 3))) c = 632;
  // Marks where this pass begins, so that only its own rows are converted below.
  const size_t before = P.out.size();
  printRange(P, c, range, pass);
  // Pass 3 repeats the figures of both role parts, so the parts are turned into text and only the
  // whole range stays countable. Name-only and blank rows keep their kind.
  if (pass == 1 || pass == 2)
    for (size_t i = before; i < P.out.size(); ++i)
      if (P.out[i].kind == PRow::Kind::Numbers) P.out[i].kind = PRow::Kind::Text;
}

void printGrouped(Printer& P, int code, Rows rows, const Key& key, bool perTerritory, bool oneMo, bool smo) {
  const int year = yearNow();
  bool split = false;
  // The rows must arrive with equal range keys adjacent, or one MO or contract would be printed as
  // several ranges.
  const auto ranges = runs(rows, 0, rows.size(), key);
  bool firstRange = true;
  for (const auto& [a, b] : ranges) {
    if (!firstRange) {
      P.blank();
      if (code != 611 && code != 622) {
        P.dashes();
        P.blank();
      }
    }
    firstRange = false;
    Rows range(rows.begin() + long(a), rows.begin() + long(b));
    const bool r1 = std::any_of(range.begin(), range.end(), [](const Form6Row& r) { return r.role == "1"; });
    const bool r2 = std::any_of(range.begin(), range.end(), [](const Form6Row& r) { return r.role == "2"; });
    // Up to 2012 any row of role 1 splits the range; from 2013 role 2 must be present as well. A
    // range with role 1 alone is printed in passes 1 and 3 in 2012, but as a single pass 0 in
    // 2014.
    if (r1 && (year < 2013 || r2)) {
      split = true;
      PRow title;
      title.kind = PRow::Kind::NameOnly;
      title.name = smo ? range.front().contractName : range.front().name;
      P.out.push_back(title);
      Rows one, two;
      // Everything that is not role "1" goes into the second part, so no row is lost between the
      // parts.
      for (const Form6Row& r : range) (r.role == "1" ? one : two).push_back(r);
      if (!one.empty()) printPass(P, code, one, 1);
      if (!two.empty()) printPass(P, code, two, 2);
      Rows whole = range;
      const bool att = P.attachment == 2 || P.attachment == 4;
      // The range may come ordered by role first, which would scatter contracts or insurers in the
      // combined pass. It is re-sorted by what that pass prints; codes without an order here keep
      // the incoming one.
      Key order;
      if (code == 632 || (code == 633 && att)) order = contractKey;
      else if (code == 633) order = [](const Form6Row& r) { return contractKey(r) + presence(r) + upper(r.insurerName); };
      else if (code == 623 && !att) order = [](const Form6Row& r) { return presence(r) + upper(r.insurerName); };
      // The sort is stable, so rows with equal keys keep their earlier relative order.
      if (order)
        std::stable_sort(whole.begin(), whole.end(), [&](const Form6Row& x, const Form6Row& y) { return order(x) < order(y); });
      printPass(P, code, whole, 3);
    } else {
      printPass(P, code, range, 0);
    }
    progressTick();
  }
  // Contract-side tables end here; the grand total below is made only for the MO-side ones.
  if (smo) return;
  // A grand total is always added per territory. Otherwise it needs more than one MO, and for the
  // one-line table 622 also at least one range split by role.
  if (perTerritory || (!oneMo && (split || code != 622))) {
    Rows total = rows;
    // A common code of 0 makes all rows one range under the key used below, and the common name
    // becomes its title. From 2013 the norms are cleared, so the norm cells show the summed values
    // instead of one MO's norm.
    for (Form6Row& r : total) {
      r.name = perTerritory ? S("Всего по области"_cp) : S("Всего по территории"_cp);
      r.code = 0;
      if (year >= 2013) r.norm = r.normA = r.normI = r.normM = 0;
    }
    // Code 623 is broken down by insurer, so it is ordered by presence and insurer; the others are
    // ordered by contract. Role comes first in both cases.
    std::stable_sort(total.begin(), total.end(), [code](const Form6Row& x, const Form6Row& y) {
      if (code == 623) return x.role + presence(x) + upper(x.insurerName) < y.role + presence(y) + upper(y.insurerName);
      return x.role + contractKey(x) < y.role + contractKey(y);
    });
    // The total is built by the same routine in a separate printer, so its rows can be converted
    // before they are appended. Passing perTerritory = false and oneMo = true makes the inner call
    // stop before adding a total of its own.
    Printer T{P.L, P.kind, P.attachment, P.pensioners, {}};
    printGrouped(T, code, total, [](const Form6Row& r) { return std::to_string(r.code); }, false, true, false);
    P.blank();
    P.dashes();
    P.blank();
    for (PRow& r : T.out) {
      // The range rows above already hold these amounts as numbers, so the grand total is printed
      // as text.
      if (r.kind == PRow::Kind::Numbers) r.kind = PRow::Kind::Text;
      P.out.push_back(r);
    }
  }
}

// The printed rows as report rows: numbers, numbers as text, empty texts.
std::vector<fw::ReportRow> asReportRows(const Printer& P) {
  std::vector<fw::ReportRow> out;
  const size_t w = P.L.columns.size();
  for (const PRow& p : P.out) {
    // Every report row has exactly one value per column, starting as empty text, so blank and
    // name-only rows need nothing more.
    fw::ReportRow r(w, Value(std::string()));
    if (p.kind != PRow::Kind::Blank && w > 0) r[0] = Value(p.name);
    if (p.kind == PRow::Kind::Numbers || p.kind == PRow::Kind::Text) {
      // Cell numbers start at 1 and report columns at 0, so cell c lands in column c - 1.
      for (size_t c = 2; c <= w && c < p.v.size(); ++c) {
        if (p.kind == PRow::Kind::Numbers) {
          r[c - 1] = Value(p.v[c]);
        } else {
          // Text figures get two decimals in any column that has decimals and none elsewhere:
          // 1234.5 becomes "1234.50" even if the column declares one decimal.
          const int dec = P.L.columns[c - 1].decimals != 0 ? 2 : 0;
          r[c - 1] = Value(plat::alltrim(plat::formatNumber(p.v[c], 14, dec)));
        }
      }
    }
    out.push_back(std::move(r));
  }
  return out;
}

Key byCode = [](const Form6Row& r) { return std::to_string(r.code); };
Key byFinancing = [](const Form6Row& r) { return r.financing; };

}  // namespace

PrintedRows FILLPRNSMO(int code, int kind, std::vector<Form6Row> rows, const Form6Layout& layout, int attachment,
                       bool pensioners) {
  // Ranges are formed by financing, so the caller sorts by contract beforehand. No grand total
  // follows on this side.
  Printer P{layout, kind, attachment, pensioners, {}};
  printGrouped(P, code, std::move(rows), byFinancing, false, false, true);
  return asReportRows(P);
}

PrintedRows FILLPRNLPU(int code, int kind, std::vector<Form6Row> rows, const Form6Layout& layout, int attachment,
                       bool perTerritory, bool oneMo, bool pensioners) {
  // Ranges are formed by MO code; depending on perTerritory, oneMo and the role splits, a grand
  // total may follow them.
  Printer P{layout, kind, attachment, pensioners, {}};
  printGrouped(P, code, std::move(rows), byCode, perTerritory, oneMo, false);
  return asReportRows(P);
}

namespace {

std::string territoryKey(const Form6Row& r) {
  // Both code and name take part, so rows sharing a code but naming different territories stay
  // apart.
  return std::to_string(r.patientTerritoryCode) + "|" + r.patientTerritory;
}

// Headers per `key` over sub-rows per `subKey`: between two headers an empty-text row, and each
// header converted to text once its group is done (so that the totals leave it out).
void headed(Printer& P, const Rows& rows, const Key& key, const Key& headName, const Key& subKey, const Key& subName,
            bool normCells) {
  // Equal keys must be adjacent here, while equal sub-keys may lie anywhere within their group.
  for (const auto& [a, b] : runs(rows, 0, rows.size(), key)) {
    if (a != 0) P.blank();
    PRow head = P.numbers(headName(rows[a]));
    for (size_t i = a; i < b; ++i) P.add(head, rows[i], normCells);
    const size_t at = P.out.size();
    P.out.push_back(head);
    std::vector<std::string> keys;
    for (size_t i = a; i < b; ++i)
      if (std::find(keys.begin(), keys.end(), subKey(rows[i])) == keys.end()) keys.push_back(subKey(rows[i]));
    for (const std::string& k : keys) {
      PRow sub;
      bool made = false;
      for (size_t i = a; i < b; ++i)
        if (subKey(rows[i]) == k) {
          if (!made) sub = P.numbers(subName(rows[i])), made = true;
          P.add(sub, rows[i], normCells);
        }
      P.out.push_back(sub);
    }
    P.out[at].kind = PRow::Kind::Text;
    progressTick();
  }
}

// The month of earlier care of an identified row: "Март, 2010г".
std::string treatedMonth(const Form6Row& r) {
  const std::string& d = r.treated;
  // The value starts with YYYYMM: "201003" gives month 3 and year "2010". A shorter value gives
  // month 0.
  const int month = d.size() >= 6 ? int(plat::parseNumber(d.substr(4, 2))) : 0;
  return rc::NTOCMONTH(month) + ", " + d.substr(0, 4) + S("г"_cp);
}
// Only year and month count, so any characters after the sixth do not separate rows of one month.
std::string treatedKey(const Form6Row& r) { return r.treated.substr(0, 6); }

}  // namespace

PrintedRows FILLILL1(int kind, const std::vector<Form6Row>& rows, const Form6Layout& layout) {
  // One numeric line per patient territory without sub-rows, so nothing has to be turned into
  // text.
  Printer P{layout, kind, 1, false, {}};
  for (const auto& [a, b] : runs(rows, 0, rows.size(), territoryKey)) {
    PRow r = P.numbers(rows[a].patientTerritory);
    for (size_t i = a; i < b; ++i) P.add(r, rows[i], false);
    P.out.push_back(r);
  }
  progressTick();
  return asReportRows(P);
}

PrintedRows FILLILL2(int kind, const std::vector<Form6Row>& rows, const Form6Layout& layout) {
  Printer P{layout, kind, 1, false, {}};
  headed(P, rows, territoryKey, [](const Form6Row& r) { return r.patientTerritory; }, byCode,
         [](const Form6Row& r) { return "-" + r.name; }, false);
  return asReportRows(P);
}

PrintedRows FILLPRN632(int kind, const std::vector<Form6Row>& rows, const Form6Layout& layout, bool byRole,
                       bool byTerritory, bool pensioners) {
  Printer P{layout, kind, 1, pensioners, {}};
  // The role breakdown wins over the territory one, and with neither flag the sub-rows go by
  // financing. The label must follow the same choice, as it is taken from the first row of each
  // sub-key.
  Key sub = byRole ? Key([](const Form6Row& r) { return r.role; }) : byTerritory ? Key(territoryKey) : byFinancing;
  Key label = byRole        ? Key([](const Form6Row& r) { return "-" + r.roleText; })
              : byTerritory ? Key([](const Form6Row& r) { return "-" + r.patientTerritory; })
                            : Key([](const Form6Row& r) { return "-" + r.contractName; });
  headed(P, rows, byCode, [](const Form6Row& r) { return r.name; }, sub, label, true);
  return asReportRows(P);
}

PrintedRows FILLID622(int kind, const std::vector<Form6Row>& rows, const Form6Layout& layout) {
  Printer P{layout, kind, 1, false, {}};
  // Contracts are merged here: rows need only be ordered by month of treatment, and each month
  // gives one numeric line.
  for (const auto& [a, b] : runs(rows, 0, rows.size(), treatedKey)) {
    PRow r = P.numbers("-" + treatedMonth(rows[a]));
    for (size_t i = a; i < b; ++i) P.add(r, rows[i], false);
    P.out.push_back(r);
  }
  progressTick();
  return asReportRows(P);
}

PrintedRows FILLID614(int kind, const std::vector<Form6Row>& rows, const Form6Layout& layout) {
  Printer P{layout, kind, 1, false, {}};
  for (const auto& [a, b] : runs(rows, 0, rows.size(), byFinancing)) {
    PRow head = P.numbers("-" + rows[a].contractName);
    for (size_t i = a; i < b; ++i) P.add(head, rows[i], false);
    const size_t at = P.out.size();
    P.out.push_back(head);
    P.blank();
    // The months are sought only within this contract's rows, which must be ordered by treatment
    // month inside the contract. Their count then decides whether the contract line shows figures.
    const auto months = runs(rows, a, b, treatedKey);
    for (const auto& [x, y] : months) {
      PRow m = P.numbers(" " + treatedMonth(rows[x]));
      for (size_t i = x; i < y; ++i) P.add(m, rows[i], false);
      P.out.push_back(m);
    }
    // One month says it all: the contract's line only names it.
    P.out[at].kind = months.size() == 1 ? PRow::Kind::NameOnly : PRow::Kind::Text;
    progressTick();
  }
  return asReportRows(P);
}

namespace {

// `FILLPRN625`: the insured rows under "-По СМП", the others under their own subtotal, then one row
// per MO or territory.
PrintedRows fill625(const Form6Layout& L, int kind, const Rows& rows) {
  Printer P{L, kind, 1, false, {}};
  const int w = L.columns.empty() ? 31 : L.columns[0].width;
  // Index of the subtotal currently being filled: first the insured one, later the one for rows
  // without an insurer. The rows must come with the insured first, as the presence key orders
  // them.
  size_t subtotal = 0;
  bool open = false, otherOpen = false;
  for (size_t i = 0; i < rows.size();) {
    const Form6Row& r = rows[i];
    if (!open && r.insurer != 0) {
      P.out.push_back(P.numbers(plat::padr(S("-По СМП"_cp), w)));
      subtotal = P.out.size() - 1;
      open = true;
    }
    // The first row without an insurer closes the insured subtotal as text and opens a second one.
    // Setting open as well marks that a subtotal exists for the final conversion, even when no
    // insured row came before.
    if (r.insurer == 0 && !otherOpen) {
      if (open) P.out[subtotal].kind = PRow::Kind::Text;
      P.blank();
      P.blank();
      P.out.push_back(P.numbers("-" + r.insurerName));
      subtotal = P.out.size() - 1;
      otherOpen = open = true;
    }
    size_t j = i;
    P.blank();
    PRow mo = P.numbers(r.name);
    // The run breaks on a change of presence as well as of MO, so an MO with both sorts of rows
    // gets one line in each block. The first row matches itself, so the outer loop always moves
    // forward.
    while (j < rows.size() && rows[j].code == r.code && (rows[j].insurer != 0) == (r.insurer != 0)) {
      P.add(mo, rows[j], false);
      P.add(P.out[subtotal], rows[j], false);
      ++j;
    }
    P.out.push_back(mo);
    i = j;
  }
  // Converts the last subtotal still numeric; the MO lines below it carry the countable figures.
  if (open) P.out[subtotal].kind = PRow::Kind::Text;
  return asReportRows(P);
}

// `FILLPRN626`: one row per insurer, the insured also under "-По СМП".
PrintedRows fill626(const Form6Layout& L, int kind, const Rows& rows) {
  Printer P{L, kind, 1, false, {}};
  const int w = L.columns.empty() ? 31 : L.columns[0].width;
  size_t subtotal = 0;
  bool open = false;
  std::vector<int> seen;
  for (const Form6Row& r : rows) {
    // Rows of one insurer need not be adjacent: the first one triggers the line, the inner loop
    // gathers the rest, and later ones are skipped.
    if (std::find(seen.begin(), seen.end(), r.insurer) != seen.end()) continue;
    seen.push_back(r.insurer);
    if (r.insurer != 0 && !open) {
      P.out.push_back(P.numbers(plat::padr(S("-По СМП"_cp), w)));
      subtotal = P.out.size() - 1;
      open = true;
    }
    PRow s = P.numbers((r.insurer != 0 ? " " : "-") + r.insurerName);
    for (const Form6Row& x : rows)
      if (x.insurer == r.insurer) {
        P.add(s, x, false);
        // Rows without an insurer go into their own line alone and stay out of the insured
        // subtotal.
        if (r.insurer != 0) P.add(P.out[subtotal], x, false);
      }
    P.out.push_back(s);
  }
  if (open) P.out[subtotal].kind = PRow::Kind::Text;
  return asReportRows(P);
}

void sortBy(Rows& rows, const Key& key) {
  progressClock();
  // Ties keep their earlier order, so callers can sort an already ordered list by a coarser key.
  // The key is rebuilt for every comparison.
  std::stable_sort(rows.begin(), rows.end(), [&](const Form6Row& a, const Form6Row& b) { return key(a) < key(b); });
}

// The shared locals of form 6's tables: the run and the choices, the filled tables by number,
// the items offered {table, name number} and the tables made.
struct TablesRun {
  TablesRun(const Form6Run& r, int fin, int attach) : run(r), financing(fin), attachment(attach) {}
  const Form6Run& run;
  const int financing;
  int attachment;
  int year = 0;
  bool att = false, lter = false;
  int vid = 0;
  std::map<int, PrintedRows> tables;
  Rows rows;
  int context = 2;
  std::vector<std::pair<int, int>> items;  // {table, name number}
  std::vector<SvodTable> out;
  PrintedRows lpu(int code, const Rows& r) const {
    return FILLPRNLPU(code, vid, r, run.layout, attachment, lter, run.oneMo, run.pensioners);
  }
};

// The identified earlier care: by contract into table `byContract`, by treated into `byTreated`.
void identifiedTables(TablesRun& x, int byContract, int byTreated) {
  // One copy is sorted twice, because the first table needs months inside contracts and the second
  // needs months across all contracts.
  Rows id = x.run.identified;
  sortBy(id, [](const Form6Row& r) { return contractKey(r) + r.treated; });
  x.tables[byContract] = FILLID614(x.vid, id, x.run.layout);
  sortBy(id, [](const Form6Row& r) { return r.treated; });
  x.tables[byTreated] = FILLID622(x.vid, id, x.run.layout);
}

// Financing 1 (the insured): one MO's tables, or the contracts', insurers' and MOs' tables.
void insuredTables(TablesRun& x) {
  const Form6Run& run = x.run;
  const Rows& rows = x.rows;
  std::map<int, PrintedRows>& tables = x.tables;
  const int vid = x.vid, attachment = x.attachment;
  // The context selects the set of grouping names: 1 per territory, 3 for a single MO, 2
  // otherwise. The name numbers in items refer to that set.
  x.context = x.lter ? 1 : run.oneMo ? 3 : 2;
  if (run.oneMo) {
    tables[1] = x.lpu(622, rows);
    tables[2] = x.lpu(632, rows);
    tables[3] = x.lpu(633, rows);
    x.items = {{1, 1}, {2, 2}, {3, 3}};
    if (!run.identified.empty()) {
      identifiedTables(x, 4, 5);
      x.items.push_back({4, 4});
      x.items.push_back({5, 5});
    }
  } else {
    tables[3] = x.lpu(622, rows);
    Rows byContract = rows;
    sortBy(byContract, [](const Form6Row& r) { return contractKey(r) + r.role + upper(r.name); });
    // When attached, the contract breakdown gives way to the one that also lists insurers.
    tables[6] = x.lpu(x.att ? 633 : 632, rows);
    tables[1] = FILLPRNSMO(611, vid, byContract, run.layout, attachment, run.pensioners);
    tables[2] = FILLPRNSMO(612, vid, byContract, run.layout, attachment, run.pensioners);
    Rows byInsurer = rows;
    // Role precedes presence, so each role part is contiguous and lists its insurers before the
    // rows without one.
    sortBy(byInsurer, [](const Form6Row& r) { return contractKey(r) + r.role + presence(r) + upper(r.insurerName); });
    tables[4] = FILLPRNSMO(614, vid, byInsurer, run.layout, attachment, run.pensioners);
    x.items = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 6}};
    if (!run.identified.empty()) {
      identifiedTables(x, 5, 7);
      // The list is replaced rather than extended, so that tables 5 and 7 are offered in numeric
      // order.
      x.items = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};
    }
  }
}

// Financing 2 (the uninsured): the MOs' tables, and by presence unless one MO or attached.
void uninsuredTables(TablesRun& x) {
  const Form6Run& run = x.run;
  const Rows& rows = x.rows;
  const bool att = x.att;
  x.context = x.lter && !run.oneMo && !att ? 1 : 2;
  x.tables[1] = x.lpu(622, rows);
  x.tables[2] = x.lpu(623, rows);
  x.items = {{1, 1}, {2, 2}};
  if (!run.oneMo && !att) {
    Rows r3 = rows;
    sortBy(r3, [](const Form6Row& r) { return presence(r) + upper(r.name); });
    x.tables[3] = fill625(run.layout, x.vid, r3);
    x.items.push_back({3, 3});
  }
}

// All financing: the MOs' tables, by insurer and by presence unless attached.
void allTables(TablesRun& x) {
  const Form6Run& run = x.run;
  const Rows& rows = x.rows;
  std::map<int, PrintedRows>& tables = x.tables;
  std::vector<std::pair<int, int>>& items = x.items;
  const bool att = x.att, lter = x.lter;
  const int vid = x.vid;
  x.context = lter ? 1 : 2;
  tables[1] = x.lpu(622, rows);
  // Per territory, table 2 is not made and table 3 takes over the contract breakdown.
  if (!lter) {
    tables[2] = x.lpu(632, rows);
    tables[3] = x.lpu(633, rows);
  } else {
    tables[3] = x.lpu(att ? 633 : 632, rows);
  }
  if (!att) {
    Rows r4 = rows;
    sortBy(r4, [](const Form6Row& r) { return presence(r) + upper(r.insurerName); });
    tables[4] = fill626(run.layout, vid, r4);
    if (!run.oneMo) {
      Rows r5 = rows;
      sortBy(r5, [](const Form6Row& r) { return presence(r) + upper(r.name); });
      tables[5] = fill625(run.layout, vid, r5);
    }
  }
  if (lter) {
    // The table number goes into the file name and the second number picks the grouping name. So
    // table 3 is saved as SVOD3.TXT but takes name 4, while tables 4 and 5 take names 2 and 3.
    items = {{1, 1}, {3, 4}};
    if (!att) items.push_back({4, 2}), items.push_back({5, 3});
  } else {
    items = {{1, 1}, {2, 2}, {3, 3}};
    if (!att) items.push_back({4, 4});
    if (!run.oneMo && !att) items.push_back({5, 5});
  }
}

// One table of the output: its rows under the layout with the first column named.
void makeTable(TablesRun& x, int t, const std::string& ext, const std::string& name, const std::string& title,
               PrintedRows printed) {
  const Form6Run& run = x.run;
  // The columns are copied because the first heading differs from table to table, while the run's
  // layout is shared by all of them.
  std::vector<fw::ReportColumn> cols = run.layout.columns;
  if (!cols.empty()) cols[0].heading = S("Наименование "_cp) + name;
  SvodTable st;
  st.item = S("Сводный отчет в разрезе "_cp) + name;
  st.fileName = "SVOD" + std::to_string(t) + ext;
  st.report = fw::MYGENER1(title, run.layout.upper, run.layout.lower, cols, printed, "");
  x.out.push_back(std::move(st));
}
std::string titled(const TablesRun& x, const std::string& name) {
  return x.run.layout.title + ";" + S("( в разрезе "_cp) + name + " )";
}

// The items offered, each under its grouping's name.
void groupedTables(TablesRun& x) {
  const std::vector<std::string> names = groupingNames(x.context, x.financing, x.attachment, x.year);
  for (const auto& [t, nameNo] : x.items) {
    auto it = x.tables.find(t);
    // An item is left out silently when its table was not made or the name set is too short. Name
    // numbers start at 1.
    if (it == x.tables.end() || size_t(nameNo) > names.size()) continue;
    const std::string& name = names[size_t(nameNo - 1)];
    makeTable(x, t, ".TXT", name, titled(x, name), it->second);
  }
}

// Paraclinic care by the patients' territories.
void patientTerritoryTables(TablesRun& x) {
  const Form6Run& run = x.run;
  const bool lter = x.lter;
  const int vid = x.vid;
  const std::string ter = lter ? S("терр."_cp) : std::string();
  Rows byPatients = x.rows;
  sortBy(byPatients, [](const Form6Row& r) { return upper(r.patientTerritory) + "|" + upper(r.name); });
  const std::string n1 = S("территорий пациентов"_cp);
  makeTable(x, 1, ".ILL", n1, titled(x, n1), FILLILL1(vid, byPatients, run.layout));
  // For one MO outside the territory mode, a breakdown by MO would add nothing, so only the first
  // table is made.
  if (lter || !run.oneMo) {
    const std::string n2 = S("терр.пациентов, "_cp) + ter + S("МО"_cp);
    makeTable(x, 2, ".ILL", n2, titled(x, n2), FILLILL2(vid, byPatients, run.layout));
    Rows byMo = byPatients;
    // The printer groups by MO, so the MO name must now lead and the territory follow.
    sortBy(byMo, [](const Form6Row& r) { return r.name + r.patientTerritory; });
    const std::string n3 = ter + S("МО, терр.пациентов"_cp);
    makeTable(x, 3, ".ILL", n3, titled(x, n3), FILLPRN632(vid, byMo, run.layout, false, true, run.pensioners));
  }
}

// The paraclinic care of the territory's settlements by the MOs that gave it.
void settlementTable(TablesRun& x) {
  const Form6Run& run = x.run;
  Rows t = run.territoryRows;
  sortBy(t, [](const Form6Row& r) { return r.patientTerritory + "|" + r.name; });
  const std::string heading = S("территорий МО, МО"_cp);
  const std::string name = S("терр.МО, МО (по пациентам выбр.терр.)"_cp);
  // Number 4 keeps the file name clear of the .ILL tables 1 to 3 of the patients' territories,
  // which the same run may also produce.
  makeTable(x, 4, ".ILL", heading, run.layout.title + ";" + S(" в разрезе "_cp) + name + " )",
            FILLILL2(x.vid, t, run.layout));
  // makeTable built the menu item from the short heading; it is replaced by the fuller name, which
  // must happen while this table is still the last one.
  x.out.back().item = S("Сводный отчет в разрезе "_cp) + name;
}

}  // namespace

std::vector<SvodTable> form6Tables(const Form6Run& run, int financing, int attachment) {
  const int year = yearNow();
  // From 2013 attachment 4 is handled as 3. This must come before the attached flag is set, so
  // that year's tables get the unattached breakdowns.
  if (attachment == 4 && year >= 2013) attachment = 3;
  TablesRun x(run, financing, attachment);
  x.year = year;
  x.att = attachment == 2 || attachment == 4;
  x.lter = settings().lter;
  x.vid = run.kind;
  x.rows = run.rows;
  if (financing == 1) insuredTables(x);
  else if (financing == 2) uninsuredTables(x);
  else allTables(x);
  // Without rows the tables filled above are not offered. The settlement table depends on its own
  // row list and can appear even then.
  if (!x.rows.empty()) groupedTables(x);
  if (x.vid == 3 && !x.rows.empty()) patientTerritoryTables(x);
  if (!run.territoryRows.empty()) settlementTable(x);
  // The result is a member of a local object, which would be copied without the explicit move.
  return std::move(x.out);
}

void PREPORT6(const Form6Run& run, int financing, int attachment) {
  std::vector<SvodTable> tables;
  // Opened before the tables are built, since the printers and sorts report their progress as they
  // go.
  ProgressWindow w;
  tables = form6Tables(run, financing, attachment);
  offerTables(tables, 6);
}

}  // namespace rp
