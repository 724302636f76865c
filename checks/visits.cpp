// checks/visits.cpp: the appeal flag, the planned next visit, the assembly of a polyclinic appeal
// from its visits, the dialysis services of a case, the patient and case field list, and their
// registration.
#include "checks/visits.hpp"

#include <algorithm>

#include "checks/recfields.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using plat::db::WorkArea;

namespace {

std::string S(std::string_view v) { return std::string(v); }
std::string fs(const CheckEnv& e, std::string_view field) { return fstr(e.rec.area(), field); }
std::string dd(const Date& d) { return d.dtoc(); }
bool has(std::string_view text, std::string_view token) { return plat::at(token, text) != 0; }

// The visit date of a record: `DATE_END` from receive month 202308, else `VISIT_DATE`; and its
// label in the details.
Date visitDate(const WorkArea& a, const std::string& rm) {
  // The comparison is on YYYYMM text. `dateLabel` switches at the same month and must change
  // together with this line, or messages would name the wrong field.
  return fdate(a, rm >= "202308" ? "DATE_END" : "VISIT_DATE");
}
std::string dateLabel(const std::string& rm) {
  return rm >= "202308" ? S("дата пос.="_cp) : S("VISIT_DATE=");
}

// The speciality's row: name and parameter text (right-trimmed), age type.
struct Speciality {
  bool found = false;
  std::string name, param;
  int typed = -1;
};
// A code without a row gives empty texts and age type -1, so tests for a token in `param` simply
// fail.
Speciality speciality(CheckEnv& e, int code) {
  Speciality s;
  s.found = withRow(e, "DOC", str(code, 4), [&](WorkArea& d) {
    s.name = plat::rtrim(ftext(d, "NAME"));
    s.param = plat::rtrim(ftext(d, "PARAM_EX"));
    s.typed = fint(d, "TYPED");
  });
  return s;
}

// The order of the work copy by GUID2 (the order whose key begins with GUID2), 0 when none.
int guid2Order(const WorkArea& a) {
  // Order numbers start at 1, which leaves 0 free to mean that no such order exists.
  for (int n = 1; n <= a.orderCount(); ++n)
    if (plat::left(plat::text::upper(a.orderKey(n)), 5) == "GUID2") return n;
  return 0;
}

// Runs f on every other record of the work copy whose GUID2 is `guid1` (the current record left
// out), standing on it; the order and the current record are put back after.
template <class F>
void eachLinked(CheckEnv& e, const std::string& guid1, F&& f) {
  // The record number is taken before the walk starts moving, since it is what keeps the current
  // record out.
  const long self = e.rec.recno();
  e.rec.withOthers([&](WorkArea& a) {
    const int order = guid2Order(a);
    const std::string sought = plat::rtrim(guid1);
    auto linked = [&] { return plat::rtrim(ftext(a, "GUID2")) == sought; };
    if (order > 0) {
      a.setOrder(order);
      // Equal GUID2 values stand together in this order, so the walk ends at the first different
      // one. `f` must neither move the area nor change GUID2, because the skip goes on from the
      // record where `f` leaves it.
      for (a.seek(Value(guid1), true); !a.eof() && linked(); a.skip())
        if (long(a.recNo()) != self) f(a);
    } else {
      // Without a GUID2 order the whole work copy is read in record order, and the link is tested
      // on each record.
      a.setOrder(0);
      for (a.goTop(); !a.eof(); a.skip())
        if (long(a.recNo()) != self && linked()) f(a);
    }
  });
}

// The fields the parts of an appeal or a case compare, those the work copy has, with the current
// record's values.
struct Compared {
  // The two lists run in parallel: `values[i]` belongs to `fields[i]`.
  std::vector<std::string> fields;
  std::vector<Value> values;
};
Compared comparedFields(CheckEnv& e, std::vector<std::string> extra) {
  Compared c;
  std::vector<std::string> all = e.rcx.AFLDPACIENT;
  all.insert(all.end(), extra.begin(), extra.end());
  for (const std::string& f : all) {
    // Fields the work copy lacks are left out of both lists, which keeps them the same length.
    if (!e.rec.has(f)) continue;
    c.fields.push_back(f);
    c.values.push_back(e.rec.get(f));
  }
  return c;
}

}  // namespace

// Builds the list of patient and case field names. Two things vary: `SOC` is added from receive
// month 202501, and the name of the sanction type field comes from the caller.
std::vector<std::string> FLDPACIENT(const std::string& receiveMonth,
                                    const std::string& sanctionTypeField) {
  std::vector<std::string> f = {
      "NUMBER", "SPOLIC", "VPOLIC", "NOVOR",  "VNOV_D", "INV",     "MSE",    "OKATO_OMS",
      "SMO_NAM", "COD_SMO", "FAMILY", "NAME", "FATHER", "SEX",     "DATE",   "DOST",
      "TEL",    "FAM_P",  "IM_P",   "OT_P",   "SEX_P",  "DATE_P",  "DOST_P", "MR",
      "DOCTYPE", "DOCSER", "DOCNUM", "DOCDATE", "DOCORG", "SNILS", "OS_SLUCH", "ATTACH"};
  if (receiveMonth >= "202501") f.push_back("SOC");
  for (const char* n : {"PR_NOV", "NHISTORY", "DELETED", "DEL_PREV"}) f.push_back(n);
  f.push_back(sanctionTypeField);
  for (const char* n : {"DATE_ACT", "NUM_ACT", "DATE_POST", "DATE_VIPIS", "NPR_MO", "NPR_DATE"})
    f.push_back(n);
  return f;
}

// ---- the appeal flag and the planned next visit ------------------------------------------------------

void PCHOBR_VIS(CheckEnv& e, const std::string&, bool) {
  auto& r = e.rec;
  const int obr = r.inum("OBR_VIS");
  const std::string d = "(Obr_Vis=" + fs(e, "OBR_VIS") + ")";
  // A value outside 0 to 2 ends the check, so the tests below see 1 or 2 alone.
  if (obr < 0 || obr > 2) {
    e.add(895, d);
    return;
  }
  if (obr == 0) return;
  const int place = r.inum("PLACE");
  const bool neo = has(e.rx.CPARAM_EX, "{NEOTLOG=1}");
  // The tests form one chain, so a record gets at most one of 896, 897 and 898. The place rules
  // apply once the record is known to be a visit of the right kind.
  if (!(e.rcx.NVID == 1 && r.inum("USL_OK") == 3)) e.add(896, d);
  else if ((place == 1 || place == 2) && (plat::padr(r.text("PURPOSE"), 2) == "П "_cp || neo))
    e.add(897, d);
  else if (place == 7 && (plat::left(r.text("COD_MKB"), 1) == "Z" || neo)) e.add(898, d);
}

// Handles an empty date first, then a date on a record that may not have one, and then the date
// itself. The tests of the date form a chain in which the first failure is reported and the tariff
// look-up comes last.
void PCHVISIT_NXT(CheckEnv& e, const std::string& purpose, bool tele, const std::string&) {
  auto& r = e.rec;
  const std::string& rm = e.rcx.CYEARMONTH;
  const Date next = r.date("VISIT_NXT");
  const std::string n = "(Visit_Nxt=" + dd(next) + ")";
  const bool visitKind = e.rcx.NVID == 1 && r.inum("USL_OK") == 3;
  const int obr = r.inum("OBR_VIS");
  if (next.empty()) {
    // An empty date is an error for a plain visit with result 2; for other records it is accepted.
    if (visitKind && obr == 0 && r.inum("RSLT") == 2)
      e.add(1587, n + ", (Rslt=" + fs(e, "RSLT") + ")");
    return;
  }
  if (!visitKind) {
    e.add(1523, n);
    return;
  }
  // Flagged visits leave here, after the 1523 test, so a date on a record of the wrong kind is
  // reported whatever the flag.
  if (obr != 0) return;
  const Date visit = visitDate(r.area(), rm);
  const std::string dates = ": " + dateLabel(rm) + dd(visit) + "', VISIT_NXT='" + dd(next) + "'";
  if (r.inum("RSLT") != 2) {
    e.add(1524, n + ", (Rslt=" + fs(e, "RSLT") + ")");
  } else if (tele) {
    e.add(1651, n);
  } else if (next > visit.addMonths(3)) {
    e.add(rm >= "202308" ? 1993 : 1529, dates);
  } else if (next < visit) {
    e.add(rm >= "202308" ? 1994 : 1886, dates);
  } else if (!isBuilt("SEEKTAR")) {
    // When the tariff search is not available, the check is noted as skipped and no error is
    // given.
    e.skipNotBuilt("SEEKTAR");
  } else {
    // the interrupted visit's tariff: speciality, attachment 0, reanimation, type and category 0,
    // place, purpose, the interrupted-visit flag 1 and visit count 0
    const std::string key = str(r.num("COD_SPEC"), 4) + "0" + "000" + str(r.num("PLACE"), 2) +
                            plat::padr(purpose, 2) + "1" + str(0, 2);
    // The key is built by position, so its parts must keep their widths of 4, 1, 3, 2, 2, 1 and 2.
    // A false answer means no tariff for the interrupted visit.
    if (!e.call("SEEKTAR", {2, key, e.rx.DDATE_END}).logical()) e.add(1533, n);
  }
}

// ---- the appeal ---------------------------------------------------------------------------------------

namespace {

// One visit of an appeal.
struct Visit {
  // The values are copied out of the work copy, so visits can be sorted and compared after the
  // walk has left their records.
  long recno = 0;
  Date date, next;
  std::string param, mkb;
  // `finFlag` is 0 or 1 and `overBase` is the number of "{OVER_BASE" tokens in the speciality's
  // parameters; both are compared between neighbouring visits.
  int finFlag = 0, place = 0, spec = 0, overBase = 0;
  std::string purpose, iddoct, guid1, specName;
  bool tele = false;
};

// "# " + record + " " + GUID1 of a visit.
std::string at(const Visit& v) { return "# " + std::to_string(v.recno) + " " + v.guid1; }
// "(на записи " + i + "-го посещения # " + record + " " + GUID1 of the i-th visit (1-based).
std::string nth(const Visit& v, size_t i) {
  return S("на записи "_cp) + str(double(i), 2) + S("-го посещения "_cp) + at(v);
}

// The diagnosis pairs of a COVID-19 appeal that agree: a first-day code beginning with the first
// text and a last-day code beginning with the second.
bool covidPairAgrees(const std::vector<std::string>& first, const std::vector<std::string>& last) {
  static const std::pair<const char*, const char*> pairs[] = {
      {"J", "U07.1"}, {"J", "U07.2"}, {"U07.1", "U07.1"}, {"U07.2", "U07.1"}, {"U07.2", "U07.2"}};
  // One agreeing combination of any first-day and any last-day code is enough. U07.2 followed by
  // U07.1 agrees, while U07.1 followed by U07.2 is not in the list and does not. An empty list on
  // either side gives false.
  for (const auto& [a, b] : pairs)
    for (const std::string& f : first)
      for (const std::string& l : last)
        if (plat::textEq(f, a) && plat::textEq(l, b)) return true;
  return false;
}

// The text of one day's diagnoses for 1855.
std::string dayDiagnoses(const std::vector<Visit>& visits, bool firstDay, const std::string& label,
                         const Date& day) {
  // A single visit is named by its record; several are given as the day and their codes joined by
  // commas. The list must not be empty when this is called, as the caller makes sure.
  if (visits.size() == 1) {
    return (firstDay ? S("на записи первого посещения "_cp) : S("на записи последнего посещения "_cp)) +
           at(visits[0]) + " DS1=" + visits[0].mkb;
  }
  std::string codes;
  for (const Visit& v : visits) codes += (codes.empty() ? "" : ",") + v.mkb;
  return (firstDay ? S("на записях посещений в первый день обращения ("_cp)
                   : S("на записях посещений в последний день обращения ("_cp)) +
         label + dd(day) + ") DS1=" + codes;
}

}  // namespace

namespace {

// The shared locals of one appeal's check: the final record's fields and its visits.
struct Appeal {
  // The steps below share these members and must run in the order of `PDEFVISOBR`: the walk fills
  // the visits, flags and sum, the totals test that there are visits, and the later steps rely on
  // that and on the sorting.
  CheckEnv& e;
  const std::string& rm;
  std::string label, guid1;
  int place = 0, spec = 0;
  std::string purpose, iddoct, mkb;
  int ds1pr = 0, prdn = 0, czab = 0;
  Date post, vipis;
  // Set by `serviceFields` and read by `collectVisits`, which therefore has to come second.
  bool early = false;
  std::vector<Visit> visits;
  double uetSum = 0;
  // Both flags begin false and are raised by the first visit that fits; a later visit cannot lower
  // them.
  bool lastFlag = false, diagFlag = false;
  std::vector<Visit> firstDay, lastDay;  // COVID-19 appeals: the visits of the first and last day

  // Copies the final record's fields while it is still the current one. Purpose is padded and the
  // doctor and diagnosis are trimmed exactly as for the visits, otherwise equal values would
  // compare as different.
  explicit Appeal(CheckEnv& env) : e(env), rm(env.rcx.CYEARMONTH) {
    auto& r = e.rec;
    label = dateLabel(rm);
    guid1 = r.text("GUID1");
    place = r.inum("PLACE");
    spec = r.inum("COD_SPEC");
    purpose = plat::padr(r.text("PURPOSE"), 2);
    iddoct = r.trim("IDDOCT");
    mkb = r.trim("COD_MKB");
    ds1pr = r.inum("DS1_PR");
    prdn = r.inum("PR_D_N");
    czab = r.inum("C_ZAB");
    post = r.date("DATE_POST");
    vipis = r.date("DATE_VIPIS");
  }

  // 1: the service fields of the appeal's records
  void serviceFields() {
    auto& r = e.rec;
    early = rm < "202211";
    // Before 202211 the final record gets type 2 and its own speciality; from that month on its
    // two fields are left as they are.
    if (early) {
      if (r.has("SPEC1_T")) r.put("SPEC1_T", Value(2));
      if (r.has("SPEC1_V")) r.put("SPEC1_V", Value(spec));
    }
  }

  // 2: the visits, each compared with the final record's patient and case fields
  void collectVisits() {
    const auto& x = e.rx;
    // Must be taken before the walk, because it reads the values of the current record.
    const Compared cmp = comparedFields(e, {"SG"});
    const bool lmaster = e.rcx.LMASTER;
    eachLinked(e, guid1, [&](WorkArea& a) {
      // Records with place 7 belong with an appeal of place 7, and the others with an appeal of
      // another place. A linked record of the other sort is neither changed nor counted.
      if ((fint(a, "PLACE") == 7) != (place == 7)) return;
      // The visits get the speciality of the final record, not their own; from 202211 both fields
      // are reset to 0.
      fput(a, "SPEC1_T", Value(early ? 2 : 0));
      fput(a, "SPEC1_V", Value(early ? spec : 0));
      Visit v;
      v.recno = long(a.recNo());
      v.date = visitDate(a, rm);
      v.next = fdate(a, "VISIT_NXT");
      v.spec = fint(a, "COD_SPEC");
      const Speciality s = speciality(e, v.spec);
      v.param = s.param;
      v.specName = s.found ? s.name : std::to_string(v.spec);
      v.mkb = plat::rtrim(ftext(a, "COD_MKB"));
      // The flag is 1 when `LMASTER` is set, unless the speciality has "{KDC=1}" or, from receive
      // month 202202, "{DS1_ITOG=U07".
      v.finFlag = lmaster && !has(s.param, "{KDC=1}") && !(rm >= "202202" && has(s.param, "{DS1_ITOG=U07"))
                      ? 1
                      : 0;
      v.place = fint(a, "PLACE");
      v.purpose = plat::padr(ftext(a, "PURPOSE"), 2);
      v.iddoct = plat::rtrim(ftext(a, "IDDOCT"));
      v.guid1 = plat::rtrim(ftext(a, "GUID1"));
      // Counted for places 7 and 1; for other places it stays 0, so two such visits cannot differ
      // in it.
      v.overBase = v.place == 7 || v.place == 1 ? plat::numAt("{OVER_BASE", s.param) : 0;
      v.tele = has(s.param, "{TELE=1}");
      uetSum += fnum(a, "UET");
      COMPAREFLD(e, cmp.fields, cmp.values, 920,
                 S("на записи посещения #"_cp) + std::to_string(v.recno) + " " + v.guid1,
                 S("на итоговой записи по обращению"_cp));
      // The last visit is recognised here by the day `DATE_VIPIS` together with place, purpose,
      // speciality and doctor, all on one record. The sorted order is not known yet.
      if (v.date == vipis && v.place == place && v.purpose == purpose && v.spec == spec &&
          v.iddoct == iddoct)
        lastFlag = true;
      // The four diagnosis fields must agree on the same visit. For a COVID-19 appeal that visit
      // must also fall on the last day.
      if (v.mkb == mkb && fint(a, "DS1_PR") == ds1pr && fint(a, "PR_D_N") == prdn &&
          fint(a, "C_ZAB") == czab && (!x.LCOVID19 || v.date == vipis))
        diagFlag = true;
      // A visit enters both lists when the appeal begins and ends on the same day.
      if (x.LCOVID19 && v.date == post) firstDay.push_back(v);
      if (x.LCOVID19 && v.date == vipis) lastDay.push_back(v);
      visits.push_back(v);
    });
  }

  // 3: the appeal has visits, the last one and the diagnosis among them, the UET summed; false
  // when it has none
  bool visitTotals() {
    auto& r = e.rec;
    // The later steps take the first and last element of `visits`, so an empty list has to stop
    // the whole check here.
    if (visits.empty()) {
      e.add(907);
      return false;
    }
    if (!lastFlag) e.add(1525);
    if (!diagFlag) e.add(e.rx.LCOVID19 ? 1854 : 1530);
    // The sum is compared for place 7 alone, after rounding both sides to two decimals so that
    // small remainders of adding fractions do not count as a difference.
    if (place == 7 && plat::roundHalfAway(r.num("UET"), 2) != plat::roundHalfAway(uetSum, 2))
      e.add(906, "(UET=" + plat::alltrim(fs(e, "UET")) + S(", сумма УЕТ по записям посещений - "_cp) +
                     plat::alltrim(str(uetSum, 10, 2)) + ")");
    return true;
  }

  // 4: the visit count
  void visitCount() {
    auto& r = e.rec;
    const size_t n = visits.size();
    // The count is stored before the message is built, so the text for a single visit shows the
    // new value. Above 99 the field is left alone and the message takes the number from the list.
    if (n <= 99) {
      if (r.has("CNT_VISIT")) r.put("CNT_VISIT", Value(long(n)));
      if (n < 2) e.add(1701, S("(кол-во посещений "_cp) + fs(e, "CNT_VISIT") + ")");
    } else {
      e.add(1701, S("и не более 99 (кол-во посещений "_cp) + std::to_string(n) + ")");
    }
  }

  // 5: the visits in order: planned next visit first, by that date, by the visit date, face to
  // face before telemedicine
  void sortVisits() {
    std::stable_sort(visits.begin(), visits.end(), [](const Visit& a, const Visit& b) {
      auto key = [](const Visit& v) {
        // Dates written as YYYYMMDD sort by calendar. A visit without a planned next date gets "2"
        // and so goes behind all that have one: a visit on 10.01 planning 20.01 comes before the
        // visit on 20.01 that plans nothing. Equal keys keep the order of the walk.
        return std::string(v.next.empty() ? "2" : "1") + v.next.dtos() + v.date.dtos() +
               (v.tele ? "1" : "0");
      };
      return key(a) < key(b);
    });
  }

  // 5: an appeal of several visits: its first and last visit, its first and last day's
  // diagnoses, then each visit against the next
  void visitSpan() {
    const size_t n = visits.size();
    // A single visit has already been reported by `visitCount`, and there is no neighbour to
    // compare it with.
    if (n <= 1) return;
    const Visit& first = visits.front();
    const Visit& last = visits.back();
    if (first.tele)
      e.add(1652, S("(на записи первого посещения "_cp) + at(first) + " " + label + dd(first.date) +
                      ", COD_SPEC='" + str(first.spec, 4) + "' " + first.specName + ")");
    const std::string ends = S("(на записи первого посещения "_cp) + at(first) + " " + label +
                             dd(first.date) + S(", на записи последнего посещения "_cp) + at(last) +
                             " " + label + dd(last.date);
    // The appeal may span twelve months from the first visit. The end is the last visit's date or,
    // if it plans another one, that planned date; one of the two codes can apply, not both.
    if (last.next.empty() && last.date > first.date.addMonths(12)) e.add(914, ends + ")");
    if (!last.next.empty() && last.next > first.date.addMonths(12))
      e.add(926, ends + " VISIT_NXT=" + dd(last.next) + ")");
    // The diagnosis pair is tested when both days have a visit; otherwise there is nothing to
    // compare and 1855 is not given.
    if (e.rx.LCOVID19 && !firstDay.empty() && !lastDay.empty()) {
      std::vector<std::string> a, b;
      for (const Visit& v : firstDay) a.push_back(v.mkb);
      for (const Visit& v : lastDay) b.push_back(v.mkb);
      if (!covidPairAgrees(a, b))
        e.add(1855, "(" + dayDiagnoses(firstDay, true, label, post) + ";" +
                        dayDiagnoses(lastDay, false, label, vipis) + ")");
    }
    // Three visits give the pairs 1-2 and 2-3. Writing the limit as `i + 1 < n` keeps the second
    // index inside the list.
    for (size_t i = 0; i + 1 < n; ++i) visitPair(i);
  }

  // 5: the i-th visit against the next one
  void visitPair(size_t i) {
    const Visit& a = visits[i];
    const Visit& b = visits[i + 1];
    // Indexes are 0-based while the messages count visits from 1, hence `i + 1` and `i + 2`.
    auto pair = [&](const std::string& va, const std::string& vb) {
      return "(" + nth(a, i + 1) + " " + va + ", " + nth(b, i + 2) + " " + vb + ")";
    };
    if (b.date > a.date.addMonths(3)) e.add(917, pair(label + dd(a.date), label + dd(b.date)));
    // The visits must form a chain: the planned date of one is the date of the next. An empty
    // planned date on any visit but the last breaks it as well.
    if (b.date != a.next)
      e.add(rm >= "202308" ? 1988 : 918,
            pair("VISIT_NXT=" + dd(a.next), label + dd(b.date)));
    // The first three characters are compared, so J06.0 and J06.9 agree and J06.9 and J20.9 do
    // not. COVID-19 appeals may change the diagnosis and are tested by day pairs instead.
    if (!e.rx.LCOVID19 && plat::left(a.mkb, 3) != plat::left(b.mkb, 3))
      e.add(1520, pair("DS1=" + a.mkb, "DS1=" + b.mkb));
    if (a.finFlag != b.finFlag)
      e.add(1522, pair("FIN=" + std::to_string(a.finFlag), "FIN=" + std::to_string(b.finFlag)));
    if (a.overBase != b.overBase)
      e.add(1639, pair("OVER_BASE=" + std::to_string(a.overBase),
                       "OVER_BASE=" + std::to_string(b.overBase)));
    // This works in one direction: the token may not first appear on the later visit, while its
    // disappearance is not reported here.
    if (has(b.param, "{DS1_ITOG=U07") && !has(a.param, "{DS1_ITOG=U07"))
      e.add(1857, pair("COD_SPEC=" + str(a.spec, 4), "COD_SPEC=" + str(b.spec, 4)));
  }

  // Ends a message the caller has begun, including the closing bracket, so the caller opens the
  // bracket itself.
  std::string firstAt() const {
    const Visit& first = visits.front();
    return S(", на записи первого посещения "_cp) + at(first) + " " + label + dd(first.date) + ")";
  }
  std::string lastAt() const {
    const Visit& last = visits.back();
    return S(", на записи последнего посещения "_cp) + at(last) + " " + label + dd(last.date) + ")";
  }

  // 6: the final record's dates against its first and last visit
  void finalDates() {
    auto& r = e.rec;
    const Visit& first = visits.front();
    const Visit& last = visits.back();
    const bool late = rm >= "202308";
    // `visitPair` tests the gap between neighbours; this covers the one gap it cannot see, from
    // the last visit to the visit it still plans.
    if (!last.next.empty() && last.next > last.date.addMonths(3))
      e.add(925, S("(на записи последнего посещения "_cp) + at(last) + " " + label + dd(last.date) +
                     " VISIT_NXT=" + dd(last.next) + ")");
    // `DATE_POST` is tested only once `DATE_BEG` agrees, so one wrong start gives one error
    // instead of two.
    if (r.date("DATE_BEG") != first.date)
      e.add(late ? 1989 : 909, "(DATE_BEG=" + dd(r.date("DATE_BEG")) + firstAt());
    else if (post != first.date)
      e.add(late ? 1990 : 1170, "(DATE_POST=" + dd(post) + firstAt());
    // From 202308 the `VISIT_DATE` test drops out and `DATE_VIPIS` is tested in any case; before
    // that it is tested when `VISIT_DATE` agrees.
    if (!late && r.date("VISIT_DATE") != last.date)
      e.add(912, "(VISIT_DATE=" + dd(r.date("VISIT_DATE")) + lastAt());
    else if (vipis != last.date)
      e.add(late ? 1992 : 1172, "(DATE_VIPIS=" + dd(vipis) + lastAt());
    // Two empty dates count as equal, so a finished appeal passes when neither the record nor its
    // last visit plans anything.
    if (r.date("VISIT_NXT") != last.next)
      e.add(913, "(VISIT_NXT=" + dd(r.date("VISIT_NXT")) + S(", на записи последнего посещения "_cp) +
                     at(last) + " VISIT_NXT=" + dd(last.next) + ")");
  }

  // 7: the end of the appeal
  void appealEnd() {
    auto& r = e.rec;
    const Visit& last = visits.back();
    const bool late = rm >= "202308";
    const Date end = r.date("DATE_END");
    const bool interrupted = r.inum("RSLT") == 2;
    // An interrupted appeal must have a planned date on its last visit, and a finished one must
    // not.
    if (interrupted) {
      // Before 202205 an interrupted appeal ends on the planned date and a finished one on the
      // last visit. From 202205 both end on the last visit, which the test after this branch
      // covers. The month limits keep `DATE_END` from being reported twice.
      if (rm < "202205" && end != last.next)
        e.add(911, "(DATE_END=" + dd(end) + S(", на записи последнего посещения "_cp) + at(last) +
                       " VISIT_NXT=" + dd(last.next) + ")");
      if (last.next.empty()) e.add(915, S("(на записи последнего посещения "_cp) + at(last) + ")");
    } else {
      if (rm < "202205" && end != last.date) e.add(910, "(DATE_END=" + dd(end) + lastAt());
      if (!last.next.empty())
        e.add(916, S("(на записи последнего посещения "_cp) + at(last) + " VISIT_NXT=" +
                       dd(last.next) + ")");
    }
    if (rm >= "202205" && end != last.date)
      e.add(late ? 1991 : 1879, "(DATE_END=" + dd(end) + lastAt());
  }
};

}  // namespace

void PDEFVISOBR(CheckEnv& e) {
  Appeal ap(e);
  ap.serviceFields();
  ap.collectVisits();
  // With no visits there is no first or last element, so none of the steps below may run.
  if (!ap.visitTotals()) return;
  ap.visitCount();
  ap.sortVisits();
  ap.visitSpan();
  ap.finalDates();
  ap.appealEnd();
}

// ---- the dialysis case ----------------------------------------------------------------------------

void PDEFUSLDIAL(CheckEnv& e) {
  auto& r = e.rec;
  const std::string& rm = e.rcx.CYEARMONTH;
  const Date post = r.date("DATE_POST"), beg = r.date("DATE_BEG");
  const Date vipis = r.date("DATE_VIPIS"), end = r.date("DATE_END");
  if (post != beg) e.add(1169, "(DATE_POST=" + dd(post) + ", DATE_BEG=" + dd(beg) + ")");
  if (vipis != end) e.add(1171, "DATE_VIPIS=" + dd(vipis) + ", DATE_END=" + dd(end) + ")");
  const int spec = r.inum("COD_SPEC");
  // The case and its linked records get type 1 and the speciality of the case.
  if (r.has("SPEC1_T")) r.put("SPEC1_T", Value(1));
  if (r.has("SPEC1_V")) r.put("SPEC1_V", Value(spec));
  const int typed = speciality(e, spec).typed;
  // Taken while the case is still the current record; inside the walk the same fields are read
  // from the service records.
  const Compared cmp = comparedFields(e, {"PURPOSE", "C_ZAB"});
  // Starts from the rows already present, so new services are added behind them and the numbering
  // goes on: after two rows the next gets number 3.
  std::vector<Value> rows = e.rx.AUSLDIAL.isArray() ? e.rx.AUSLDIAL.items() : std::vector<Value>{};
  eachLinked(e, r.text("GUID1"), [&](WorkArea& a) {
    // Written before the filter below, so linked records that are not dialysis services get both
    // fields too.
    fput(a, "SPEC1_T", Value(1));
    fput(a, "SPEC1_V", Value(spec));
    const Speciality s = speciality(e, fint(a, "COD_SPEC"));
    // Records whose speciality lacks "{DETAIL=3}" add no row and are not checked.
    if (!has(s.param, "{DETAIL=3}")) return;
    const long rn = long(a.recNo());
    const std::string guid = plat::rtrim(ftext(a, "GUID1"));
    // Rows are read by position, so the 17 items must keep their places. `BED_DAY` stands both
    // fifth and fifteenth, the sixth item starts at 0, and the seventh is 1 for a speciality with
    // "{DIAL=1}" and 2 otherwise.
    rows.push_back(Value::array(
        {Value(long(rows.size() + 1)), Value(rn), Value(ftext(a, "GUID1")), Value(ftext(a, "GUID2")),
         Value(fnum(a, "BED_DAY")), Value(0), Value(has(s.param, "{DIAL=1}") ? 1 : 2),
         Value(plat::rtrim(ftext(a, "MEDUS_ID"))), Value(fdate(a, "DATE_BEG")),
         Value(fdate(a, "DATE_END")), Value(s.found ? s.name : std::string()),
         Value(fint(a, "COD_SPEC")), Value(fint(a, "ID_SLUCH")), Value(fnum(a, "TARIF")),
         Value(fnum(a, "BED_DAY")), Value(fnum(a, "TARIF_DOP")), Value(ftext(a, "IDDOCT"))}));
    const std::string where = " (# " + std::to_string(rn) + " " + guid + ")";
    // Before 202308 the age type of the service's speciality must equal that of the case. The
    // message names the service's type, where 1 is the children's one and any other value is shown
    // as adult.
    if (rm < "202308" && s.typed != typed)
      e.add(883, S("на записи по услуге диализа "_cp) + where + " - '" +
                     (s.typed == 1 ? S("дет"_cp) : S("взр"_cp)) + "'");
    // A service may begin on the first day of the case and end on its last; only dates outside
    // that span are reported.
    if (fdate(a, "DATE_BEG") < beg)
      e.add(884, S("Дата нач./леч. на записи по услуге диализа "_cp) + where + " " +
                     dd(fdate(a, "DATE_BEG")));
    if (fdate(a, "DATE_END") > end)
      e.add(885, S("Дата оконч./леч. на записи по услуге диализа "_cp) + where + " " +
                     dd(fdate(a, "DATE_END")));
    COMPAREFLD(e, cmp.fields, cmp.values, 877,
               S("на записи по услуге диализа #"_cp) + std::to_string(rn) + " " + guid,
               S("на записи по случаю"_cp));
  });
  // Stored after the walk, so `AUSLDIAL` keeps its earlier content while the services are being
  // read.
  e.rx.AUSLDIAL = Value::array(rows);
}

// ---- registration -------------------------------------------------------------------------------------

namespace {
// A missing argument reads as empty text, and in `flagArg` as false, so a check can be called with
// fewer arguments than it has.
std::string textArg(const Args& a, size_t i) { return i < a.size() ? a[i].text() : std::string(); }
bool flagArg(const Args& a, size_t i) { return i < a.size() && a[i].logical(); }
}  // namespace

// Ties each check to its name for calls through the environment. The wrappers return an empty
// value because the results are the errors added and the fields changed.
RVMO_CHECK_FAMILY(visits)
RVMO_REGISTER_CHECK(PCHOBR_VIS, [](CheckEnv& e, const Args& a) {
  PCHOBR_VIS(e, textArg(a, 0), flagArg(a, 1));
  return Value();
});
RVMO_REGISTER_CHECK(PCHVISIT_NXT, [](CheckEnv& e, const Args& a) {
  PCHVISIT_NXT(e, textArg(a, 0), flagArg(a, 1), textArg(a, 2));
  return Value();
});
RVMO_REGISTER_CHECK(PDEFVISOBR, [](CheckEnv& e, const Args&) {
  PDEFVISOBR(e);
  return Value();
});
RVMO_REGISTER_CHECK(PDEFUSLDIAL, [](CheckEnv& e, const Args&) {
  PDEFUSLDIAL(e);
  return Value();
});

}  // namespace chk
