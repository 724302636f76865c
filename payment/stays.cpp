// payment/stays.cpp: the chain of bed records, the additional-payment beds and the stay summary
// (`FVIPISKA`, `FIMMUN`, `FAMT`, `FIMPLANT`, `FHISTORY`, `FSLUCH_VIP`, `FBED_SLUCH`).
#include "payment/stays.hpp"

#include <algorithm>

#include "checks/onco.hpp"
#include "checks/recfields.hpp"
#include "checks/services.hpp"
#include "payment/cases.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "startup/reftables.hpp"

namespace pay {

using namespace plat::text::literals;
using namespace chk::fields;
using plat::Date;
using plat::Value;
using plat::db::WorkArea;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// Plain substring test. Callers pass the braces that matter: "{KPG=0}" matches that exact item,
// while an open token such as "{DIAL=" matches the item with any value.
bool holds(std::string_view text, std::string_view token) {
  return text.find(token) != std::string_view::npos;
}

struct SpecInfo {
  bool found = false;
  std::string name, param;
  int typed = -1, profil = -1;
};
// Seeks the speciality in `DOC` by its code as a 4-character key. On a missing area, index or
// code, `found` stays false, the texts stay empty and `typed` and `profil` stay -1, so callers can
// test `param` without checking `found` first. The guard puts `DOC` back where it stood.
SpecInfo specInfo(int code) {
  SpecInfo s;
  WorkArea* doc = chk::refArea("DOC");
  if (!doc || doc->orderCount() < 1) return s;
  plat::db::PositionGuard g(*doc);
  doc->setOrder(1);
  if (!doc->seekKey(chk::str(code, 4))) return s;
  s.found = true;
  s.name = plat::rtrim(ftext(*doc, "NAME"));
  s.param = plat::rtrim(ftext(*doc, "PARAM_EX"));
  s.typed = fint(*doc, "TYPED");
  s.profil = fint(*doc, "COD_PROFIL");
  return s;
}

struct HmpInfo {
  int p17 = 0;
  std::string param;
};
// Looks up a high-tech method by its 4-character key. An id of 0, meaning no method on the record,
// or a failed seek gives kind 0 and an empty `param`, which no later test matches.
HmpInfo hmpInfo(int id) {
  HmpInfo h;
  WorkArea* hmp = chk::refArea("HMP");
  if (!hmp || hmp->orderCount() < 1 || id == 0) return h;
  plat::db::PositionGuard g(*hmp);
  hmp->setOrder(1);
  if (!hmp->seekKey(chk::str(id, 4))) return h;
  h.p17 = fint(*hmp, "HMP_P17_ID");
  h.param = plat::rtrim(ftext(*hmp, "PARAM_EX"));
  return h;
}

// The high-tech kinds paid within a KSG: 8 and 4, from receive month 202502 also 11, 14, 12, 15.
bool hmpWithinKsg(int p17, const std::string& rm) {
  if (p17 == 8 || p17 == 4) return true;
  // Receive months are compared as six-character year-month strings, so text order equals time
  // order: "202412" < "202502" < "202503".
  return rm >= "202502" && (p17 == 11 || p17 == 14 || p17 == 12 || p17 == 15);
}

// The group's number text, such as "st36.025", from column 7 of the KSG lookup at the given date.
// It is empty when the record has no KSG or no date, and an empty number matches none of the group
// tests below.
std::string groupNumber(const WorkArea& src, const Date& date) {
  if (fint(src, "KSG") == 0 || date.empty()) return {};
  return plat::rtrim(
      rc::FSEEKKSG2(ftext(src, "PURPOSE"), fint(src, "KSG"), date, 7).text());
}
// The group's parameter text, column 6 of the same lookup, again empty without a KSG or a date.
std::string groupParam(const WorkArea& src, const Date& date) {
  if (fint(src, "KSG") == 0 || date.empty()) return {};
  return rc::FSEEKKSG2(ftext(src, "PURPOSE"), fint(src, "KSG"), date, 6).text();
}

// Either field being set marks the bed that closes a stay. The walks use this as the boundary
// between two stays of one chain.
bool hasOutcome(const WorkArea& src) { return fint(src, "ISHOD") != 0 || fint(src, "RSLT") != 0; }
bool roundTheClock(const WorkArea& src) { return plat::textEq(ftext(src, "PURPOSE"), "К"_cp); }
bool ksgBed24(const WorkArea& src) { return roundTheClock(src) && fint(src, "KSG") != 0; }

// Walks the chain forward from the record the area stands on (order 2) while `step` answers
// true; the area's order and record are put back after.
template <class F>
void walkChain(WorkArea& src, bool fromNext, F&& step) {
  // The guard must be taken before the order changes. Nested walks over the same area rely on it:
  // `FIMMUN`, `FAMT` and `FIMPLANT` are called from inside a step and must leave the outer walk on
  // its own bed.
  plat::db::PositionGuard g(src);
  const std::string id = chainId(src);
  const uint32_t cur = src.recNo();
  // Order 2 is expected to keep the records of a chain next to each other, since the walk ends at
  // the first record with another `chainId`. Going back to `cur` after the switch makes the next
  // skip follow the new order.
  if (src.orderCount() >= 2) src.setOrder(2);
  src.goTo(cur);
  if (fromNext) src.skip();
  for (; !src.eof(); src.skip()) {
    if (chainId(src) != id) break;
    if (!step(src)) break;
  }
}

// Appends one row to `ABED_DOP`, at most one for each record number. `bedDops` reads the seven
// slots by position and `isBedDop` reads the first, so the order of the values must stay in step
// with both.
void registerBed(chk::CheckEnv& e, const WorkArea& bed, long mainRecno, int kind,
                 const std::string& num2) {
  if (isBedDop(e, long(bed.recNo()))) return;
  e.totals.ABED_DOP.items().push_back(Value::array(
      {Value(long(bed.recNo())), Value(mainRecno), Value(kind), Value(plat::rtrim(ftext(bed, "GUID1"))),
       Value(fdate(bed, "DATE_BEG")), Value(fdate(bed, "DATE_END")), Value(num2)}));
}

// The main bed must begin on or before the additional bed's start and end strictly after its end.
// For a bed of 5 to 7 March, a candidate of 5 to 10 March passes and one of 5 to 7 March does not.
bool beganNoLaterEndsLater(const WorkArea& cand, const Date& beg, const Date& end) {
  return fdate(cand, "DATE_BEG") <= beg && fdate(cand, "DATE_END") > end;
}

// Whether a service of the list carries "{IMPLANT=1}" in `USLUGI` at the date.
bool implantService(std::string_view medusId, const Date& date) {
  WorkArea* u = chk::refArea("USLUGI");
  if (!u || u->orderCount() < 1) return false;
  plat::db::PositionGuard g(*u);
  u->setOrder(1);
  for (const auto& s : rc::FSTR2MAS4(medusId)) {
    // The code is padded to 16 characters to fit the key of `USLUGI`, and the entry must be valid
    // at the date. One matching service is enough. Without the reference table the answer is
    // false.
    if (plat::db::seekValidAt(*u, plat::padr(s.code, 16), date, {"DATE_BEG", "DATE_END"}) &&
        holds(ftext(*u, "PARAM_EX"), "{IMPLANT=1}"))
      return true;
  }
  return false;
}

bool inStays(const std::string& num2, std::initializer_list<const char*> list) {
  for (const char* n : list)
    if (num2 == n) return true;
  return false;
}
// Text comparison works because the numbers share one prefix and width. "st36.014" is inside,
// "st36.016" is outside, and an empty number sorts below the range.
bool in013to015(const std::string& n) { return n >= "st36.013" && n <= "st36.015"; }

// The record identifiers whose stays are not searched for additional-payment beds.
bool exceptedRecord(const std::string& guid1, const Date& date) {
  WorkArea* a = chk::refArea("EXCLIST");
  if (!a || a->orderCount() < 1 || plat::isBlank(guid1)) return false;
  plat::db::PositionGuard g(*a);
  a->setOrder(1);
  const std::string scope = plat::padr("NOBEDDOP", 10);
  // The key starts with the scope name padded to 10 characters. The seek lands on the first entry
  // of the scope, and the scan stops at the first key with another prefix. An identifier may have
  // several entries with different dates, so the scan goes on past those not valid at the date.
  for (a->seekKey(scope, true); !a->eof(); a->skip()) {
    if (a->currentKey(1).compare(0, scope.size(), scope) != 0) break;
    if (plat::rtrim(ftext(*a, "VALUE")) == plat::rtrim(guid1) &&
        su::validOn(fdate(*a, "DATE_BEG"), fdate(*a, "DATE_END"), date))
      return true;
  }
  return false;
}

// Answers 1 for "{DIAL=1}", 2 for the item with any other value and 0 without it, so "{DIAL=3}"
// gives 2. The exact test has to come first, because the open token matches both.
int dialKind(const std::string& param) {
  if (holds(param, "{DIAL=1}")) return 1;
  return holds(param, "{DIAL=") ? 2 : 0;
}

// The value of the "{OVER_BASE" item, replaced by the high-tech method's when it holds one.
int overBaseKind(const std::string& specParam, const std::string& hmpParam) {
  bool found = false;
  std::string v = chk::paramItem(hmpParam, "{OVER_BASE", &found);
  if (!found) v = chk::paramItem(specParam, "{OVER_BASE", &found);
  return found ? std::atoi(v.c_str()) : 0;
}

}  // namespace

// ---- the chain ----------------------------------------------------------------------------------

std::string chainId(const WorkArea& src) {
  std::string id = chk::fstr(src, "PR_NOV") + ftext(src, "PURPOSE") + ftext(src, "NUMBER") +
                   plat::text::upper(ftext(src, "SPOLIC")) + chk::fstr(src, "VPOLIC") + "|";
  // With `NOVOR` equal to "0" the patient's own name and birth date identify the chain. With any
  // other value the `FAM_P`, `IM_P`, `OT_P` and `DATE_P` fields do.
  if (plat::padr(ftext(src, "NOVOR"), 2) == "0 ")
    id += plat::text::upper(plat::alltrim(ftext(src, "FAMILY"))) + "|" +
          plat::text::upper(plat::alltrim(ftext(src, "NAME"))) + "|" +
          plat::text::upper(plat::alltrim(ftext(src, "FATHER"))) + "|" + fdate(src, "DATE").dtos();
  else
    id += plat::text::upper(plat::alltrim(ftext(src, "FAM_P"))) + "|" +
          plat::text::upper(plat::alltrim(ftext(src, "IM_P"))) + "|" +
          plat::text::upper(plat::alltrim(ftext(src, "OT_P"))) + "|" + fdate(src, "DATE_P").dtos();
  return id + "|" + ftext(src, "NOVOR") + ftext(src, "NHISTORY") + ftext(src, "OKATO_OMS");
}

// `DETAIL` is tested first because `linkServices` writes 3 there, which spares later calls the
// speciality lookup. Until then the speciality's parameters decide.
bool isServiceRecord(const WorkArea& src) {
  if (fint(src, "DETAIL") == 3) return true;
  return holds(specInfo(fint(src, "COD_SPEC")).param, "{DETAIL=3}");
}

// Unpacks the rows written by `registerBed` slot by slot, and gives an empty list while `ABED_DOP`
// is not an array.
std::vector<BedDop> bedDops(const chk::CheckEnv& e) {
  std::vector<BedDop> out;
  if (!e.totals.ABED_DOP.isArray()) return out;
  for (const Value& r : e.totals.ABED_DOP.items()) {
    const auto& i = r.items();
    out.push_back(BedDop{long(i[0].number()), long(i[1].number()), int(i[2].number()), i[3].text(),
                         i[4].date(), i[5].date(), i[6].text()});
  }
  return out;
}

bool isBedDop(const chk::CheckEnv& e, long recno) {
  if (!e.totals.ABED_DOP.isArray()) return false;
  for (const Value& r : e.totals.ABED_DOP.items())
    if (long(r.items()[0].number()) == recno) return true;
  return false;
}

// ---- additional-payment beds --------------------------------------------------------------------

bool FIMMUN(chk::CheckEnv& e, WorkArea& src) {
  if (isBedDop(e, long(src.recNo()))) return true;
  const std::string& rm = e.rcx.CYEARMONTH;
  const int model = fint(src, "MODEL_ID");
  const std::string num2 = groupNumber(src, fdate(src, "DATE_VIPIS"));
  if (!((inStays(num2, {"st36.025", "st36.026"}) && model >= 11) ||
        (num2 == "st36.016" && model == 10)))
    return false;
  const std::string mkb = plat::rtrim(ftext(src, "COD_MKB"));
  const bool z258 = holds(ftext(src, "COD_MKB1"), "Z25.8");
  const int spec = fint(src, "COD_SPEC");
  const Date beg = fdate(src, "DATE_BEG"), end = fdate(src, "DATE_END");
  long main = 0;
  walkChain(src, true, [&](WorkArea& c) {
    if (isServiceRecord(c)) return true;
    const bool hmp = fint(c, "HMP_ID") != 0;
    bool candidate;
    if (rm < "202403") {
      // Before 202403 any bed with a KSG can be the main bed. Later a high-tech bed also can,
      // while beds of groups st36.025 and st36.026, and from 202502 of st36.013 to st36.015, are
      // passed over in search of the next one.
      candidate = fint(c, "KSG") != 0;
    } else {
      const std::string n = groupNumber(c, fdate(c, "DATE_VIPIS"));
      candidate = hmp || (fint(c, "KSG") != 0 && !inStays(n, {"st36.025", "st36.026"}) &&
                          (rm < "202502" || !in013to015(n)));
    }
    // A bed that is no candidate is skipped, but the search must not go beyond the bed with the
    // outcome, where the next stay would begin.
    if (!candidate) return !hasOutcome(c);
    bool ok;
    // With model 11 or above, or a high-tech main bed from 202403, both beds must share the main
    // diagnosis and both must hold Z25.8 as a secondary one. Otherwise, for model 10 beside a KSG
    // bed, the main diagnoses must differ.
    if (model >= 11 || (rm >= "202403" && hmp))
      ok = plat::rtrim(ftext(c, "COD_MKB")) == mkb && z258 && holds(ftext(c, "COD_MKB1"), "Z25.8");
    else
      ok = plat::rtrim(ftext(c, "COD_MKB")) != mkb;
    ok = ok && beganNoLaterEndsLater(c, beg, end) && fint(c, "COD_SPEC") == spec;
    if (ok) {
      // The candidate must also be either a KSG bed of a speciality marked "{PATHOLOGY=1}" or a
      // high-tech bed of a kind paid within a KSG. The list of kinds repeats that of
      // `hmpWithinKsg`, so a change to one has to be made in both.
      const bool pathology =
          fint(c, "KSG") != 0 && holds(specInfo(fint(c, "COD_SPEC")).param, "{PATHOLOGY=1}");
      const int p17 = hmp ? hmpInfo(fint(c, "HMP_ID")).p17 : 0;
      const bool hmpMain = hmp && (p17 == 8 || p17 == 4 ||
                                   (rm >= "202502" && (p17 == 11 || p17 == 14 || p17 == 12 || p17 == 15)));
      ok = pathology || hmpMain;
    }
    if (ok) main = long(c.recNo());
    return false;  // the first candidate decides
  });
  // Zero stands for no main bed. Without one the bed is not registered and goes on counting as an
  // ordinary bed of the stay.
  if (main == 0) return false;
  registerBed(e, src, main, kImmunisation, num2);
  return true;
}

// Tests for an antimicrobial-therapy bed, a group from st36.013 to st36.015, and registers it with
// its main bed. Unlike `FIMMUN`, diagnosis and speciality play no part: the first candidate after
// the bed only has to satisfy the dates.
bool FAMT(chk::CheckEnv& e, WorkArea& src) {
  if (isBedDop(e, long(src.recNo()))) return true;
  const std::string& rm = e.rcx.CYEARMONTH;
  const std::string num2 = groupNumber(src, fdate(src, "DATE_VIPIS"));
  if (!in013to015(num2)) return false;
  const Date beg = fdate(src, "DATE_BEG"), end = fdate(src, "DATE_END");
  long main = 0;
  walkChain(src, true, [&](WorkArea& c) {
    if (isServiceRecord(c)) return true;
    // A bed without a KSG ends this search, whereas `FIMMUN` and `FIMPLANT` step over such a bed
    // when it has no outcome.
    if (fint(c, "KSG") == 0) return false;
    const std::string n = groupNumber(c, fdate(c, "DATE_VIPIS"));
    // From 202301 other beds of groups st36.013 to st36.015 are passed over, and from 202502 those
    // of st36.025 and st36.026 too. Two therapy beds in a row can so both be tied to the same
    // later bed. Before 202301 the next KSG bed decides whatever its group.
    const bool candidate = (rm < "202301" || !in013to015(n)) &&
                           (rm < "202502" || !inStays(n, {"st36.025", "st36.026"}));
    if (!candidate) return !hasOutcome(c);
    if (beganNoLaterEndsLater(c, beg, end)) main = long(c.recNo());
    return false;
  });
  if (main == 0) return false;
  registerBed(e, src, main, kAntimicrobial, num2);
  return true;
}

// Tests for an implant bed. Its group must carry the implant item and one of its own services must
// be marked as an implant in `USLUGI`, both at the bed's discharge date. The main bed must have
// neither.
bool FIMPLANT(chk::CheckEnv& e, WorkArea& src) {
  if (isBedDop(e, long(src.recNo()))) return true;
  const std::string& rm = e.rcx.CYEARMONTH;
  const Date vip = fdate(src, "DATE_VIPIS");
  if (!holds(groupParam(src, vip), "IMPLANT=1}") || !implantService(ftext(src, "MEDUS_ID"), vip))
    return false;
  // Only the three-character head of the diagnosis is compared: a bed with M16.1 looks for "M16"
  // among the main bed's secondary diagnoses. The length of the head is tested later, because an
  // empty string would be found in every text.
  const std::string head = plat::rtrim(ftext(src, "COD_MKB")).substr(0, 3);
  const Date beg = fdate(src, "DATE_BEG"), end = fdate(src, "DATE_END");
  long main = 0;
  walkChain(src, true, [&](WorkArea& c) {
    if (isServiceRecord(c)) return true;
    if (fint(c, "KSG") == 0) return !hasOutcome(c);
    // Another bed of an implant group ends the search with nothing registered; the search does not
    // look behind it.
    if (holds(groupParam(c, fdate(c, "DATE_VIPIS")), "IMPLANT=1}")) return false;
    std::string secondary = ftext(c, "COD_MKB1");
    if (rm < "202401") secondary += ftext(c, "COD_MKB2");
    if (!head.empty() && holds(secondary, head) && beganNoLaterEndsLater(c, beg, end) &&
        !implantService(ftext(c, "MEDUS_ID"), fdate(c, "DATE_VIPIS")))
      main = long(c.recNo());
    return false;
  });
  if (main == 0) return false;
  registerBed(e, src, main, kImplant, groupNumber(src, vip));
  return true;
}

// ---- FVIPISKA -----------------------------------------------------------------------------------

Value FVIPISKA(chk::CheckEnv& e) {
  WorkArea& src = e.rec.area();
  const std::string& rm = e.rcx.CYEARMONTH;
  Value vip = Value::array({Value(Date()), Value(0), Value(0), Value(0), Value(0), Value(0),
                            Value(false), Value(0L)});
  std::vector<Value> agreedValues;
  std::vector<std::string> agreedFields;
  long dischargeRecno = 0;
  std::string dischargeGuid;
  struct Noted {
    long recno = 0;
    std::string guid, list;
  } n24, n26;
  // Findings are gathered during the walk and added only after it, when the area is back on the
  // current record.
  std::vector<rc::ErrEntry> chainErrors;
  {
    const long cur = long(src.recNo());
    int beds = 0;
    Date firstEnd;
    int firstSpec = 0, firstPlace = 0, firstKsg = 0, firstHmp = 0;
    std::string firstMkb, firstList;
    bool firstOnko = false;
    walkChain(src, false, [&](WorkArea& c) {
      if (isServiceRecord(c)) return true;
      const long rn = long(c.recNo());
      bool passed = false;
      // A bed with an outcome closes the stay and so is never tried as an additional-payment bed.
      // The chain of || stops at the first kind that fits, so a bed is registered under one kind
      // only.
      if (ksgBed24(c) && !hasOutcome(c))
        passed = isBedDop(e, rn) || FIMMUN(e, c) || FAMT(e, c) || FIMPLANT(e, c);
      // a KSLP stated on another round-the-clock KSG bed of the chain
      if (rn != cur && ksgBed24(c) && rm >= "202301" && chk::refArea("KOEF")) {
        const std::string sl = plat::rtrim(ftext(c, "SL_KOEF"));
        // This stands before the `passed` test, so coefficients stated on additional-payment beds
        // are noted as well. Only the first bed found for each code is kept, and one bed fills at
        // most one of the two notes.
        if (n24.recno == 0 && rc::FDEFZ_SL(sl, 24) != 0)
          n24 = {rn, plat::rtrim(ftext(c, "GUID1")), sl};
        else if (rm >= "202302" && n26.recno == 0 && rc::FDEFZ_SL(sl, 26) != 0)
          n26 = {rn, plat::rtrim(ftext(c, "GUID1")), sl};
      }
      // Additional-payment beds do not count, so the comparison below is between the first two
      // ordinary beds, even with a therapy bed between them.
      if (passed) return true;
      ++beds;
      if (beds == 1) {
        firstEnd = fdate(c, "DATE_END");
        firstSpec = fint(c, "COD_SPEC");
        firstMkb = ftext(c, "COD_MKB");
        firstPlace = fint(c, "PLACE");
        firstKsg = fint(c, "KSG");
        firstHmp = fint(c, "HMP_ID");
        firstOnko = chk::dsOnko(firstMkb);
        if (firstOnko) firstList = plat::rtrim(ftext(c, "MEDUS_ID"));
      } else if (beds == 2) {
        const Date beg = fdate(c, "DATE_BEG");
        // Only a gap is reported. If the first bed ends on 5 March, a next bed starting on 5 March
        // or earlier passes and one starting on 6 March gives 212.
        if (!firstEnd.empty() && beg > firstEnd)
          chainErrors.push_back({212, S("(на следующей койке дата начала лечения "_cp) + beg.dtoc() + ")", ""});
        // Two successive beds with the same speciality and diagnosis are normally reported as 612.
        // The branches below hold the exceptions: two high-tech beds from 202405, two beds at
        // place 14 when the diagnosis is not oncological, and oncological KSG beds, whose service
        // lists are compared instead.
        if (fint(c, "COD_SPEC") == firstSpec && ftext(c, "COD_MKB") == firstMkb) {
          const bool bothHmp = firstHmp != 0 && fint(c, "HMP_ID") != 0;
          if (rm >= "202405" && bothHmp) {
          } else if (!firstOnko) {
            if (!(firstPlace == 14 && fint(c, "PLACE") == 14)) chainErrors.push_back({612, "", ""});
          } else if (firstKsg != 0 && fint(c, "KSG") != 0) {
            const std::string second = plat::rtrim(ftext(c, "MEDUS_ID"));
            if (!chk::FDIFFMEDUS(rc::FSTR2MAS4(firstList), rc::FSTR2MAS4(second)))
              chainErrors.push_back(
                  {1584, S("(на текущей койке  MEDUS_ID='"_cp) + firstList +
                             S("', на следующей койке MEDUS_ID='"_cp) + second + "')", ""});
          } else {
            chainErrors.push_back({612, "", ""});
          }
        }
      }
      if (hasOutcome(c)) {
        vip = Value::array({Value(fdate(c, "DATE_END")), Value(0), Value(fint(c, "COD_PRER")),
                            Value(fint(c, "ISHOD")), Value(fint(c, "RSLT")),
                            Value(fint(c, "DELETED")), Value(fint(c, "BED_CARE") != 0), Value(rn)});
        dischargeRecno = rn;
        dischargeGuid = plat::rtrim(ftext(c, "GUID1"));
        // These fields must read the same on every record of the stay as on the discharge bed.
        // Names and values go into two lists that run in parallel, so a field the area lacks is
        // left out of both.
        std::vector<std::string> list = {
            "VNOV_D", "INV", "MSE", "SMO_NAM", "SEX", "DOST", "SEX_P", "DOST_P", "TEL", "MR",
            "DOCTYPE", "DOCSER", "DOCNUM", "SNILS", "COD_SMO", "OS_SLUCH", "ATTACH", "DELETED",
            "FOR_POM", e.rcx.CFLD_S_TIP, "NPR_MO", "NPR_DATE", "DATE_POST", "DATE_VIPIS", "GUID2",
            "VB_P", "DATE_ACT", "NUM_ACT", "DOCDATE", "DOCORG", "VNOV_M", "DEL_PREV"};
        if (rm >= "202501") list.push_back("SOC");
        for (const std::string& f : list) {
          if (!chk::hasField(c, f)) continue;
          agreedFields.push_back(f);
          agreedValues.push_back(fval(c, f));
        }
        return false;
      }
      return true;
    });
  }
  for (auto& err : chainErrors) e.add(err.code, err.detail, err.field);
  // The discharge bed is not compared with itself. On any other record, differing fields are
  // reported under 522, with wording that depends on whether it is a service record or a transfer
  // bed.
  if (dischargeRecno != 0 && dischargeRecno != e.rec.recno()) {
    const std::string a = isServiceRecord(src) ? S("на записи по услуге диализа"_cp)
                                               : S("на переводной койке"_cp);
    const std::string b =
        S("на выписной койке #"_cp) + std::to_string(dischargeRecno) + " " + dischargeGuid;
    chk::COMPAREFLD(e, agreedFields, agreedValues, 522, a, b);
  }
  const std::string mine = plat::rtrim(e.rec.text("SL_KOEF"));
  auto twice = [&](const Noted& n, int code) {
    e.add(code, "(SL_KOEF=" + mine + S(", на койке #"_cp) + std::to_string(n.recno) + " " + n.guid +
                    " SL_KOEF=" + n.list + ")");
  };
  if (chk::refArea("KOEF")) {
    // The coefficient must be present both on the current record and on the noted bed. At most one
    // of the two errors is raised, and code 24 goes first.
    if (n24.recno != 0 && rc::FDEFZ_SL(mine, 24) != 0) twice(n24, 1922);
    else if (rm >= "202302" && n26.recno != 0 && rc::FDEFZ_SL(mine, 26) != 0) twice(n26, 1953);
  }
  return vip;
}

// ---- FHISTORY -----------------------------------------------------------------------------------

namespace {

// Values are found by position, so a new one belongs at the end. The KSG stands in two slots, and
// a speciality missing from `DOC` gives -1 as its type.
Value bedRow(const WorkArea& c, int number, const SpecInfo& s, int overBase, int dial) {
  return Value::array(
      {Value(long(c.recNo())), Value(fint(c, "HMP_ID")), Value(fint(c, "COD_SPEC")),
       Value(ftext(c, "COD_MKB")), Value(number), Value(s.param), Value(fint(c, "KSG")),
       Value(ftext(c, "GUID1")), Value(ftext(c, "GUID3")), Value(overBase), Value(fint(c, "PLACE")),
       Value(fint(c, "PODR")), Value(s.found ? s.typed : -1), Value(fdate(c, "DATE_BEG")),
       Value(fdate(c, "DATE_END")), Value(fint(c, "KPG")), Value(fint(c, "KSG")),
       Value(fint(c, "MODEL_ID")), Value(dial), Value(plat::alltrim(ftext(c, "COD_MKB1"))),
       Value(ftext(c, "VNOV_M")), Value(fint(c, "METOD_HMP")), Value(ftext(c, "VID_HMP")),
       Value(fint(c, "P_PER"))});
}

// Turns a KSG bed into a summary row. `FSLUCH_VIP` and `FBED_SLUCH` pick slots from it through
// one-based constants such as `kKsgRecno`, so the order here has to match those constants.
Value ksgRow(const KsgBed& b) {
  return Value::array(
      {Value(b.num), Value(b.recno), Value(b.spec), Value(b.param), Value(b.idc), Value(b.ksg),
       Value(b.kz), Value(b.idSluch), Value(b.oplat), Value(b.specName), Value(b.guid1),
       Value(b.guid3), Value(b.typed), Value(b.mkb), Value(0), Value(b.kpg), Value(b.vnovM),
       Value(b.beg), Value(b.end), Value(b.model), Value(b.groupParam), Value(b.num2),
       Value(b.sum), Value(b.pPer), Value(b.bedStat), Value(b.rslt), Value(b.codPrer)});
}

// The stay summary of the current bed in the making: the bed, the extent of its stay and what
// the walk over the stay's beds collects.
struct StayWalk {
  chk::CheckEnv& e;
  WorkArea& src;
  int stayType;
  std::string rm;
  long cur;
  Date date;
  // `first` is initialised from `cur`, so `cur` has to stay declared above it: members are
  // initialised in the order of declaration. The current record is thus the default when nothing
  // precedes it in the stay.
  long first = 0, lowest = 0, endRec = 0;
  int ksgAble = 0;
  std::vector<KsgBed> ksg;
  std::vector<StayService> services;
  std::vector<long> bedRecs, highTech, kind3, kind5;
  Value mainBed = Value::array();
  int beds = 0, bedDays = 0, reanBeds = 0, reanDays = 0, dialSpec = 0, dialSpecKind = 0;
  Date admission, discharge;
  Value pregnancy = Value::array();
  std::vector<Value> bedRows;

  StayWalk(chk::CheckEnv& env, int stay)
      : e(env), src(env.rec.area()), stayType(stay), rm(env.rcx.CYEARMONTH), cur(env.rec.recno()),
        date(env.rx.DDATE_END), first(cur) {}
};

// Runs `f` on record `rn` of the work copy, its position restored.
template <class F>
void atRecord(WorkArea& src, long rn, F&& f) {
  plat::db::PositionGuard g(src);
  src.goTo(uint32_t(rn));
  f(src);
}

// 1: the stay's first record.
void stayFirstRecord(StayWalk& w) {
  auto& src = w.src;
  auto& cur = w.cur;
  auto& first = w.first;
  plat::db::PositionGuard g(src);
  const std::string id = chainId(src);
  if (src.orderCount() >= 2) src.setOrder(2);
  src.goTo(uint32_t(cur));
  // Goes backwards until the chain changes or a record with an outcome, the end of the previous
  // stay, is met. With records 10, 11 (outcome), 12 and 13, starting from 13 gives 12. The current
  // record's own outcome is not tested, since the loop starts one record before it.
  for (src.skip(-1); !src.bof(); src.skip(-1)) {
    if (chainId(src) != id || hasOutcome(src)) break;
    first = long(src.recNo());
  }
}

// 2: the lowest record number and KSG-able beds; in receive month 202201 the count runs on to the
// end of the chain, while the lowest record number stays that of the stay itself (a later stay
// of the chain is numbered at its own lowest record).
void stayExtent(StayWalk& w) {
  auto& src = w.src;
  auto& rm = w.rm;
  auto& first = w.first;
  auto& lowest = w.lowest;
  auto& endRec = w.endRec;
  auto& ksgAble = w.ksgAble;
  lowest = first;
  endRec = first;
  plat::db::PositionGuard g(src);
  src.goTo(uint32_t(first));
  bool inStay = true;
  walkChain(src, false, [&](WorkArea& c) {
    // The chain's order need not follow record numbers, so the lowest may differ from `first`:
    // beds 12 and then 9 give 9. The flag is cleared only after this line, so the closing bed
    // still takes part.
    if (inStay) lowest = std::min(lowest, long(c.recNo()));
    if (hasOutcome(c)) inStay = false;
    endRec = long(c.recNo());
    // Counts beds that can be paid by KSG: no service record, no "{KPG=0}" speciality, and either
    // no high-tech method or, from 202403, one of a kind paid within a KSG.
    if (!isServiceRecord(c) && !holds(specInfo(fint(c, "COD_SPEC")).param, "{KPG=0}")) {
      const int hmp = fint(c, "HMP_ID");
      if (hmp == 0 || (rm >= "202403" && hmpWithinKsg(hmpInfo(hmp).p17, rm))) ++ksgAble;
    }
    return rm == "202201" || !hasOutcome(c);
  });
}

// 3: the additional-payment beds of the stay, once, at its lowest record.
void additionalPaymentBeds(StayWalk& w) {
  auto& e = w.e;
  auto& src = w.src;
  auto& cur = w.cur;
  auto& date = w.date;
  auto& first = w.first;
  auto& lowest = w.lowest;
  auto& endRec = w.endRec;
  auto& ksgAble = w.ksgAble;
  // An additional-payment bed needs a main bed beside it, so a stay with fewer than two KSG-able
  // beds is not searched. The closing record decides whether the stay is round-the-clock and
  // whether it is excepted.
  if (cur == lowest && ksgAble > 1) {
    plat::db::PositionGuard g(src);
    src.goTo(uint32_t(endRec));
    const bool rtc = roundTheClock(src);
    const bool excepted = exceptedRecord(ftext(src, "GUID1"), date);
    if (rtc && !excepted) {
      // `walkChain` starts from wherever the area stands, so it has to be moved back from the
      // closing record to the first one.
      src.goTo(uint32_t(first));
      walkChain(src, false, [&](WorkArea& c) {
        if (!isServiceRecord(c) && fint(c, "KSG") != 0 && fint(c, "ISHOD") == 0 &&
            !isBedDop(e, long(c.recNo())))
          FIMMUN(e, c) || FAMT(e, c) || FIMPLANT(e, c);
        return !hasOutcome(c);
      });
    }
  }
}

// A dialysis service of the stay: its row of the service list.
void addService(StayWalk& w, WorkArea& c, long rn, const SpecInfo& s) {
  auto& e = w.e;
  auto& services = w.services;
  // Taken before the push, so it is the zero-based index of the new row: with two rows already in
  // the list it is 2. The `StayService` keeps it as the link to that row.
  const int row = int(e.rx.AUSLDIAL.items().size());
  e.rx.AUSLDIAL.items().push_back(Value::array(
      {Value(int(services.size() + 1)), Value(rn), Value(ftext(c, "GUID1")),
       Value(ftext(c, "GUID3")), Value(fnum(c, "BED_DAY")), Value(0), Value(dialKind(s.param)),
       Value(ftext(c, "MEDUS_ID")), Value(fdate(c, "DATE_BEG")), Value(fdate(c, "DATE_END")),
       Value(s.name), Value(fint(c, "COD_SPEC")), Value(fint(c, "ID_SLUCH")),
       Value(fnum(c, "TARIF")), Value(fnum(c, "BED_DAY")), Value(fnum(c, "TARIF_DOP")),
       Value(ftext(c, "IDDOCT"))}));
  services.push_back(StayService{rn, plat::rtrim(ftext(c, "GUID3")), row});
}

// A bed of the stay: its counts, its row, its KSG-bed row, the main bed, the above-base kinds
// and the pregnancy row.
void addBed(StayWalk& w, WorkArea& c, long rn, const SpecInfo& s) {
  auto& e = w.e;
  auto& src = w.src;
  auto& date = w.date;
  auto& ksg = w.ksg;
  auto& bedRecs = w.bedRecs;
  auto& highTech = w.highTech;
  auto& kind3 = w.kind3;
  auto& kind5 = w.kind5;
  auto& mainBed = w.mainBed;
  auto& beds = w.beds;
  auto& bedDays = w.bedDays;
  auto& reanBeds = w.reanBeds;
  auto& reanDays = w.reanDays;
  auto& dialSpec = w.dialSpec;
  auto& dialSpecKind = w.dialSpecKind;
  auto& admission = w.admission;
  auto& discharge = w.discharge;
  auto& pregnancy = w.pregnancy;
  auto& bedRows = w.bedRows;
  ++beds;
  bedRecs.push_back(rn);
  if (beds == 1) {
    e.rx.NRECBEDFIRST = rn;
    admission = fdate(c, "DATE_BEG");
    if (roundTheClock(c)) {
      // If the stay opens with an additional-payment bed, admission is the start of its main bed,
      // which began no later. The guard is needed because `src` and `c` are the same area, and the
      // rest of the method still reads the current bed.
      for (const BedDop& d : bedDops(e))
        if (d.recno == rn) {
          plat::db::PositionGuard g2(src);
          src.goTo(uint32_t(d.mainRecno));
          admission = fdate(src, "DATE_BEG");
        }
    }
    e.totals.LNOVSTAC = roundTheClock(c) && holds(s.param, "{NOVOR=1}");
  }
  bedDays += fint(c, "BED_STAT");
  reanDays += fint(c, "BED_REAN");
  const int hmp = fint(c, "HMP_ID");
  const HmpInfo h = hmpInfo(hmp);
  const int ob = overBaseKind(s.param, h.param);
  const int dk = dialKind(s.param);
  bedRows.push_back(bedRow(c, beds, s, ob, dk));
  // Only beds outside "{KPG=0}" and without a high-tech method become KSG beds. `num` keeps the
  // bed's number within the whole stay, so the numbers have gaps: with a high-tech bed second of
  // three, the KSG beds are 1 and 3.
  if (!holds(s.param, "{KPG=0}") && hmp == 0) {
    KsgBed b;
    b.num = beds;
    b.recno = rn;
    b.spec = fint(c, "COD_SPEC");
    b.param = s.param;
    b.ksg = fint(c, "KSG");
    b.kpg = fint(c, "KPG");
    b.idSluch = fint(c, "ID_SLUCH");
    b.oplat = fint(c, "KSG_OPLAT");
    b.specName = s.found ? s.name : std::to_string(b.spec);
    b.guid1 = ftext(c, "GUID1");
    b.guid3 = ftext(c, "GUID3");
    b.typed = s.found ? s.typed : -1;
    b.mkb = plat::rtrim(ftext(c, "COD_MKB"));
    b.vnovM = ftext(c, "VNOV_M");
    b.beg = fdate(c, "DATE_BEG");
    b.end = fdate(c, "DATE_END");
    b.model = fint(c, "MODEL_ID");
    b.pPer = fint(c, "P_PER");
    b.bedStat = fint(c, "BED_STAT");
    b.rslt = fint(c, "RSLT");
    b.codPrer = fint(c, "COD_PRER");
    b.place = fint(c, "PLACE");
    b.medusId = plat::rtrim(ftext(c, "MEDUS_ID"));
    // All beds are looked up at the current record's end date, not at their own. Without that date
    // no KSG bed is collected, and `splitCases` then has nothing to split. If the group is not
    // found the bed is still added, with its coefficient, parameters and number left at their
    // defaults.
    if (!date.empty()) {
      b.idc = rc::FSEEKMKB(b.mkb, date);
      fput(c, "IDC", Value(b.idc));
      const Value g = rc::FSEEKKSG2(ftext(c, "PURPOSE"), b.ksg, date, 0);
      if (g.isArray() && g.items().size() >= 5) {
        b.kz = g.items()[0].number();
        b.groupParam = g.items()[3].text();
        b.num2 = plat::rtrim(g.items()[4].text());
      }
      ksg.push_back(b);
    }
  } else if (dk != 0 && dialSpec == 0) {
    // Reached only by beds that did not qualify as KSG beds. The first dialysis speciality among
    // them is kept, and later ones do not replace it.
    dialSpec = fint(c, "COD_SPEC");
    dialSpecKind = dk;
  }
  if (fint(c, "PLACE") == 14) {
    ++reanBeds;
  } else {
    // Each bed not at place 14 replaces the row, so the last such bed of the stay becomes the main
    // bed. The three empty arrays, slots 14, 16 and 17, are filled by `mainBedLinks`.
    mainBed = Value::array(
        {Value(fint(c, "COD_SPEC")), Value(s.found ? s.typed : -1),
         Value(s.found ? s.name : std::to_string(fint(c, "COD_SPEC"))), Value(0), Value(rn),
         Value(0), Value(0), Value(ftext(c, "COD_MKB")), Value(s.found ? s.profil : -1),
         Value(0), Value(fint(c, "KPG")), Value(fint(c, "KSG")), Value(hmp), Value::array(),
         Value(s.param), Value::array(), Value::array()});
    if (hmp != 0) highTech.push_back(rn);
  }
  if (ob == 3) kind3.push_back(rn);
  if (ob == 5) kind5.push_back(rn);
  // Only the first matching round-the-clock bed is kept. It needs a filled `VNOV_M` and either the
  // speciality item or speciality code 1149.
  if (roundTheClock(c) && pregnancy.items().empty() && !plat::isBlank(ftext(c, "VNOV_M")) &&
      (holds(s.param, "{BEREM=1") || fint(c, "COD_SPEC") == 1149))
    pregnancy = Value::array({Value(rn), Value(ftext(c, "COD_MKB")),
                              Value(plat::alltrim(ftext(c, "VNOV_M"))), Value::array(),
                              Value(s.param)});
  // Overwritten at each bed, so after the walk it holds the discharge date of the stay's last bed.
  discharge = fdate(c, "DATE_VIPIS");
}

// 4: the walk over the beds and services of the stay.
void walkStay(StayWalk& w) {
  auto& src = w.src;
  auto& first = w.first;
  plat::db::PositionGuard g(src);
  src.goTo(uint32_t(first));
  walkChain(src, false, [&](WorkArea& c) {
    const long rn = long(c.recNo());
    const SpecInfo s = specInfo(fint(c, "COD_SPEC"));
    if (isServiceRecord(c)) addService(w, c, rn, s);
    else addBed(w, c, rn, s);
    return !hasOutcome(c);
  });
}

// 5: the main-bed row collects the high-tech beds and the above-base kinds 3 and 5.
void mainBedLinks(StayWalk& w) {
  auto& highTech = w.highTech;
  auto& kind3 = w.kind3;
  auto& kind5 = w.kind5;
  auto& mainBed = w.mainBed;
  // A full row has 17 slots; the array stays empty when the stay had no bed outside place 14. The
  // links are added after the walk because each later bed replaces the row and would drop links
  // put there earlier.
  if (mainBed.isArray() && mainBed.items().size() == 17) {
    for (long r : highTech) mainBed.items()[13].items().push_back(Value(r));
    for (long r : kind3) mainBed.items()[15].items().push_back(Value(r));
    for (long r : kind5) mainBed.items()[16].items().push_back(Value(r));
  }
}

// 6: the admission date of the discharge bed.
void admissionOfTheDischargeBed(StayWalk& w) {
  auto& e = w.e;
  auto& src = w.src;
  auto& admission = w.admission;
  // The area stands on the current record here, so the check concerns only the record that closes
  // the stay, and its `DATE_POST` must equal the admission date worked out in `addBed`.
  if (hasOutcome(src)) {
    const Date post = e.rec.date("DATE_POST");
    if (post != admission)
      e.add(1175, "(Date_Post='" + post.dtoc() + S("', д.б. '"_cp) + admission.dtoc() + "')");
  }
}

// The stay number and the dialysis kind and speciality on every bed.
void numberBeds(StayWalk& w, long stay) {
  auto& src = w.src;
  auto& bedRecs = w.bedRecs;
  auto& dialSpec = w.dialSpec;
  auto& dialSpecKind = w.dialSpecKind;
  for (long rn : bedRecs)
    atRecord(src, rn, [&](WorkArea& c) {
      fput(c, "ID_GOSPIT", Value(stay));
      fput(c, "DIAL", Value(dialSpecKind));
      if (dialSpec != 0) {
        fput(c, "SPEC1_T", Value(1));
        fput(c, "SPEC1_V", Value(dialSpec));
      }
    });
}

// The stay number, the dialysis fields and the high-tech and KSG fields of the linked bed on
// every service.
void linkServices(StayWalk& w, long stay) {
  auto& src = w.src;
  auto& rm = w.rm;
  auto& services = w.services;
  auto& bedRecs = w.bedRecs;
  auto& dialSpec = w.dialSpec;
  auto& dialSpecKind = w.dialSpecKind;
  for (const StayService& s : services) {
    long bedRec = 0;
    for (long rn : bedRecs)
      atRecord(src, rn, [&](WorkArea& c) {
        // A service belongs to the bed whose `GUID1` equals its own `GUID3`. The first match wins,
        // and a service with an empty `GUID3` is linked to no bed.
        if (bedRec == 0 && !s.guid3.empty() && plat::rtrim(ftext(c, "GUID1")) == s.guid3) bedRec = rn;
      });
    int hmpId = 0, metod = 0, kpg = 0, ksgNo = 0, model = 0, bedSpec = 0;
    std::string vid;
    if (bedRec)
      atRecord(src, bedRec, [&](WorkArea& c) {
        hmpId = fint(c, "HMP_ID");
        metod = fint(c, "METOD_HMP");
        vid = ftext(c, "VID_HMP");
        kpg = fint(c, "KPG");
        ksgNo = fint(c, "KSG");
        model = fint(c, "MODEL_ID");
        bedSpec = fint(c, "COD_SPEC");
        if (hmpId != 0) {
          fput(c, "SPEC1_T", Value(1));
          fput(c, "SPEC1_V", Value(bedSpec));
        }
      });
    // The dialysis values go in first and the high-tech ones over them, so for a service on a
    // high-tech bed the bed's speciality is what remains, and before 202211 "{PR=100}" replaces
    // "{PR=0}".
    atRecord(src, s.recno, [&](WorkArea& c) {
      fput(c, "ID_GOSPIT", Value(stay));
      fput(c, "DETAIL", Value(3));
      fput(c, "DIAL", Value(dialSpecKind));
      if (dialSpec != 0) {
        fput(c, "SPEC1_T", Value(1));
        fput(c, "SPEC1_V", Value(dialSpec));
      }
      if (rm < "202211") fput(c, "SPEC1_FLD", Value("{PR=0}"));
      // A service without a linked bed keeps its own high-tech and KSG fields.
      if (!bedRec) return;
      fput(c, "HMP_ID", Value(hmpId));
      fput(c, "METOD_HMP", Value(metod));
      fput(c, "VID_HMP", Value(vid));
      if (hmpId != 0) {
        fput(c, "SPEC1_T", Value(1));
        fput(c, "SPEC1_V", Value(bedSpec));
        if (rm < "202211") fput(c, "SPEC1_FLD", Value("{PR=100}"));
      }
      // The month comes from the service's discharge date, not from the receive month: 15
      // September 2022 gives "202209". For discharges from 202207 to 202212 the service keeps its
      // own `KPG`, `KSG` and `MODEL_ID`; otherwise it takes the bed's, zeros included.
      const std::string m = fdate(c, "DATE_VIPIS").dtos().substr(0, 6);
      if (!(m >= "202207" && m <= "202212")) {
        fput(c, "KPG", Value(kpg));
        fput(c, "KSG", Value(ksgNo));
        fput(c, "MODEL_ID", Value(model));
      }
    });
  }
}

// The cases of the stay.
void splitCases(StayWalk& w) {
  auto& e = w.e;
  auto& stayType = w.stayType;
  auto& ksg = w.ksg;
  auto& services = w.services;
  auto& discharge = w.discharge;
  // The split needs at least one KSG bed and a discharge date; otherwise `AGRPBED` is left as it
  // was. The rules are applied as of the current record's `DATE_RUL` when it is filled, and else
  // as of the discharge date.
  if (!ksg.empty() && !discharge.empty()) {
    e.rx.AGRPBED = Value::array();
    const Date rule = e.rec.date("DATE_RUL");
    PKSG_SLUCH(e, ksg, rule.empty() ? discharge : rule, stayType, services);
  }
}

// 7: numbers, dialysis and high-tech links and the case split, once per stay at its lowest
// record.
void numberStay(StayWalk& w) {
  auto& e = w.e;
  auto& cur = w.cur;
  auto& lowest = w.lowest;
  // `FHISTORY` runs this step for whichever record is current, so the test keeps a stay from being
  // numbered again at each of its beds. The counter is raised before use, so the number is one
  // above the last one given.
  if (cur != lowest) return;
  const long stay = ++e.totals.NID_GOSPIT;
  numberBeds(w, stay);
  linkServices(w, stay);
  splitCases(w);
}

// The stay summary.
Value summary(StayWalk& w) {
  auto& ksg = w.ksg;
  auto& mainBed = w.mainBed;
  auto& beds = w.beds;
  auto& bedDays = w.bedDays;
  auto& reanBeds = w.reanBeds;
  auto& reanDays = w.reanDays;
  auto& admission = w.admission;
  auto& pregnancy = w.pregnancy;
  auto& bedRows = w.bedRows;
  std::vector<Value> hist(kHistSlots);
  // Each slot starts as an empty array, so one not filled below still reads as a list. The slot
  // constants are one-based, hence the -1.
  for (auto& v : hist) v = Value::array();
  hist[kHistMainBed - 1] = mainBed;
  hist[kHistBeds - 1] = Value(beds);
  hist[kHistBedDays - 1] = Value(bedDays);
  hist[kHistReanBeds - 1] = Value(reanBeds);
  hist[kHistAdmission - 1] = Value(admission);
  hist[kHistPregnancy - 1] = pregnancy;
  std::vector<Value> rows;
  for (const KsgBed& b : ksg) rows.push_back(ksgRow(b));
  hist[kHistKsgBeds - 1] = Value::array(rows);
  hist[kHistReanDays - 1] = Value(reanDays);
  hist[kHistBedRows - 1] = Value::array(bedRows);
  return Value::array(hist);
}

}  // namespace

// The order of the steps matters. The extent needs the first record, additional-payment beds must
// be registered before the walk reads them, and links and numbering need the lists the walk
// collects. Registering and numbering take effect only at the stay's lowest record; at its other
// records the summary is just rebuilt.
Value FHISTORY(chk::CheckEnv& e, int stayType) {
  StayWalk w(e, stayType);
  stayFirstRecord(w);
  stayExtent(w);
  additionalPaymentBeds(w);
  walkStay(w);
  mainBedLinks(w);
  admissionOfTheDischargeBed(w);
  numberStay(w);
  return summary(w);
}

// Finds the case number of the discharge bed among the given KSG rows by the record number in the
// last slot of the `FVIPISKA` row, so `AVIPISKA` must be filled beforehand. The answer is 0 when
// there is no end date, no discharge row or no matching row.
int FSLUCH_VIP(const chk::CheckEnv& e, const Value& rows) {
  if (e.rx.DDATE_END.empty() || !rows.isArray()) return 0;
  const Value& vip = e.rx.AVIPISKA;
  if (!vip.isArray() || vip.items().size() < 8) return 0;
  const long rn = long(vip.items()[7].number());
  for (const Value& r : rows.items())
    if (long(r.items()[kKsgRecno - 1].number()) == rn) return int(r.items()[kKsgCase - 1].number());
  return 0;
}

// Adds up bed days and reanimation days of the KSG beds in one case, with `AHISTORY` already
// built. The third value is the bed count of the whole stay, not of the case. With beds of 4 and 6
// days in case 1 and 5 days in case 2, case 1 of this three-bed stay gives 10 days and 3 beds.
Value FBED_SLUCH(chk::CheckEnv& e, int caseNumber) {
  int days = 0, rean = 0;
  const Value& h = e.rx.AHISTORY;
  int beds = 0;
  if (h.isArray() && h.items().size() >= size_t(kHistSlots)) {
    beds = int(h.items()[kHistBeds - 1].number());
    WorkArea& src = e.rec.area();
    plat::db::PositionGuard g(src);
    for (const Value& r : h.items()[kHistKsgBeds - 1].items()) {
      src.goTo(uint32_t(r.items()[kKsgRecno - 1].number()));
      // The case number is read from the record itself rather than from the summary row, so the
      // sum follows whatever `ID_SLUCH` holds at the time of the call.
      if (fint(src, "ID_SLUCH") != caseNumber) continue;
      days += fint(src, "BED_STAT");
      rean += fint(src, "BED_REAN");
    }
  }
  return Value::array({Value(days), Value(rean), Value(beds)});
}

}  // namespace pay
