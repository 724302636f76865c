// recvcore/period.cpp: the period table of a receive and its protocol lines.
#include "recvcore/period.hpp"

#include <algorithm>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/date.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"

namespace rc {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;

namespace {

// An admitted late month with its restrictions.
struct Admission {
  std::string month;
  int uslOk = 0, vidpom = 0, overBase = 9;
};

Date firstDay(const std::string& month) { return Date::stod(month + "01"); }
std::string monthOf(const Date& d) { return d.dtos().substr(0, 6); }

// The months a `LATEADM` row admits for the receive month: a month, "ALL" every earlier month of
// the receive's year, "PREV" the month before the receive month.
std::vector<std::string> admittedMonths(const std::string& admitted, const std::string& receive) {
  const Date r = firstDay(receive);
  if (admitted == "ALL") {
    std::vector<std::string> out;
    // For "202403" this gives "202401" and "202402"; a January receive gives no month.
    for (Date m = Date::fromYmd(r.year(), 1, 1); m < r; m = m.addMonths(1)) out.push_back(monthOf(m));
    return out;
  }
  // Can cross the year: "202401" admits "202312".
  if (admitted == "PREV") return {monthOf(r.addMonths(-1))};
  // A named month must be earlier than the receive month; any other text admits nothing.
  if (admitted.size() == 6 && admitted < receive) return {admitted};
  return {};
}

// The admissions of the receive month, the kind of care and the MO, in the table's order; the
// first row that admits a month gives its restrictions.
std::vector<Admission> admissions(int mo) {
  std::vector<Admission> out;
  plat::db::WorkArea& a = su::workspace().at("LATEADM");
  plat::db::PositionGuard guard(a);
  a.setOrder(1);
  for (a.goTop(); !a.eof(); a.skip()) {
    const std::string beg = plat::alltrim(a.get("YM_BEG").text());
    std::string end = plat::alltrim(a.get("YM_END").text());
    // A row without an end month applies to its begin month alone.
    if (end.empty()) end = beg;
    if (CYEARMONTH < beg || CYEARMONTH > end) continue;
    if (int(a.get("VID").number()) != NVID) continue;
    const int lpu = int(a.get("COD_LPU").number());
    // Code 0 makes a row apply to every MO.
    if (lpu != 0 && lpu != mo) continue;
    for (const std::string& m :
         admittedMonths(plat::alltrim(plat::text::upper(a.get("ADM_MONTH").text())), CYEARMONTH)) {
      // Table order decides between overlapping rows: if an "ALL" row comes before one that names
      // February, February keeps the restrictions of the "ALL" row.
      if (std::any_of(out.begin(), out.end(), [&](const Admission& x) { return x.month == m; }))
        continue;
      out.push_back(Admission{m, int(a.get("USL_OK").number()), int(a.get("VIDPOM").number()),
                              int(a.get("OVER_BASE").number())});
    }
  }
  return out;
}

// A negative `kind` matches rows of any kind.
bool hasRow(const std::vector<PeriodRow>& rows, const std::string& month, int kind = -1) {
  return std::any_of(rows.begin(), rows.end(), [&](const PeriodRow& r) {
    return r.month == month && (kind < 0 || r.kind == kind);
  });
}

}  // namespace

// Builds the rows in four steps from the globals of the receive. `LPU` must stand on the MO unless
// `LMTR` is set, and admitted months are also added to `APR_NOV0`, a change that outlasts the
// call. The receive month goes in at the end because periodProtocolLines leaves out the last row.
std::vector<PeriodRow> FPERIOD2(int /*fileKind*/) {
  std::vector<PeriodRow> rows;
  const std::string receive = CYEARMONTH;
  // 1. Resubmissions.
  if (su::NSETMONTH != 1) {
    for (const Value& m : APR_NOV2)
      if (m.text() < receive) rows.push_back(PeriodRow{m.text(), true, 2, 0, 0, 9, "", 0});
    for (const Value& m : APR_NOV3)
      if (m.text() < receive) rows.push_back(PeriodRow{m.text(), true, 3, 0, 0, 9, "", 0});
  }
  // 2. Late submissions.
  std::vector<Admission> admitted;
  // The admitted months join `APR_NOV0` so that the loop below handles them together with those
  // already there; the test for equal months keeps a repeated call from adding them again.
  if (!LMTR) {
    const int mo = int(su::workspace().at("LPU").get("NPP").number());
    admitted = admissions(mo);
    for (const Admission& a : admitted)
      if (std::none_of(APR_NOV0.begin(), APR_NOV0.end(),
                       [&](const Value& v) { return v.text() == a.month; }))
        APR_NOV0.push_back(Value(a.month));
  }
  for (const Value& v : APR_NOV0) {
    const std::string m = v.text();
    // Only rows of kind 0 count as duplicates, so a month already listed as a resubmission can
    // still get a late-submission row.
    if (hasRow(rows, m, 0)) continue;
    // With `LMTR` set, admissions are not consulted: each month of `APR_NOV0` gets a row that is
    // marked as used from the start.
    if (LMTR) {
      rows.push_back(PeriodRow{m, true, 0, 0, 0, 0, "", 0});
      continue;
    }
    // Otherwise a month without an admission gets no row here, even though it stands in
    // `APR_NOV0`. An admitted one starts as not used and carries the restrictions of its
    // admission.
    const auto it = std::find_if(admitted.begin(), admitted.end(),
                                 [&](const Admission& a) { return a.month == m; });
    if (it != admitted.end())
      rows.push_back(PeriodRow{m, false, 0, it->uslOk, it->vidpom, it->overBase, "", 0});
  }
  // 3. Corrections: every earlier month of the working year, unless an MO exchange file that is
  // not a correction file.
  if (!LMTR && su::NSETMONTH >= 2 && !(LFILE_MO && !LFILE_KORR)) {
    const std::string year = receive.substr(0, 4);
    // With `NSETMONTH` 4 and a receive in 2024 this adds "202401" to "202403", all marked as not
    // used.
    for (int month = 1; month < su::NSETMONTH; ++month)
      rows.push_back(
          PeriodRow{year + plat::padl(std::to_string(month), 2, '0'), false, 1, 0, 0, 9, "", 0});
  }
  // 4. The receive month, last.
  if (!hasRow(rows, receive)) rows.push_back(PeriodRow{receive, true, 0, 0, 0, 9, "", 0});
  return rows;
}

std::vector<std::string> periodProtocolLines(const std::vector<PeriodRow>& rows) {
  std::vector<std::string> lines;
  // A single row is the receive month alone, which needs no lines; the test also keeps `rows.end()
  // - 1` below valid for an empty table.
  if (rows.size() < 2) return lines;
  const std::vector<PeriodRow> earlier(rows.begin(), rows.end() - 1);
  auto monthText = [](const std::string& m) {
    std::string s = CMONTH(firstDay(m));
    // The year is added only when it differs from the working year, as for December of the year
    // before.
    if (m.substr(0, 4) != su::CSETYEAR) s += "," + m.substr(0, 4);
    return s;
  };
  // Kinds 2 and 3 each give one fixed sentence however many months they have; kinds 0 and 1 give a
  // heading and two lists of months.
  for (int kind = 0; kind <= 3; ++kind) {
    if (std::none_of(earlier.begin(), earlier.end(), [&](const PeriodRow& r) { return r.kind == kind; }))
      continue;
    if (kind == 2) {
      lines.emplace_back(
          "В отчетном периоде МО повторно подала записи, снятые ранее с оплаты по причине превышения МЗ"_cp);
      continue;
    }
    if (kind == 3) {
      lines.emplace_back(
          "В отчетном периоде МО повторно подала записи, оплаченные ранее и снятые с оплаты на повторном МЭК"_cp);
      continue;
    }
    std::string head("В отчетном периоде МО может подавать "_cp);
    head += kind == 0 ? "досылку"_cp : "корректировку"_cp;
    head += " оплаты МП,"_cp;
    lines.push_back(head);
    lines.emplace_back("оказанной ранее отч.периода:"_cp);
    // The first list names each month of the kind, the second only the used ones. With January
    // unused and February used, the first has both and the second February; with none used, the
    // second line is still printed, without months.
    std::string may("- допустимо подавать: "_cp), did("- фактически подано:  "_cp);
    bool firstMay = true, firstDid = true;
    for (const PeriodRow& r : earlier) {
      if (r.kind != kind) continue;
      may += (firstMay ? "" : "; ") + monthText(r.month);
      firstMay = false;
      if (r.used) {
        did += (firstDid ? "" : "; ") + monthText(r.month);
        firstDid = false;
      }
    }
    lines.push_back(may);
    lines.push_back(did);
  }
  return lines;
}

}  // namespace rc
