// reception/protocol.cpp: what every protocol builder shares: the summary row, the column tables,
// the settlement rows with their order and contract grouping (`FILLPRN633`), the composite report
// with its viewer call and clean-up, the temporary order LOADDAT2, and the builders' registration.
#include "reception/protocol.hpp"

#include <algorithm>
#include <map>

#include "framework/viewer.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "reception/driver.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"

namespace rc {

using namespace plat::text::literals;
using plat::Value;

namespace {

// A missing field, or one that holds no number, reads as 0, so one reader serves registers with
// different fields. A misspelt field name therefore gives zeros and no error.
double num(const plat::db::WorkArea& a, std::string_view name) {
  const int p = a.fieldPos(name);
  if (p <= 0) return 0;
  const Value v = a.get(p);
  return v.isNumber() ? v.number() : 0;
}
std::string text(const plat::db::WorkArea& a, std::string_view name) {
  const int p = a.fieldPos(name);
  if (p <= 0) return {};
  const Value v = a.get(p);
  return v.isText() ? v.text() : std::string();
}
bool dateFilled(const plat::db::WorkArea& a, std::string_view name) {
  const int p = a.fieldPos(name);
  if (p <= 0) return false;
  const Value v = a.get(p);
  return v.isDate() && !v.date().empty();
}

// The parameter texts of the specialities met during one builder run, by code.
std::map<int, std::string>& specCache() {
  // The map is static and outlives a run. The ProtocolReport constructor clears it, so a builder
  // has to construct its report before it reads the first row, or it would work with texts of the
  // previous run.
  static std::map<int, std::string> cache;
  return cache;
}

std::string specialityText(int code) {
  auto& cache = specCache();
  if (auto it = cache.find(code); it != cache.end()) return it->second;
  std::string t;
  // Without DOC, without an order on it or without a matching key the text stays empty. The empty
  // text is cached too, so a code that was not found is not sought again in the same run.
  if (auto* doc = su::workspace().find("DOC")) {
    plat::db::PositionGuard keep(*doc);
    if (doc->orderCount() > 0) {
      doc->setOrder(1);
      // The key is the code right-aligned to four characters, 76 giving two blanks and "76", and
      // has to agree with the expression of the first order.
      if (doc->seekKey(plat::formatNumber(double(code), 4, 0)))
        t = plat::rtrim(doc->get("PARAM_EX").text());
    }
  }
  cache[code] = t;
  return t;
}

}  // namespace

LdatRow LdatRow::read(plat::db::WorkArea& l) {
  LdatRow r;
  auto i = [&](const char* f) { return int(num(l, f)); };
  r.place = i("PLACE");
  r.nppSmo = i("NPPSMO");
  r.nppDoctor = i("NPPDOCTOR");
  r.nppLpu = i("NPPLPU");
  r.attach = i("ATTACH");
  r.pr = i("PR");
  r.purpose = text(l, "PURPOSE");
  r.smoName = text(l, "SMO_NAME");
  // The contract code loses its padding because it is later compared whole with "-1" and with the
  // codes of rows already collected.
  r.smofin = plat::rtrim(text(l, "SMOFIN"));
  r.kval = text(l, "KVAL");
  r.dateTar = dateFilled(l, "DATE_TAR");
  r.dateLech = dateFilled(l, "DATE_LECH");
  r.overMz = i("OVER_MZ");
  r.mutFd = i("MUT_FD");
  r.dispTyp = i("DISP_TYP");
  r.dispOplat = i("DISP_OPLAT");
  r.dispPre = i("DISP_PRE");
  r.detail = i("DETAIL");
  r.spSpec = i("SP_SPEC");
  r.ksgSluch = i("KSG_SLUCH");
  r.hmpId = i("HMP_ID");
  r.modelId = i("MODEL_ID");
  r.overBase = i("OVER_BASE");
  r.prNov = i("PR_NOV");
  r.spec1t = i("SPEC1_T");
  r.obrVis = i("OBR_VIS");
  r.pOtk = i("P_OTK");
  r.visit = num(l, "VISIT");
  r.bedDay = num(l, "BED_DAY");
  r.bedStat = num(l, "BED_STAT");
  r.visitStat = num(l, "VISIT_STAT");
  r.bedCare = num(l, "BED_CARE");
  r.uetAll = num(l, "UET_ALL");
  r.summa = num(l, "SUMMA");
  r.sumK = num(l, "SUM_K");
  r.sumDop = num(l, "SUM_DOP");
  r.tar1s = num(l, "TAR1_S");
  r.tar2s = num(l, "TAR2_S");
  r.sumd1v = num(l, "SUMD1_V");
  r.sumd2v = num(l, "SUMD2_V");
  r.spec = specialityText(r.nppDoctor);
  return r;
}

// The rules are not carried over: the generator gets finished cell values, and the column table
// serves both for summing and for the layout.
std::vector<fw::ReportColumn> reportColumns(const std::vector<ColumnSpec>& specs) {
  std::vector<fw::ReportColumn> out;
  for (const auto& s : specs) {
    fw::ReportColumn c;
    c.heading = s.heading;
    c.width = s.width;
    c.decimals = s.decimals;
    c.showZeros = s.showZeros;
    c.total = s.total;
    c.dropWhenEmpty = s.drop;
    out.push_back(c);
  }
  return out;
}

ColumnSpec nameColumn(std::string heading, int width) {
  return ColumnSpec{std::move(heading), width, 0, false, false, false, {}};
}
ColumnSpec countColumn(std::string heading, int width, ColumnRule rule, bool drop) {
  return ColumnSpec{std::move(heading), width, 0, true, true, drop, std::move(rule)};
}
ColumnSpec sumColumn(std::string heading, int width, ColumnRule rule, bool drop) {
  return ColumnSpec{std::move(heading), width, 2, true, true, drop, std::move(rule)};
}
ColumnRule earlier(ColumnRule rule) {
  // The closure owns the inner rule, so a temporary may be passed. The rule must not be empty,
  // since calling an empty std::function throws.
  return [rule = std::move(rule)](const LdatRow& r) { return r.dateLech ? rule(r) : 0.0; };
}

double perCapitaSum(double tariff, double population) {
  // Rounding happens per insurer row, so totals add up the printed amounts: 10.333 times 100.1 is
  // 1034.3333 and enters as 1034.33.
  return plat::text::FROUND_(tariff * population, 2);
}

std::vector<fw::ReportRow> perCapitaRows(int pcntType, double base, const std::vector<double>& extras,
                                         const std::function<void(const std::string&, double, int)>& onRow) {
  std::vector<fw::ReportRow> rows;
  auto* pcnt = su::workspace().find("PCNT");
  if (!pcnt || pcnt->orderCount() == 0) return rows;
  const int mo = receiveMo();
  const bool fromYear2023 = su::CSETYEAR >= "2023";
  plat::db::PositionGuard keep(*pcnt);
  pcnt->setOrder(1);
  const std::string key = plat::formatNumber(double(pcntType), 2, 0) + CYEARMONTH +
                          plat::formatNumber(double(mo), 4, 0);
  // Rows of the same type, month and MO are adjacent in the first order, so the walk ends at the
  // first other key. The end of the table is tested first, so that no key is asked for behind the
  // last row.
  for (pcnt->seekKey(key); !pcnt->eof() && pcnt->currentKey(1) == key; pcnt->skip()) {
    const int insurer = int(pcnt->get("COD_SMO").number());
    const double population = pcnt->get(fromYear2023 ? "CNT_PF" : "CNT").number();
    const double s = perCapitaSum(base, population);
    // Four fixed cells, a tariff and sum pair per extra, and the total: three extras give 11
    // cells, the pairs at 4 to 9 and the total at 10. A skipped extra leaves its pair at 0, which
    // keeps the others in their columns.
    fw::ReportRow row(5 + 2 * extras.size(), Value(0.0));
    row[0] = Value(su::SEEKSMO(insurer));
    row[1] = Value(population);
    row[2] = Value(base);
    row[3] = Value(s);
    double total = s;
    bool filled = false;
    for (size_t i = 0; i < extras.size(); ++i) {
      if (extras[i] == 0) continue;
      const double e = perCapitaSum(extras[i], population);
      row[4 + 2 * i] = Value(extras[i]);
      row[5 + 2 * i] = Value(e);
      total += e;
      filled = true;
    }
    // Without an extra tariff the total cell stays 0, so a droppable total column has nothing to
    // show, while `onRow` still receives the base sum.
    if (filled) row.back() = Value(total);
    if (onRow) onRow(row[0].text(), total, insurer);
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const fw::ReportRow& a, const fw::ReportRow& b) {
    return plat::padr(a[0].text(), 60) < plat::padr(b[0].text(), 60);
  });
  return rows;
}

// ---- settlement rows ----------------------------------------------------------------------------

SettlementRow& Settlement::row(const std::string& smofin, const std::string& smoName, int nppSmo) {
  for (auto& r : rows_)
    if (r.smofin == smofin && r.nppSmo == nppSmo) return r;
  SettlementRow r;
  r.smofin = smofin;
  r.smoName = smoName;
  r.nppSmo = nppSmo;
  r.cells.assign(columns_, Value(0.0));
  r.cells[0] = Value(su::SEEKSMOFIN(smofin));
  rows_.push_back(std::move(r));
  return rows_.back();
}

void Settlement::add(const std::vector<ColumnSpec>& specs, const LdatRow& r) {
  SettlementRow& row = this->row(r.smofin, r.smoName, r.nppSmo);
  // Cell 0 holds the contract text, so summing starts at 1. A column without a rule keeps its 0.
  for (size_t c = 1; c < specs.size() && c < row.cells.size(); ++c)
    if (specs[c].rule) row.cells[c] = Value(row.cells[c].number() + specs[c].rule(r));
}

std::string settlementKey(const SettlementRow& r) {
  // Byte ranks where the literal prefixes "" and " " would sort the unidentified contract and
  // insurer 0 after the others.
  const std::string contract = r.cells.empty() || !r.cells[0].isText() ? "" : r.cells[0].text();
  return std::string(1, r.smofin == "-1" ? '0' : '1') + plat::padr(contract, 60) +
         std::string(1, r.nppSmo == 0 ? '0' : '1') + r.smoName;
}

std::vector<SettlementRow> Settlement::sorted() const {
  std::vector<SettlementRow> out = rows_;
  std::stable_sort(out.begin(), out.end(), [](const SettlementRow& a, const SettlementRow& b) {
    return settlementKey(a) < settlementKey(b);
  });
  return out;
}

void STREMPTYC(std::vector<fw::ReportRow>& rows, size_t n) {
  rows.push_back(fw::ReportRow(n, Value(std::string())));
}

void STREMPTYN(std::vector<fw::ReportRow>& rows, size_t n, size_t textCells) {
  fw::ReportRow r(n, Value(0.0));
  // With `textCells` 2 just cell 0 becomes text: 0 + 1 < 2 holds, 1 + 1 < 2 does not.
  for (size_t i = 0; i + 1 < textCells && i < n; ++i) r[i] = Value(std::string());
  rows.push_back(std::move(r));
}

std::vector<fw::ReportRow> FILLPRN633(const std::vector<SettlementRow>& rows,
                                      const std::vector<fw::ReportColumn>& columns) {
  const size_t n = columns.size();
  std::vector<fw::ReportRow> out;
  // An index and not a reference, because appending rows may move the whole vector.
  size_t header = 0;
  bool open = false;
  int count = 0, insurer = 0;
  std::string code;
  // Finishes the open contract from its code, row count and last insurer, so it has to run before
  // these are set for the next contract.
  auto close = [&] {
    if (!open) return;
    fw::ReportRow& h = out[header];
    if (count == 1) {
      // Take a code beginning "05" whose single row is insurer 5: both lines would print the same
      // numbers, so the insurer line is erased and the header keeps numeric cells, which the
      // totals line counts. For another insurer the header is blanked and the insurer line carries
      // the numbers.
      const int paying = int(plat::parseNumber(code.substr(0, 2)));
      if (insurer == paying && code != "-1") {
        out.erase(out.begin() + long(header) + 1);
      } else {
        for (size_t c = 1; c < n; ++c)
          if (h[c].isNumber()) h[c] = Value(std::string());
      }
    } else {
      for (size_t c = 1; c < n; ++c)
        if (h[c].isNumber())
          h[c] = Value(plat::alltrim(plat::formatNumber(h[c].number(), 20, columns[c].decimals)));
    }
    open = false;
  };
  for (const auto& r : rows) {
    if (!open || r.smofin != code) {
      if (open) {
        close();
        STREMPTYC(out, n);
      }
      STREMPTYN(out, n);
      out.back()[0] = Value(" - " + (r.cells[0].isText() ? r.cells[0].text() : std::string()));
      header = out.size() - 1;
      open = true;
      count = 0;
      code = r.smofin;
    }
    ++count;
    insurer = r.nppSmo;
    fw::ReportRow line(n, Value(0.0));
    line[0] = Value(plat::padr("   " + r.smoName, size_t(columns[0].width)));
    for (size_t c = 1; c < n && c < r.cells.size(); ++c) {
      line[c] = r.cells[c];
      if (r.cells[c].isNumber() && out[header][c].isNumber())
        out[header][c] = Value(out[header][c].number() + r.cells[c].number());
    }
    out.push_back(std::move(line));
  }
  close();
  return out;
}

// ---- section III ---------------------------------------------------------------------------------

void SectionThree::perCapita(const std::string& name, double sum, int insurer) {
  rows_.push_back(Row{name, sum, 0, insurer, false});
}

void SectionThree::add(const LdatRow& r, double value) {
  const bool unidentified = r.smofin == "-1";
  const int paying = unidentified ? -1 : int(plat::parseNumber(r.smofin.substr(0, 2)));
  // A per-capita row entered earlier with the same insurer number is found here, so the amounts of
  // section II are added to it under its existing name.
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& x) { return x.insurer == paying; });
  if (it == rows_.end()) {
    rows_.push_back(Row{su::SEEKSMOFIN(r.smofin), 0, 0, paying, unidentified});
    it = rows_.end() - 1;
  }
  it->total += value;
  if (r.dateLech) it->earlier += value;
}

void SectionThree::layOut(ProtocolReport& rep) const {
  std::vector<Row> s = rows_;
  std::stable_sort(s.begin(), s.end(), [](const Row& a, const Row& b) {
    return std::make_pair(a.unidentified ? 0 : 1, plat::padr(a.name, 60)) <
           std::make_pair(b.unidentified ? 0 : 1, plat::padr(b.name, 60));
  });
  std::vector<fw::ReportRow> rows;
  for (const auto& r : s) rows.push_back({Value(r.name), Value(r.total), Value(r.earlier)});
  // The columns have no rules because the rows come with finished values. The third one is dropped
  // when no amount of an earlier period was added.
  rep.table(std::string("|Раздел III (I+II)"_cp), {}, {},
            {nameColumn(std::string("Наименование СМО"_cp), 30),
             sumColumn(std::string("Объем|финансовых|средств"_cp), 14, {}),
             sumColumn(std::string("В т.ч.сумма|за МП,оказанн.|ранее отч.пер."_cp), 14, {}, true)},
            std::move(rows));
}

// ---- the composite ------------------------------------------------------------------------------

ProtocolReport::ProtocolReport(const std::vector<std::string>& header) {
  composite_.composite = true;
  composite_.lines = header;
  widest_ = header.empty() ? 0 : int(header[0].size());
  specCache().clear();
}

void ProtocolReport::table(const std::string& title, std::vector<fw::HeadingGroup> upper,
                           std::vector<fw::HeadingGroup> lower, const std::vector<ColumnSpec>& specs,
                           std::vector<fw::ReportRow> rows) {
  if (rows.empty()) return;
  const fw::ReportRecord rec =
      fw::MYGENER1(title, std::move(upper), std::move(lower), reportColumns(specs), rows, "");
  widest_ = std::max(widest_, rec.lineWidth());
  fw::FAADDTEXT(composite_, rec);
}

void ProtocolReport::settlement(const std::string& title, std::vector<fw::HeadingGroup> upper,
                                std::vector<fw::HeadingGroup> lower,
                                const std::vector<ColumnSpec>& specs, const Settlement& rows) {
  if (rows.empty()) return;
  table(title, std::move(upper), std::move(lower), specs,
        FILLPRN633(rows.sorted(), reportColumns(specs)));
}

void ProtocolReport::show(const std::string& file) {
  fw::ReportRecord rep = composite_;
  if (rep.lines.empty()) rep.lines.push_back("");
  if (int(rep.lines[0].size()) < widest_) rep.lines[0] = plat::padr(rep.lines[0], size_t(widest_));
  fw::VIEWDOC(std::string("Протокол приема данных "_cp) + file, file, {}, fw::setprnBlock(), 2, rep);
  fw::PDELTABL3();
  // This undoes the LOADDAT2 order a builder may have made, so the builders need no clean-up of
  // their own.
  restoreLdat();
  if (su::workspace().find(kSrcAlias)) su::workspace().select(kSrcAlias);
}

// ---- LDAT orders --------------------------------------------------------------------------------

namespace {
// The order files `PCRLDAT` makes for each kind of care, in order.
std::vector<std::string> ldatOrderFiles() {
  switch (NVID) {
    case 1: return {"LOADDAT1", "LOADDAT3", "LOADDAT4"};
    case 2: return {"LOADDAT1", "LOADDAT3"};
    default: return {"LOADDAT1"};
  }
}
}  // namespace

void orderLoaddat2(const std::string& key) {
  auto& l = su::workspace().at("LDAT");
  l.clearFilter();
  l.createIndex(key, su::CPATHTMP + "LOADDAT2.NTX");
}

void restoreLdat() {
  auto* l = su::workspace().find("LDAT");
  if (!l) return;
  l->clearFilter();
  l->detachIndexes();
  // The place in the list becomes the order number, so LOADDAT1 goes first and is the order
  // activated below when its file exists.
  for (const auto& f : ldatOrderFiles()) {
    const std::string path = su::CPATHTMP + f + ".NTX";
    if (plat::fs::exists(path)) l->attachIndex(path);
  }
  if (l->orderCount() > 0) l->setOrder(1);
  l->goTop();
}

int receiveMo() {
  auto* lpu = su::workspace().find("LPU");
  if (!lpu || lpu->eof()) return 0;
  const int p = lpu->fieldPos("NPP");
  return p > 0 ? int(lpu->get(p).number()) : 0;
}

bool ldatHasRows() {
  auto* l = su::workspace().find("LDAT");
  if (!l) return false;
  plat::db::PositionGuard keep(*l);
  l->clearFilter();
  // Order 0 walks the table without an index, and the filter is off, so rows hidden by either
  // still count.
  l->setOrder(0);
  l->goTop();
  return !l->eof();
}

// The names are the keys the builders are registered under. The lambdas spread the fields of a
// variant over the differing signatures: `IMPPOLSTAC` takes the variant and `lmaster` before the
// days, `IMPSP` the days first.
void registerProtocolBuilders() {
  setProtocolBuilder("IMPSP", [](const ProtocolVariant& v) {
    return IMPSP(v.file, v.header, v.firstDay, v.lastDay, v.variant);
  });
  setProtocolBuilder("IMPPCLINIC",
                     [](const ProtocolVariant& v) { return IMPPCLINIC(v.file, v.header, v.variant); });
  setProtocolBuilder("IMPPOLSTAC", [](const ProtocolVariant& v) {
    return IMPPOLSTAC(v.file, v.header, v.variant, v.lmaster, v.firstDay, v.lastDay, v.kindOfFile);
  });
}

}  // namespace rc
