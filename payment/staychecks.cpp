// payment/staychecks.cpp: the stay step of the record loop (the stay summary, then the twelve
// checks of the stay's beds), registered by name.
#include "payment/staychecks.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "payment/stays.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

namespace pay {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;

namespace {

// The texts arrive as string views, which + does not join to a std::string; the copy makes the
// concatenations below possible.
std::string S(std::string_view v) { return std::string(v); }
bool holds(std::string_view text, std::string_view token) {
  return text.find(token) != std::string_view::npos;
}
// A count or record number right-aligned in `width` characters (wider numbers whole).
std::string num(long n, int width) { return plat::padl(std::to_string(n), width); }

// A bed row of the summary.
struct Bed {
  long recno = 0;
  // A non-zero hmp marks a high-tech bed and a non-zero overBase one paid above the base
  // programme; the checks test hmp and overBase only for zero or non-zero.
  int hmp = 0, spec = 0, ksg = 0, overBase = 0, place = 0;
  std::string mkb, param, guid1;
  Date beg, end;
};
// A KSG-bed row of the summary.
struct KsgBed {
  long recno = 0;
  // A non-zero oplat marks a paid bed, and model decides which group numbers count as immunisation
  // (see immunisationGroup).
  int spec = 0, ksg = 0, oplat = 0, model = 0;
  std::string param, specName, guid1, mkb, groupParam, num2;
  Date beg, end;
};

// Slots are numbered from 1, so n must be at least 1. A value that is not an array, or a row too
// short, gives the shared empty value, which lets the readers take rows of differing lengths
// without testing each slot.
const Value& slot(const Value& row, int n) {
  static const Value nil;
  return row.isArray() && row.items().size() >= size_t(n) ? row.items()[n - 1] : nil;
}

// The diagnosis and GUID are stripped of trailing blanks because they are compared or printed;
// param keeps its blanks.
Bed readBed(const Value& r) {
  Bed b;
  b.recno = long(slot(r, kBedRecno).number());
  b.hmp = int(slot(r, 2).number());
  b.spec = int(slot(r, 3).number());
  b.mkb = plat::rtrim(slot(r, 4).text());
  b.param = slot(r, 6).text();
  b.ksg = int(slot(r, 7).number());
  b.guid1 = plat::rtrim(slot(r, 8).text());
  b.overBase = int(slot(r, 10).number());
  b.place = int(slot(r, kBedPlace).number());
  b.beg = slot(r, 14).date();
  b.end = slot(r, 15).date();
  return b;
}

// num2 and mkb must lose their trailing blanks here, since the checks compare them with exact
// texts. The two parameter texts stay as they are: they are searched for tokens, and
// groupParamDetail trims its own copy for display.
KsgBed readKsgBed(const Value& r) {
  KsgBed b;
  b.recno = long(slot(r, kKsgRecno).number());
  b.spec = int(slot(r, kKsgSpec).number());
  b.param = slot(r, 4).text();
  b.ksg = int(slot(r, kKsgGroup).number());
  b.oplat = int(slot(r, kKsgPay).number());
  b.specName = plat::rtrim(slot(r, 10).text());
  b.guid1 = plat::rtrim(slot(r, kKsgGuid1).text());
  b.mkb = plat::rtrim(slot(r, kKsgMkb).text());
  b.beg = slot(r, 18).date();
  b.end = slot(r, 19).date();
  b.model = int(slot(r, 20).number());
  b.groupParam = slot(r, 21).text();
  b.num2 = plat::rtrim(slot(r, 22).text());
  return b;
}

// A slot without an array gives an empty list, so callers can test size() or empty() alone.
std::vector<long> recnos(const Value& list) {
  std::vector<long> out;
  if (list.isArray())
    for (const Value& v : list.items()) out.push_back(long(v.number()));
  return out;
}

// The range is a text comparison, which works because the group numbers have the same length and
// zero padding: "st36.014" lies inside, "st36.016" outside. It relies on num2 being trimmed.
bool amtGroup(const std::string& num2) { return num2 >= "st36.013" && num2 <= "st36.015"; }

// What the checks read: the stay summary taken apart, the record and the months.
struct Stay {
  chk::CheckEnv& e;
  long rn = 0;
  // Both months are "YYYYMM" texts, so comparing them as strings orders them in time. The checks
  // choose their rules and codes by one or the other, and the two are not interchangeable.
  std::string rm, m;  // receive month, case month
  bool rtc = false, day = false;
  int beds = 0, rean = 0;
  std::vector<Bed> bedRows;
  std::vector<KsgBed> ksg;
  bool hasMain = false;
  long mainRecno = 0;
  // Record numbers from slots 14, 16 and 17 of the main bed's row; they stay empty when hasMain is
  // false.
  std::vector<long> mainHighTech, kind3, kind5;
  // A counts the additional-payment beds among the KSG beds, H the high-tech beds (0 before case
  // month 202407), and R is the number of reanimation beds left after taking both away.
  int A = 0, H = 0, R = 0;

  explicit Stay(chk::CheckEnv& env) : e(env) {}

  // Gives the first row with that record number, or nullptr. The pointer leads into bedRows, so it
  // holds only while that vector is not changed.
  const Bed* bed(long recno) const {
    for (const Bed& b : bedRows)
      if (b.recno == recno) return &b;
    return nullptr;
  }
  const KsgBed* ksgBed(long recno) const {
    for (const KsgBed& b : ksg)
      if (b.recno == recno) return &b;
    return nullptr;
  }
  bool dop(long recno) const { return isBedDop(e, recno); }
  // "#" record number " " GUID1 of the beds, joined by ", ".
  std::string list(const std::vector<long>& rs) const {
    // Numbers are padded to six places, so record 12 appears as "#    12 " and its GUID. A record
    // without a bed row is still listed, with the GUID left blank.
    std::string out;
    for (long r : rs) {
      const Bed* b = bed(r);
      if (!out.empty()) out += ", ";
      out += "#" + num(r, 6) + " " + (b ? b->guid1 : std::string());
    }
    return out;
  }
};

// Reads e.rx.AHISTORY, so the stay summary has to be stored there before the call. Missing slots
// become zeros, blanks and empty lists rather than errors.
Stay readStay(chk::CheckEnv& e) {
  Stay s(e);
  s.rn = e.rec.recno();
  s.rm = e.rcx.CYEARMONTH;
  // The first six characters of the date text give the case month: "20240715" becomes "202407".
  s.m = e.rx.DDATE_END.dtos().substr(0, 6);
  s.rtc = plat::textEq(e.rec.text("PURPOSE"), "К"_cp);
  s.day = plat::textEq(e.rec.text("PURPOSE"), "Д"_cp);
  const Value& h = e.rx.AHISTORY;
  s.beds = int(slot(h, kHistBeds).number());
  s.rean = int(slot(h, kHistReanBeds).number());
  if (slot(h, kHistBedRows).isArray())
    for (const Value& r : slot(h, kHistBedRows).items()) s.bedRows.push_back(readBed(r));
  if (slot(h, kHistKsgBeds).isArray())
    for (const Value& r : slot(h, kHistKsgBeds).items()) s.ksg.push_back(readKsgBed(r));
  const Value& main = slot(h, kHistMainBed);
  // Slot 17 is the last one read from the main bed's row, so a shorter row counts as no main bed
  // at all.
  s.hasMain = main.isArray() && main.items().size() >= 17;
  if (s.hasMain) {
    s.mainRecno = long(slot(main, 5).number());
    s.mainHighTech = recnos(slot(main, 14));
    s.kind3 = recnos(slot(main, 16));
    s.kind5 = recnos(slot(main, 17));
  }
  // A has to be counted after the KSG rows are read. With 4 reanimation beds, 1 additional-payment
  // bed and 1 high-tech bed, R is 2 from case month 202407 and 3 before it, when H stays 0.
  for (const KsgBed& k : s.ksg)
    if (s.dop(k.recno)) ++s.A;
  if (s.m >= "202407")
    for (const Bed& b : s.bedRows)
      if (b.hmp != 0) ++s.H;
  s.R = s.rean - s.A - s.H;
  return s;
}

// A KSG bed as the lists of 1560 and 1828 show it.
std::string specBed(const KsgBed& b) {
  return "#" + num(b.recno, 6) + " " + b.guid1 + ", " + b.specName + " (Cod_Spec=" +
         num(b.spec, 4) + ")";
}
std::string specList(const std::vector<const KsgBed*>& beds) {
  std::string out = ": ";
  for (size_t i = 0; i < beds.size(); ++i) out += (i ? "; " : "") + specBed(*beds[i]);
  return out;
}
// A bed with its group number and period, as 1943 and 2217 show it.
std::string periodBed(long recno, const std::string& guid1, const std::string& num2, const Date& b,
                      const Date& e) {
  return "#" + num(recno, 6) + " " + guid1 + ", " + num2 + ", " + b.dtoc() + "-" + e.dtoc();
}
// A bed as 1835 shows it.
std::string amtBed(const KsgBed& b) {
  return "#" + num(b.recno, 6) + " " + b.guid1 + ", " + num(b.spec, 4) + " " + b.specName + ", " +
         b.num2 + ", " + b.beg.dtoc() + "-" + b.end.dtoc();
}
// The number and the wording belong together: callers pass R with withHighTech true, and rean - A
// with false. The second form is used only before case month 202407, where H is 0 and both numbers
// are equal.
std::string reanText(int n, bool withHighTech) {
  return S("(в движении "_cp) + num(n, 2) +
         (withHighTech ? S(" реанимационные койки (исключены койки доп.оплаты и койки по ВМП))"_cp)
                       : S(" реанимационные койки (исключены койки доп.оплаты))"_cp));
}
// Empty when the record has no KSG bed or its group is 0, so the finding then goes out without a
// detail.
std::string groupParamDetail(const KsgBed* k) {
  if (k == nullptr || k->ksg == 0) return {};
  return "(Param_Ex(KSG)=<" + plat::rtrim(k->groupParam) + ">)";
}

// 1: a dialysis speciality on a stay of more than one bed.
void dialysisBeds(Stay& s) {
  if (s.e.rx.LDIAL && s.beds > 1) s.e.add(621, "(" + std::to_string(s.beds) + S(" койки)"_cp));
}

// A KSG bed other than the current one with the current record's main diagnosis, not an
// additional-payment bed, whose speciality does not hold "REANIM".
bool mainDiagnosisBed(const Stay& s, bool skipDop) {
  // The diagnosis comes from the current record, the candidates from the summary. With skipDop
  // false, additional-payment beds may also serve as the bed sought.
  const std::string mkb = s.e.rec.trim("COD_MKB");
  for (const KsgBed& k : s.ksg)
    if (k.recno != s.rn && (!skipDop || !s.dop(k.recno)) && !holds(k.param, "REANIM") &&
        k.mkb == mkb)
      return true;
  return false;
}

// 2: reanimation beds of a 24-hour stay from receive month 202301.
void reanimationBeds(Stay& s) {
  chk::CheckEnv& e = s.e;
  // Only a record with PLACE 14 that is not itself an additional-payment bed is judged; from case
  // month 202407 a high-tech record is left out too, matching the beds taken out of R.
  if (!s.rtc || s.rm < "202301" || e.rec.inum("PLACE") != 14 || s.dop(s.rn)) return;
  if (s.m >= "202407" && e.rec.inum("HMP_ID") != 0) return;
  const bool m7 = s.m >= "202407", m5 = s.m >= "202405";
  // Three cases follow: several reanimation beds and nothing else in the stay, several among other
  // beds, and at most one beside other beds. In each, the code reported depends on the case month.
  if (s.R > 1 && s.rean == s.beds) {
    // From case month 202405 a stay whose bed rows are all high-tech is not reported here.
    if (m5 && std::none_of(s.bedRows.begin(), s.bedRows.end(),
                           [](const Bed& b) { return b.hmp == 0; }))
      return;
    // Three or more remaining beds are always a finding; exactly two may stand if they pass the
    // pair test below.
    if (s.R > 2) {
      if (m7) e.add(2151, reanText(s.R, true));
      else e.add(m5 ? 2133 : 1940, reanText(s.rean - s.A, false));
    } else {
      // The two beds must be the only KSG beds apart from additional-payment ones and share a
      // diagnosis. Then exactly one of them must carry {REAN2=1}: none gives 0 and both give 2,
      // and either is reported. That last test runs only at the first bed's record, so it is
      // reported once for the pair.
      std::vector<const KsgBed*> pair;
      for (const KsgBed& k : s.ksg)
        if (!s.dop(k.recno)) pair.push_back(&k);
      if (pair.size() != 2 || pair[0]->mkb != pair[1]->mkb) {
        e.add(m7 ? 2152 : m5 ? 2134 : 1941);
      } else if (pair[0]->recno == s.rn) {
        const int withRean2 = int(holds(pair[0]->groupParam, "{REAN2=1}")) +
                              int(holds(pair[1]->groupParam, "{REAN2=1}"));
        if (withRean2 != 1) e.add(m7 ? 2153 : m5 ? 2135 : 1947);
      }
    }
  } else if (s.R > 1) {
    if (m7) e.add(2154, reanText(s.R, true));
    else e.add(1948, reanText(s.rean - s.A, false));
  } else if (s.beds - s.A - s.H > 1) {
    // Reached with R at most 1 and more than one bed left over, for example 3 beds of which 1 is
    // additional-payment. The reanimation bed must carry {REAN2=1}, and another bed must hold the
    // record's main diagnosis; both findings can come from one record.
    const KsgBed* mine = s.ksgBed(s.rn);
    if (mine == nullptr || !holds(mine->groupParam, "{REAN2=1}"))
      e.add(m7 ? 2155 : 1949, groupParamDetail(mine));
    if (!mainDiagnosisBed(s, true)) e.add(m7 ? 2156 : 1950);
  }
}

// 3: reanimation beds of a 24-hour stay before receive month 202301.
void reanimationBedsBefore2023(Stay& s) {
  chk::CheckEnv& e = s.e;
  // The receive month test is the exact opposite of the one in reanimationBeds, so a record gets
  // at most one of the two checks. Here rean is used whole, without taking off additional-payment
  // or high-tech beds.
  if (!s.rtc || s.rm >= "202301" || e.rec.inum("PLACE") != 14) return;
  // The case month changes how a pair with differing diagnoses is treated: before 202210 it is
  // reported as 1672, from 202210 it passes without a finding. The {REAN2=1} test therefore runs
  // only on pairs with equal diagnoses in both periods.
  const bool late = s.m >= "202210";
  const std::string text = S("(в движении "_cp) + num(s.rean, 2) + S(" реанимационные койки)"_cp);
  if (s.rean > 1 && s.rean == s.beds) {
    if (s.rean > 2) {
      e.add(1603, text);
    } else if (s.ksg.size() != 2 || (!late && s.ksg[0].mkb != s.ksg[1].mkb)) {
      e.add(late ? 1913 : 1672);
    } else if (s.ksg[0].recno == s.rn && (!late || s.ksg[0].mkb == s.ksg[1].mkb)) {
      const int withRean2 = int(holds(s.ksg[0].groupParam, "{REAN2=1}")) +
                            int(holds(s.ksg[1].groupParam, "{REAN2=1}"));
      // A pair holding an antimicrobial-therapy group is exempt from the rule of exactly one
      // {REAN2=1}.
      if (withRean2 != 1 && !amtGroup(s.ksg[0].num2) && !amtGroup(s.ksg[1].num2))
        e.add(late ? 1914 : 1605);
    }
  } else if (s.rean > 1) {
    e.add(1602, text);
  } else if (s.rean == 1 && s.beds > 1) {
    const KsgBed* mine = s.ksgBed(s.rn);
    if (mine == nullptr || !holds(mine->groupParam, "{REAN2=1}"))
      e.add(1551, groupParamDetail(mine));
    if (!mainDiagnosisBed(s, false)) e.add(1671);
  }
}

std::string highTechCount(const Stay& s, const std::vector<long>& beds) {
  return S("(кол-во коек, на которых оказывалась ВМП - "_cp) + num(long(beds.size()), 2) + ": " +
         s.list(beds) + ")";
}

// 4: high-tech beds of a 24-hour stay before case month 202407.
void highTechBeds(Stay& s) {
  chk::CheckEnv& e = s.e;
  if (!s.rtc || e.rec.inum("HMP_ID") == 0 || s.m >= "202407") return;
  // With a main bed, only the count of high-tech beds matters, and only before case month 202405;
  // the first listed bed reports it, so the stay gets one finding.
  if (s.hasMain) {
    if (s.m < "202405" && s.mainHighTech.size() > 1 && s.mainHighTech[0] == s.rn)
      e.add(798, highTechCount(s, s.mainHighTech));
    return;
  }
  const bool allHighTech = std::all_of(s.bedRows.begin(), s.bedRows.end(),
                                       [](const Bed& b) { return b.hmp != 0; });
  // Without a main bed the result is checked only if every bed row is high-tech (from case month
  // 202405) or the stay has a single bed (earlier).
  if (s.m >= "202405" ? !allHighTech : s.beds != 1) return;
  int rslt = e.rec.inum("RSLT");
  // A record without its own RSLT takes it from slot 5 of AVIPISKA; the value used is the one
  // shown in the finding.
  if (rslt == 0) rslt = int(slot(e.rx.AVIPISKA, 5).number());
  if (rslt != 5) e.add(s.m >= "202405" ? 2136 : 1692, "(RSLT=" + num(rslt, 2) + ")");
}

// The first KSG bed of the stay whose group number lies in the range, as 1919 and 2035 name it.
void namedGroupRange(Stay& s, int code, const char* from, const char* to) {
  // The bounds are inclusive and compared as text. The search stops at the first match in summary
  // order, and the finding goes to the current record even when the named bed is another one.
  for (const KsgBed& k : s.ksg)
    if (k.num2 >= from && k.num2 <= to) {
      s.e.add(code, "(# " + std::to_string(k.recno) + ", Guid1=" + k.guid1 + S(", КСГ"_cp) +
                        std::to_string(k.ksg) + "(" + k.num2 + "))");
      return;
    }
}

// 5: a 24-hour high-tech bed in a stay with a group of "st19.090" to "st19.102".
void highTechWithGroup(Stay& s) {
  if (s.rtc && s.e.rec.inum("HMP_ID") != 0 && s.m >= "202211")
    namedGroupRange(s, 1919, "st19.090", "st19.102");
}

std::string bedCount(int n) {
  return S("в движении "_cp) + std::to_string(n) + S(" койки"_cp);
}

// 6: beds paid above the base programme in a 24-hour stay.
void aboveBaseBeds(Stay& s) {
  chk::CheckEnv& e = s.e;
  const int overBase = e.rec.inum("OVER_BASE");
  if (!s.rtc || overBase == 0) return;
  // High-tech records in a stay of several beds from case month 202405 have their own rule and
  // leave here; they never reach the OVER_BASE cases below.
  if (e.rec.inum("HMP_ID") != 0 && s.m >= "202405" && s.beds > 1) {
    const Bed* firstAbove = nullptr;
    const Bed* within = nullptr;
    int above = 0;
    for (const Bed& b : s.bedRows) {
      if (b.hmp == 0) continue;
      if (b.overBase != 0) {
        ++above;
        if (firstAbove == nullptr) firstAbove = &b;
      } else if (within == nullptr) {
        within = &b;
      }
    }
    // Only the first high-tech bed above the base programme reports, so each finding appears once
    // for the stay. Both may be raised: two beds above and one within give 2137 and 2138.
    if (firstAbove == nullptr || firstAbove->recno != s.rn) return;
    if (above > 1)
      e.add(2137, S("(кол-во коек, оплачиваемых по ВМП сверх БП ОМС - "_cp) + num(above, 2) + ")");
    if (within != nullptr)
      e.add(2138, S("(GUID1 записи, оплачиваемой по ВМП в рамках БП ОМС "_cp) + within->guid1 +
                      S(", GUID1 записи, оплачиваемой по ВМП сверх БП ОМС "_cp) + firstAbove->guid1 +
                      ")");
    return;
  }
  // OVER_BASE 0 has already left, so this covers 1, 2 and 6, which allow no second bed of any
  // sort. Values 3 and 5 are judged by the main bed's lists instead.
  if ((overBase <= 2 || overBase == 6) && s.beds > 1) {
    e.add(643, bedCount(s.beds));
  } else if ((overBase == 3 || overBase == 5) && s.beds > 1 && s.hasMain) {
    const auto count = [&](const std::vector<long>& a, const std::vector<long>& b) {
      return S("(кол-во коек - "_cp) + num(long(a.size() + b.size()), 2) + ": " + s.list(a) +
             (b.empty() ? "" : ", " + s.list(b)) + ")";
    };
    // One bed of each kind is already a finding, with a count of 2, while a single kind needs at
    // least two beds. The first bed of the list reports, and kind3 leads when both are present.
    if (!s.kind3.empty() && !s.kind5.empty()) {
      if (s.kind3[0] == s.rn) e.add(1048, count(s.kind3, s.kind5));
    } else if (s.kind3.size() > 1 && s.kind3[0] == s.rn) {
      e.add(1614, count(s.kind3, {}));
    } else if (s.kind5.size() > 1 && s.kind5[0] == s.rn) {
      e.add(1047, count(s.kind5, {}));
    }
  }
}

// 7: more than one paid bed of group 5 in a 24-hour stay.
void groupFiveBeds(Stay& s) {
  if (!s.rtc || s.ksg.size() < 2) return;
  std::vector<const KsgBed*> paid;
  for (const KsgBed& k : s.ksg)
    if (k.oplat != 0 && k.ksg == 5) paid.push_back(&k);
  // The first such bed reports and lists the others, leaving itself out of the text.
  if (paid.size() > 1 && paid[0]->recno == s.rn)
    s.e.add(1560, specList({paid.begin() + 1, paid.end()}));
}

// 8: antimicrobial-therapy beds of a 24-hour stay.
void antimicrobialBeds(Stay& s) {
  chk::CheckEnv& e = s.e;
  if (!s.rtc) return;
  // Positions in s.ksg, in summary order, since the steps below depend on which beds follow one
  // another. Only the first of these beds goes on, so the whole stay is judged once.
  std::vector<size_t> amt;
  for (size_t i = 0; i < s.ksg.size(); ++i)
    if (amtGroup(s.ksg[i].num2)) amt.push_back(i);
  if (amt.empty() || s.ksg[amt[0]].recno != s.rn) return;
  if (s.ksg.size() == 1) e.add(1836);
  if (amt.size() > 1) {
    if (s.rm < "202301") {
      std::vector<const KsgBed*> later;
      for (size_t j = 1; j < amt.size(); ++j) later.push_back(&s.ksg[amt[j]]);
      e.add(1834, specList(later));
    } else {
      // From receive month 202301 several beds are allowed if they are additional-payment beds;
      // each one that is not adds its own 1836.
      for (size_t i : amt)
        if (!s.dop(s.ksg[i].recno)) e.add(1836);
      std::string overlaps;
      for (size_t j = 1; j < amt.size(); ++j) {
        const KsgBed& a = s.ksg[amt[j - 1]];
        const KsgBed& b = s.ksg[amt[j]];
        // Compares each bed with the one before it in summary order. The end day counts as
        // occupied: a bed ending on the 10th overlaps one beginning on the 10th.
        if (!a.end.empty() && !b.beg.empty() && a.end >= b.beg)
          overlaps += (overlaps.empty() ? "" : "; ") + periodBed(a.recno, a.guid1, a.num2, a.beg, a.end) +
                      "; " + periodBed(b.recno, b.guid1, b.num2, b.beg, b.end);
      }
      if (!overlaps.empty()) e.add(1943, "(" + overlaps + ")");
      std::vector<const KsgBed*> byNumber;
      for (size_t i : amt) byNumber.push_back(&s.ksg[i]);
      // Sorting brings equal group numbers side by side, so comparing neighbours finds every
      // repeat; a number used three times gives two pairs. The stable sort keeps summary order
      // within a number, and sorting pointers leaves s.ksg untouched for the steps below.
      std::stable_sort(byNumber.begin(), byNumber.end(),
                       [](const KsgBed* a, const KsgBed* b) { return a->num2 < b->num2; });
      std::string repeated;
      for (size_t j = 1; j < byNumber.size(); ++j)
        if (byNumber[j]->num2 == byNumber[j - 1]->num2) {
          const KsgBed& a = *byNumber[j - 1];
          const KsgBed& b = *byNumber[j];
          repeated += (repeated.empty() ? "" : "; ") + ("#" + num(a.recno, 6) + " " + a.guid1 +
                                                        ", " + a.num2) +
                      "; " + ("#" + num(b.recno, 6) + " " + b.guid1 + ", " + b.num2);
        }
      if (!repeated.empty()) e.add(1942, "(" + repeated + ")");
    }
  }
  // the bed of the main disease after the run of antimicrobial-therapy beds
  size_t after = amt[0];
  while (after < s.ksg.size() && amtGroup(s.ksg[after].num2)) ++after;
  // Each bed of the unbroken run starting at the first antimicrobial-therapy bed is held against
  // the same following bed. If the run reaches the end of the list, every bed in it is reported as
  // lacking one.
  for (size_t i = amt[0]; i < after; ++i) {
    const KsgBed& a = s.ksg[i];
    if (after >= s.ksg.size()) {
      e.add(1835, S("(не найдена койка по осн.заболеванию для койки по АМТ "_cp) + amtBed(a) + ")");
      continue;
    }
    const KsgBed& m = s.ksg[after];
    // The main-disease bed must begin no later and end strictly later than the therapy bed. For
    // therapy from the 5th to the 10th, a bed from the 5th to the 11th passes, one from the 1st to
    // the 10th is reported.
    if (m.beg.empty() || a.beg.empty() || m.beg > a.beg || !(m.end > a.end))
      e.add(1835, S("(койка осн.забол. "_cp) + amtBed(m) + S("; койка по АМТ "_cp) + amtBed(a) + ")");
  }
}

// 9: the additional-payment beds of a 24-hour main bed overlapping one another.
void additionalBedsOverlap(Stay& s) {
  if (!s.rtc) return;
  // Only beds tied to the current record as their main bed are taken, so each main bed reports its
  // own overlaps.
  std::vector<BedDop> mine;
  for (const BedDop& d : bedDops(s.e))
    if (d.mainRecno == s.rn) mine.push_back(d);
  if (mine.size() < 2) return;
  // Ordered by end date, so the pairs compared below are neighbours in that order and not in the
  // order bedDops returns.
  std::stable_sort(mine.begin(), mine.end(),
                   [](const BedDop& a, const BedDop& b) { return a.end < b.end; });
  std::string overlaps;
  for (size_t j = 1; j < mine.size(); ++j) {
    const BedDop& a = mine[j - 1];
    const BedDop& b = mine[j];
    // Two beds of the same kind may overlap without a finding. A shared end and begin day counts
    // as overlap, and a missing date passes the pair over.
    if (a.kind != b.kind && !a.end.empty() && !b.beg.empty() && a.end >= b.beg)
      overlaps += (overlaps.empty() ? "" : "; ") +
                  periodBed(a.recno, plat::rtrim(a.guid1), plat::rtrim(a.num2), a.beg, a.end) +
                  "; " + periodBed(b.recno, plat::rtrim(b.guid1), plat::rtrim(b.num2), b.beg, b.end);
  }
  if (!overlaps.empty()) s.e.add(2217, "(" + overlaps + ")");
}

// 10: day stays in a hospital file.
void dayStayBeds(Stay& s) {
  chk::CheckEnv& e = s.e;
  if (!s.day || e.rcx.NVID != 2) return;
  if (e.rec.inum("HMP_ID") != 0) {
    std::vector<long> highTech;
    for (const Bed& b : s.bedRows)
      if (b.hmp != 0) highTech.push_back(b.recno);
    // The first high-tech bed reports the surplus for the stay, whereas the group range check
    // after it runs for every high-tech record.
    if (highTech.size() > 1 && highTech[0] == s.rn) e.add(798, highTechCount(s, highTech));
    namedGroupRange(s, 2035, "ds19.063", "ds19.078");
  } else {
    const int overBase = e.rec.inum("OVER_BASE");
    if ((overBase == 10 || overBase == 12) && s.beds > 1) e.add(643, bedCount(s.beds));
  }
}

bool immunisationGroup(const KsgBed& k) {
  // The same number can count under one model and not another: "st36.016" is an immunisation group
  // for model 10 but not for 11. Below model 10 there is none.
  if (k.model >= 11)
    return k.num2 == "st36.025" || k.num2 == "st36.026" || k.num2 == "ds36.012" ||
           k.num2 == "ds36.013";
  if (k.model == 10) return k.num2 == "st36.016" || k.num2 == "ds36.007";
  return false;
}
bool immunisation24(const KsgBed& k) {
  return immunisationGroup(k) && (k.num2 == "st36.025" || k.num2 == "st36.026");
}

// 11: immunisation beds of a stay of more than one KSG bed.
void immunisationBeds(Stay& s) {
  chk::CheckEnv& e = s.e;
  if (s.ksg.size() < 2) return;
  size_t first = s.ksg.size();
  for (size_t i = 0; i < s.ksg.size(); ++i)
    if (immunisationGroup(s.ksg[i])) {
      first = i;
      break;
    }
  // The first immunisation bed speaks for the stay; the other records leave here.
  if (first == s.ksg.size() || s.ksg[first].recno != s.rn) return;
  std::vector<const KsgBed*> later;
  for (size_t i = first + 1; i < s.ksg.size(); ++i)
    if (immunisationGroup(s.ksg[i])) later.push_back(&s.ksg[i]);
  if (!later.empty()) {
    if (s.rm >= "202403" && s.rtc) {
      // prev is the last 24-hour immunisation bed seen. It starts empty if the first immunisation
      // bed has a "ds" group, so the first 24-hour bed found later only becomes the starting
      // point.
      const KsgBed* prev = immunisation24(s.ksg[first]) ? &s.ksg[first] : nullptr;
      for (const KsgBed* k : later) {
        if (!immunisation24(*k)) continue;
        // Reported when the next begin date minus the previous end date is below 25: a difference
        // of 24 is a finding, 25 is not. Overlapping beds give a negative difference and are
        // reported too.
        if (prev != nullptr && !k->beg.empty() && !prev->end.empty() && k->beg - prev->end < 25) {
          const auto period = [](const KsgBed& b) {
            return "#" + num(b.recno, 6) + " " + b.guid1 + S(", период "_cp) + b.beg.dtoc() + "-" +
                   b.end.dtoc();
          };
          e.add(2079, "(" + period(*prev) + ", " + period(*k) + ")");
        }
        // Moves on after every 24-hour bed, reported or not, so each bed is measured against its
        // nearest predecessor.
        prev = k;
      }
    } else {
      e.add(s.rm >= "202403" ? 2080 : s.rm >= "202301" ? 1935 : 1828, specList(later));
    }
    return;
  }
  // A single immunisation bed is judged by the bed after it, and only in 24-hour stays received
  // before 202403.
  if (s.rm >= "202403" || !s.rtc) return;
  const KsgBed& imm = s.ksg[first];
  const KsgBed* next = first + 1 < s.ksg.size() ? &s.ksg[first + 1] : nullptr;
  std::string detail;
  if (next != nullptr)
    detail = S("(следущая койка в движении #"_cp) + num(next->recno, 6) + " " + next->guid1 + ", " +
             num(next->spec, 4) + " " + next->specName + ", " + next->mkb + ", " +
             next->beg.dtoc() + "-" + next->end.dtoc() + ")";
  const bool late = s.rm >= "202301";
  // The following bed must exist, begin no later and end strictly later than the immunisation bed.
  // A failure ends the check, so the speciality and diagnosis rule is applied only to a bed that
  // fits in time.
  if (next == nullptr || next->beg.empty() || imm.beg.empty() || next->beg > imm.beg ||
      !(next->end > imm.end)) {
    e.add(late ? 1936 : 1829, detail);
    return;
  }
  const std::string mkb = e.rec.trim("COD_MKB");
  // The diagnosis rule turns round with the model: from 11 the following bed must have the
  // record's main diagnosis, before that a different one.
  const bool diagnosis = imm.model >= 11 ? next->mkb == mkb : next->mkb != mkb;
  // Three conditions must hold together: the same speciality, {PATHOLOGY=1} or {REANIM=1} on the
  // immunisation bed, and the diagnosis rule above.
  if (next->spec != imm.spec ||
      !(holds(imm.param, "{PATHOLOGY=1}") || holds(imm.param, "{REANIM=1}")) || !diagnosis)
    e.add(late ? 1937 : 1830, detail);
}

// 12: a voice speciality in a stay of more than one bed.
void voiceBeds(Stay& s) {
  if (holds(s.e.rx.CPARAM_EX, "{VOICE=1}") && s.beds > 1)
    s.e.add(676, S("в движении "_cp) + num(s.beds, 2) + S(" койки"_cp));
}

// An argument given to the step replaces the stay type held in e.rx.
plat::Value stayStep(chk::CheckEnv& e, const chk::Args& a) {
  PCHECKSTAC(e, a.empty() ? e.rx.stayType : int(a[0].number()));
  return plat::Value();
}

}  // namespace

// The summary is taken apart once and shared by all twelve checks. Each one decides for itself, by
// purpose, month and record, whether it applies, so their order only sets the order of the
// findings.
void checkStayComposition(chk::CheckEnv& e) {
  Stay s = readStay(e);
  dialysisBeds(s);
  reanimationBeds(s);
  reanimationBedsBefore2023(s);
  highTechBeds(s);
  highTechWithGroup(s);
  aboveBaseBeds(s);
  groupFiveBeds(s);
  antimicrobialBeds(s);
  additionalBedsOverlap(s);
  dayStayBeds(s);
  immunisationBeds(s);
  voiceBeds(s);
}

void PCHECKSTAC(chk::CheckEnv& e, int stayType) {
  // Emptied before the summary is built, so that no entries of an earlier record remain.
  e.rx.AUSLDIAL = plat::Value::array();
  e.rx.AHISTORY = FHISTORY(e, stayType);
  // Service records and records without an end date still get their summary in AHISTORY, but no
  // checks; the end date is what the case month is taken from.
  if (isServiceRecord(e.rec.area()) || e.rx.DDATE_END.empty()) return;
  checkStayComposition(e);
}

// The registered function is the wrapper stayStep, because PCHECKSTAC takes a plain stay type and
// returns nothing.
RVMO_CHECK_FAMILY(staychecks)
RVMO_REGISTER_CHECK(PCHECKSTAC, stayStep);

}  // namespace pay
