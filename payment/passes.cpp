// payment/passes.cpp: the policy text, the duplicate passes over stays and dispensary cases
// (FDUBLSTAC, FDUBLDISP, FDUBLDISP9, FPRNDUBL), the case and appeal totals (PSUMZAK, PSUMZAK2) and
// their registration as register-wide passes.
#include "payment/passes.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <optional>

#include "checks/recfields.hpp"
#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/window.hpp"
#include "payment/passwork.hpp"
#include "payment/stays.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "startup/globals.hpp"

namespace pay {

using namespace plat::text::literals;

namespace {
std::string S(std::string_view t) { return std::string(t); }
}  // namespace

using chk::fdate;
using chk::fint;
using chk::fnum;
using chk::fput;
using chk::fstr;
using chk::ftext;
using chk::str;
using plat::Date;
using plat::Value;
using plat::db::WorkArea;

// A number made only of digits is printed alone in quotes, without kind or series. Anything else,
// an empty number included, takes the long form: kind 1, series "AB" and number "12-34" give "СП
// 'AB 12-34'". An unlisted kind leaves its place empty.
std::string FSNPOLIC(const plat::db::WorkArea& src) {
  std::string number = plat::alltrim(src.get("NUMBER").text());
  bool digits = !number.empty();
  for (char c : number) digits = digits && c >= '0' && c <= '9';
  if (digits) return "'" + number + "'";
  std::string kind;
  switch (int(src.get("VPOLIC").number())) {
    case 0: kind = S("БП"_cp); break;
    case 1: kind = S("СП"_cp); break;
    case 2: kind = S("ВС"_cp); break;
    case 3: kind = S("НП"_cp); break;
    case 4: kind = S("б/ДПФС"_cp); break;
    default: break;
  }
  std::string series = plat::alltrim(src.get("SPOLIC").text());
  return kind + " '" + series + (series.empty() ? "" : " ") + number + "'";
}

// Sums are added as whole kopecks so binary fractions cannot pile up. Rounding rather than cutting
// matters: 1.15 times 100 can come out just under 115 and must still give 115.
long long toKopecks(double money) { return std::llround(money * 100.0); }

// Splits so that the shares of a non-negative amount add up to it exactly, the spare kopecks going
// to the first parts: 100 in 3 parts gives 34, 33, 33. No parts gives an empty list, which also
// avoids dividing by zero.
std::vector<long long> shareKopecks(long long n, size_t parts) {
  std::vector<long long> out;
  if (parts == 0) return out;
  const long long each = n / (long long)parts;
  long long rest = n - each * (long long)parts;
  for (size_t i = 0; i < parts; ++i, --rest) out.push_back(each + (rest > 0 ? 1 : 0));
  return out;
}

namespace {

const std::string kCrLf = "\r\n";

bool modeOne(const chk::CheckEnv& e) { return e.rcx.modeIs("1"); }
bool purposeK(const std::string& purpose) { return plat::left(purpose, 1) == S("К"_cp); }
bool purposeL(const std::string& purpose) { return plat::left(purpose, 1) == S("Л"_cp); }
// Both a blank NOVOR and "0" mean that the record is the patient's own.
bool newborn(const WorkArea& src) {
  const std::string n = plat::alltrim(ftext(src, "NOVOR"));
  return !n.empty() && n != "0";
}
std::string names(const WorkArea& src, const char* f, const char* n, const char* o) {
  return plat::rtrim(ftext(src, f)) + " " + plat::rtrim(ftext(src, n)) + " " +
         plat::rtrim(ftext(src, o));
}
std::string patientNames(const WorkArea& src) { return names(src, "FAMILY", "NAME", "FATHER"); }
std::string representativeNames(const WorkArea& src) {
  return names(src, "FAM_P", "IM_P", "OT_P");
}
// DOC is searched by the code four wide and then put back to its former order and record. An
// unknown code or a closed table gives an empty name.
std::string specialityName(int code) {
  std::string name;
  if (WorkArea* doc = chk::refArea("DOC")) {
    plat::db::PositionGuard g(*doc);
    doc->setOrder(1);
    if (doc->seekKey(str(code, 4))) name = plat::rtrim(ftext(*doc, "NAME"));
  }
  return name;
}
// The record date of a dispensary record: DATE_END from receive month 202308, else VISIT_DATE.
Date dispDate(const chk::CheckEnv& e, const WorkArea& src) {
  // Receive months are six digits, year first, so comparing them as text follows the calendar.
  return fdate(src, e.rcx.CYEARMONTH >= "202308" ? "DATE_END" : "VISIT_DATE");
}
// The person of a record: policy kind, series, number and newborn mark.
std::string personOf(const WorkArea& src, bool upperSeries) {
  std::string series = ftext(src, "SPOLIC");
  if (upperSeries) series = plat::text::upper(series);
  return fstr(src, "VPOLIC") + "|" + series + "|" + ftext(src, "NUMBER") + "|" +
         ftext(src, "NOVOR");
}

// One MEK row for the record `recno` of the work copy with the comment given whole.
void mekOn(chk::CheckEnv& e, WorkArea& src, long recno, int code, const std::string& comment,
           int flag) {
  // The jump comes first so that the row is written with its own record current.
  src.goTo(uint32_t(recno));
  e.writer.mek({rc::ErrEntry{code, comment, {}}}, flag);
}

// ---- FDUBLSTAC ---------------------------------------------------------------------------------

struct StayRec {
  long recno = 0;
  std::string person, purpose, guid3, service, names;
  int dial = 0, ishod = 0, endMonth = 0;
  Date beg, end;
};

// The record's line of the stay list; `width` pads the names.
std::string stayLine(const chk::CheckEnv& e, WorkArea& src, long recno, size_t width) {
  src.goTo(uint32_t(recno));
  std::string t = "#" + str(double(recno), 6) + " " + ftext(src, "GUID1") +
                  (fint(src, "DELETED") == 5 ? "*" : " ") + " " + FSNPOLIC(src) + ", " +
                  plat::padr(patientNames(src), width) + ", " + S("д/р "_cp) +
                  fdate(src, "DATE").dtoc();
  if (newborn(src)) {
    t += S(", новорожд. "_cp) + plat::rtrim(ftext(src, "NOVOR"));
    if (fint(src, "VNOV_D") != 0) t += S("(вес "_cp) + str(fnum(src, "VNOV_D"), 4) + ")";
    t += S(", представ. "_cp) + representativeNames(src);
  }
  if (fint(src, "PR_NOV") != 0) t += ", Pr_Nov=" + fstr(src, "PR_NOV");
  t += S(", период лечения "_cp) + fdate(src, "DATE_BEG").dtoc() + "-" + fdate(src, "DATE_END").dtoc() +
       ", ";
  const int uslOk = fint(src, "USL_OK");
  // Any value other than 1 and 2 is shown as outpatient care, and such a line carries no KSG
  // below.
  t += uslOk == 1 ? S("КС, "_cp) : uslOk == 2 ? S("ДС, "_cp) : S("АПП,"_cp);
  const int spec = fint(src, "COD_SPEC");
  t += " " + fstr(src, "COD_SPEC") + " " + specialityName(spec) + S(", док. "_cp) +
       ftext(src, "IDDOCT") + S(", МКБ "_cp) + ftext(src, "COD_MKB") + ", Ishod=" +
       fstr(src, "ISHOD") + ", Rslt=" + fstr(src, "RSLT");
  if (uslOk == 1 || uslOk == 2) t += S(", КСГ"_cp) + fstr(src, "KSG");
  t += S(", №ИБ "_cp) + ftext(src, "NHISTORY");
  (void)e;
  return t;
}

// Reads the records of one kind and dialysis value in the pass order, person by person.
std::vector<StayRec> stayRecords(chk::CheckEnv& e, WorkArea& src, char kind, int dial) {
  std::vector<StayRec> out;
  const bool one = modeOne(e);
  src.setOrder(1);
  // The search starts at policy kind 1, so records with kind 0 sort earlier and are not compared.
  src.seekKey(std::string(1, kind) + "1", true);
  for (; !src.eof() && src.currentKey(1)[0] == kind; src.skip()) {
    if (one && fint(src, "DELETED") == 5) continue;
    if (fint(src, "DIAL") != dial) continue;
    const std::string purpose = ftext(src, "PURPOSE");
    // Additional beds, as isBedDop tells them, are kept out of the ordinary stays when the purpose
    // starts with "К".
    if (kind == '1' && purposeK(purpose) && isBedDop(e, src.recNo())) continue;
    StayRec r;
    r.recno = src.recNo();
    r.person = personOf(src, false);
    r.purpose = purpose;
    r.guid3 = ftext(src, "GUID3");
    const std::string medus = plat::rtrim(ftext(src, "MEDUS_ID"));
    // Only the part before "~" names the service: "A18~2" gives "A18". Without the sign the search
    // returns a huge position, and the minimum keeps the whole text.
    r.service = medus.substr(0, std::min(medus.size(), medus.find('~')));
    r.names = patientNames(src);
    r.dial = dial;
    r.ishod = fint(src, "ISHOD");
    r.beg = fdate(src, "DATE_BEG");
    r.end = fdate(src, "DATE_END");
    // Year and month as one number, for example 202503, so two stays can be tested for the same
    // month at once.
    r.endMonth = r.end.year() * 100 + r.end.month();
    out.push_back(std::move(r));
  }
  return out;
}

struct Finding {
  int code = 0;
  std::string wording;
};

// Expects p to stand before c in the pass order, so p does not end later than c, and testing p's
// end against c's start is enough to find an overlap. The exact double is tested first because it
// would also count as an overlap.
std::optional<Finding> compareStays(char kind, const StayRec& p, const StayRec& c) {
  const bool sameDates = p.beg == c.beg && p.end == c.end;
  if (kind == '1') {
    // Equal dates are a double if the stay is longer than one day; for one-day stays both records
    // must also have an outcome. A one-day pair without that falls through and is not an overlap
    // either.
    if (sameDates && (c.beg != c.end || (p.ishod != 0 && c.ishod != 0)))
      return Finding{222, S(" Дубль лечения"_cp)};
    // The comparison is strict, so a stay may start on the day the previous one ends: 1 to 10
    // March and 10 to 15 March do not clash. The dialysis kinds below use >= and do report a
    // shared day.
    if (p.end > c.beg) {
      const int k = int(purposeK(p.purpose)) + int(purposeK(c.purpose));
      // The code depends on how many of the two purposes start with "К": 226 for both, 225 for
      // one, 207 for none.
      return Finding{k == 2 ? 226 : k == 1 ? 225 : 207, S(" Пересечение сроков лечения"_cp)};
    }
    return std::nullopt;
  }
  if (kind == '2') {
    std::string w;
    const int l = int(purposeL(p.purpose)) + int(purposeL(c.purpose));
    // Peritoneal dialysis is named first because the pass holds one DIAL value; the other wordings
    // depend on how many of the two purposes start with "Л".
    if (c.dial == 2) w = S("случаев лечения с проведением перитонеального диализа"_cp);
    else if (l == 0) w = S("коек по диализу"_cp);
    else if (l == 2) w = S("случаев лечения с проведением гемодиализа"_cp);
    else w = S("лечения (на койке по диализу и случая лечения с проведением гемодиализа)"_cp);
    if (sameDates) return Finding{222, S(" Дубль "_cp) + w};
    if (p.end >= c.beg) return Finding{207, S(" Пересечение "_cp) + w};
    // Stays that do not overlap are still reported when the purpose is the same, because the
    // caller passes only pairs that end in one month: 1 to 10 March and 12 to 31 March give 207.
    if (p.purpose == c.purpose) return Finding{207, S(" Кратность "_cp) + w};
    return std::nullopt;
  }
  const bool sameService = p.service == c.service;
  // Services of one kind with the same GUID3 can be doubles or overlaps. If either differs, only
  // an overlap is reported, and the wording tells whether the service was the same.
  if (p.guid3 == c.guid3 && sameService) {
    if (sameDates)
      return Finding{222, S(" Дубль записей по услугам диализа одного вида (Medus_Id)"_cp)};
    if (p.end >= c.beg)
      return Finding{207, S(" Пересечение записей по услугам диализа одного вида (Medus_Id)"_cp)};
    return std::nullopt;
  }
  if (p.end >= c.beg)
    return Finding{207, S(" Пересечение записей по услугам диализа "_cp) +
                            (sameService ? S("одного"_cp) : S("разного"_cp)) + S(" вида (Medus_Id)"_cp)};
  return std::nullopt;
}

}  // namespace

// Returns the number of pairs, or -1 when the list could not be written. Each record is compared
// with its direct predecessor only, so three equal stays give two pairs.
long FDUBLSTAC(chk::CheckEnv& e) {
  WorkArea& src = e.rec.area();
  const uint32_t back = uint32_t(src.recNo());
  PassView win("Проверка на дубли в КС и ДС"_cp);
  long found = 0;
  {
    // The first key character sorts records into kinds, tested in this order: DETAIL 3, dialysis,
    // inpatient or day care, the rest. Kind "4" is read by no pass. The person comes next, then
    // the dates, which brings stays that may clash side by side.
    PassOrder order(src,
                    "IF(DETAIL=3,\"3\",IF(DIAL>0,\"2\",IF(USL_OK=1.OR.USL_OK=2,\"1\",\"4\")))+"
                    "STR(VPOLIC,1)+NUMBER+SPOLIC+NOVOR+DTOS(DATE_END)+DTOS(DATE_BEG)+STR(ISHOD,3)",
                    "DUBLS.NTX");
    // Dialysis beds and services are read once for each DIAL value, so the two types of dialysis
    // are not compared with each other.
    const std::pair<char, int> passes[] = {{'1', 0}, {'2', 1}, {'2', 2}, {'3', 1}, {'3', 2}};
    for (const auto& [kind, dial] : passes) {
      const std::vector<StayRec> recs = stayRecords(e, src, kind, dial);
      for (size_t i = 1; i < recs.size(); ++i) {
        const StayRec& p = recs[i - 1];
        const StayRec& c = recs[i];
        // Dialysis stays of kind "2" are compared only when they end in the same month.
        if (p.person != c.person || (kind == '2' && p.endMonth != c.endMonth)) continue;
        const auto f = compareStays(kind, p, c);
        if (!f) continue;
        ++found;
        const size_t width = std::max(p.names.size(), c.names.size());
        const std::string head = str(double(found), 6) + f->wording;
        const std::string lineP = stayLine(e, src, p.recno, width);
        const std::string lineC = stayLine(e, src, c.recno, width);
        std::string block;
        if (found == 1)
          block = kCrLf +
                  S("Дубли и(или) пересечение по срокам лечения (по застрахованному населению)"_cp) +
                  kCrLf + kCrLf;
        block += head + kCrLf + lineP + kCrLf + lineC;
        // The list comes before the rows, so a pair that could not be listed gets no rows.
        if (!e.writer.writeList(1, block)) {
          found = -1;
          break;
        }
        mekOn(e, src, p.recno, f->code, head + " " + lineP, 1);
        mekOn(e, src, c.recno, f->code, head + " " + lineC, 1);
      }
      if (found < 0) break;
    }
  }
  // The jump back follows the inner block, after the temporary order's scope has ended.
  if (back) src.goTo(back);
  return found;
}

// ---- FDUBLDISP, FDUBLDISP9, FPRNDUBL -----------------------------------------------------------

long FPRNDUBL(chk::CheckEnv& e, long count) {
  WorkArea& src = e.rec.area();
  std::string block;
  if (count == 0) block = kCrLf + S("Дубли по случаям диспансеризации и мед.осмотров"_cp) + kCrLf;
  ++count;
  std::string t = str(double(count), 6) + " #" + str(double(src.recNo()), 6) + " " +
                  ftext(src, "GUID1") + (fint(src, "DELETED") == 5 ? "* " : "  ") +
                  fstr(src, "COD_SPEC") + " " + specialityName(fint(src, "COD_SPEC")) + " " +
                  FSNPOLIC(src) + ", " + patientNames(src) + S(", д/р "_cp) +
                  fdate(src, "DATE").dtoc();
  if (newborn(src))
    t += ", Novor=" + plat::rtrim(ftext(src, "NOVOR")) + S(", представитель "_cp) +
         representativeNames(src) + S(", д/р "_cp) + fdate(src, "DATE_P").dtoc();
  if (fint(src, "PR_NOV") != 0) t += ", Pr_Nov=" + fstr(src, "PR_NOV");
  t += S(", № амб.карты "_cp) + ftext(src, "NHISTORY") + S(", д/пос. "_cp) + dispDate(e, src).dtoc() +
       ", Guid2=" + ftext(src, "GUID2");
  if (!e.writer.writeList(1, block + t)) return -1;
  e.writer.mek({rc::ErrEntry{222, t, {}}}, 3);
  return count;
}

namespace {

// Holds what the pairing rules compare; the age is taken at the dispensary date, not at the
// receive date.
struct DispRec {
  long recno = 0;
  std::string person;
  int type = 0, level = 0;
  double ageGroup = 0, age = 0;
};

// The final records of the pass order (flag "1", VPOLIC from 1) that the filter lets through.
template <class Keep>
std::vector<DispRec> finalRecords(chk::CheckEnv& e, WorkArea& src, Keep keep) {
  std::vector<DispRec> out;
  const bool one = modeOne(e);
  src.setOrder(1);
  src.seekKey("11", true);
  for (; !src.eof() && src.currentKey(1)[0] == '1'; src.skip()) {
    const int del = fint(src, "DELETED");
    // Records with DELETED 7 are left out in every mode, those with 5 only in mode "1".
    if (del == 7 || (one && del == 5) || !keep(src)) continue;
    DispRec r;
    r.recno = src.recNo();
    r.person = personOf(src, true);
    r.type = fint(src, "DISP_TYP");
    r.level = fint(src, "DISP_LEVEL");
    r.ageGroup = fnum(src, "AGE_DISP");
    r.age = rc::FCALAGEYM(fdate(src, "DATE"), dispDate(e, src));
    out.push_back(r);
  }
  return out;
}

// Lists the records of the pairs found (each record once per person), carrying the count on.
long listPairs(chk::CheckEnv& e, WorkArea& src, const std::vector<std::pair<long, long>>& pairs,
               long count) {
  std::vector<long> listed;
  std::string person;
  for (const auto& [other, current] : pairs) {
    for (long r : {other, current}) {
      if (std::find(listed.begin(), listed.end(), r) != listed.end()) continue;
      listed.push_back(r);
      src.goTo(uint32_t(r));
      count = FPRNDUBL(e, count);
      if (count < 0) return -1;
    }
  }
  return count;
}

const char* const kDispFinalFlag = "IF(COD_SPEC<>0.AND.COD_SPEC=DISP_SPEC,\"1\",\"0\")";

}  // namespace

// Finds repeats for each person among the records of types 1 to 8 and returns the number of
// records listed, or -1. Some types exclude each other, so a record is matched with the first
// record of another type as well as with its neighbour.
long FDUBLDISP(chk::CheckEnv& e) {
  WorkArea& src = e.rec.area();
  const uint32_t back = uint32_t(src.recNo());
  PassView win("Проверка на дубли в диспансеризации"_cp);
  long count = 0;
  {
    // Within a person the types rise, so by the time a type is reached the first records of the
    // lower types are known. The rules below look back only and depend on this.
    PassOrder order(src,
                    std::string(kDispFinalFlag) +
                        "+STR(VPOLIC,1)+UPPER(SPOLIC)+NUMBER+NOVOR+STR(DISP_TYP,2)+"
                        "IF(DISP_TYP=1.OR.DISP_TYP=8,STR(DISP_LEVEL,1),\"0\"+STR(AGE_DISP,5,2))",
                    "DUBL.NTX");
    const auto recs = finalRecords(e, src, [](const WorkArea& s) {
      const int t = fint(s, "DISP_TYP");
      return t >= 1 && t <= 8;
    });
    size_t i = 0;
    while (i < recs.size() && count >= 0) {
      size_t j = i;
      while (j < recs.size() && recs[j].person == recs[i].person) ++j;
      // one person: the first record of each type, the previous record, the pairs found
      std::map<int, long> firstOfType;
      std::vector<std::pair<long, long>> pairs;
      for (size_t k = i; k < j; ++k) {
        const DispRec& c = recs[k];
        auto first = [&](int type) -> long {
          // Record numbers start at 1, so 0 can stand for "no such record".
          auto it = firstOfType.find(type);
          return it == firstOfType.end() ? 0 : it->second;
        };
        long other = 0;
        if (k > i) {
          const DispRec& p = recs[k - 1];
          const bool eightOrOne = c.type == 1 || c.type == 8;
          if (p.type == c.type) {
            // Types other than 1 and 8 may occur once, so a second one is a repeat at once. Types
            // 1 and 8 repeat only with the same level and age group; failing that, type 8 is still
            // matched with the first record of type 1, or else of type 3.
            if (!eightOrOne || (p.level == c.level && p.ageGroup == c.ageGroup)) other = p.recno;
            else if (c.type == 8) other = first(1) ? first(1) : first(3);
          } else {
            // When the type changes, the first rule that fits picks the partner. For types 1, 3
            // and 8 of one person, 3 is matched with 1 and 8 also with 1, so three records are
            // listed. The age limit of 3 does not apply to type 7 against type 2.
            if (((c.type == 4 && c.age >= 3) || c.type == 7) && first(2)) other = first(2);
            else if (c.age >= 3 && c.type == 7 && first(4)) other = first(4);
            else if ((c.type == 3 || c.type == 8) && first(1)) other = first(1);
            else if (c.type == 8 && first(3)) other = first(3);
          }
        }
        if (other) pairs.emplace_back(other, c.recno);
        // Stored after the comparison, so a record cannot be matched with itself, and later ones
        // of the type do not replace the first.
        if (!firstOfType.count(c.type)) firstOfType[c.type] = c.recno;
      }
      count = listPairs(e, src, pairs, count);
      i = j;
    }
  }
  if (back) src.goTo(back);
  return count;
}

// Continues the numbering of an earlier pass: with a count above 0 the heading is not printed
// again, and a negative count, meaning a failed write, is handed back without any work.
long FDUBLDISP9(chk::CheckEnv& e, int type, long count) {
  if (count < 0) return count;
  WorkArea& src = e.rec.area();
  const uint32_t back = uint32_t(src.recNo());
  PassView win("Проверка на дубли в углубл.диспансеризации взр.нас."_cp);
  {
    PassOrder order(src,
                    std::string(kDispFinalFlag) +
                        "+STR(VPOLIC,1)+UPPER(SPOLIC)+NUMBER+NOVOR+STR(DISP_LEVEL,1)",
                    "DUBL.NTX");
    const auto recs =
        finalRecords(e, src, [type](const WorkArea& s) { return fint(s, "DISP_TYP") == type; });
    size_t i = 0;
    while (i < recs.size() && count >= 0) {
      size_t j = i;
      std::vector<std::pair<long, long>> pairs;
      // The key sorts by level within the person, so equal levels are neighbours and comparing
      // with the previous record is enough.
      for (++j; j < recs.size() && recs[j].person == recs[i].person; ++j)
        if (recs[j].level == recs[j - 1].level) pairs.emplace_back(recs[j - 1].recno, recs[j].recno);
      count = listPairs(e, src, pairs, count);
      i = j;
    }
  }
  if (back) src.goTo(back);
  return count;
}

// ---- PSUMZAK, PSUMZAK2 -------------------------------------------------------------------------

namespace {

// A record of the total passes in the order stay, case, GUID2, link, GUID1.
struct SumRec {
  long recno = 0;
  int stay = 0, cas = 0, detail = 0, obrVis = 0, deleted = 0, tar1t = 0;
  std::string guid2, link, guid1, lvl;
  double sumv = 0, tarif = 0, tar1s = 0;
  Date end;
};

// Reads the whole file in its own order and sorts in memory, so no index is needed. The guard
// returns the work copy to its place, and the record number as last sort key makes the result
// repeatable.
std::vector<SumRec> sumRecords(chk::CheckEnv& e, WorkArea& src,
                               const std::function<bool(const WorkArea&)>& keep) {
  std::vector<SumRec> out;
  const bool one = modeOne(e);
  plat::db::PositionGuard g(src);
  src.setOrder(0);
  for (src.goTop(); !src.eof(); src.skip()) {
    if ((one && fint(src, "DELETED") == 5) || !keep(src)) continue;
    SumRec r;
    r.recno = src.recNo();
    r.stay = fint(src, "ID_GOSPIT");
    r.cas = fint(src, "ID_SLUCH");
    r.detail = fint(src, "DETAIL");
    r.obrVis = fint(src, "OBR_VIS");
    r.deleted = fint(src, "DELETED");
    r.guid2 = ftext(src, "GUID2");
    r.guid1 = ftext(src, "GUID1");
    // A service with DETAIL 3 and no KSG takes the GUID3 it refers to as its link, the others
    // their own GUID1; this places the service in the group of the record it belongs to.
    r.link = fint(src, "KSG") == 0 && r.detail == 3 ? ftext(src, "GUID3") : r.guid1;
    r.lvl = ftext(src, "LVL");
    r.sumv = fnum(src, "SUMV");
    r.tarif = fnum(src, "TARIF");
    r.tar1t = fint(src, "TAR1_T");
    r.tar1s = fnum(src, "TAR1_S");
    r.end = fdate(src, "DATE_END");
    out.push_back(std::move(r));
  }
  std::stable_sort(out.begin(), out.end(), [](const SumRec& a, const SumRec& b) {
    if (a.stay != b.stay) return a.stay < b.stay;
    if (a.cas != b.cas) return a.cas < b.cas;
    if (a.guid2 != b.guid2) return a.guid2 < b.guid2;
    if (a.link != b.link) return a.link < b.link;
    if (a.guid1 != b.guid1) return a.guid1 < b.guid1;
    return a.recno < b.recno;
  });
  return out;
}

bool in2022Second(const Date& d) {
  const int ym = d.year() * 100 + d.month();
  return ym >= 202207 && ym <= 202212;
}

Value money(long long kopecks) { return Value(double(kopecks) / 100.0); }

}  // namespace

// Writes the total of each case to SUMZAK and that of the whole stay to SUMGOSP. If one case of a
// stay has 100.10 and 50.20 and another has 10.00, the first two records get 150.30, the third
// 10.00, and all three 160.30 as SUMGOSP.
void PSUMZAK(chk::CheckEnv& e) {
  WorkArea& src = e.rec.area();
  PassView win("Вычисление SumZak в госпитализациях"_cp);
  const bool polyclinic = e.rcx.NVID == 1;
  // With NVID 1 only records with PLACE 6 take part; otherwise every record does.
  const auto recs = sumRecords(e, src, [polyclinic](const WorkArea& s) {
    return !polyclinic || fint(s, "PLACE") == 6;
  });
  plat::db::PositionGuard g(src);
  std::map<int, long long> stayTotals;
  // Stay totals are complete before any record is written, because a stay can span several groups.
  for (const SumRec& r : recs)
    if (r.stay != 0) stayTotals[r.stay] += toKopecks(r.sumv);
  size_t i = 0;
  while (i < recs.size()) {
    size_t j = i + 1;
    auto sameGroup = [&](const SumRec& a, const SumRec& b) {
      // A filled case number is enough to join records; without one they must also share the link.
      return a.stay == b.stay && a.cas == b.cas && (a.cas != 0 || a.link == b.link);
    };
    while (j < recs.size() && sameGroup(recs[i], recs[j])) ++j;
    long long total = 0;
    const SumRec* tariffed = nullptr;
    for (size_t k = i; k < j; ++k) {
      total += toKopecks(recs[k].sumv);
      // The last record with a tariff and DETAIL 0 supplies the level for its group.
      if (recs[k].tarif != 0 && recs[k].detail == 0) tariffed = &recs[k];
    }
    for (size_t k = i; k < j; ++k) {
      const SumRec& r = recs[k];
      src.goTo(uint32_t(r.recno));
      fput(src, "SUMZAK", money(total));
      if (r.stay != 0) fput(src, "SUMGOSP", money(stayTotals[r.stay]));
      // Records without a tariff of their own, and detail records, take over that level, or an
      // empty one if the group has none. Those ending from July to December 2022 keep their LVL.
      if (!in2022Second(r.end) && (r.tarif == 0 || r.detail != 0))
        fput(src, "LVL", Value(tariffed ? tariffed->lvl : std::string()));
    }
    i = j;
  }
}

// Totals outpatient visits by GUID2 and shares each total among the visits with OBR_VIS 2, so that
// their parts add up to the whole. Dispensary records and PLACE 6 are left out.
void PSUMZAK2(chk::CheckEnv& e) {
  WorkArea& src = e.rec.area();
  PassView win("Вычисление SumZak в обращениях"_cp);
  // The TAR1 shares are written only if the work copy has this field.
  const bool extra = chk::hasField(src, "TAR1_T2");
  const auto recs = sumRecords(e, src, [](const WorkArea& s) {
    return fint(s, "PLACE") != 6 && fint(s, "DISP_TYP") == 0;
  });
  plat::db::PositionGuard g(src);
  size_t i = 0;
  // Records without stay and case sort first, blank GUID2 ahead of filled ones, so this skips to
  // the first filled group. From there on groups are formed by GUID2 alone.
  while (i < recs.size() &&
         !(recs[i].stay == 0 && recs[i].cas == 0 && !plat::isBlank(recs[i].guid2)))
    ++i;
  while (i < recs.size()) {
    size_t j = i + 1;
    while (j < recs.size() && recs[j].guid2 == recs[i].guid2) ++j;
    long long total = 0, extraTotal = 0;
    int extraKind = 0;
    std::vector<const SumRec*> visits;
    for (size_t k = i; k < j; ++k) {
      total += toKopecks(recs[k].sumv);
      if (recs[k].tar1t != 0) {
        extraTotal += toKopecks(recs[k].tar1s);
        // The first filled kind in the group's sort order is the one written to the visits.
        if (!extraKind) extraKind = recs[k].tar1t;
      }
      if (recs[k].obrVis == 2) visits.push_back(&recs[k]);
    }
    // A total of zero or less writes nothing, so the fields of that group keep their former
    // values.
    if (total > 0) {
      // the leftover kopecks go to the first visits in file order
      std::stable_sort(visits.begin(), visits.end(),
                       [](const SumRec* a, const SumRec* b) { return a->recno < b->recno; });
      // 100.00 over three visits gives 33.34, 33.33 and 33.33. Without visits the shares are empty
      // and only SUMZAK is written.
      const auto shares = shareKopecks(total, visits.size());
      const auto extraShares = shareKopecks(extraTotal, visits.size());
      for (size_t k = i; k < j; ++k) {
        src.goTo(uint32_t(recs[k].recno));
        fput(src, "SUMZAK", money(total));
      }
      for (size_t v = 0; v < visits.size(); ++v) {
        src.goTo(uint32_t(visits[v]->recno));
        fput(src, "SUMV2", money(shares[v]));
        // Records with DELETED 3 get their share in SUMV2 but no new SUMP2.
        if (visits[v]->deleted != 3) fput(src, "SUMP2", money(shares[v]));
        if (extra && extraTotal > 0) {
          fput(src, "TAR1_S2", money(extraShares[v]));
          fput(src, "TAR1_T2", Value(extraKind));
        }
      }
    }
    i = j;
  }
}

// ---- registration ------------------------------------------------------------------------------

RVMO_CHECK_FAMILY(passes)

RVMO_REGISTER_CHECK(FDUBLSTAC, [](chk::CheckEnv& e, const chk::Args&) {
  return Value(double(FDUBLSTAC(e)));
});
RVMO_REGISTER_CHECK(FDUBLDISP, [](chk::CheckEnv& e, const chk::Args&) {
  return Value(double(FDUBLDISP(e)));
});
// (type, running count, mode)
RVMO_REGISTER_CHECK(FDUBLDISP9, [](chk::CheckEnv& e, const chk::Args& a) {
  // Without arguments the pass takes type 9 and starts counting at 0, which prints the heading.
  const int type = a.size() > 0 ? int(a[0].number()) : 9;
  const long count = a.size() > 1 ? long(a[1].number()) : 0;
  return Value(double(FDUBLDISP9(e, type, count)));
});
RVMO_REGISTER_CHECK(PSUMZAK, [](chk::CheckEnv& e, const chk::Args&) {
  PSUMZAK(e);
  return Value();
});
RVMO_REGISTER_CHECK(PSUMZAK2, [](chk::CheckEnv& e, const chk::Args&) {
  PSUMZAK2(e);
  return Value();
});

}  // namespace pay
