// checks/dates.cpp: the visit-date, resubmission and bed-field checks and their registration.
#include "checks/dates.hpp"

#include "checks/recfields.hpp"
#include "checks/stayslots.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;

namespace {

// Checks the dates of a visit, the resubmission and removal fields and the fields of a hospital
// bed, each check choosing by file kind, care condition and month which rule and code apply. The
// bed checks share helpers that read the stay summary in AHISTORY and NRECBEDFIRST, so these must
// be filled before they run. Months are compared as YYYYMM texts, which puts an empty month before
// every limit. The checks leave the record unchanged and are registered at the end through small
// adapters that turn call arguments into parameters.
std::string S(std::string_view v) { return std::string(v); }

// STR of a field of the current record at its own width.
std::string fs(const CheckEnv& e, std::string_view field) { return fstr(e.rec.area(), field); }

bool hospitalKind(const CheckEnv& e) {
  const int u = e.rec.inum("USL_OK");
  return u == 1 || u == 2;
}
// Compares with the text "0"; a blank COD_SMO does not count as one.
bool noInsurer(const CheckEnv& e) { return e.rec.trim("COD_SMO") == "0"; }
// A polyclinic record removed from an earlier submission (`DELETED` 7).
bool removedVisit(const CheckEnv& e) { return e.rcx.NVID == 1 && e.rec.inum("DELETED") == 7; }
// ", Deleted=" + STR(DELETED) in polyclinic files.
std::string deletedTail(const CheckEnv& e) {
  return e.rcx.NVID == 1 ? ", Deleted=" + fs(e, "DELETED") : std::string();
}

// ---- the stay -------------------------------------------------------------------------------------

double historyNumber(const CheckEnv& e, int slot, double otherwise) {
  // Slots are numbered from 1, the array from 0. With no stay summary, or one shorter than the
  // slot, the caller's own value is used.
  const Value& h = e.rx.AHISTORY;
  if (!h.isArray() || h.items().size() < size_t(slot)) return otherwise;
  return h.items()[size_t(slot - 1)].number();
}
// The bed rows of the stay (slot 19), empty when the record has no stay.
std::vector<Value> bedRows(const CheckEnv& e) {
  const Value& h = e.rx.AHISTORY;
  if (!h.isArray() || h.items().size() < size_t(stay::kHistBedRows)) return {};
  const Value& rows = h.items()[size_t(stay::kHistBedRows - 1)];
  return rows.isArray() ? rows.items() : std::vector<Value>{};
}
// The record is a later bed of its stay (not the stay's first bed).
bool laterBed(const CheckEnv& e) {
  // First bed 0 means there is no stay, and such a record is treated like a first bed.
  return e.rx.NRECBEDFIRST != 0 && e.rx.NRECBEDFIRST != e.rec.recno();
}
// The transfer condition of the stay: before case month 202305 more than one bed or this bed
// admitted by transfer (`P_PER` 4); from 202305 some bed of the stay admitted by transfer.
bool transferred(const CheckEnv& e, const std::string& month) {
  // For example, a stay of two beds, neither with P_PER 4, counts as transferred for month 202304
  // but not for 202305.
  if (month < "202305") {
    return historyNumber(e, stay::kHistBeds, 0) > 1 || e.rec.inum("P_PER") == 4;
  }
  // Each bed of the stay is looked at, not just the current one; a row too short to hold the
  // admission kind is passed over.
  for (const Value& row : bedRows(e)) {
    if (row.isArray() && row.items().size() >= size_t(stay::kBedPPer) &&
        int(row.items()[size_t(stay::kBedPPer - 1)].number()) == 4)
      return true;
  }
  return false;
}

// ---- visit dates ----------------------------------------------------------------------------------

std::string dd(const Date& d) { return d.dtoc(); }

// Tests the visit against the case first and then, by examKind, how old the examination may be. A
// visit outside the case gets 419 and nothing more, so the age rules see only visits not later
// than the discharge.
void dispensaryVisit(CheckEnv& e, const Date& visit, const std::string& v, int examKind,
                     int dispRole) {
  auto& r = e.rec;
  const int typ = r.inum("DISP_TYP");
  const Date post = r.date("DATE_POST"), vipis = r.date("DATE_VIPIS");
  // For these types an examination made before the case began is accepted and only the discharge
  // date bounds it; for the others the visit must lie from DATE_POST to DATE_VIPIS, both days
  // included.
  const bool endOnly = typ == 1 || typ == 8 || typ == 3 || typ == 9;
  if ((endOnly && visit > vipis) || (!endOnly && (visit < post || visit > vipis))) {
    e.add(419, v);
    return;
  }
  if (examKind == 1) {
    if (dispRole != 1 || vipis.empty()) return;
    // The limit is the first day of the discharge month, one year back. With a discharge on
    // 20.05.2024 a visit on 01.05.2023 passes, and one on 30.04.2023 goes on to the exceptions
    // below.
    if (!(visit < vipis.bom().addMonths(-12))) return;
    const int spec = r.inum("COD_SPEC");
    // Subtracts calendar years only: a birth in December 1984 and a discharge in January 2024 give
    // 40, so the exception does not apply.
    const bool under40 = vipis.year() - r.date("DATE").year() < 40;
    if (typ == 8 && spec == 2365 && under40) {
      // The exception allows 36 months to the day: a visit on 10.01.2021 is still good for a
      // discharge on 10.01.2024 and gives 1427 for one on 11.01.2024.
      if (visit.addMonths(36) < vipis) e.add(1427, v);
    } else if (spec == 2353) {
      // This speciality may use any visit of the discharge year or of the year before it: for a
      // discharge in 2024 one from January 2023 passes, one from December 2022 gives 1428.
      if (visit.year() < vipis.year() - 1) e.add(1428, v);
    } else {
      e.add(1429, v);
    }
  } else if (examKind == 2) {
    // Type 4 carries its age in AGE_DISP; for the other types it is reckoned from the birth date
    // to the discharge.
    const double age = typ == 4 ? r.num("AGE_DISP") : double(rc::FCALAGE(r.date("DATE"), vipis));
    // Any level but 1 adds two months to the limit. Under 2 years of age that makes 1 month at
    // level 1 and 3 otherwise; from 2 years on, 3 and 5.
    const int k = r.inum("DISP_LEVEL") == 1 ? 0 : 2;
    if (age < 2 && visit.addMonths(1 + k) < vipis) e.add(457, v);
    if (age >= 2 && visit.addMonths(3 + k) < vipis) e.add(458, v);
  }
}

}  // namespace

// Splits records three ways: polyclinic visits, records of NVID 3, and the rest, where the field
// must be empty. The unnamed month argument is not used; the rules switch on the receive month.
void CHVISIT_DATE(CheckEnv& e, const std::string&, int examKind, int dispRole) {
  auto& r = e.rec;
  const auto& x = e.rx;
  const std::string& rm = e.rcx.CYEARMONTH;
  const int nvid = e.rcx.NVID;
  const bool visitKind = nvid == 1 && r.inum("PLACE") != 6 && !x.LDIAL;
  const Date visit = r.date("VISIT_DATE");
  const std::string v = "(Visit_Date=" + dd(visit) + ")";
  // An empty date ends the check here, so all comparisons below have a real visit date. Only the
  // two kinds that need the date report its absence.
  if (visit.empty()) {
    if (visitKind) e.add(288, v);
    else if (nvid == 3) e.add(1132, v);
    return;
  }
  const Date beg = r.date("DATE_BEG"), end = r.date("DATE_END");
  if (visitKind) {
    // The dispensary role is asked first, so OBR_VIS has no say in such a record.
    if (dispRole != 0) {
      dispensaryVisit(e, visit, v, examKind, dispRole);
    } else if (r.inum("OBR_VIS") == 0) {
      // The three flags lift only the comparison with the start. The end is still compared below,
      // under a code of its own for each flag.
      if (!beg.empty() && beg != visit && !x.LREABIL2 && !x.LDN2 && !x.LSCHOOL_DIAB)
        e.add(291, "(Date_Beg=" + dd(beg) + ", Visit_Date=" + dd(visit) + ")");
      if (end.empty()) return;
      const Date next = r.date("VISIT_NXT");
      // Before receive month 202205 a filled next-visit date takes the place of the visit date. A
      // visit on 03.03 with next visit and end on 10.03 passes in 202204; received in 202205 it is
      // reported, because the end is then compared with the visit itself.
      if (!next.empty() && rm < "202205") {
        if (end != next) e.add(1526, " VISIT_NXT='" + dd(next) + "'");
      } else if (end != visit) {
        // When several flags are set, the first in this order gives the code; the receive month
        // matters only when none is.
        const int code = x.LSCHOOL_DIAB ? 1958
                         : x.LDN2       ? 1931
                         : x.LREABIL2   ? 1889
                         : rm >= "202205" ? 1880
                                          : 292;
        e.add(code, "(Date_End=" + dd(end) + ", Visit_Date=" + dd(visit) + ")");
      }
    } else if (visit > r.date("DATE_VIPIS") || visit < r.date("DATE_POST")) {
      // A visit with OBR_VIS filled need not match DATE_BEG or DATE_END; it only has to lie from
      // DATE_POST to DATE_VIPIS.
      e.add(904, v);
    }
    return;
  }
  if (nvid == 3) {
    if (!beg.empty() && beg != visit)
      e.add(1133, "(Date_Beg=" + dd(beg) + ", Visit_Date=" + dd(visit) + ")");
    if (!end.empty() && end != visit)
      e.add(1134, "(Date_End=" + dd(end) + ", Visit_Date=" + dd(visit) + ")");
    return;
  }
  // Reached with a filled date on a record that must have none, such as a polyclinic record with
  // PLACE 6 or dialysis.
  e.add(287, v);
}

// ---- resubmission -----------------------------------------------------------------------------------

void PCHPR_NOV(CheckEnv& e) {
  auto& r = e.rec;
  const int prNov = r.inum("PR_NOV");
  const std::string p = "(Pr_Nov=" + fs(e, "PR_NOV") + ")";
  // The tests below run from the flag's value to the record it stands on, and each returns after
  // its error, so at most one entry is added.
  if (prNov != 0 && prNov != 1) {
    e.add(1683, p);
    return;
  }
  if (prNov != 1) return;
  if (e.rcx.LMTR) {
    e.add(1684, p);
    return;
  }
  const std::string& rm = e.rcx.CYEARMONTH;
  const std::string& cym2 = e.rx.CYM2;
  // A resubmitted case must belong to a month before the receive month: received in 202405, CYM2
  // 202405 gives 1884 and 202404 goes on. Only a file with both LFILE_MO and LFILE_KORR is let
  // off.
  if (!(e.rcx.LFILE_MO && e.rcx.LFILE_KORR) && !cym2.empty() && cym2 >= rm) {
    e.add(1884, p);
    return;
  }
  if (cym2 < rm && (noInsurer(e) || removedVisit(e))) {
    std::string d = "(Pr_Nov=" + fs(e, "PR_NOV");
    // The message shows the next-visit date when there is one, and otherwise the case end.
    d += e.rx.DVISIT_NXT.empty() ? ", Date_End=" + dd(e.rx.DDATE_END0)
                                 : ", Visit_Nxt=" + dd(e.rx.DVISIT_NXT);
    d += ", Cod_Smo=" + r.text("COD_SMO") + deletedTail(e) + ")";
    e.add(1696, d);
  }
}

void PCHREV_ID(CheckEnv& e) {
  // No value is accepted here: anything but 0 is reported, together with the resubmission flag.
  if (e.rec.num("REV_ID") == 0) return;
  e.add(1686, "(Rev_Id=" + plat::ltrim(fs(e, "REV_ID")) + ", Pr_Nov=" + fs(e, "PR_NOV") + ")");
}

void PCHDEL_PREV(CheckEnv& e) {
  auto& r = e.rec;
  const int del = r.inum("DEL_PREV");
  if (del == 0) return;
  const std::string& rm = e.rcx.CYEARMONTH;
  const std::string rd = "(Del_Prev=" + fs(e, "DEL_PREV") + ")";
  // The detail lists each field that removalChecks tests, since its second code does not tell
  // which of the conditions failed.
  auto longDetail = [&] {
    return "(Del_Prev=" + fs(e, "DEL_PREV") + ", Pr_Nov=" + fs(e, "PR_NOV") +
           ", Cod_Smo=" + r.text("COD_SMO") + deletedTail(e) + ")";
  };
  // A removal needs a filled PR_NOV, an insurer other than "0" and a visit not already removed.
  // LMTR is tested first and rules the reason out altogether.
  auto removalChecks = [&](int mtrCode, int code) {
    if (e.rcx.LMTR) e.add(mtrCode, rd);
    else if (r.inum("PR_NOV") == 0 || noInsurer(e) || removedVisit(e)) e.add(code, longDetail());
  };
  // Reason 9 exists only from receive month 202411: in 202410 it gives 1697 like any unknown
  // reason, from 202411 it goes through the same conditions as reason 5.
  if (del == 5) removalChecks(1698, 1699);
  else if (del == 9 && rm >= "202411") removalChecks(2178, 2179);
  else e.add(rm >= "202411" ? 2180 : 1697, rd);
}

// ---- bed fields ---------------------------------------------------------------------------------------

void PCHP_PER(CheckEnv& e) {
  auto& r = e.rec;
  // From 202406 records of DETAIL 3 need the field too, and the codes for a missing and for an
  // unwanted value change with it.
  const bool late = e.rx.CYM2 >= "202406";
  const int detail = r.inum("DETAIL"), pPer = r.inum("P_PER");
  const bool applies = hospitalKind(e) && r.num("HMP_ID") == 0 &&
                       (detail == 0 || (late && detail == 3));
  const std::string d = "(P_Per=" + fs(e, "P_PER") + ")";
  if (!applies) {
    if (pPer != 0) e.add(late ? 2129 : 1013, d);
    return;
  }
  if (pPer == 0) {
    e.add(late ? 2128 : 1012, d);
    return;
  }
  // A record of DETAIL 3 only has to be filled; the range and the place of the bed within the stay
  // are checked for DETAIL 0 alone.
  if (detail != 0) return;
  // A later bed of the stay must have 4, so 3 there gives 1506. A first bed may have any of 1 to
  // 4, except 2 when USL_OK is 2.
  if (pPer < 1 || pPer > 4) e.add(1014, d);
  else if (!laterBed(e) && r.inum("USL_OK") == 2 && pPer == 2) e.add(1505, d);
  else if (laterBed(e) && pPer != 4) e.add(1506, d);
}

void PCHNPL(CheckEnv& e) {
  auto& r = e.rec;
  const int npl = r.inum("NPL");
  if (npl == 0) return;
  const std::string tail = "Npl=" + fs(e, "NPL") + ")";
  const auto& x = e.rx;
  // These kinds of record must leave the field empty, so any value gives 1363 before its range is
  // looked at.
  if (e.rcx.NVID == 3 || x.LHMP || r.inum("DISP_TYP") != 0 || r.inum("DETAIL") == 3 ||
      x.LDIALSLUCH) {
    e.add(1363, "(" + tail);
    return;
  }
  if (npl < 0 || npl > 4) {
    e.add(1016, S("поле может принимать значения 0, 1, 2, 3, 4 "_cp) + tail);
    return;
  }
  const int rslt = r.inum("RSLT"), prer = r.inum("COD_PRER");
  // The rules below tie the field to the outcome, so they wait until a hospital record has a
  // result.
  if (!hospitalKind(e) || rslt == 0) return;
  // Value 1 and interruption code 1 go together: NPL 1 with COD_PRER 0 and NPL 3 with COD_PRER 1
  // both end here.
  if ((npl == 1 && prer != 1) || (prer == 1 && npl != 1)) {
    e.add(1016, S("на выписной койке поле может принимать значение \"1\" тогда и только тогда, когда указан код прерывания \"отказ больного\" (COD_PRER=1) (Cod_Prer="_cp) +
                    fs(e, "COD_PRER") + ", " + tail);
  } else if ((rslt == 5 || rslt == 2 || rslt == 3 || (prer != 0 && prer != 1 && prer != 2)) &&
             npl != 3) {
    // Results 2, 3 and 5 and interruption codes other than 0, 1 and 2 leave 3 as the one accepted
    // value: RSLT 2 with NPL 4 is reported.
    e.add(1016, S("если результат госпитализации  \"Умер\"(Rslt=5), \"Перевод в другое ЛПУ\"(Rslt=2), \"Перевод из КС в ДС, или из ДС в КС\"(Rslt=3), или указан код прерывания, кроме 1 или 2 (COD_PRER<>{0,1,2}),то в поле NPL должно быть указано значение \"3\" (Rslt="_cp) +
                    fs(e, "RSLT") + ", Cod_Prer=" + fs(e, "COD_PRER") + ", " + tail);
  }
}

namespace {
// A high-tech-care record of a hospital file.
bool highTech(const CheckEnv& e) { return e.rcx.NVID == 2 && e.rx.LHMP; }
}  // namespace

// Outside high-tech care the date must be empty. The month argument is taken only so that the
// check fits the adapter withMonth.
void PCHTAL_D(CheckEnv& e, const std::string&) {
  auto& r = e.rec;
  const Date tal = r.date("TAL_D");
  if (!highTech(e)) {
    if (!tal.empty()) e.add(1018, "(Tal_D=" + dd(tal) + ")");
    return;
  }
  const Date beg = r.date("DATE_BEG");
  const std::string d = "(Tal_D=" + dd(tal) + ", Date_Beg=" + dd(beg) + ")";
  // The first failing test gives the one error. With FOR_POM 3 the talon may not be later than the
  // start of care: a talon of 05.05 and a start on 04.05 give 1588. With another form of care the
  // same dates pass this test, and the talon is held against DATE_END. The last test compares it
  // with the birth date.
  if (tal.empty()) e.add(1017, d);
  else if (r.inum("FOR_POM") == 3 && tal > beg) e.add(1588, d);
  else if (tal > r.date("DATE_END")) e.add(1600, d);
  else if (tal < r.date("DATE")) e.add(1570, d);
}

void PCHTAL_P(CheckEnv& e) {
  auto& r = e.rec;
  const Date planned = r.date("TAL_P"), tal = r.date("TAL_D");
  const std::string d = "(Tal_P=" + dd(planned) + ", Tal_D=" + dd(tal) + ")";
  if (!highTech(e)) {
    if (!planned.empty()) e.add(1021, d);
    return;
  }
  // The planned date may fall on the day of the talon itself but not before it.
  if (planned.empty()) e.add(1020, d);
  else if (planned < tal) e.add(1022, d);
}

void PCHTAL_NUM(CheckEnv& e, const std::string& month) {
  const std::string number = e.rec.trim("TAL_NUM");
  if (!highTech(e)) {
    if (!plat::isBlank(number)) e.add(1215, "(Tal_Num=" + number + ")");
    return;
  }
  if (plat::isBlank(number)) {
    e.add(1214, "(Tal_Num=" + number + ")");
    return;
  }
  // "??.????.?????.???": two, four, five and three characters separated by dots
  const bool pattern = number.size() == 17 && number[2] == '.' && number[7] == '.' &&
                       number[13] == '.';
  // The all-zero number fits the pattern and consists of digits, so it needs a test of its own,
  // which starts with month 202405.
  const bool zeros = number == "00.0000.00000.000";
  const std::string digits = plat::strtran(number, ".", "");
  bool allDigits = !digits.empty();
  for (char c : digits)
    if (c < '0' || c > '9') allDigits = false;
  // "12.3456.78901.234" passes. When the dots are in place the message shows the number without
  // them, so "12.34A6.78901.234" is quoted as "1234A678901234"; a number of another shape, or of
  // zeros, is quoted as it stands.
  if (!pattern || (zeros && month >= "202405") || !allDigits)
    e.add(1571, "(Tal_Num=" + (pattern && !zeros ? digits : number) + ")");
}

void PCHVB_P(CheckEnv& e, const std::string& month) {
  auto& r = e.rec;
  const int vbp = r.inum("VB_P");
  const std::string d = "(Vb_P=" + fs(e, "VB_P") + ")";
  // Only the bed that carries the stay's result is held against the transfers of the whole stay.
  const bool discharge = hospitalKind(e) && e.rx.LBED_VIPIS;
  const bool haveRows = !bedRows(e).empty();
  // On the discharge bed a filled flag must be 1 and must be borne out by the bed rows; without
  // rows nothing bears it out, and 1 gives 1503.
  if (vbp != 0) {
    if (!hospitalKind(e)) e.add(1219, d);
    else if (discharge && vbp != 1) e.add(1220, d);
    else if (discharge && (!haveRows || !transferred(e, month))) e.add(1503, d);
    return;
  }
  // The reverse case, an empty flag although the rows show a transfer, is reported from month
  // 202204. In 202305 a stay whose second bed has P_PER 4 gives 1502 when the flag is 0 and passes
  // when it is 1.
  if (month >= "202204" && discharge && haveRows && transferred(e, month)) e.add(1502, d);
}

// Only a bed of a hospital file with USL_OK 1 and DETAIL 0 may have the type filled. There 1 needs
// the discharge bed and some reanimation days in the stay, and 0 is reported on a discharge bed
// with PLACE 14.
void CHTYP_VIPIS(CheckEnv& e) {
  auto& r = e.rec;
  const int typ = r.inum("TYP_VIPIS");
  const std::string t = "(Typ_Vipis=" + fs(e, "TYP_VIPIS") + ")";
  const bool bed24 = e.rcx.NVID == 2 && r.inum("USL_OK") == 1 && r.inum("DETAIL") == 0;
  if (!bed24) {
    if (typ != 0) e.add(597, t);
    return;
  }
  const bool discharge = e.rx.LBED_VIPIS;
  // the reanimation bed-days of the stay (the record's own when there is no stay summary)
  const double rean = historyNumber(e, stay::kHistReanDays, r.num("BED_REAN"));
  if (typ > 1) {
    e.add(597, t);
  } else if (typ == 1 && (!discharge || rean == 0)) {
    // "Bed_Rean=0" is added only when the bed is the discharge bed, for then the missing days are
    // the cause.
    e.add(596, "(Rslt=" + fs(e, "RSLT") + (discharge ? ", Bed_Rean=0" : "") + ")");
  } else if (typ == 0 && discharge && r.inum("PLACE") == 14) {
    e.add(702, t);
  }
}

// The tests form one chain, so a record gets at most one error; the order decides which code is
// shown when several would fit.
void CHBED_REAN(CheckEnv& e) {
  auto& r = e.rec;
  const double rean = r.num("BED_REAN"), beds = r.num("BED_STAT");
  const std::string b = "(Bed_Rean=" + fs(e, "BED_REAN") + ")";
  const std::string g = S("(общее количество койко-дней "_cp) + str(beds, 3) +
                        ", Bed_Rean=" + fs(e, "BED_REAN") + ")";
  if (!(e.rcx.NVID == 2 && r.inum("USL_OK") == 1)) {
    if (rean != 0) e.add(598, S("(поле может заполняться только в КС "_cp) + b + ")");
    return;
  }
  const std::string& p = e.rx.CPARAM_EX;
  // With PLACE 14 and an ended case all bed-days must be reanimation days: BED_STAT 10 with
  // BED_REAN 9 gives 607. Elsewhere 9 of 10 is within bounds and 11 of 10 gives 599, unless a rule
  // in between forbids any such days.
  if (rean < 0) e.add(598, b);
  else if (!e.rx.DDATE_END.empty() && r.inum("PLACE") == 14 && r.inum("DETAIL") == 0 &&
           rean != beds)
    e.add(607, g);
  else if (plat::at("{REABIL=1}", p) && rean != 0) e.add(646, b);
  else if (plat::at("{VOICE=1}", p) && rean != 0) e.add(678, b);
  else if (r.inum("DETAIL") == 3 && rean != 0) e.add(840, b);
  else if (beds != 0 && rean > beds) e.add(599, g);
}

// ---- registration -------------------------------------------------------------------------------------

namespace {
// A missing argument becomes an empty text here and 0 in intArg, so a short call does not read
// past the list.
std::string textArg(const Args& a, size_t i) { return i < a.size() ? a[i].text() : std::string(); }
int intArg(const Args& a, size_t i) { return i < a.size() ? int(a[i].number()) : 0; }
// The check is a template parameter, so each use makes a separate adapter with the signature that
// registration takes; the empty Value stands for a check without a result.
template <void (*F)(CheckEnv&)>
Value plain(CheckEnv& e, const Args&) {
  F(e);
  return Value();
}
template <void (*F)(CheckEnv&, const std::string&)>
Value withMonth(CheckEnv& e, const Args& a) {
  // A call without a month passes "", which sorts before every limit, and the check then follows
  // its earliest rules.
  F(e, textArg(a, 0));
  return Value();
}
}  // namespace

RVMO_CHECK_FAMILY(dates)
RVMO_REGISTER_CHECK(CHVISIT_DATE, [](CheckEnv& e, const Args& a) {
  // Registered by hand, as its two number arguments fit neither adapter.
  CHVISIT_DATE(e, textArg(a, 0), intArg(a, 1), intArg(a, 2));
  return Value();
});
RVMO_REGISTER_CHECK(PCHPR_NOV, plain<PCHPR_NOV>);
RVMO_REGISTER_CHECK(PCHREV_ID, plain<PCHREV_ID>);
RVMO_REGISTER_CHECK(PCHDEL_PREV, plain<PCHDEL_PREV>);
RVMO_REGISTER_CHECK(PCHP_PER, plain<PCHP_PER>);
RVMO_REGISTER_CHECK(PCHNPL, plain<PCHNPL>);
RVMO_REGISTER_CHECK(PCHTAL_D, withMonth<PCHTAL_D>);
RVMO_REGISTER_CHECK(PCHTAL_P, plain<PCHTAL_P>);
RVMO_REGISTER_CHECK(PCHTAL_NUM, withMonth<PCHTAL_NUM>);
RVMO_REGISTER_CHECK(PCHVB_P, withMonth<PCHVB_P>);
RVMO_REGISTER_CHECK(CHTYP_VIPIS, plain<CHTYP_VIPIS>);
RVMO_REGISTER_CHECK(CHBED_REAN, plain<CHBED_REAN>);

}  // namespace chk
