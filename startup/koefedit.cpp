// startup/koefedit.cpp: VIEWKOEFTAR with its work copy, EDITTKOEF (copy and report), PSAVEKFT,
// FPOSTKOEFF, and VIEWKOEF, the territorial-coefficient screen.
#include "startup/koefedit.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "framework/browse.hpp"
#include "framework/errorhandler.hpp"
#include "framework/msgbox.hpp"
#include "framework/report.hpp"
#include "framework/viewer.hpp"
#include "platform/console/keys.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/editcommon.hpp"
#include "startup/editors.hpp"
#include "startup/globals.hpp"
#include "startup/koef.hpp"
#include "startup/lookups.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
namespace con = plat::con;
using S = std::string;

namespace {

const char* const kTkoeff = "TKOEFF";
// The work copy gets a field for each of these codes whatever the year, so every code that
// koefCodes can return must also stand here.
const int kAllCodes[] = {1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23};

int workingYear() { return int(plat::parseNumber(CSETYEAR)); }
// Both parts are zero-padded so that the results compare as text in date order, which the from and
// until limits of the columns rely on.
std::string yearMonth(int year, int month) {
  return plat::padl(std::to_string(year), 4, '0') + plat::padl(std::to_string(month), 2, '0');
}
std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }

// One column of the tariff-coefficient screen: heading, code, editable from / until (YYYYMM).
struct KoefColumn {
  std::string heading;
  int code;
  std::string from;
  std::string until;
};

// Gives the visible columns of a year, in screen order. Each code must also be in koefCodes for
// that year, or its field is neither loaded nor saved. An empty limit means no limit; `from` is
// the first editable month and `until` the first month no longer editable.
std::vector<KoefColumn> koefColumns(int year) {
  if (year < 2012)
    return {{S("Посещ|в|пол-ке"_cp), 1, "", ""},
            {S("Посещ|на|дому"_cp), 2, "", ""},
            {S("Стац.|в|пол-ке"_cp), 6, "", ""},
            {S("Стом.|по|УЕТ"_cp), 7, "", ""},
            {S("Стац.|по|к/дням"_cp), 4, "", ""},
            {S("Стац.|по|законч|случ.|МУ б/р"_cp), 5, "", ""},
            {S("Стац.|по|законч|случ.|МУ с/р"_cp), 15, CBEG15K, ""},
            {S("Стац.|по|законч|случ.|с реан"_cp), 9, CBEG9K, ""},
            {S("Пара-|клини-|ка"_cp), 10, "", ""}};
  // These four columns open the grid in 2012, 2013 and 2014; the branches below append the rest.
  std::vector<KoefColumn> first = {{S("Посещ|в|пол-|ке"_cp), 1, "", ""},
                                   {S("Посещ|на|дому"_cp), 2, "", ""},
                                   {S("Стац.|в|пол-|ке"_cp), 6, "", ""},
                                   {S("Стом.|по|УЕТ"_cp), 7, "", ""}};
  if (year <= 2013) {
    const std::string jul = "201207";
    for (KoefColumn c : std::vector<KoefColumn>{
             {S("КС по|законч|случ.|МУ б/р"_cp), 5, jul, ""},
             {S("КС по|законч|случ.|МУ с/р"_cp), 15, jul, ""},
             {S("КС по|закон|случ.|с|реан."_cp), 9, jul, ""},
             {S("Реан.|по|закон|случ."_cp), 14, jul, ""},
             {S("ДС по|законч|случ.|МУ б/р"_cp), 11, jul, ""},
             {S("ДС по|законч|случ.|МУ с/р"_cp), 12, jul, ""},
             {S("Пара-|клини-|ка"_cp), 10, "", ""}})
      first.push_back(c);
    return first;
  }
  if (year == 2014) {
    for (KoefColumn c : std::vector<KoefColumn>{
             {S("КС по|законч|случ."_cp), 5, "", ""},
             {S("ДС по|законч|случ."_cp), 11, "", ""},
             {S("Пара-|клин.|(кроме|диал.)"_cp), 10, "", ""},
             {S("Пара-|клини-|ка|Диализ"_cp), 13, "201404", ""}})
      first.push_back(c);
    return first;
  }
  // The limit is exclusive, so September 2016 is the last month that can be edited. In later
  // working years the grid still shows these columns but all their cells are closed.
  const std::string until = "201610";
  return {{S("КС|без|к/кур."_cp), 5, "", until},
          {S("КС|с  |к/кур.|(уход)"_cp), 19, "", until},
          {S("КС|с  |к/кур.|(родо-|разр.)"_cp), 20, "201508", until},
          {S("ДС всех|типов|(кроме|диал.,|ЭКО)"_cp), 6, "", until},
          {S("ДС всех|типов|гемо- |диал."_cp), 16, "", until},
          {S("ДС всех|типов|перит.|диал."_cp), 17, "", until},
          {S("ДС всех|типов|ЭКО"_cp), 18, "", until}};
}

}  // namespace

std::vector<int> koefCodes(int year) {
  if (year < 2012) return {1, 2, 6, 7, 4, 5, 15, 9, 10};
  if (year <= 2013) return {1, 2, 6, 7, 5, 15, 9, 14, 11, 12, 10};
  if (year == 2014) return {1, 2, 6, 7, 5, 11, 10, 13};
  // From 2015 this list is longer than the visible columns: 14, 11, 22 and 23 have no column and
  // get their edits through koefTwin, yet they are loaded and saved like the others.
  return {6, 16, 17, 18, 5, 14, 19, 20, 11, 22, 23};
}

std::string tkoeffField(int code) { return "KOEFF" + std::to_string(code); }

// Pairs a visible code with the hidden one that must carry the same coefficient. Code 16, for
// example, stands for place 6 with "{DIAL=1}", and its twin 22 for place 5, purpose "Д", with the
// same parameter. The pairs hold only from 2015; in earlier years 14 and 11 can be columns of
// their own.
int koefTwin(int code) {
  switch (code) {
    case 5: return 14;
    case 6: return 11;
    case 16: return 22;
    case 17: return 23;
    default: return 0;
  }
}

namespace {

// A cell of the grid as it was read: the value shown and the MO's own stored row (none when the
// value came from the common row or the default).
struct KftCellRead {
  double grid = 1;
  std::optional<double> own;
};
// What the grid held when it was read, by month and code. loadTkoeffMonth fills it, loadTkoeff
// empties it, and PSAVEKFT compares with it and updates it. There is one map for the whole
// program, so it describes only the grid loaded last.
std::map<std::pair<int, int>, KftCellRead>& kftRead() {
  static std::map<std::pair<int, int>, KftCellRead> m;
  return m;
}

}  // namespace

void loadTkoeffMonth(int mo, int month, const std::vector<int>& codes) {
  db::WorkArea& t = workspace().at(kTkoeff);
  // The month's row must already be in the work copy; without it nothing is loaded and nothing is
  // remembered.
  if (!t.seekKey(str(month, 2))) return;
  const std::string ym = yearMonth(workingYear(), month);
  for (int code : codes) {
    bool own = false;
    const double v = kftValue(ym, mo, FPLACPURP(code, ym), &own);
    t.put(tkoeffField(code), plat::Value(v));
    // The value is remembered as the MO's own only if its own row was found. A 0.9 taken from MO 0
    // is kept as grid 0.9 with no own value, so a later save knows that it would have to add a
    // row.
    kftRead()[{month, code}] = KftCellRead{v, own ? std::optional<double>(v) : std::nullopt};
  }
  t.flush();
}

void loadTkoeff(int mo, const std::vector<int>& codes) {
  plat::dbf::Structure fields = {{"MONTH", 'N', 2, 0}};
  for (int code : kAllCodes) fields.push_back({tkoeffField(code), 'N', 5, 3});
  db::WorkArea& t = openWorkCopy(kTkoeff, kTkoeff, fields, "STR(MONTH,2)", "TKOEFF1");
  // Entries of the MO shown before must go, or the save would compare this MO's cells with another
  // one's values.
  kftRead().clear();
  for (int m = 1; m <= 12; ++m) {
    t.append();
    t.put("MONTH", plat::Value(m));
    // Codes the year doesn't use keep this 1, the neutral coefficient.
    for (int code : kAllCodes) t.put(tkoeffField(code), plat::Value(1.0));
  }
  t.flush();
  // A second pass, because loadTkoeffMonth finds each month by seeking a row that has to exist
  // first.
  for (int m = 1; m <= 12; ++m) loadTkoeffMonth(mo, m, codes);
  t.goTop();
}

// Works on the current row of the work copy, the month just edited. A `to` of 0 means the code has
// no twin, and nothing is copied.
bool FPOSTKOEFF(bool edit, int from, int to) {
  if (edit && to != 0) {
    db::WorkArea& t = workspace().at(kTkoeff);
    t.put(tkoeffField(to), t.get(tkoeffField(from)));
    t.flush();
  }
  return true;
}

// Goes through each month and code of the grid and skips the cells that are unchanged. For a
// changed cell it updates the MO's own row if there is one, and otherwise adds a row only when the
// value differs from what the MO would inherit. A refused lock or a foreign change leaves out that
// cell alone; the month is noted and reported at the end.
void PSAVEKFT(int mo, const std::vector<int>& codes) {
  const int msg = fw::PSOOB("Ждите... |Идет сохранение данных"_cp);
  db::WorkArea& t = workspace().at(kTkoeff);
  db::WorkArea& kft = workspace().at("KFT");
  db::PositionGuard keepT(t);
  db::PositionGuard keepK(kft);
  kft.setOrder(1);
  std::vector<int> skipped, changedElsewhere;
  const int year = workingYear();
  for (t.goTop(); !t.eof(); t.skip(1)) {
    const int month = int(t.get("MONTH").number());
    const std::string ym = yearMonth(year, month);
    bool monthSkipped = false, monthChanged = false;
    for (int code : codes) {
      const double shown = t.get(tkoeffField(code)).number();
      double v = shown;
      // An emptied cell counts as 1, because a stored 0 would turn the whole product of GETKOEF
      // into 0. `shown` keeps the 0 for the comparison with the grid as read.
      if (v == 0) v = 1;
      // A cell left as it was read is neither locked nor written; the MO's own row is compared
      // with the row as it stood when the grid was read, so another workstation's change since is
      // not written over.
      const auto readIt = kftRead().find({month, code});
      const KftCellRead* was = readIt == kftRead().end() ? nullptr : &readIt->second;
      if (was && was->grid == shown) continue;
      const PlacePurpose key = FPLACPURP(code, ym);
      if (kft.seekKey(kftKey(ym, mo, key))) {
        // Without a remembered reading only the stored value can tell whether there is anything to
        // do, and an equal one needs no lock.
        if (!was && kft.get("KOEFF").number() == v) continue;
        if (!MYLOCK("KFT", "r")) {
          monthSkipped = true;
          continue;
        }
        // Nothing is written into a row another workstation deleted while the lock was awaited.
        if (kft.deleted() || (was && (!was->own || *was->own != kft.get("KOEFF").number()))) {
          kft.unlock();
          monthChanged = true;
          continue;
        }
        if (kft.get("KOEFF").number() != v) {
          kft.put("KOEFF", plat::Value(v));
          PEDITZAP("KFT");
        }
        kft.unlock();
        // The same grid can be saved more than once, on F9 and again on leaving. Without this
        // update the next save would take the value just written for another workstation's change.
        // The grid side stores `shown`, so a cell left at 0 counts as unchanged next time.
        if (was) kftRead()[{month, code}] = KftCellRead{shown, v};
        continue;
      }
      if (was && was->own) {
        monthChanged = true;  // deleted by another workstation since
        continue;
      }
      // The value to beat is MO 0's coefficient, or 1 when there is no common row. With a common
      // 0.9, typing 0.9 adds nothing, while typing 1 adds a row, since the MO would otherwise
      // inherit 0.9.
      const bool common = kft.seekKey(kftKey(ym, 0, key));
      const bool differs = common ? kft.get("KOEFF").number() != v : v != 1;
      if (!differs) continue;
      if (!ADDREC("KFT")) {
        monthSkipped = true;
        continue;
      }
      // These fields must carry the same parts that kftKey puts together, or the next look-up
      // would not find the row.
      kft.put("YEAR", plat::Value(year));
      kft.put("MONTH", plat::Value(month));
      kft.put("NPPLPU", plat::Value(mo));
      kft.put("PLACE", plat::Value(key.place));
      kft.put("PURPOSE", plat::Value(key.purpose));
      kft.put("PARAM_EX", plat::Value(key.param));
      kft.put("TYP_CARE", plat::Value(key.type));
      kft.put("KOEFF", plat::Value(v));
      PEDITZAP("KFT");
      kft.unlock();
      // From now on the MO has its own row, so the next save must expect one with this value.
      if (was) kftRead()[{month, code}] = KftCellRead{shown, v};
    }
    if (monthSkipped) skipped.push_back(month);
    if (monthChanged) changedElsewhere.push_back(month);
  }
  kft.commit();
  // The months another workstation changed are read again, as they now stand.
  for (int month : changedElsewhere) loadTkoeffMonth(mo, month, codes);
  // The waiting window is closed only if it was opened, and before the messages that follow.
  if (msg > 0) fw::XPWCLOSE();
  reportMonthsNotWritten(skipped);
  std::vector<std::string> names;
  for (int m : changedElsewhere) names.push_back(monthName(m));
  reportChangedElsewhere(names);
}

// Replaces the target month in three steps: read the source rows into memory, lock all the target
// rows, then delete them and append the copies. The rows of every MO are copied, MO 0's included.
bool copyKft(int fromYear, int fromMonth, int toYear, int toMonth) {
  db::WorkArea& kft = workspace().at("KFT");
  db::PositionGuard keep(kft);
  kft.setOrder(1);
  // The last three fields are not taken over from the source row; the loops below read and write
  // only the fields before them.
  const int last = kft.fieldCount() - 3;
  std::vector<std::vector<plat::Value>> source;
  const std::string fromKey = str(fromYear, 4) + str(fromMonth, 2);
  // The seek uses only the year and month, the front part of the key, and lands on the first row
  // of the month. The walk ends where the key no longer begins with them.
  for (kft.seekKey(fromKey); !kft.eof() && plat::textEq(kft.currentKey(1), fromKey); kft.skip(1)) {
    std::vector<plat::Value> row;
    for (int i = 1; i <= last; ++i) row.push_back(kft.get(i));
    source.push_back(row);
  }
  // Every row of the target month is locked first: one refused, nothing changes.
  const std::string toKey = str(toYear, 4) + str(toMonth, 2);
  std::vector<uint32_t> targets;
  for (kft.seekKey(toKey); !kft.eof() && plat::textEq(kft.currentKey(1), toKey); kft.skip(1))
    targets.push_back(uint32_t(kft.recNo()));
  // Starts from no locks, so that the ones gathered below are exactly those of the target rows.
  kft.unlock();
  for (uint32_t rec : targets) {
    kft.goTo(rec);
    // Locks add up here from row to row. One refusal releases them all before anything has been
    // deleted.
    if (!lockKeepingOthers(kft)) {
      kft.unlock();
      fw::PMSG(
          "Сообщение|Коэффициенты не скопированы:|записи месяца назначения захвачены другим "
          "пользователем"_cp);
      return false;
    }
  }
  for (uint32_t rec : targets) {
    // The record numbers were collected beforehand, so deleting rows does not disturb the walk
    // through the month.
    kft.goTo(rec);
    PEDITZAP("KFT");
    kft.deleteRecord();
  }
  kft.unlock();
  std::vector<std::string> failed;
  for (const auto& row : source) {
    // A row that can't be appended doesn't stop the copy: its MO is named in the closing message
    // and the function still returns true, as the old rows are already gone.
    if (!ADDREC("KFT")) {
      failed.push_back(SEEKLPU(int(row[2].number())));
      continue;
    }
    for (int i = 1; i <= last; ++i) kft.put(i, row[size_t(i - 1)]);
    // Overwrites the source year and month that the loop above has just copied along with the
    // other fields.
    kft.put("YEAR", plat::Value(toYear));
    kft.put("MONTH", plat::Value(toMonth));
    PEDITZAP("KFT");
    kft.unlock();
  }
  kft.commit();
  reportNotWritten(failed);
  return true;
}

namespace {

void copyDialog(int mo, const std::vector<int>& codes) {
  db::WorkArea& t = workspace().at(kTkoeff);
  const int year = workingYear();
  plat::Value fromMonth(int(t.get("MONTH").number()));
  plat::Value fromYear(year);
  // Proposes the month after the current row's: from 5 to 6 in the same year, from 12 to month 1
  // of the next year.
  plat::Value toMonth(fromMonth.number() == 12 ? 1 : int(fromMonth.number()) + 1);
  plat::Value toYear(fromMonth.number() == 12 ? year + 1 : year);
  for (;;) {
    std::vector<fw::FormElement> e = {monthDropDown(1, 2, S("~С  месяца "_cp), fromMonth),
                                      plainField(1, 30, S("~Год "_cp), fromYear, "9999"),
                                      monthDropDown(3, 2, S("~На месяц  "_cp), toMonth),
                                      plainField(3, 30, S("~Год "_cp), toYear, "9999")};
    if (!runDialog(S("Копирование коэфф. на тариф для всех ЛПУ и исключений"_cp), 8, 55, e, 5,
                   S("~Копирование"_cp)))
      return;
    // Year and month become one number, so 201212 to 201301 passes. The same month or an earlier
    // one brings the message and the dialog again.
    const int from = int(fromYear.number()) * 100 + int(fromMonth.number());
    const int to = int(toYear.number()) * 100 + int(toMonth.number());
    if (to > from) break;
    fw::PMSG("Сообщение|Параметры для копирования заданы некорректно!"_cp);
  }
  const std::string q = S("Запрос|Вы действительно хотите копировать коэффициенты на тариф|для всех ЛПУ|с "_cp) +
                        monthName(int(fromMonth.number())) + "," +
                        std::to_string(int(fromYear.number())) + S(" на "_cp) +
                        monthName(int(toMonth.number())) + "," +
                        std::to_string(int(toYear.number())) + " ?";
  if (fw::PMSG(q, "~Да|~Нет "_cp, 1, 2) != 1) return;
  if (!copyKft(int(fromYear.number()), int(fromMonth.number()), int(toYear.number()),
               int(toMonth.number())))
    return;
  // Only a target inside the working year is visible in the grid. Its month is read again,
  // together with the remembered values, or the next save would compare with rows that the copy
  // has replaced.
  if (int(toYear.number()) == year) {
    db::PositionGuard keep(t);
    loadTkoeffMonth(mo, int(toMonth.number()), codes);
  }
}

// The report column (3..22) of a `KFT` row.
int reportColumn(const db::WorkArea& k) {
  const int place = int(k.get("PLACE").number());
  const std::string purpose = plat::alltrim(k.get("PURPOSE").text());
  const std::string param = plat::alltrim(k.get("PARAM_EX").text());
  const int type = int(k.get("TYP_CARE").number());
  if (purpose == S("К"_cp)) return param.empty() ? (type == 0 ? 10 : 14) : 15;
  if (purpose == S("Д"_cp)) {
    if (param.empty()) return place == 5 ? 17 : 18;
    return param == "{DIAL=1}" ? 19 : 20;
  }
  if (purpose == "19") return 22;
  switch (place) {
    case 1: return 3;
    case 2: return 4;
    case 7: return 5;
    case 6: return param.empty() ? 6 : param == "{DIAL=1}" ? 7 : param == "{DIAL=2}" ? 8 : 9;
    case 5: return 10;
    case 15: return 11;
    case 9: return 12;
    case 14: return 13;
    case 4: return 16;
    case 10: return 21;
    default: return 0;
  }
}

// The order of the columns is fixed by the numbers reportColumn returns: the two names are 1 and
// 2, and the coefficients follow from 3 to 22. A column added or moved here must be changed there
// too, and in the row size of koefReport. The year alters headings and one width, not positions.
std::vector<fw::ReportColumn> reportColumns(int year) {
  auto col = [](std::string h, int w = 6) {
    fw::ReportColumn c;
    c.heading = std::move(h);
    c.width = w;
    c.decimals = 3;
    c.dropWhenEmpty = true;
    return c;
  };
  const bool old = year < 2015;
  std::vector<fw::ReportColumn> cols;
  fw::ReportColumn ter;
  ter.heading = S("Наименование|территории"_cp);
  ter.width = 20;
  fw::ReportColumn name;
  name.heading = S("Наименование МО"_cp);
  name.width = 50;
  cols = {ter, name};
  cols.push_back(col(S("Посещ|в|пол-ке"_cp)));
  cols.push_back(col(S("Посещ|на|дому"_cp)));
  cols.push_back(col(S("Стом.|по|УЕТ"_cp)));
  cols.push_back(col(old ? S("Стац.|в|пол-ке"_cp) : S("Стац.|в пол.|(кроме|диал.,|ЭКО)"_cp)));
  cols.push_back(col(S("Стац.|в пол.|гемо-|диал."_cp)));
  cols.push_back(col(S("Стац.|в пол.|перит.|диал."_cp)));
  cols.push_back(col(S("Стац.|в пол.|ЭКО"_cp)));
  cols.push_back(col(old ? S("КС по|законч|случ."_cp) + (year >= 2010 && year <= 2013 ? S("|МО б/р"_cp) : S())
                         : S("КС|без|к/кур."_cp)));
  cols.push_back(col(S("КС по|законч|случ.|МО с/р"_cp)));
  cols.push_back(col(S("КС по|законч|случ.|с|реан."_cp)));
  cols.push_back(old ? col(S("Реан.|по|закон|случ."_cp)) : col(S("Реан."_cp), 5));
  cols.push_back(col(S("КС|с  |к/кур.|(уход)"_cp)));
  cols.push_back(col(S("КС|с  |к/кур.|(родо-|разр.)"_cp)));
  cols.push_back(col(S("Стац.|по|к/дням"_cp)));
  cols.push_back(col(old ? S("ДС по|законч|случ."_cp) + (year < 2014 ? S("|МО б/р"_cp) : S())
                         : S("ДС|при КС|(кроме|диал.)"_cp)));
  cols.push_back(col(S("ДС по|законч|случ.|МО с/р"_cp)));
  cols.push_back(col(S("ДС|при КС|гемо-|диал."_cp)));
  cols.push_back(col(S("ДС|при КС|перит.|диал."_cp)));
  cols.push_back(col(S("Пара-|клини-|ка"_cp) + (year >= 2014 ? S("|(кроме|диал.)"_cp) : S())));
  cols.push_back(col(S("Пара-|клини-|ка,|диализ"_cp)));
  return cols;
}

}  // namespace

// Turns the `KFT` rows of the month, one per coefficient, into one report line per MO. Only stored
// rows appear: an MO without rows of its own has no line, and an empty cell means that no separate
// coefficient is stored there.
void koefReport(int month) {
  const int year = workingYear();
  db::WorkArea& kft = workspace().at("KFT");
  db::PositionGuard keep(kft);
  kft.setOrder(1);
  std::map<int, fw::ReportRow> byMo;
  std::vector<int> order;
  const std::string key = str(year, 4) + str(month, 2);
  for (kft.seekKey(key); !kft.eof() && plat::textEq(kft.currentKey(1), key); kft.skip(1)) {
    const int mo = int(kft.get("NPPLPU").number());
    auto it = byMo.find(mo);
    if (it == byMo.end()) {
      fw::ReportRow row(22);
      if (mo == 0) {
        // MO 0 holds the common values, so its line is headed as the rule and the other MOs follow
        // as exceptions. The single blank as territory makes it sort before names that begin with
        // a letter.
        row[0] = plat::Value(S(" "));
        row[1] = plat::Value(S("Все МО, кроме:"_cp));
      } else {
        row[0] = plat::Value(SEEKTER(mo));
        row[1] = plat::Value(SEEKLPU(mo));
      }
      it = byMo.emplace(mo, row).first;
      order.push_back(mo);
    }
    const int c = reportColumn(kft);
    // Column numbers count from 1 and the row's cells from 0. The test also keeps a result of 0
    // from becoming an index.
    if (c >= 3) it->second[size_t(c - 1)] = plat::Value::num(kft.get("KOEFF").number(), 6, 3);
  }
  if (byMo.empty()) {
    fw::PMSG("Сообщение|Нет данных"_cp);
    return;
  }
  // Sorts by territory, then by MO name, without regard to case.
  auto sortKey = [&](int mo) {
    const fw::ReportRow& r = byMo[mo];
    return plat::text::upper(r[0].text()) + plat::padr(plat::text::upper(r[1].text()), 50);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return sortKey(a) < sortKey(b); });
  std::vector<fw::ReportRow> rows;
  for (int mo : order) rows.push_back(byMo[mo]);
  const std::string title = S("Коэффициенты на тариф"_cp) + ", " + monthName(month) + " " +
                            std::to_string(year) + S(" г."_cp);
  fw::ReportRecord r = fw::MYGENER1(title, {}, {}, reportColumns(year), rows, "");
  const std::string file = CPATHTMP + "SVOD" + "16.TXT";
  fw::VIEWDOC(S("Коэффициенты на тариф"_cp), file, {}, fw::setprnBlock(), 16, r);
  // The text file serves only the viewer and is deleted once that returns.
  fw::PDELFILEOUT(file);
}

// Handles F5 (copy) and F9 (report) and passes other keys on to the table's own handling.
void EDITTKOEF(int key, int mo, const std::vector<int>& codes) {
  if (key == con::K_F5) {
    copyDialog(mo, codes);
    fw::PTCOMMAND(4);
    return;
  }
  if (key == con::K_F9) {
    db::WorkArea& t = workspace().at(kTkoeff);
    plat::Value month(int(t.get("MONTH").number()));
    if (!runDialog(S("Коэффициенты на тариф"_cp), 7, 45,
                   {monthDropDown(1, 2, S("~Месяц  "_cp), month)}, 3, S("~Создание"_cp)))
      return;
    // The report reads `KFT` and not the grid, so the edits have to be stored first. Cancelling
    // the dialog returns before this and saves nothing.
    if (mo != 0) PSAVEKFT(mo, codes);  // the screen of all MOs edits nothing
    koefReport(int(month.number()));
    return;
  }
  fw::PTAPPLYKEY(key);
}

// Runs the screen from load to save: the work copy is filled, the table edits only that copy, and
// `KFT` is written when the table closes. With MO 0 the common values are shown read-only, but a
// user with the edit right can still copy and report.
void VIEWKOEFTAR(int mo, const std::string& title) {
  FW_TRACE();
  db::Workspace& ws = workspace();
  db::Workspace::SelectGuard keepSelect(ws);
  const int year = workingYear();
  const bool edit = FEDIT("KFT");
  const std::vector<int> codes = koefCodes(year);
  loadTkoeff(mo, codes);
  fw::TableSpec spec;
  spec.alias = kTkoeff;
  spec.workspace = &ws;
  spec.columns.push_back(monthColumn(8));
  const std::vector<KoefColumn> cols = koefColumns(year);
  for (const KoefColumn& kc : cols) {
    fw::BrowseColumn c = fw::BrowseColumn::field(tkoeffField(kc.code), 6, kc.heading);
    // The field name is captured by value because the lambda is called long after this loop has
    // ended.
    c.get = [f = tkoeffField(kc.code)](db::WorkArea& a) {
      return plat::Value::num(a.get(f).number(), 6, 3);
    };
    // Depends on the current row, since a column can open or close within a year. Code 20 is
    // closed in 201507, open from 201508 and closed again from 201610.
    c.editable = [edit, mo, year, kc, &ws] {
      if (!edit || mo == 0) return false;
      const std::string ym = yearMonth(year, int(ws.at(kTkoeff).get("MONTH").number()));
      return (kc.from.empty() || ym >= kc.from) && (kc.until.empty() || ym < kc.until);
    };
    spec.columns.push_back(c);
  }
  spec.window.title = S("Коэффициенты на тариф"_cp);
  spec.window.height = 20;
  spec.window.top = 3;
  spec.window.left = 18;
  spec.readOnly = [edit, mo] { return !edit || mo == 0; };
  if (edit) {
    spec.status = S("5Копир,9Отчет"_cp);
    spec.keyHandler = [mo, codes](int key, fw::TableRecord&) { EDITTKOEF(key, mo, codes); };
  }
  spec.event = [title, year, cols](int event, fw::TableRecord& t) {
    if (event == fw::EV_EDITED) {
      const int col = fw::PTCOLPOS();
      // Column 1 is the month, so table column 2 is `cols[0]`. The year test matters: in 2012,
      // code 5's twin 14 is a visible column with a coefficient of its own, which copying would
      // overwrite.
      if (col >= 2 && year >= 2015) {
        const int code = cols[size_t(col - 2)].code;
        FPOSTKOEFF(true, code, koefTwin(code));
      }
    }
    fw::PTEVENT_DEFAULT(event, t);
    if (event == fw::EV_STABLE || event == fw::EV_TOP || event == fw::EV_BOTTOM)
      fw::PTFOOT(title, 1);
  };
  auto table = fw::XPTNEW(std::move(spec));
  table->editMode = edit && mo != 0;
  fw::XPTRUN(table);
  fw::XPTKILL(table);
  // Has to come before the work copy is closed, as the save reads its rows.
  if (edit && mo != 0) PSAVEKFT(mo, codes);
  closeWorkCopy(kTkoeff, kTkoeff, "TKOEFF1");
}

// ---- territorial coefficients -------------------------------------------------------------------

void VIEWKOEF(int code, int year, const std::string& title, int mode) {
  FW_TRACE();
  db::Workspace& ws = workspace();
  db::Workspace::SelectGuard keepSelect(ws);
  db::WorkArea& koeff = ws.at("KOEFF");
  db::PositionGuard keepKoeff(koeff);
  koeff.setOrder(1);
  const bool edit = mode == 1 && FEDIT("KOEFF");
  // The copy takes over the field list of `KOEFF`, so that fields can be carried across by
  // position.
  db::WorkArea& t = openWorkCopy("TKOEF", "TKOEF", koeff.table().fields(), "STR(MONTH,2)", "TKOEF1");
  // A month's row of the grid: the stored coefficients, or 1 and "no" without a stored row.
  auto loadMonth = [&koeff, code, year](db::WorkArea& w, int m) {
    w.put("KOEFF", plat::Value(1.0));
    w.put("KOEFFS", plat::Value(1.0));
    w.put("KOEFFR", plat::Value(1.0));
    w.put("KOEFLOWS", plat::Value(false));
    db::PositionGuard keep(koeff);
    if (koeff.seekKey(str(code, 4) + str(year, 4) + str(m, 2)))
      for (int i = 4; i <= koeff.fieldCount() - 3; ++i) w.put(i, koeff.get(i));
  };
  for (int m = 1; m <= 12; ++m) {
    t.append();
    t.put("COD_TER", plat::Value(code));
    t.put("YEAR", plat::Value(year));
    t.put("MONTH", plat::Value(m));
    loadMonth(t, m);
  }
  t.flush();
  t.goTop();
  MonthWriteBack wb;
  wb.real = "KOEFF";
  wb.work = "TKOEF";
  wb.key = [code, year](int m) { return str(code, 4) + str(year, 4) + str(m, 2); };
  // A month with all these fields at their defaults counts as holding no data. The defaults are
  // the ones loadMonth sets, so the two must be changed together.
  wb.hasData = [](db::WorkArea& w) {
    return w.get("KOEFF").number() != 1 || w.get("KOEFFS").number() != 1 ||
           w.get("KOEFFR").number() != 1 || w.get("KOEFLOWS").logical();
  };
  wb.fillKey = [code, year](db::WorkArea& real, int m) {
    real.put("COD_TER", plat::Value(code));
    real.put("YEAR", plat::Value(year));
    real.put("MONTH", plat::Value(m));
  };
  wb.reload = loadMonth;
  // Must follow the loading of all twelve months and come before the table runs, so that what is
  // remembered is the state before any edit.
  if (edit) rememberMonthsRead(wb);
  fw::TableSpec spec;
  spec.alias = "TKOEF";
  spec.workspace = &ws;
  spec.columns.push_back(monthColumn(9));
  auto money = [edit](const char* f, std::string h) {
    fw::BrowseColumn c = fw::BrowseColumn::field(f, 6, std::move(h));
    c.editable = [edit] { return edit; };
    return c;
  };
  spec.columns.push_back(money("KOEFF", S("По|пол-ке"_cp)));
  spec.columns.push_back(money("KOEFFS", S("По|стац."_cp)));
  fw::BrowseColumn r = money("KOEFFR", S("По|реан."_cp));
  // The KOEFFR column can be edited only in months before CBEG9K, judged by the current row and
  // not by the year as a whole.
  r.editable = [edit, year, &ws] {
    const std::string ym = yearMonth(year, int(ws.at("TKOEF").get("MONTH").number()));
    return edit && ym < CBEG9K;
  };
  spec.columns.push_back(r);
  fw::BrowseColumn lows;
  lows.width = 6;
  lows.heading = S("Примен|пониж.|по|метод?"_cp);
  lows.get = [](db::WorkArea& a) {
    return plat::Value(SAYST("KOEFLOWS", {S("Да"_cp), S("Нет"_cp)}, a));
  };
  // This flag can be changed only in years up to 2008; later it is just shown.
  lows.editable = [edit, year] { return edit && year <= 2008; };
  lows.editor = [](int row, int col, int, const plat::Value& v) {
    (void)v;
    return EDITST("TKOEF", "KOEFLOWS", {S("Да"_cp), S("Нет"_cp)}, row, col);
  };
  spec.columns.push_back(lows);
  spec.window.title = S("Коэффициенты терр.(ЛПУ)"_cp);
  spec.window.height = 19;
  spec.window.top = 3;
  spec.window.left = 39;
  spec.readOnly = [edit] { return !edit; };
  spec.event = [title](int event, fw::TableRecord& tr) {
    fw::PTEVENT_DEFAULT(event, tr);
    if (event == fw::EV_STABLE || event == fw::EV_TOP || event == fw::EV_BOTTOM)
      fw::PTFOOT(title, 1);
  };
  auto table = fw::XPTNEW(std::move(spec));
  table->editMode = edit;
  fw::XPTRUN(table);
  fw::XPTKILL(table);
  if (edit) {
    // Emptied coefficients become 1 before the write-back. A 0 would count as data in `hasData`,
    // and GETKOEF would take it as a real factor and return 0.
    for (t.goTop(); !t.eof(); t.skip(1))
      for (const char* f : {"KOEFF", "KOEFFS", "KOEFFR"})
        if (t.get(f).number() == 0) t.put(f, plat::Value(1.0));
    t.flush();
    reportMonthWriteBack(writeBackMonths(wb));
  }
  closeWorkCopy("TKOEF", "TKOEF", "TKOEF1");
}

}  // namespace su
