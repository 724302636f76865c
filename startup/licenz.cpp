// startup/licenz.cpp: VIEWLICENZ with its work copy, SVLICENZ with the period arithmetic of one
// switch, FPRETDOC, FPOSTTDOC, EDITTDOC (order, reports, search) and MYEVLIC.
#include "startup/licenz.hpp"

#include <algorithm>

#include "framework/browse.hpp"
#include "framework/errorhandler.hpp"
#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "framework/report.hpp"
#include "framework/viewer.hpp"
#include "framework/window.hpp"
#include "platform/console/keys.hpp"
#include "platform/core/clock.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/access.hpp"
#include "startup/editcommon.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
namespace con = plat::con;
using S = std::string;
using plat::Date;

namespace {

// Turns on/off marks for one month into dated rows of `LIC` and back. loadTdoc copies the tariff
// rows of `DOC` for one list into the work copy and sets the marks from `LIC`. VIEWLICENZ runs the
// screen on that copy; FPRETDOC decides whether a mark may be flipped and FPOSTTDOC notes that one
// was. SVLICENZ then compares the marks PRIZN and PRIZN2 with their loaded twins PRIZN0 and
// PRIZN20 and passes the differences to licSwitch, which picks the row change. These functions
// share the work copy by its alias, so it must be loaded first and closed last.
const char* const kTdoc = "TDOC";
// Cleared by loadTdoc and raised by FPOSTTDOC. A save leaves it raised, so a later save runs
// again, but finds no differences because SVLICENZ has brought the twins up to date.
bool gEdited = false;  // LEDITLIC

std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }
// Leading part of the key in `LIC` order 1. Callers append YYYYMMDD or YYYYMM to land among the
// periods of one code by their start, or nothing to land on the first of them.
std::string licKey(int mo, int spec, const std::string& form) {
  return str(mo, 4) + str(spec, 4) + plat::padr(form, 2);
}
// The row is of this MO, speciality and exactly this form of care.
bool sameCode(const db::WorkArea& l, int mo, int spec, const std::string& form) {
  // The end of the table is tested first because soft seeks and skips can run off the rows of a
  // code.
  return !const_cast<db::WorkArea&>(l).eof() && int(l.get("NPPLPU").number()) == mo &&
         int(l.get("NPPDOCTOR").number()) == spec &&
         plat::textExact(l.get("PURPOSE").text(), plat::padr(form, 2));
}
// YYYYMM as text, so that comparing two of these strings compares calendar months and ignores the
// day.
std::string ym(Date d) { return d.dtos().substr(0, 6); }

}  // namespace

// Two blanks are a real form, kept as a blank PURPOSE, while the empty string means there is
// nothing to read or write; callers test empty() for that. "Д " comes from two lists, so only the
// speciality number in the key separates such rows.
std::string licForm(int list, int column, int funicum) {
  if (list == 0) {
    if (column == 1) return funicum == 2 ? S("Д "_cp) : S("  ");
    return funicum == 2 ? S("Н "_cp) : S("Ф "_cp);
  }
  if (list == 1) return column == 1 ? S("К "_cp) : S("Д "_cp);
  return column == 1 ? S("  ") : S();
}

// Looks up the neighbours of M, then makes one change that fits them. M must be the first day of a
// month, since the dates below are derived from it. A switch that already has the wanted state
// returns true without touching a row.
bool licSwitch(int mo, int spec, const std::string& form, bool on, Date m) {
  db::WorkArea& l = workspace().at("LIC");
  l.setOrder(1);
  const std::string code = licKey(mo, spec, form);
  // The row at or after M (the next row) and the one before it (the previous row).
  bool haveNext = false;
  uint32_t nextRec = 0;
  Date nextBegin, nextEnd;
  // A soft seek: without a row starting exactly on M it stops at the next key. A row that does
  // start on M is handled below as the previous row, and haveNext stays false.
  bool exact = l.seekKey(code + m.dtos(), true);
  if (!exact && !l.eof()) {
    // The next key may belong to another code. nextRec and its dates are filled in regardless, so
    // they may be used only when haveNext is true.
    haveNext = sameCode(l, mo, spec, form);
    nextRec = uint32_t(l.recNo());
    nextBegin = l.get("DTBEGIN").date();
    nextEnd = l.get("DTEND").date();
  }
  if (!exact) l.skip(-1);
  // With no row before the found one there is no previous period; testing bof keeps the next row
  // from being taken for it.
  const bool prevOurs = !l.bof() && sameCode(l, mo, spec, form);
  const uint32_t prevRec = prevOurs ? uint32_t(l.recNo()) : 0;
  const Date pBegin = prevOurs ? l.get("DTBEGIN").date() : Date();
  const Date pEnd = prevOurs ? l.get("DTEND").date() : Date();
  // An empty end counts as open. For M = 1 March 2024, a period ending 31 March covers it and one
  // ending 29 February does not.
  const bool covers = prevOurs && pBegin <= m && (pEnd.empty() || pEnd > m);
  // For M = 1 March 2024 these are 31 March, 1 April and 29 February.
  const Date lastOfM = m.eom(), firstOfNext = m.addMonths(1), lastOfPrev = m - 1;

  // Under its lock the row must still be the period read above: one another workstation changed
  // or deleted meanwhile is not written over (nothing is changed; the save names the code).
  auto lockAsRead = [&](uint32_t rec) {
    l.goTo(rec);
    if (!MYLOCK("LIC", "r")) return false;
    // The record number selects which dates to expect, so rec must be prevRec or nextRec.
    const Date begin = rec == prevRec ? pBegin : nextBegin;
    const Date end = rec == prevRec ? pEnd : nextEnd;
    if (l.deleted() || l.get("DTBEGIN").date() != begin || l.get("DTEND").date() != end) {
      l.unlock();
      return false;
    }
    return true;
  };
  auto change = [&](uint32_t rec, const std::function<void()>& fn) {
    if (!lockAsRead(rec)) return false;
    // fn runs with the row current and locked; the stamp follows under the same lock, so the
    // change and its stamp are released together.
    fn();
    PEDITZAP("LIC");
    l.unlock();
    return true;
  };
  auto append = [&](Date begin, Date end) {
    if (!ADDREC("LIC")) return false;
    l.put("NPPLPU", plat::Value(mo));
    l.put("NPPDOCTOR", plat::Value(spec));
    l.put("PURPOSE", plat::Value(plat::padr(form, 2)));
    l.put("DTBEGIN", plat::Value(begin));
    l.put("DTEND", plat::Value(end));
    PEDITZAP("LIC");
    l.unlock();
    return true;
  };

  // A period split around M: the earlier row is locked first, the later part appended while that
  // lock is held, and only then the earlier row shortened. A refused lock or append changes
  // nothing, so the later months are never lost.
  auto splitAround = [&](uint32_t rec, Date laterBegin, Date laterEnd, Date earlierEnd) {
    if (!lockAsRead(rec)) return false;
    const bool appended = withRetries(
        [&] {
          // A network error counts as busy and may be tried again; another refusal counts as
          // failed.
          if (l.append(true)) return RetryOutcome::Done;
          return workspace().netErr() ? RetryOutcome::Busy : RetryOutcome::Failed;
        },
        S("Внимание!|Файл "_cp) + l.alias() +
            S(" блокирован другим пользователем.|Повторить попытку добавления ?"_cp));
    if (!appended) {
      l.unlock();
      return false;
    }
    l.put("NPPLPU", plat::Value(mo));
    l.put("NPPDOCTOR", plat::Value(spec));
    l.put("PURPOSE", plat::Value(plat::padr(form, 2)));
    l.put("DTBEGIN", plat::Value(laterBegin));
    l.put("DTEND", plat::Value(laterEnd));
    PEDITZAP("LIC");
    l.flush();
    // The append made the new row current, so the earlier row must be selected again before its
    // end is cut. The new row was flushed first.
    l.goTo(rec);
    l.put("DTEND", plat::Value(earlierEnd));
    PEDITZAP("LIC");
    l.unlock();
    return true;
  };

  if (covers) {
    if (on) return true;
    // An open period is treated as ending with M. Opened on 1 January 2024 and switched off in
    // March, it therefore gets the end 29 February and is not split.
    const Date e = pEnd.empty() ? lastOfM : pEnd;
    if (pBegin == m) {
      // M is the first month: 1 March to 31 May becomes 1 April to 31 May. When M is also the last
      // month nothing would remain, so the row is deleted instead.
      if (e > lastOfM) return change(prevRec, [&] { l.put("DTBEGIN", plat::Value(firstOfNext)); });
      return change(prevRec, [&] { l.deleteRecord(); });
    }
    // M is the last month: 1 January to 31 March 2024 becomes 1 January to 29 February.
    if (e.bom() == m) return change(prevRec, [&] { l.put("DTEND", plat::Value(lastOfPrev)); });
    // M lies inside: 1 January to 31 May 2024 becomes 1 January to 29 February and 1 April to 31
    // May.
    return splitAround(prevRec, firstOfNext, e, lastOfPrev);
  }
  if (!on) return true;
  // With no other period of the code around M, the new one is open and so also covers the months
  // after M.
  if (!prevOurs && !haveNext) return append(m, Date());
  // Compares whole months: an end of 29 February 2024 has the month start 1 February, which is M =
  // 1 March less one month.
  const bool prevEndedMonthBefore = prevOurs && !pEnd.empty() && pEnd.bom() == m.addMonths(-1);
  if (prevOurs && !haveNext) {
    // The earlier period is reopened, not just extended by a month, because no later period limits
    // it. This undoes a switch-off that closed an open period.
    if (prevEndedMonthBefore) return change(prevRec, [&] { l.put("DTEND", plat::Value(Date())); });
    return append(m, Date());
  }
  // Tested before the earlier neighbour. If M fills a one-month gap, the later period is moved
  // back to M and the earlier one stays a separate row that ends the day before.
  if (haveNext && nextBegin == firstOfNext)
    return change(nextRec, [&] { l.put("DTBEGIN", plat::Value(m)); });
  // A later period exists here, so the extension must stop at the end of M; an open end would
  // overlap it.
  if (prevEndedMonthBefore) return change(prevRec, [&] { l.put("DTEND", plat::Value(lastOfM)); });
  // No neighbour touches M, so the single month gets a row of its own, closed to stay clear of the
  // later period.
  return append(m, lastOfM);
}

void loadTdoc(int mo, int list, int month) {
  db::Workspace& ws = workspace();
  db::WorkArea& doc = ws.at("DOC");
  db::WorkArea& lic = ws.at("LIC");
  db::PositionGuard keepDoc(doc);
  db::PositionGuard keepLic(lic);
  const int year = int(plat::parseNumber(CSETYEAR));
  // Year and month padded to YYYYMM, for example 202403, to match ym() and the date part of the
  // index key.
  const std::string p = plat::padl(std::to_string(year), 4, '0') + plat::padl(std::to_string(month), 2, '0');
  plat::dbf::Structure fields = doc.table().fields();
  // Added to the fields of `DOC`: the two marks, their twins as loaded, and the special tariff
  // flag.
  for (const char* f : {"PRIZN", "PRIZN2", "PRIZN0", "PRIZN20", "SPEC_TAR"})
    fields.push_back({f, 'L', 1, 0});
  for (const char* f : {"DTBEGIN", "DTEND", "DTBEGIN2", "DTEND2"}) fields.push_back({f, 'D', 8, 0});
  db::WorkArea& t = openWorkCopy(kTdoc, "TSPEC", fields, "STR(FUNICUM,1)+STR(NPP,4)", "TSPEC2");
  // The name order starts with FUNICUM, and the incremental search in VIEWLICENZ builds its key
  // the same way. Changing this expression means changing keyOf too.
  t.createIndex("STR(FUNICUM,1)+UPPER(LEFT(NAME,9))", CPATHTMP + "TSPEC1.NTX");
  t.attachIndex(CPATHTMP + "TSPEC2.NTX");
  // FUNICUM 1 to 3 belong to list 0, 4 to list 1 and 5 to list 2.
  const int from = list == 0 ? 1 : list == 1 ? 4 : 5;
  const int upTo = list == 0 ? 3 : list == 1 ? 4 : 5;
  doc.setOrder(2);
  lic.setOrder(1);
  doc.seekKey(str(from, 1), true);
  // Stopping at the first larger FUNICUM relies on `DOC` order 2 rising by that field.
  for (; !doc.eof() && int(doc.get("FUNICUM").number()) <= upTo; doc.skip(1)) {
    const int fun = int(doc.get("FUNICUM").number());
    if (fun < from) continue;
    t.append();
    for (int i = 1; i <= doc.fieldCount(); ++i) t.put(doc.fieldName(i), doc.get(i));
    t.put("SPEC_TAR", plat::Value(plat::at("{SPEC_TAR=1}", doc.get("PARAM_EX").text()) > 0));
    const int spec = int(doc.get("NPP").number());
    for (int col = 1; col <= 2; ++col) {
      const std::string form = licForm(list, col, fun);
      if (form.empty()) continue;
      const std::string key = licKey(mo, spec, form);
      // The key ends with a month, not a day, so a period begun on any day of it is found.
      // Otherwise the step back gives the latest period begun earlier: for 202403, perhaps one
      // from 20240101.
      if (!lic.seekKey(key + p, true)) lic.skip(-1);
      if (lic.bof() || !sameCode(lic, mo, spec, form)) continue;
      const Date b = lic.get("DTBEGIN").date(), e = lic.get("DTEND").date();
      const std::string sfx = col == 1 ? "" : "2";
      // The dates are stored even if the period ended before this month, because FPRETDOC and the
      // footer need them.
      t.put("DTBEGIN" + sfx, plat::Value(b));
      t.put("DTEND" + sfx, plat::Value(e));
      // Counts by month, so a period begun on 15 March marks March as on. FPRETDOC keeps such a
      // mark from being switched.
      if (ym(b) <= p && (e.empty() || ym(e) >= p)) {
        t.put(col == 1 ? "PRIZN" : "PRIZN2", plat::Value(true));
        t.put(col == 1 ? "PRIZN0" : "PRIZN20", plat::Value(true));
      }
    }
    t.flush();
  }
  t.setOrder(1);
  t.goTop();
  gEdited = false;
}

void SVLICENZ(int list, Date month) {
  const int msg = fw::PSOOB("Ждите... |Идет сохранение данных"_cp);
  db::WorkArea& t = workspace().at(kTdoc);
  db::WorkArea& lic = workspace().at("LIC");
  db::PositionGuard keepT(t);
  db::PositionGuard keepL(lic);
  // The MO is read again from the current `LPU` row, which must still be the one the work copy was
  // loaded for.
  const int mo = int(workspace().at("LPU").get("NPP").number());
  t.setOrder(1);
  std::vector<std::string> skipped;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    const bool on1 = t.get("PRIZN").logical(), on2 = t.get("PRIZN2").logical();
    const bool switched1 = on1 != t.get("PRIZN0").logical();
    const bool switched2 = on2 != t.get("PRIZN20").logical();
    if (!switched1 && !switched2) continue;
    // The twins take the new marks so that a second save, such as the one on leaving after a
    // general report, does not apply the switch again. The index keys do not contain these fields,
    // so the walk keeps its order.
    t.put("PRIZN0", plat::Value(on1));
    t.put("PRIZN20", plat::Value(on2));
    t.flush();
    const int fun = int(t.get("FUNICUM").number()), spec = int(t.get("NPP").number());
    bool ok = true;
    for (int col = 1; col <= 2; ++col) {
      // A column left as loaded keeps its periods: one that may not be switched in this month
      // (begun or ended within it) would otherwise get a second period beside it.
      if (!(col == 1 ? switched1 : switched2)) continue;
      const std::string form = licForm(list, col, fun);
      // The call stands before `&& ok` so that the second column is still written when the first
      // was refused.
      if (!form.empty()) ok = licSwitch(mo, spec, form, col == 1 ? on1 : on2, month) && ok;
    }
    if (!ok)
      skipped.push_back(str(spec, 4) + " " + plat::left(plat::alltrim(t.get("NAME").text()), 50) +
                        ", " + monthName(month.month()) + " " + std::to_string(month.year()));
  }
  lic.commit();
  if (msg > 0) fw::XPWCLOSE();
  reportNotWritten(skipped);
}

// Refuses a change that whole-month arithmetic could not express, then applies the rights level.
// It reads the dates stored by loadTdoc, not `LIC` itself.
bool FPRETDOC(bool edit, int level, const std::string& columnField, const std::string& p) {
  if (!edit) return false;
  db::WorkArea& t = workspace().at(kTdoc);
  const int fun = int(t.get("FUNICUM").number());
  const bool second = columnField == "PRIZN2";
  // The second column is closed for FUNICUM 3, although licForm gives it a form, and for 5, where
  // there is none.
  if (second && (fun == 3 || fun == 5)) return false;
  const Date b = t.get(second ? "DTBEGIN2" : "DTBEGIN").date();
  const Date e = t.get(second ? "DTEND2" : "DTEND").date();
  // Goes through a date so that the year turns correctly: 202401 gives 202312.
  const std::string prev = ym(Date::stod(p + "01").addMonths(-1));
  if (!b.empty() && ym(b) == p && b.day() != 1) return false;
  // The previous month matters because licSwitch extends a period that ended in it. With an end of
  // 20 February 2024, switching March on would also turn on 21 to 29 February.
  if (!e.empty() && (ym(e) == p || ym(e) == prev) && e != e.eom()) return false;
  const bool specTar = t.get("SPEC_TAR").logical();
  // Level 3 may change only special tariffs and level 4 only the others; further levels are not
  // limited here.
  if (level == 3 && !specTar) return false;
  if (level == 4 && specTar) return false;
  return true;
}

bool FPOSTTDOC(bool edit) {
  if (!edit) return true;
  db::WorkArea& t = workspace().at(kTdoc);
  // Flipping a mark back does not lower the flag. The save then just finds no difference in that
  // row.
  if (t.get("PRIZN").logical() != t.get("PRIZN0").logical() ||
      t.get("PRIZN2").logical() != t.get("PRIZN20").logical())
    gEdited = true;
  return true;
}

bool licEdited() { return gEdited; }

namespace {

std::string listName(int list) {
  return list == 0 ? S("поликлиника"_cp) : list == 1 ? S("стационар"_cp) : S("параклиника"_cp);
}

fw::ReportColumn rcol(std::string h, int w, char fill = ' ') {
  fw::ReportColumn c;
  c.heading = std::move(h);
  c.width = w;
  c.fill = fill;
  return c;
}

std::string switchHeading(int list, int column) {
  if (list == 0) return column == 1 ? S("Врач. |помощь|/ ДС"_cp) : S("Фельд.|помощь|/ СД"_cp);
  if (list == 1) return column == 1 ? S("Кругл.|стац."_cp) : S("Дневн.|стац."_cp);
  return column == 1 ? S("Призн.|разреш"_cp) : S("(Гр.не|испол)"_cp);
}

// The text file is temporary and is removed once the viewer returns.
void showReport(const std::string& title, std::vector<fw::ReportColumn> cols,
                std::vector<fw::ReportRow>& rows) {
  fw::ReportRecord r = fw::MYGENER1(title, {}, {}, std::move(cols), rows, "");
  const std::string file = CPATHTMP + "SVOD.TXT";
  fw::VIEWDOC(S("Отчет"_cp), file, {}, fw::setprnBlock(), 14, r);
  fw::PDELFILEOUT(file);
}

// The month report prints the marks of the work copy, including unsaved ones. The general report
// lists the periods in `LIC`, so it first saves pending switches.
void licReport(int list, int month, Date m) {
  const int choice = fw::PMENU(std::nullopt, std::nullopt,
                               {fw::MenuItem::value(S(" За месяц "_cp), 1),
                                fw::MenuItem::value(S(" Общий    "_cp), 2)});
  if (choice == 0) return;
  const int building = fw::PSOOB(S("Формирование отчета|"_cp) + plat::clock().timeText());
  db::WorkArea& t = workspace().at(kTdoc);
  db::PositionGuard keep(t);
  const int mo = int(workspace().at("LPU").get("NPP").number());
  const std::string moName = plat::alltrim(workspace().at("LPU").get("NAME").text());
  std::string title = S("|Реестр тарифов,|разрешенных для оплаты мед.помощи в соответствии с ТС и лицензией,|"_cp) +
                      moName + "|(" + listName(list);
  const std::string nameHead =
      S("Наименование тарифа"_cp) +
      (list == 0 ? S("|(врач.специальности/ проф.койки"_cp)
                 : list == 1 ? S(" (профиля койки"_cp) : S(" (паракл. услуги"_cp)) + ")";
  std::vector<fw::ReportColumn> cols = {rcol(nameHead, 60), rcol(S("Тип"_cp), 3), rcol(S("Код"_cp), 4)};
  std::vector<fw::ReportRow> rows;
  auto typeText = [](const db::WorkArea& a) {
    return a.get("TYPED").number() == 0 ? S("взр"_cp) : S("дет"_cp);
  };
  const std::string check = S("√"_cp);
  if (choice == 1) {
    title += ", " + monthName(month) + ", " + CSETYEAR + S(" год)"_cp);
    if (list == 2) cols.push_back(rcol(S("Разреш."_cp), 7));
    else {
      cols.push_back(rcol(switchHeading(list, 1), 6));
      cols.push_back(rcol(switchHeading(list, 2), 6));
    }
    for (t.goTop(); !t.eof(); t.skip(1)) {
      const bool on1 = t.get("PRIZN").logical(), on2 = t.get("PRIZN2").logical();
      if (!on1 && !on2) continue;
      fw::ReportRow row = {plat::Value(plat::alltrim(t.get("NAME").text())), plat::Value(typeText(t)),
                           plat::Value(str(t.get("NPP").number(), 4)),
                           plat::Value(on1 ? "  " + check + " " : S(" "))};
      // List 2 has a single mark column; the cells must match the columns set up above.
      if (list != 2) row.push_back(plat::Value(on2 ? "  " + check : S(" ")));
      rows.push_back(row);
    }
  } else {
    if (licEdited()) SVLICENZ(list, m);
    title += ")";
    cols.push_back(rcol(S("Дата|начала"_cp), 10));
    cols.push_back(rcol(S("Дата|окончания"_cp), 10));
    db::WorkArea& lic = workspace().at("LIC");
    db::PositionGuard keepL(lic);
    lic.setOrder(1);
    for (int col = 1; col <= (list == 2 ? 1 : 2); ++col) {
      // Headings by the forms of care met in this column.
      std::string lastHeading;
      for (t.goTop(); !t.eof(); t.skip(1)) {
        const int fun = int(t.get("FUNICUM").number()), spec = int(t.get("NPP").number());
        const std::string form = licForm(list, col, fun);
        if (form.empty()) continue;
        // Stays empty for list 2, which therefore gets no divider rows.
        std::string heading;
        if (list == 0 && fun == 2) heading = col == 1 ? S("Дневной стационар"_cp) : S("Стационар на дому"_cp);
        else if (list == 0) heading = col == 1 ? S("Врачебная помощь"_cp) : S("Фельдшерская помощь"_cp);
        else if (list == 1) heading = col == 1 ? S("Круглосуточный стационар"_cp) : S("Дневной стационар"_cp);
        const std::string key = licKey(mo, spec, form);
        // A key without a date finds the first period of the code; the walk then lists its periods
        // by start until the code changes.
        for (lic.seekKey(key); !lic.eof() && sameCode(lic, mo, spec, form); lic.skip(1)) {
          // Written only before a real period, so a form without periods leaves no empty section.
          // Rows come by FUNICUM, so a heading can return: values 1, 2 and 3 in list 0 give
          // medical, day hospital and medical again.
          if (!heading.empty() && heading != lastHeading) {
            rows.push_back({plat::Value(plat::padc(heading, 60, '-')), {}, {}, {}, {}});
            lastHeading = heading;
          }
          rows.push_back({plat::Value(plat::alltrim(t.get("NAME").text())), plat::Value(typeText(t)),
                          plat::Value(str(spec, 4)), plat::Value(lic.get("DTBEGIN").date().dtoc()),
                          plat::Value(lic.get("DTEND").date().dtoc())});
        }
      }
    }
  }
  // The waiting window is closed before the viewer opens its own.
  if (building > 0) fw::XPWCLOSE();
  showReport(title, cols, rows);
}

void licFooter(int list, fw::IncrementalSearch& search) {
  db::WorkArea& t = workspace().at(kTdoc);
  if (t.eof()) return;
  // The typed search text is shown only in name order, the one it searches.
  std::string text = t.order() == 1 ? search.text : S();
  // The name column shows 49 characters; the footer continues from the 50th.
  text += plat::rtrim(plat::substr(t.get("NAME").text(), 50));
  auto period = [&](const char* b, const char* e) {
    return t.get(b).date().dtoc() + "-" + t.get(e).date().dtoc();
  };
  const bool dates = !t.get("DTBEGIN").date().empty() || !t.get("DTEND").date().empty() ||
                     !t.get("DTBEGIN2").date().empty() || !t.get("DTEND2").date().empty();
  if (dates) {
    if (list == 2) text = plat::padr(text, 57) + " " + period("DTBEGIN", "DTEND");
    else text = plat::padr(text, 35) + " " + period("DTBEGIN", "DTEND") + "/" + period("DTBEGIN2", "DTEND2");
  }
  fw::PTFOOT(text, 1);
}

}  // namespace

// Loads the work copy, runs the table on it, saves what was switched and only then drops the copy,
// since the save reads it.
void VIEWLICENZ(int list, int month) {
  FW_TRACE();
  db::Workspace& ws = workspace();
  db::Workspace::SelectGuard keepSelect(ws);
  db::WorkArea& lpu = ws.at("LPU");
  const int mo = int(lpu.get("NPP").number());
  const std::string moName = plat::alltrim(lpu.get("NAME").text());
  const int year = int(plat::parseNumber(CSETYEAR));
  const Date m = Date::fromYmd(year, month, 1);
  const std::string p = m.dtos().substr(0, 6);
  const bool edit = FEDIT("LIC");
  const int level = FEDIT2("LIC");
  {
    const int w = fw::PSOOB("Подождите... | Идет загрузка данных"_cp);
    loadTdoc(mo, list, month);
    if (w > 0) fw::XPWCLOSE();
  }
  // Shared by the key and event handlers, which hold it by value and so keep it alive with the
  // table.
  auto search = std::make_shared<fw::IncrementalSearch>();
  search->accepts = [](int key) {
    // The three punctuation marks have codes below 48 and must be named separately.
    return (key >= 48 && key <= 239) || key == '\'' || key == ',' || key == '.';
  };
  search->keyOf = [&ws](const std::string& text) {
    // The FUNICUM of the current row leads the key, so a search stays within the group the cursor
    // is in.
    return str(ws.at(kTdoc).get("FUNICUM").number(), 1) + text;
  };
  fw::TableSpec spec;
  spec.alias = kTdoc;
  spec.workspace = &ws;
  auto shown = [](int w, std::string h, std::function<plat::Value(db::WorkArea&)> get) {
    fw::BrowseColumn c;
    c.width = w;
    c.heading = std::move(h);
    c.get = std::move(get);
    c.editable = [] { return false; };
    return c;
  };
  spec.columns.push_back(shown(49,
                               list == 2 ? S("Наименование тарифа|(параклинической услуги)"_cp)
                                         : S("Наименование тарифа|(врач.специальности/ профиля койки)"_cp),
                               [](db::WorkArea& a) { return plat::Value(plat::left(a.get("NAME").text(), 49)); }));
  spec.columns.push_back(shown(3, S("Тип"_cp), [](db::WorkArea& a) {
    return plat::Value(a.get("TYPED").number() == 0 ? S("взр"_cp) : S("дет"_cp));
  }));
  spec.columns.push_back(shown(4, S("Код"_cp), [](db::WorkArea& a) {
    return plat::Value(str(a.get("NPP").number(), 4));
  }));
  const std::vector<std::string> marks = {S("  √"_cp), S()};
  for (int col = 1; col <= 2; ++col) {
    const std::string field = col == 1 ? "PRIZN" : "PRIZN2";
    fw::BrowseColumn c = shown(6, switchHeading(list, col), [field, marks](db::WorkArea& a) {
      return plat::Value(SAYST(field, marks, a));
    });
    // The second column of list 2 is shown but cannot be edited, as it has no form of care.
    const bool applies = col == 1 || list != 2;
    c.editable = [edit, level, field, p, applies] {
      return applies && FPRETDOC(edit, level, field, p);
    };
    c.editor = [field, marks, edit](int row, int colPos, int, const plat::Value&) {
      plat::Value v = EDITST(kTdoc, field, {S("  √"_cp), S("   ")}, row, colPos);
      // Must follow EDITST, because it compares the marks as they stand in the row after the edit.
      FPOSTTDOC(edit);
      (void)marks;
      return v;
    };
    spec.columns.push_back(c);
  }
  spec.columns.push_back(shown(5, S("Спец.|тар.?"_cp), [](db::WorkArea& a) {
    return plat::Value(a.get("SPEC_TAR").logical() ? S(" да"_cp) : S());
  }));
  spec.window.title = monthName(month) + "," + CSETYEAR + "," + moName;
  spec.window.height = 18;
  spec.bold = [](db::WorkArea& a) { return a.get("PRIZN").logical() || a.get("PRIZN2").logical(); };
  spec.readOnly = [edit] { return !edit; };
  spec.status = S("5Порядок,9Отчет"_cp);
  spec.keyHandler = [list, month, m, search](int key, fw::TableRecord& t) {
    // On an empty table only Esc and F10 go on, as the other keys may need a current row.
    if (t.empty && key != con::K_ESC && key != con::K_F10) return;
    if (key == con::K_F5) {
      db::WorkArea& a = workspace().at(kTdoc);
      // Switches between name and code order. The search is cleared because its text applies to
      // the name order.
      a.setOrder(a.order() == 1 ? 2 : 1);
      search->clear();
      fw::PTCOMMAND(4);
      return;
    }
    if (key == con::K_F9) {
      search->clear();
      licReport(list, month, m);
      return;
    }
    // The search gets a key first; those it does not take go to the standard handling. The start
    // signal of the browse is not typed input and bypasses it.
    if (key != fw::K_BROWSE_START && search->handle(key)) return;
    fw::PTAPPLYKEY(key);
  };
  spec.event = [list, search](int event, fw::TableRecord& t) {
    fw::PTEVENT_DEFAULT(event, t);
    // An idle pause ends the search, so the next typed character starts a new one.
    if (event == fw::EV_IDLE) search->clear();
    if (event == fw::EV_STABLE || event == fw::EV_TOP || event == fw::EV_BOTTOM)
      licFooter(list, *search);
  };
  auto table = fw::XPTNEW(std::move(spec));
  table->editMode = edit;
  fw::XPTRUN(table);
  fw::XPTKILL(table);
  // The marks go to `LIC` here, while the work copy is still open.
  if (edit && licEdited()) SVLICENZ(list, m);
  closeWorkCopy(kTdoc, "TSPEC", "TSPEC1");
  // The code index is not among the names passed to closeWorkCopy, so its file is removed
  // separately.
  plat::fs::removeFile(CPATHTMP + "TSPEC2.NTX");
}

}  // namespace su
