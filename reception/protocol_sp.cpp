// reception/protocol_sp.cpp: the protocol tables of ambulance receives (`IMPSP`: the per-capita
// section I, the tariff section II, the volume tables, section III and the combined volume table)
// and of paraclinic receives (`IMPPCLINIC`: a section per purpose and over-base flag and the
// register of accounts).
#include <algorithm>

#include "checks/tarex.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "reception/protocol.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"

namespace rc {

using namespace plat::text::literals;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// Row-to-value rules shared by the column builders below, which take them plain or wrapped in
// earlier(), so that a count and the "earlier period" count beside it read the same field.
const ColumnRule kVisit = [](const LdatRow& r) { return r.visit; };
const ColumnRule kSumK = [](const LdatRow& r) { return r.sumK; };
const ColumnRule kSumma = [](const LdatRow& r) { return r.summa; };
ColumnSpec name(std::string h, int w) { return nameColumn(std::move(h), w); }
ColumnSpec count(std::string h, int w, ColumnRule rule, bool drop = false) {
  return countColumn(std::move(h), w, std::move(rule), drop);
}
ColumnSpec sum(std::string h, int w, ColumnRule rule, bool drop = false) {
  return sumColumn(std::move(h), w, std::move(rule), drop);
}

// ---- ambulance ----------------------------------------------------------------------------------

// Section I: per-capita financing, a row per insurer of `PCNT`.
std::vector<ColumnSpec> perCapitaColumns(bool oneDecimal) {
  // The column rules stay empty because the rows come ready from perCapitaRows, not from adding
  // LDAT rows. `oneDecimal` gives the headcount one digit after the point; IMPSP sets it for years
  // from "2023" on.
  return {name(S("Наименование СМО"_cp), 30),
          ColumnSpec{S("Численность|обслуживаемого|населения"_cp), 14, oneDecimal ? 1 : 0, true, true, false, {}},
          ColumnSpec{S("Подушевой|норматив|финансирования"_cp), 14, 2, true, false, false, {}},
          sum(S("Сумма|подушевого|финансирования"_cp), 14, {}),
          ColumnSpec{S("Доп.тариф|за счет|МБТ ФФОМС|(индикативы)"_cp), 14, 2, true, true, true, {}},
          sum(S("Сумма|за счет|МБТ ФФОМС|(индикативы)"_cp), 14, {}, true),
          sum(S("Итого"_cp), 14, {}, true)};
}

// Section II: calls and sums by the call tariff.
std::vector<ColumnSpec> tariffColumns() {
  // IMPSP puts a heading over columns 4 and 5 by number, so a column inserted before them must
  // shift that heading too.
  return {name(S("Наименование СМО / СМП"_cp), 30),
          count(S("Кол-во|вызовов"_cp), 8, kVisit),
          sum(S("Сумма"_cp), 14, kSumK),
          count(S("Кол-во|вызовов"_cp), 8, earlier(kVisit), true),
          sum(S("Сумма"_cp), 14, earlier(kSumK), true)};
}

// The brigade of a call: doctor's (SP_SPEC 1, 10, 3), feldsher's (KVAL "Ф", tested first), or a
// special brigade.
bool feldsher(const LdatRow& r) { return r.kval.rfind(S("Ф"_cp), 0) == 0; }
bool doctors(const LdatRow& r) {
  return !feldsher(r) && (r.spSpec == 1 || r.spSpec == 10 || r.spSpec == 3);
}
// Whatever is neither feldsher's nor doctor's, so the three classes never overlap and their
// columns add up to the total. A row with KVAL "Ф" and SP_SPEC 2 is a feldsher's call: it does not
// reach the cardiology column.
bool special(const LdatRow& r) { return !feldsher(r) && !doctors(r); }
ColumnRule specialOf(int spSpec) {
  // `spSpec` is captured by value because the rule lives on in the column after this call has
  // returned.
  return [spSpec](const LdatRow& r) { return special(r) && r.spSpec == spSpec ? r.visit : 0.0; };
}

// The volume table of an evacuation MO.
std::vector<ColumnSpec> evacuationVolumeColumns() {
  // Here SP_SPEC alone decides: 7 goes to the first brigade column and any other value to the
  // second, so the two add up to the total and KVAL plays no part.
  return {name(S("Наименование СМО / СМП"_cp), 30),
          count(S("Всего"_cp), 8, kVisit),
          count(S("Реанимац|бригада"_cp), 8, [](const LdatRow& r) { return r.spSpec == 7 ? r.visit : 0.0; }),
          count(S("Специал.|бригада"_cp), 8, [](const LdatRow& r) { return r.spSpec != 7 ? r.visit : 0.0; }),
          count(S("В т.ч.|кол.выз.|ранее|отч.пер."_cp), 8, earlier(kVisit), true)};
}

// The volume table of ambulance brigades.
std::vector<ColumnSpec> brigadeVolumeColumns() {
  // Columns 6 to 9 break down column 5 for SP_SPEC 2, 6, 5 and 9. A special brigade with another
  // speciality, say 4, counts in columns 2 and 5 and in none of the four.
  return {name(S("Наименование СМО / СМП"_cp), 30),
          count(S("Всего"_cp), 8, kVisit),
          count(S("Врачеб. |бригада"_cp), 8, [](const LdatRow& r) { return doctors(r) ? r.visit : 0.0; }),
          count(S("Фельдш. |бригада"_cp), 8, [](const LdatRow& r) { return feldsher(r) ? r.visit : 0.0; }),
          count(S("Специал.|бригада"_cp), 8, [](const LdatRow& r) { return special(r) ? r.visit : 0.0; }),
          count(S("Кардиол.|бригада"_cp), 8, specialOf(2)),
          count(S("Реанимац|бригада"_cp), 8, specialOf(6)),
          count(S("Невролог|бригада"_cp), 8, specialOf(5)),
          count(S("Педиатр.|бригада"_cp), 8, specialOf(9), true),
          count(S("В т.ч.|кол.выз.|ранее|отч.пер."_cp), 8, earlier(kVisit), true)};
}

}  // namespace

// Lays out the report in up to two passes over LDAT: rows without a tariff date, then rows with
// one. Each pass ends with its own volume table; section III and the combined table follow when
// per-capita rows were collected. A `variant` of 0 or 1 keeps the rows with that OVER_MZ, 2 keeps
// both.
bool IMPSP(const std::string& file, const std::vector<std::string>& header,
           const plat::Date& firstDay, const plat::Date& /*lastDay*/, int variant) {
  auto& ws = su::workspace();
  auto& l = ws.at("LDAT");
  // Asked before the OVER_MZ filter is set below, so the result does not depend on whether the
  // chosen variant has rows.
  const bool any = ldatHasRows();
  ProtocolReport rep(header);
  orderLoaddat2("If(Empty(Date_Tar), \"1\", \"2\")");
  if (variant != 2) l.setFilter("OVER_MZ = " + std::to_string(variant));
  const int mo = receiveMo();
  const bool fromYear2023 = su::CSETYEAR >= "2023";

  // Kind of tariff: the first row with a tariff date names the speciality.
  bool tariffRows = false, tlt = false;
  for (l.goTop(); !l.eof(); l.skip()) {
    LdatRow r = LdatRow::read(l);
    if (!r.dateTar) continue;
    tariffRows = true;
    tlt = r.has("{TLT=1}");
    break;
  }
  // The first dated row speaks for the whole table. With no dated row both flags stay false, so
  // the brigade layout is used and pass 2 does not run.
  const bool evacuation = tariffRows && !tlt;

  SectionThree three;
  // Sized by the brigade columns whatever `volumeCols` is: rows are added only when `tlt` is set,
  // and that rules out the evacuation layout.
  Settlement combined(brigadeVolumeColumns().size());
  const auto volumeCols = evacuation ? evacuationVolumeColumns() : brigadeVolumeColumns();
  const std::string volumeTitle =
      evacuation ? S("|В том числе по объемам, оказанным выездными бригадами при проведении мед. эвакуации (консультации)"_cp)
                 : S("|В том числе по объемам оказанной скорой медицинской помощи"_cp);
  // The numbers are column numbers counted from 1, the name column being 1. The upper brigade
  // group lists 6, the first column of the lower group, but not 7 to 9. The groups must change
  // together with the column lists.
  auto volumeGroups = [&](std::vector<fw::HeadingGroup>& upper, std::vector<fw::HeadingGroup>& lower) {
    if (evacuation) {
      upper = {{S("Количество вызовов выездных бригад при проведении мед. эвакуации (консультации)"_cp), {2, 3, 4}}};
      lower = {};
    } else {
      upper = {{S("Количество вызовов бригад скорой помощи"_cp), {2, 3, 4, 5, 6}}};
      lower = {{S("В том числе"_cp), {6, 7, 8, 9}}};
    }
  };

  // Variant 1 starts at pass 2, so it has neither the per-capita section nor the volumes of
  // undated rows. If it has no dated row either, the loop ends at once and no section is laid out.
  for (int pass = (variant == 1 ? 2 : 1); pass <= 2; ++pass) {
    if (pass == 2 && !tariffRows) break;
    // New accumulators for each pass keep the volumes of the two sections apart, while `three` and
    // `combined` live outside the loop to gather both.
    Settlement volume(volumeCols.size());
    Settlement tariffs(tariffColumns().size());
    if (pass == 1) {
      const double tariff = chk::FSEEKTARPF(1, mo, firstDay);
      if (tariff != 0) {
        // The callback hands each insurer's per-capita total to section III while the rows are
        // built. This has to happen in pass 1, since pass 2 adds tariff sums only to a section III
        // that is already begun.
        std::vector<fw::ReportRow> rows = perCapitaRows(
            1, tariff, {chk::FSEEKTARPF(10, mo, firstDay)},
            [&](const std::string& n, double total, int insurer) { if (tlt) three.perCapita(n, total, insurer); });
        rep.table(S("|Раздел I|По подушевому финансированию"_cp), {}, {}, perCapitaColumns(fromYear2023),
                  std::move(rows));
      }
    }
    for (l.goTop(); !l.eof(); l.skip()) {
      LdatRow r = LdatRow::read(l);
      // Pass 1 keeps rows without a tariff date, pass 2 those with one. A row with no visits is
      // skipped in both, so its sum is not counted either.
      if (r.dateTar != (pass == 2) || r.visit == 0) continue;
      if (pass == 2) {
        tariffs.add(tariffColumns(), r);
        if (!three.empty()) three.add(r, r.sumK);
      }
      volume.add(volumeCols, r);
      // Takes the rows of both passes, so the combined table shows undated and dated calls
      // together.
      if (tlt) combined.add(brigadeVolumeColumns(), r);
    }
    if (pass == 2) {
      const std::string title =
          evacuation ? S("|По тарифам за вызов выездной бригады при проведении мед. эвакуации (консультации)"_cp)
                     : S("|Раздел II|По тарифам за вызов бригады скорой медицинской помощи"_cp);
      rep.settlement(title, {{S("В том числе ранее отч.пер."_cp), {4, 5}}}, {}, tariffColumns(), tariffs);
    }
    std::vector<fw::HeadingGroup> upper, lower;
    volumeGroups(upper, lower);
    rep.settlement(volumeTitle, upper, lower, volumeCols, volume);
  }
  // `three` is filled only by the per-capita callback and then by pass 2, so without per-capita
  // rows both closing tables are left out, even if `combined` has gathered calls.
  if (!three.empty()) {
    three.layOut(rep);
    rep.settlement(S("|В том числе по объемам оказанной скорой медицинской помощи"_cp),
                   {{S("Количество вызовов бригад скорой помощи"_cp), {2, 3, 4, 5, 6}}},
                   {{S("В том числе"_cp), {6, 7, 8, 9}}}, brigadeVolumeColumns(), combined);
  }
  rep.show(file);
  return any;
}

// ---- paraclinic ---------------------------------------------------------------------------------

namespace {

// The trimmed comment of a purpose at place 10 (`PURP`, key "10" + purpose).
std::string purposeComment(const std::string& purpose) {
  // A missing PURP, one without an index, or an unknown purpose gives an empty text, which callers
  // print as an empty title. The purpose is padded to two places to fit the key: "5" is sought as
  // "105 ", "22" as "1022".
  auto* purp = su::workspace().find("PURP");
  if (!purp || purp->orderCount() == 0) return {};
  plat::db::PositionGuard keep(*purp);
  purp->setOrder(1);
  if (!purp->seekKey("10" + plat::padr(purpose, 2))) return {};
  return plat::alltrim(purp->get("COMMENT").text());
}

bool caop(const LdatRow& r) { return r.has("{CAOP=1}"); }

std::vector<ColumnSpec> paraclinicColumns() {
  // The column of additional costs has no source among the row's fields, so it adds up zeros and
  // is there for the form.
  const ColumnRule none = [](const LdatRow&) { return 0.0; };
  return {name(S("Наименование СМО / СМП"_cp), 33),
          count(S("Кол-во|обследований"_cp), 6, kVisit, true),
          sum(S("б/инд"_cp), 7, kSumma, true),
          sum(S("с/инд"_cp), 7, kSumK, true),
          sum(S("в части|доп.|затрат"_cp), 7, none, true),
          count(S("Кол-во|обследований"_cp), 6, earlier(kVisit), true),
          sum(S("б/инд"_cp), 7, earlier(kSumma), true),
          sum(S("с/инд"_cp), 7, earlier(kSumK), true),
          count(S("Кол-во|обслед."_cp), 7, [](const LdatRow& r) { return caop(r) ? r.visit : 0.0; }, true),
          sum(S("Сумма"_cp), 7, [](const LdatRow& r) { return caop(r) ? r.sumK : 0.0; }, true)};
}

// Purposes 22 to 31 fill columns 2 to 11, each headed by its PURP comment. A row with another
// purpose counts in the total, column 12, but in no purpose column. Columns 13 to 15 are parts of
// that total and may overlap, so they must not be added to it.
std::vector<ColumnSpec> paraclinicRegisterColumns() {
  std::vector<ColumnSpec> c{name(S("Наименование догов.СМО,СМП"_cp), 33)};
  for (int p = 22; p <= 31; ++p) {
    // Made inside the loop and captured by value, so each column tests its own purpose.
    const std::string purpose = std::to_string(p);
    c.push_back(sum(purposeComment(purpose), 14,
                    [purpose](const LdatRow& r) { return r.purposeIs(purpose) ? r.sumK : 0.0; }, true));
  }
  c.push_back(sum(S("Всего"_cp), 14, kSumK, true));
  c.push_back(sum(S("В т.ч.сумма|по МП,оказанн.|ранее отч.пер."_cp), 14, earlier(kSumK), true));
  c.push_back(sum(S("В т.ч.сумма|по МП|сверх БП ОМС"_cp), 14,
                  [](const LdatRow& r) { return r.overBase != 0 ? r.sumK : 0.0; }, true));
  c.push_back(sum(S("В т.ч.сумма|по МП|в ЦАОП"_cp), 14,
                  [](const LdatRow& r) { return caop(r) ? r.sumK : 0.0; }, true));
  return c;
}

}  // namespace

// One pass with a control break: rows gather in `section` until the purpose or over-base flag
// changes, then the section is laid out, while `reg` gathers every accepted row for the closing
// register.
bool IMPPCLINIC(const std::string& file, const std::vector<std::string>& header, int variant) {
  auto& l = su::workspace().at("LDAT");
  const bool any = ldatHasRows();
  ProtocolReport rep(header);
  // The break below depends on this order. If rows of one purpose and flag were not adjacent, they
  // would be split over several sections with the same title.
  restoreLdat();  // the first order: over-base flag, purpose first
  const auto cols = paraclinicColumns();
  const auto regCols = paraclinicRegisterColumns();
  Settlement reg(regCols.size());
  Settlement section(cols.size());
  std::string purpose;
  // -1 differs from a flag of 0, so the first row opens its section even when its purpose is
  // blank.
  int overBase = -1;
  // Titles the section from `purpose` and `overBase`, so it must run before they take the next
  // row's values. The call at the first row finds an empty section and returns.
  auto layOut = [&] {
    if (section.empty()) return;
    std::string title = S("|Расчетная ведомость по паракл.услугам '"_cp) + purposeComment(purpose) + "'";
    if (overBase != 0) title += S(" сверх БП ОМС"_cp);
    rep.settlement(title,
                   {{S("Сумма"_cp), {3, 4, 5}},
                    {S("В т.ч. за МП,|оказанную ранее|отч.периода"_cp), {6, 7}},
                    {S("В т.ч. за МП,|оказанную в ЦАОП"_cp), {9, 10}}},
                   {{S("Сумма"_cp), {7, 8}}}, cols, section);
    section = Settlement(cols.size());
  };
  for (l.goTop(); !l.eof(); l.skip()) {
    LdatRow r = LdatRow::read(l);
    if (variant != 2 && r.overMz != variant) continue;
    // The test is on the sum here, not on visits as in IMPSP: a row with visits but a zero sum
    // adds nothing to the counts.
    if (r.sumK == 0) continue;
    if (r.purpose != purpose || r.overBase != overBase) {
      layOut();
      purpose = r.purpose;
      overBase = r.overBase;
    }
    section.add(cols, r);
    reg.add(regCols, r);
  }
  // The last section has no following row to trigger the break.
  layOut();
  std::vector<int> purposeCols;
  // The ten purpose columns, 22 to 31, which paraclinicRegisterColumns places right after the
  // name.
  for (int c = 2; c <= 11; ++c) purposeCols.push_back(c);
  rep.settlement(S("|Реестр счетов по оплате мед.услуг в параклинике"_cp), {{S("Сумма"_cp), purposeCols}}, {},
                 regCols, reg);
  rep.show(file);
  return any;
}

}  // namespace rc
