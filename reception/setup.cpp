// reception/setup.cpp: the set-up rules of a record (speciality, brigade profile, header,
// belonging, bed chain, look-up date, period, level, dispensary set-up, examination rights,
// MUT_FD, header completion) and their registration in the record steps.
#include "reception/setup.hpp"

#include "checks/order.hpp"
#include "checks/period.hpp"
#include "checks/person.hpp"
#include "payment/passes.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "recvcore/moattr.hpp"

namespace rcp {

using namespace plat::text::literals;
using chk::CheckEnv;
using plat::Date;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }
bool has(const std::string& text, std::string_view tok) { return plat::at(tok, text) > 0; }
// For next visits from this date on, RULE_LOOKUP_DATE leaves DDATE_END0 at the discharge date and
// periodEnd() returns DDATE_END to it.
const Date kMay2022 = Date::fromYmd(2022, 5, 1);

using chk::withRow;

// OVER_BASE from a parameter text's "{OVER_BASE=n}".
void overBaseFrom(CheckEnv& e, const std::string& text) {
  // OVER_BASE is written in either case: when no text value is found it becomes 0 and does not
  // keep what the record held.
  Value v = rc::FVALPARAM(text, "{OVER_BASE", "}");
  e.rec.put("OVER_BASE", Value(v.isText() ? plat::parseNumber(v.text()) : 0.0));
}

std::string careName(int uslOk) {
  switch (uslOk) {
    case 1: return S("КС"_cp);
    case 2: return S("ДС всех типов"_cp);
    case 3: return S("АПП"_cp);
    case 4: return S("СкПом"_cp);
    default: return {};
  }
}

// Gives the first row of the month whatever its kind, or Nil when the table is not built or lacks
// the month. Rows too short to hold a rule month are passed over, so a row returned can be indexed
// up to kPeriodRuleMonth.
Value periodRow(CheckEnv& e, const std::string& month) {
  if (!e.rcx.periods.isArray()) return Value();
  for (const auto& row : e.rcx.periods.items())
    if (row.isArray() && row.items().size() > kPeriodRuleMonth &&
        row.items()[kPeriodMonth].text() == month)
      return row;
  return Value();
}

// The month's name with its year when that is not the working year.
std::string monthText(CheckEnv& e, const std::string& month) {
  // `month` must be six digits, year first; stoi throws on an empty one. "202312" gives December,
  // with ",2023" added when the working year is another.
  int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(4, 2));
  std::string t = rc::NTOCMONTH(m);
  if (std::to_string(y) != e.rcx.workingYear) t += "," + std::to_string(y);
  return t;
}

// The period step's last line.
void periodEnd(CheckEnv& e) {
  // Each way out of RULE_PERIOD passes here. CYM2 keeps the month the period was judged by, for
  // RULE_LEVEL, before the discharge date takes over. With discharge on 28.05.2022 and the next
  // visit on 03.06.2022, CYM2 is "202206" while caseMonth goes back to "202205", unless a rule
  // month has replaced it.
  auto& x = e.rx;
  x.CYM2 = x.caseMonth;
  if (!x.DVISIT_NXT.empty() && x.DVISIT_NXT >= kMay2022) {
    x.DDATE_END = e.rec.date("DATE_VIPIS");
    x.caseMonth = chk::yearMonth(x.DDATE_END);
  }
}

// The receive months whose round-the-clock hospital records pass the kind-of-care restriction when
// their kind from FVIDPOM32 equals it. While FVIDPOM32 is not built the restriction is not tested
// for them (no verdict either way).
bool vidpomException(CheckEnv& e, int uslOk, int restriction) {
  static const char* const months[] = {"202202", "202302", "202303", "202309", "202402",
                                       "202404", "202406", "202502", "202503"};
  // Only USL_OK 1 can be excepted. The month list is tested before isBuilt, so other months do not
  // report FVIDPOM32 as not built.
  if (uslOk != 1) return false;
  bool listed = false;
  for (const char* m : months) listed = listed || e.rcx.CYEARMONTH == m;
  if (!listed) return false;
  if (!chk::isBuilt("FVIDPOM32")) {
    e.skipNotBuilt("FVIDPOM32");
    return true;
  }
  return int(e.call("FVIDPOM32").number()) == restriction;
}

}  // namespace

// Gathers the parameter texts in one place: CPARAM_EX starts as the speciality's text from DOC,
// for NVID 4 the brigade's text is appended, and the qualification is then read from the joined
// text. The order of these steps therefore matters.
void RULE_SPECIALITY(CheckEnv& e) {
  auto& x = e.rx;
  auto& r = e.rec;
  const auto& rcx = e.rcx;
  const std::string& rm = rcx.CYEARMONTH;
  int place = r.inum("PLACE"), uslOk = r.inum("USL_OK");
  withRow(e, "DOC", str(r.num("COD_SPEC"), 4), [&](plat::db::WorkArea& doc) {
    x.CPARAM_EX = plat::rtrim(doc.get("PARAM_EX").text());
    // Runs while CPARAM_EX holds the speciality's text alone; the brigade's text comes later.
    chk::deriveFlags(e);
    // The cases in which the speciality's text may set OVER_BASE. Months compare as text, which
    // gives date order because they are six digits with the year first. For NVID 1 and place 1, a
    // receive of "202402" keeps the record's own value and "202403" takes the one from the text.
    bool overBase = (rcx.NVID == 2 && (uslOk == 1 || (uslOk == 2 && rm >= "202312"))) ||
                    rcx.NVID == 3 ||
                    (rcx.NVID == 1 && (place == 7 || (place == 1 && rm >= "202403") ||
                                       (place == 6 && rm >= "202203")));
    if (overBase && has(x.CPARAM_EX, "OVER_BASE")) overBaseFrom(e, x.CPARAM_EX);
  });
  // ambulance brigade profile
  if (rcx.NVID == 4) {
    int sp = r.inum("SP_SPEC");
    // The number serves as the name until the SP_SPEC row supplies one, so RULE_HEADER_END has
    // something to print for an unknown brigade.
    x.brigadeName = plat::alltrim(str(sp, 3));
    Date end = r.date("DATE_END");
    // A brigade of 0 is refused without a look-up. With a brigade but no end date nothing is
    // tested here, as there is no date to look it up by.
    if (sp == 0) {
      e.add(770);
    } else if (!end.empty()) {
      auto* t = e.ws.find("SP_SPEC");
      if (!t) {
        e.skipNotBuilt("SP_SPEC");
      } else {
        plat::db::PositionGuard g(*t);
        t->setOrder(1);
        // The result tells two failures apart: no row reached means the code is unknown and gives
        // a bare 769, while a row reached but not valid at the end date gives 769 with that row's
        // dates.
        auto res = plat::db::seekValidInMonth(*t, str(sp, 3), end, end,
                                              {"DATE_BEG", "DATE_END"});
        if (!res.reached) {
          e.add(769);
        } else {
          t->goTo(res.reached);
          std::string brig = plat::rtrim(t->get("PARAM_EX").text());
          x.brigadeName = plat::rtrim(t->get("NAME").text());
          if (!res.valid) {
            Date b = t->get("DATE_BEG").date(), de = t->get("DATE_END").date();
            e.add(769, S("(д/нач.действия "_cp) + b.dtoc() +
                           (de.empty() ? "" : S(", д/оконч.действия "_cp) + de.dtoc()) + ")");
          }
          // Appended even when the row is out of date, so a {KVAL=...} in the brigade's text still
          // sets the qualification below. The evacuation test, in contrast, needs a valid row.
          x.CPARAM_EX += brig;
          if (res.valid) {
            // Speciality and brigade must both be for evacuation or both not. For evacuation the
            // joined text must also name the brigade: SP_SPEC 7 needs "{SP_SPEC=7}". As the
            // brigade's text is already appended, the token may stand in either one.
            bool brigEvac = has(brig, "{EVAC=1}");
            bool bad = (!x.LEVAC && brigEvac) ||
                       (x.LEVAC && (!brigEvac ||
                                    !has(x.CPARAM_EX, "{SP_SPEC=" + plat::alltrim(str(sp, 3)) + "}")));
            if (bad)
              e.add(864, "(Sp_Spec=" + plat::alltrim(str(sp, 3)) + " '" + x.brigadeName + "')");
          }
        }
      }
    }
  }
  // qualification
  if (has(x.CPARAM_EX, S("{KVAL=Ф}"_cp))) x.qualification = S("Ф"_cp);
  else if (has(x.CPARAM_EX, S("{KVAL=В}"_cp))) x.qualification = S("В"_cp);
  // high-tech care code
  if (r.num("HMP_ID") != 0) {
    // Comes after the speciality, so an OVER_BASE in the care code's text replaces the value taken
    // there, and does so for any NVID.
    withRow(e, "HMP", str(r.num("HMP_ID"), 4), [&](plat::db::WorkArea& hmp) {
      x.CPARAM_EXHMP = plat::rtrim(hmp.get("PARAM_EX").text());
      if (has(x.CPARAM_EXHMP, "OVER_BASE")) overBaseFrom(e, x.CPARAM_EXHMP);
    });
  }
}

// Assigns the header anew, so it has to run before RULE_HEADER_END, which appends to it.
void RULE_HEADER(CheckEnv& e) {
  auto& r = e.rec;
  e.rx.header = "#" + str(double(r.recno()), 6) + " " + r.text("GUID1") + " " +
                pay::FSNPOLIC(r.area()) + ", " + r.trim("FAMILY") + " " + r.trim("NAME") + " " +
                r.trim("FATHER") + S(", д/р "_cp) + r.date("DATE").dtoc() + ", " +
                chk::FCHECKSEX(e, r.inum("SEX"), true);
}

// For file kind 1 the record's COD_LPU must be the receiving MO. For other kinds ATTACH must be
// that MO and COD_LPU must not. A failure gives one verdict, with ATTACH judged first: for MO 100,
// ATTACH 200 gives 410 whatever COD_LPU is, and 412 means that ATTACH is right but COD_LPU is 100
// too.
void RULE_BELONGING(CheckEnv& e) {
  auto& r = e.rec;
  int mo = e.rcx.mo, lpu = r.inum("COD_LPU"), attach = r.inum("ATTACH");
  if (e.rcx.fileKind == 1) {
    if (lpu == mo) return;
    e.add(203, "(Cod_Lpu=" + str(lpu, 4) + ")");
  } else {
    if (attach == mo && lpu != mo) return;
    if (attach != mo) e.add(410, "(Attach=" + str(attach, 4) + ")");
    else e.add(412, "(Cod_Lpu=" + str(lpu, 4) + ")");
  }
  e.rx.foreign = true;
}

// Splits hospital and day hospital records by whether they carry an outcome or a result. With
// neither, the record is an unfinished link and FVIPISKA must find its chain; with at least one,
// the discharge date must equal the end date.
void RULE_BED_CHAIN(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  int uslOk = r.inum("USL_OK");
  if (!((uslOk == 1 || uslOk == 2) && e.rcx.NVID <= 2)) return;
  // Reset for each record in scope, so the chain of the previous one is not taken over when
  // FVIPISKA is not built.
  x.AVIPISKA = Value::array();
  if (r.num("ISHOD") == 0 && r.num("RSLT") == 0) {
    // RULE_PERIOD reads this flag when the look-up date is empty, to give 157.
    x.LBED_VIPIS = false;
    if (!chk::isBuilt("FVIPISKA")) {
      e.skipNotBuilt("FVIPISKA");
    } else {
      x.AVIPISKA = e.call("FVIPISKA");
      if (!x.AVIPISKA.isArray() || x.AVIPISKA.items().empty() || x.AVIPISKA.items()[0].empty())
        e.add(1178);
    }
  } else if (r.date("DATE_VIPIS") != r.date("DATE_END")) {
    e.add(1176, "(Date_Vipis='" + r.date("DATE_VIPIS").dtoc() + S("', д.б. '"_cp) +
                    r.date("DATE_END").dtoc() + "')");
  }
}

// Has to run before RULE_PERIOD, which takes the case month from DDATE_END. The next visit's date,
// if any, replaces the discharge date. DDATE_END0 follows it only before May 2022: discharge
// 28.04.2022 with next visit 30.04.2022 moves both, while 28.05.2022 with 03.06.2022 moves
// DDATE_END and leaves DDATE_END0 at 28.05.
void RULE_LOOKUP_DATE(CheckEnv& e) {
  auto& x = e.rx;
  x.DDATE_END = e.rec.date("DATE_VIPIS");
  x.DDATE_END0 = x.DDATE_END;
  Value next = e.call("FVISIT_NXT", {1});
  x.DVISIT_NXT = next.date();
  if (!x.DVISIT_NXT.empty()) {
    x.DDATE_END = x.DVISIT_NXT;
    if (x.DVISIT_NXT < kMay2022) x.DDATE_END0 = x.DDATE_END;
  }
}

// Numbered steps, each leaving at its first refusal. A missing date, a month outside the table or,
// without the table, a month other than the receive's clears periodValid. The refusals of steps 3
// to 5 add a verdict but leave it true.
void RULE_PERIOD(CheckEnv& e) {
  auto& x = e.rx;
  auto& r = e.rec;
  const auto& rcx = e.rcx;
  x.caseMonth = chk::yearMonth(x.DDATE_END);
  x.periodValid = true;
  x.periodKind = 0;
  // 1: no end date
  if (x.DDATE_END.empty()) {
    x.periodValid = false;
    // Every record without a date stops here, but the verdict is given only for NVID 1 and 2 whose
    // bed chain is not closed.
    if (rcx.NVID <= 2 && !x.LBED_VIPIS)
      e.add(157, "(" + str(r.num("PLACE"), 2) + r.text("PURPOSE") + ", Ishod='" +
                     str(r.num("ISHOD"), 3) + "', Rslt='" + str(r.num("RSLT"), 3) + "')");
    return periodEnd(e);
  }
  if (!rcx.periods.isArray()) {
    // without the period table only a case of the receive month is known to be admissible
    e.skipNotBuilt("FPERIOD2");
    x.periodValid = x.caseMonth == rcx.CYEARMONTH;
    return periodEnd(e);
  }
  // 2: the case month must be one of the table's months
  x.periodKind = int(e.call("FPR_NOV", {x.caseMonth}).number());
  // The month's first row of any kind, enough to tell that the month is listed. For an earlier
  // month step 4 replaces it with the row of the record's own kind.
  Value row = periodRow(e, x.caseMonth);
  const auto& rows = rcx.periods.items();
  if (row.isNil()) {
    x.periodValid = false;
    std::string detail = rcx.NVID == 2 ? "(Date_Vipis=" + x.DDATE_END.dtoc() + ")" : "";
    // Kind 2 has its own code. Otherwise 295 stands for a table of a single row or a date after
    // the receive's last day, and 591 for an earlier month that is not listed.
    if (x.periodKind == 2) e.add(735, detail);
    else if (rows.size() == 1 || x.DDATE_END > rcx.lastDay) e.add(295, detail);
    else e.add(591, detail);
    return periodEnd(e);
  }
  // 3: the ambulance MO's late cases of listed insured persons only
  if (!rcx.LMTR && x.periodKind == 0 && x.caseMonth < rcx.CYEARMONTH) {
    // Without AMBLATE the step is passed over, and no verdict comes of it.
    if (auto* t = e.ws.find("AMBLATE")) {
      plat::db::PositionGuard g(*t);
      t->setOrder(1);
      // Two look-ups on one index: the first asks whether the MO has a list for this receive
      // month, and if not, nothing is restricted. The second asks for the insured person and both
      // dates.
      if (t->seekKey(str(rcx.mo, 4) + rcx.CYEARMONTH)) {
        // The key has fixed places: 4 for the MO, 6 for the month, 16 for NUMBER and 8 for each
        // date, 42 in all. NUMBER is padded and then cut to 16 so that the dates keep their
        // places.
        std::string key = str(rcx.mo, 4) + rcx.CYEARMONTH +
                          plat::padr(r.text("NUMBER"), 16).substr(0, 16) +
                          r.date("DATE_POST").dtos() + r.date("DATE_VIPIS").dtos();
        if (!t->seekKey(key)) {
          e.add(591, S("для данного ЕНП или периода оказания МП"_cp));
          return periodEnd(e);
        }
      }
    }
  }
  // 4: an earlier month must be admitted for the record's kind; the month's row of that kind
  // (a month may be listed as a resubmission, a late submission and a correction) is the one
  // whose restrictions and used flag the record meets
  if (x.caseMonth < rcx.CYEARMONTH) {
    // Kinds 0, 2 and 3 stand for themselves and any other counts as 1. The first row with the
    // month, that kind and 0 as its last element is taken.
    int expected = x.periodKind == 3 ? 3 : x.periodKind == 2 ? 2 : x.periodKind == 0 ? 0 : 1;
    bool match = false;
    for (const auto& pr : rows)
      if (!match && pr.isArray() && pr.items()[kPeriodMonth].text() == x.caseMonth &&
          int(pr.items()[kPeriodKind].number()) == expected && pr.items().back().number() == 0) {
        match = true;
        row = pr;
      }
    if (!match) {
      if (x.periodKind == 2)
        e.add(735, rcx.NVID == 2 ? "(Date_Vipis=" + x.DDATE_END.dtoc() + ")" : "");
      else if (x.periodKind == 3)
        e.add(2181, rc::NTOCMONTH(std::stoi(x.caseMonth.substr(4, 2))));
      else
        e.add(expected == 0 ? 716 : 717, monthText(e, x.caseMonth));
      return periodEnd(e);
    }
  }
  // For the receive's own month or a later one this is still the row from periodRow, as step 4
  // looks only at earlier months.
  auto& it = row.items();
  // 5: the row's restrictions, the first failing one
  if (x.periodKind != 2 && x.periodKind != 3) it[kPeriodUsed] = Value(true);
  // Chooses the entry in the code tables below: kind 0 the first, kind 1 the second, all others
  // the third. A wrong USL_OK thus gives 741, 742 or 849.
  int k = x.periodKind == 0 ? 0 : x.periodKind == 1 ? 1 : 2;
  int uslOk = r.inum("USL_OK"), vidpom = r.inum("VIDPOM");
  int rUsl = int(it[kPeriodUslOk].number()), rVid = int(it[kPeriodVidpom].number());
  int rOver = int(it[kPeriodOverBase].number());
  static const int kUsl[] = {741, 742, 849}, kVid[] = {753, 754, 850};
  static const int kOver0[] = {755, 756, 851}, kOver1[] = {1028, 1029, 1030};
  bool failed = true;
  // A restriction of 0 admits all. The kind of care may match whole or without its last digit: a
  // row's 3 admits 31, as 31 / 10 = 3, but a row's 31 does not admit 32. For OVER_BASE 9 admits
  // all, 0 requires a zero flag and any other value a non-zero one. The tests are chained, so one
  // record gets at most one of these verdicts.
  if (rUsl != 0 && rUsl != uslOk) {
    e.add(kUsl[k], careName(uslOk));
  } else if (rVid != 0 && rVid != vidpom && rVid != vidpom / 10 &&
             !vidpomException(e, uslOk, rVid)) {
    std::string name;
    withRow(e, "V008", str(rVid, 4), [&](plat::db::WorkArea& t) {
      name = plat::rtrim(t.get("VMPNAME").text());
    });
    e.add(kVid[k], str(rVid, 2) + "-" + name);
  } else if (rcx.NVID <= 2 && rOver != 9 &&
             ((rOver == 0) != (r.num("OVER_BASE") == 0))) {
    e.add(rOver == 0 ? kOver0[k] : kOver1[k]);
  } else {
    failed = false;
  }
  std::string rule = plat::alltrim(it[kPeriodRuleMonth].text());
  // A row that passed may send the case to another month's rules. A rule month of "202401" makes
  // that the case month and stores 01.01.2024 in DATE_RUL and DDATE_END, so later look-ups use
  // that day. A refused record keeps its own date.
  if (!failed && !rule.empty()) {
    x.caseMonth = rule;
    Date d = Date::fromYmd(std::stoi(rule.substr(0, 4)), std::stoi(rule.substr(4, 2)), 1);
    r.put("DATE_RUL", Value(d));
    x.DDATE_END = d;
  }
  // the level of the period: through RULE_LEVEL
  periodEnd(e);
}

// Depends on RULE_PERIOD having set CYM2. If that month is empty or not in the period table,
// CATEGORY stays as it is.
void RULE_LEVEL(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const std::string& month = x.CYM2;  // the case month before an interrupted visit's own end
  if (month.empty() || periodRow(e, month).isNil()) return;
  if (e.rcx.fileKind == 2) {
    // executors' files: the level rows of the record's own MO, looked up when it changes
    int lpu = r.inum("COD_LPU");
    if (lpu != e.totals.lastExecutorMo) {
      e.totals.lastExecutorMo = lpu;
      auto levels = rc::DEFCATEGORY(lpu, month);
      // An MO without levels is remembered as Nil, so it is not looked up again for each of its
      // records, and CATEGORY is left alone.
      e.totals.lastExecutorLevels = levels.empty() ? Value() : Value(levels.front().level);
    }
    if (e.totals.lastExecutorLevels.isNumber()) r.put("CATEGORY", e.totals.lastExecutorLevels);
    return;
  }
  if (!e.rcx.ACATEGORY.isArray()) return;
  // Each entry pairs a month with its list of level rows. The first element of the first row
  // becomes the CATEGORY, and the search ends at the first entry of the month.
  for (const auto& set : e.rcx.ACATEGORY.items()) {
    if (!set.isArray() || set.items().size() < 2 || set.items()[0].text() != month) continue;
    const auto& levels = set.items()[1];
    if (levels.isArray() && !levels.items().empty() && levels.items()[0].isArray() &&
        !levels.items()[0].items().empty())
      r.put("CATEGORY", levels.items()[0].items()[0]);
    break;
  }
  // Runs after the MO's general level is written. It covers hospital and day hospital records with
  // DETAIL 0, and those with DETAIL 3 just for case months 202207 to 202212.
  int uslOk = r.inum("USL_OK"), detail = r.inum("DETAIL");
  if (e.rcx.NVID <= 2 && (uslOk == 1 || uslOk == 2) &&
      (detail == 0 || (detail == 3 && month >= "202207" && month <= "202212")))
    e.call("PDEFLVL", {month, 0, 0});
}

// Two ways to the examination set-up: the record's own speciality names a type, or the record
// refers through GUID2 to one whose speciality does. The first returns, so PDEFDISP runs at most
// once. Place 7 can take only the second, and there the purpose does not matter.
void RULE_DISP_SETUP(CheckEnv& e) {
  auto& r = e.rec;
  int place = r.inum("PLACE");
  bool prev = plat::left(r.text("PURPOSE"), 1) == S("П"_cp);
  if (place == 1 && prev && has(e.rx.CPARAM_EX, "{DISP_TYP=")) {
    e.rx.AAGEDISP = Value::array();
    e.call("PDEFDISP", {0, ""});
    return;
  }
  if (((place == 1 && prev) || place == 7) && !plat::isBlank(r.text("GUID2"))) {
    // A speciality of 0 means that GUID2 led to none; the set-up is then skipped.
    int spec = rc::FSEEKGUID1(plat::rtrim(r.text("GUID2")));
    std::string text = spec ? rc::FSEEKDOC(spec) : "";
    if (spec && has(text, "{DISP_TYP=")) {
      e.rx.AAGEDISP = Value::array();
      e.call("PDEFDISP", {spec, text});
    }
  }
}

// Sets the role and kind fields first and tests the right afterwards, so a master MO's records get
// them as well.
void RULE_EXAM_RIGHTS(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  int typ = r.inum("DISP_TYP");
  if (typ == 0) return;
  // 2 when the record's speciality is that of the examination itself, otherwise 1; for 1
  // RULE_HEADER_END prints DISP_SPEC as an extra line.
  x.dispRole = r.num("COD_SPEC") == r.num("DISP_SPEC") ? 2 : 1;
  x.childExam = (typ == 3 || typ == 4) ? 2 : 1;
  x.examKind = (typ == 2 || typ == 7 || typ == 4) ? 2 : 1;
  // Counted before the right is tested, so refused records are included.
  ++e.totals.dispensary;
  bool master = false;
  // Without an LPU area the MO is treated as not a master, and the tests below apply.
  if (auto* lpu = e.ws.find("LPU")) master = lpu->get("MASTER").logical();
  if (master) return;
  int code = 0;
  if (typ == 1 || typ == 9) code = 449;
  else if (typ == 8) code = 1690;
  else if (typ == 10) code = 2055;
  else if (typ == 2 || typ == 7) code = 1668;
  else if (typ == 3 || typ == 4) code = 1691;
  // Types without a code, such as 5 and 6, need no right and get no verdict.
  if (!code) return;
  if (code != 2055) {
    // the MO's exceptions: rows of "EXAMRIGHT" for the MO listing the type, from their month
    if (auto* t = e.ws.find("EXCLIST")) {
      plat::db::PositionGuard g(*t);
      t->setOrder(1);
      // "EXAMRIGHT" padded to 10 places and the MO in 6 make the 16 characters that the loop
      // compares. The loop ends at the first other key, so a look-up that lands on a following row
      // finds nothing.
      std::string key = plat::padr("EXAMRIGHT", 10) + str(e.rcx.mo, 6);
      for (t->seekKey(key, true); !t->eof() && plat::left(t->currentKey(1), 16) == key; t->skip()) {
        std::string from = chk::yearMonth(t->get("DATE_BEG").date());
        bool listed = false;
        // Whole tokens are compared, so a list with "10" does not admit type 1.
        for (const auto& tok : plat::tokens(t->get("VALUE").text(), ", "))
          listed = listed || tok == std::to_string(typ);
        // A row without a start date holds for any month; otherwise it holds from the month of
        // that date on.
        if (listed && (from.empty() || e.rcx.CYEARMONTH >= from)) return;
      }
    }
  }
  e.add(code);
}

// Marks the outpatient visits of a master MO unless a rule excludes them; an excluded record keeps
// the MUT_FD it has.
void RULE_MUT_FD(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const auto& rcx = e.rcx;
  int place = r.inum("PLACE");
  if (!(rcx.NVID == 1 && (place == 1 || place == 2) && rcx.LMASTER)) return;
  const std::string& rm = rcx.CYEARMONTH;
  int typ = r.inum("DISP_TYP");
  bool excluded;
  if (rm >= "202211") {
    // From 202301 any examination type excludes the record. In 202211 and 202212 types 1 to 8 do
    // not, and the flags are not looked at for them, as the flag list applies to type 0 alone. A
    // diabetes school counts from case month 202309.
    excluded = typ >= 9 || (typ != 0 && rm >= "202301") ||
               (typ == 0 && (x.LNEOTLOG || x.consult || x.inHospConsult || x.LKDC || x.LDIAL ||
                             x.LEKO_STEP5 || x.centre || x.LCOVID19 || x.LREABIL2 || x.LDN2 ||
                             x.LDN3 || x.LPULMO || x.LOPHTHAL || x.LSCHOOL_OTHER ||
                             (x.LSCHOOL_DIAB && x.caseMonth >= "202309")));
  } else {
    // Before 202211 the flags apply whatever the type. A consultation in hospital excludes every
    // record before 202201, but from then on just those with types 1 to 8.
    excluded = x.LNEOTLOG || x.consult ||
               (x.inHospConsult && (rm < "202201" || (typ >= 1 && typ <= 8))) || typ == 9 ||
               x.LKDC || x.LDIAL || x.LEKO_STEP5 || x.centre || x.LCOVID19 || x.LREABIL2;
  }
  if (!excluded) r.put("MUT_FD", Value(rcx.LMTR ? 2 : 1));
}

// Builds the rest of the header in `h` and appends it at the end. It prints what other rules left
// in the context, such as the brigade's name, the examination role, the period kind and the
// look-up date, so it must come after them.
void RULE_HEADER_END(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const auto& rcx = e.rcx;
  const std::string& cr = rcx.CREDSTR;
  const std::string& rm = rcx.CYEARMONTH;
  int place = r.inum("PLACE"), typ = r.inum("DISP_TYP"), obr = r.inum("OBR_VIS");
  int uslOk = r.inum("USL_OK"), detail = r.inum("DETAIL");
  auto dt = [&](const char* f) { return r.date(f).dtoc(); };
  std::string h = ", ";
  // The first fitting branch words the dates, so the order counts: a record of place 10 with an
  // examination type is worded as a test, not as an examination.
  if (place == 20) {
    h += S("нач./оконч. вызова "_cp) + dt("DATE_BEG") + " " + r.text("TIME_BEG") + " - " +
         dt("DATE_END") + " " + r.text("TIME_END");
  } else if (place == 10) {
    h += S("дата обслед. "_cp) + dt("DATE_END");
  } else if (typ != 0 || obr != 0) {
    // OBR_VIS is tested before the examination type in each part, so a record with both is worded
    // as an appeal. The visit's date comes from DATE_END for receives from 202308 and from
    // VISIT_DATE before.
    h += S("период "_cp) +
         (obr != 0 ? S("обращ."_cp) : x.childExam == 1 ? S("диспанс. "_cp) : S("мед.осмотра "_cp)) +
         dt("DATE_POST") + "-" + dt("DATE_VIPIS") + S(", дата "_cp) +
         (obr != 0 ? S("пос. "_cp) : S("осм./иссл. "_cp)) +
         (rm >= "202308" ? dt("DATE_END") : dt("VISIT_DATE"));
  } else if ((place == 1 || place == 2 || place == 7) && !x.LDIAL && !x.LREABIL2 && !x.LDN2 &&
             !x.LDN3 && !x.LSCHOOL_DIAB && !x.LSCHOOL_OTHER) {
    h += S("дата пос. "_cp) + dt("DATE_END");
  } else {
    h += S("пер.леч.случ. "_cp) + dt("DATE_BEG") + "-" + dt("DATE_END");
    // The dates of the finished case are added only when they differ from the record's own, so a
    // single-stage stay shows one period.
    if ((uslOk == 1 || uslOk == 2 || x.LDIAL) &&
        (r.date("DATE_BEG") != r.date("DATE_POST") || r.date("DATE_END") != r.date("DATE_VIPIS")))
      h += S(" (пер.леч.зак.случ. "_cp) + dt("DATE_POST") + "-" + dt("DATE_VIPIS") + ")";
  }
  h += S(", МКБ "_cp) + r.trim("COD_MKB");
  if ((rcx.NVID == 1 && place == 7) || rcx.NVID == 2 || rcx.NVID == 3) {
    if (rcx.NVID != 3)
      withRow(e, "PLAC", str(place, 2), [&](plat::db::WorkArea& t) {
        h += ", " + plat::rtrim(t.get("SOKR").text());
      });
    // The key is the place in two characters followed by the purpose, so the same purpose may have
    // another short name at another place.
    withRow(e, "PURP", str(place, 2) + x.purpose, [&](plat::db::WorkArea& t) {
      h += ", " + plat::rtrim(t.get("SOKR").text());
    });
  }
  if (rcx.NVID == 3) {
    h += S(", усл."_cp);
  } else {
    h += ", ";
    // DETAIL 3 is tested first, so a dialysis record is named as a service whatever its NVID among
    // 1, 2 and 4.
    if (detail == 3) h += S("усл.диализа"_cp);
    else if (rcx.NVID == 1) h += S("вр.спец."_cp);
    else if (rcx.NVID == 2) h += S("проф.коек"_cp);
    else h += S("проф.бригады"_cp) + (x.brigadeName.empty() ? "" : " " + x.brigadeName + ",");
  }
  h += " " + plat::alltrim(str(r.num("COD_SPEC"), 4));
  withRow(e, "DOC", str(r.num("COD_SPEC"), 4), [&](plat::db::WorkArea& t) {
    h += " " + plat::rtrim(t.get("NAME").text()) + "(" +
         (t.get("TYPED").number() == 0 ? S("взр"_cp) : S("дет"_cp)) + ")";
  });
  if (!plat::isBlank(r.text("KVAL"))) h += S(", квалиф. \""_cp) + r.text("KVAL") + "\"";
  h += S(", док. "_cp) + r.trim("IDDOCT");
  if (rcx.NVID != 4 && r.num("OVER_BASE") != 0)
    h += cr + S("Запись по МП, оказанной сверх БП ОМС (Over_Base="_cp) +
         plat::alltrim(str(r.num("OVER_BASE"), 2)) + ")";
  if (detail == 3) h += cr + S("Запись по услуге диализа"_cp);
  else if (obr == 1) h += cr + S("Итоговая запись по обращению"_cp);
  else if (obr == 2) h += cr + S("Запись по посещению в рамках обращения"_cp);
  // A next visit marks the record as interrupted; OBR_VIS chooses between the wording for a visit
  // and for an appeal.
  if (!x.DVISIT_NXT.empty())
    h += cr + (obr == 0 ? S("Прерванное пос., назнач.дата след.пос. (VISIT_NXT) "_cp)
                        : S("Прерванное обр., назнач.дата след.пос. на посл.пос. (VISIT_NXT) "_cp)) +
         x.DVISIT_NXT.dtoc();
  // One of three lines at most: the examination's speciality, then high-tech care, then the KSG.
  // An examination record with role 1 thus does not show its KSG.
  if (x.dispRole == 1) {
    h += cr + plat::alltrim(str(r.num("DISP_SPEC"), 4));
    withRow(e, "DOC", str(r.num("DISP_SPEC"), 4), [&](plat::db::WorkArea& t) {
      h += " " + plat::rtrim(t.get("NAME").text());
    });
  } else if (x.LHMP) {
    h += chk::FERRHMP(e);
  } else if (r.num("KSG") != 0) {
    // the group as the KSG table gives it at the look-up date ("" when it holds none then)
    std::string ksg = plat::alltrim(str(r.num("KSG"), 3));
    // Without a look-up date or a KSG table the bare number is printed. The date may be the first
    // day of a rule month, if RULE_PERIOD set one.
    if (!x.DDATE_END.empty() && e.ws.find("KSG"))
      ksg = rc::FSEEKKSG2(r.text("PURPOSE"), r.inum("KSG"), x.DDATE_END, 3).text();
    h += cr + S("КСГ"_cp) + ksg;
  }
  int del = r.inum("DELETED");
  if (del == 3) h += cr + S("Запись о мед.услуге, оказанной сверх МЗ (DELETED=3)"_cp);
  if (del == 5)
    h += cr + S("Запись о мед.услуге, снятой с оплаты по МЭК (кроме превышения МЗ) (DELETED=5)"_cp);
  if (typ != 0) {
    if (del == 7)
      h += cr + S("Запись неоплачиваемого случая диспансеризации/ мед.осмотра (DELETED=7)"_cp);
    // Refusals are worded just for examination records; DETAIL 0 means the whole examination was
    // refused, another value a single part of it.
    int otk = r.inum("P_OTK");
    if (otk == 1)
      h += cr + S("Запись по отказу от прохождения "_cp) +
           (detail == 0 ? S("диспансеризации/мед.осмотра в целом"_cp) : S("осмотра/исследования"_cp)) +
           " (P_OTK=1)";
    if (otk == 2)
      h += cr + S("Запись по исследованию, проведение которого невозможно по мед.показаниям (P_OTK=2)"_cp);
  }
  if (x.periodKind == 2 || x.periodKind == 3) {
    std::string dates = x.DDATE_END.dtoc() +
                        (x.DVISIT_NXT.empty() ? "" : ", VISIT_NXT=" + x.DVISIT_NXT.dtoc());
    if (x.periodKind == 2)
      h += cr + S("Повторно поданная запись (PR_NOV=1, DATE_Z_2 (DATE_VIPIS в файле формата DBF)="_cp) +
           dates + S("), снятая ранее с оплаты по причине превышения МЗ"_cp);
    else
      h += cr +
           S("Повторно поданная запись (PR_NOV=1, DEL_PREV=9, DATE_Z_2 (DATE_VIPIS в файле формата DBF)="_cp) +
           dates + S("), оплаченная ранее и снятая с оплаты на повторном МЭК"_cp);
  }
  x.header += h;
}

// The macro below gives each rule the common check signature. The rules report through the context
// and return Nil.
RVMO_CHECK_FAMILY(setup)
#define RVMO_SETUP_RULE(name) \
  RVMO_REGISTER_CHECK(name, [](CheckEnv& e, const chk::Args&) { name(e); return Value(); })
RVMO_SETUP_RULE(RULE_SPECIALITY);
RVMO_SETUP_RULE(RULE_HEADER);
RVMO_SETUP_RULE(RULE_BELONGING);
RVMO_SETUP_RULE(RULE_BED_CHAIN);
RVMO_SETUP_RULE(RULE_LOOKUP_DATE);
RVMO_SETUP_RULE(RULE_PERIOD);
RVMO_SETUP_RULE(RULE_LEVEL);
RVMO_SETUP_RULE(RULE_DISP_SETUP);
RVMO_SETUP_RULE(RULE_EXAM_RIGHTS);
RVMO_SETUP_RULE(RULE_MUT_FD);
RVMO_SETUP_RULE(RULE_HEADER_END);
// These two return a value. RULE_PERIOD and RULE_LOOKUP_DATE reach them by name through e.call(),
// with the month as text for this one and a number for FVISIT_NXT.
RVMO_REGISTER_CHECK(FPR_NOV, [](CheckEnv&, const chk::Args& a) {
  return Value(chk::FPR_NOV(a.at(0).text()));
});
RVMO_REGISTER_CHECK(FVISIT_NXT, [](CheckEnv&, const chk::Args& a) {
  return Value(chk::FVISIT_NXT(int(a.at(0).number())));
});

}  // namespace rcp
