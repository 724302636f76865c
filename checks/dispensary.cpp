// checks/dispensary.cpp: the dispensary and visit field checks, the derivation of the visit
// purpose code, and their registration.
#include "checks/dispensary.hpp"

#include <initializer_list>

#include "checks/recfields.hpp"
#include "platform/db/lookup.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using plat::db::WorkArea;

namespace {

// Gives an owning string, so that `_cp` literals and views can be joined with `+` to the other
// parts of a message.
std::string S(std::string_view v) { return std::string(v); }
std::string fs(const CheckEnv& e, std::string_view field) { return fstr(e.rec.area(), field); }
// A plain substring test. A token with its closing brace matches one value of a parameter, while
// an open one such as "{REABIL=" matches whatever value follows.
bool has(std::string_view text, std::string_view token) { return plat::at(token, text) != 0; }
bool among(int v, std::initializer_list<int> set) {
  for (int s : set)
    if (s == v) return true;
  return false;
}

// The first day of a month "YYYYMM"; the empty date for anything else.
Date monthStart(const std::string& month) {
  // The length and digit tests come first because `std::stoi` throws on text that is not a number.
  // "202413" gets past them but fails `isValidYmd`, so it too gives the empty date.
  if (month.size() != 6 || !rc::DIGNAME(month)) return Date();
  const int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(4, 2));
  return Date::isValidYmd(y, m, 1) ? Date::fromYmd(y, m, 1) : Date();
}

// `NVID` tells the kinds of record file apart; the checks below take 1 as the polyclinic one.
bool polyclinic(const CheckEnv& e) { return e.rcx.NVID == 1; }
int dispType(const CheckEnv& e) { return e.rec.inum("DISP_TYP"); }
bool dispensary(const CheckEnv& e) { return dispType(e) != 0; }
// A component record of an examination (not the record of its own speciality).
bool component(const CheckEnv& e) {
  // Both this and `finalRecord` need a nonzero `DISP_TYP`, so a record outside an examination is
  // neither of them.
  return dispensary(e) && e.rec.num("COD_SPEC") != e.rec.num("DISP_SPEC");
}
bool finalRecord(const CheckEnv& e) {
  return dispensary(e) && e.rec.num("COD_SPEC") == e.rec.num("DISP_SPEC");
}
bool neonatal(const CheckEnv& e) { return has(e.rx.CPARAM_EX, "{NEOTLOG=1}"); }
bool zDiagnosis(const CheckEnv& e) { return plat::left(e.rec.text("COD_MKB"), 1) == "Z"; }

// A polyclinic record without DISP_TYP at places 1-2 with purpose "Л " or at place 7 with a
// diagnosis outside "Z", whose speciality lacks "{NEOTLOG=1}".
bool treatmentVisit(const CheckEnv& e, const std::string& purpose) {
  // Dialysis records still count here. Callers that must treat them apart test `LDIAL` themselves
  // or use `plainTreatmentVisit`.
  if (!polyclinic(e) || dispensary(e) || neonatal(e)) return false;
  const int place = e.rec.inum("PLACE");
  // The purpose is brought to two characters before the comparison, so "Л" and "Л " are the same
  // purpose.
  if (place == 1 || place == 2) return plat::padr(purpose, 2) == S("Л "_cp);
  return place == 7 && !zDiagnosis(e);
}
// The treatment visits at places 1-2 with purpose "Л ", dialysis left out: where INV and MSE
// belong.
bool plainTreatmentVisit(const CheckEnv& e, const std::string& purpose) {
  const int place = e.rec.inum("PLACE");
  return (place == 1 || place == 2) && treatmentVisit(e, purpose) && !e.rx.LDIAL;
}

// The record's purpose as the checks read it: "Д " is "Л " at places 1 and 2.
std::string recordPurpose(const CheckEnv& e) {
  // Only `PCHP_CEL` reads the purpose this way; the other checks receive theirs as an argument. At
  // place 7 "Д " stays as it is.
  std::string p = plat::padr(e.rec.text("PURPOSE"), 2);
  const int place = e.rec.inum("PLACE");
  if ((place == 1 || place == 2) && p == S("Д "_cp)) p = S("Л "_cp);
  return p;
}

// The age type (`TYPED`) of the record's speciality, 0 when unknown.
int ageType(CheckEnv& e) {
  int typed = 0;
  // The row callback writes into the local by reference, so `typed` keeps its 0 when the callback
  // does not run.
  withRow(e, "DOC", str(e.rec.num("COD_SPEC"), 4), [&](WorkArea& d) { typed = fint(d, "TYPED"); });
  return typed;
}

// Always two characters, so callers must compare with "0 " and not "0". A blank field becomes two
// spaces and therefore does not equal "0 ".
std::string novor(const CheckEnv& e) { return plat::padr(plat::rtrim(e.rec.text("NOVOR")), 2); }

}  // namespace

// ---- the examination's speciality and age ----------------------------------------------------

void PCHDISPSPC(CheckEnv& e, const std::string& month) {
  // Looks for a row of `DISPSPC` that permits this examination type with this speciality in the
  // month. When the table cannot be found, `found` stays false and 656 is added just as for a
  // missing row.
  if (!dispensary(e) || e.rx.DDATE_END.empty()) return;
  bool found = false;
  if (auto* t = e.ws.find("DISPSPC")) {
    plat::db::PositionGuard g(*t);
    t->setOrder(1);
    // The key is the type in width 2 followed by the speciality in width 4. `childCheckupAge`
    // builds its key the same way, so a change of the index layout touches both.
    const std::string key = str(dispType(e), 2) + str(e.rec.num("DISP_SPEC"), 4);
    found = plat::db::seekValidInMonth(*t, key, monthStart(month), e.rx.DDATE_END,
                                       {"DATE_BEG", "DATE_END"})
                .valid;
  }
  if (!found) e.add(656, "");
}

namespace {

// The child's age against the type-4 rows of the speciality: the first row whose check-up period
// holds AGE_DISP and which is valid at the look-up date gives the actual age range.
void childCheckupAge(CheckEnv& e, const Date& birth) {
  auto* t = e.ws.find("DISPSPC");
  // Without the table or the look-up date there is nothing to compare with, and the check stays
  // silent, unlike `PCHDISPSPC`, which reports a missing table.
  if (!t || e.rx.DDATE_END.empty()) return;
  const double period = e.rec.num("AGE_DISP");
  const std::string key = str(4, 2) + str(e.rec.num("DISP_SPEC"), 4);
  plat::db::PositionGuard g(*t);
  t->setOrder(1);
  t->seekKey(key, true);
  // Rows of one key lie together in order 1, so the walk ends at the first row whose key no longer
  // begins with the wanted one. This also covers a seek that lands on another key.
  for (; !t->eof() && plat::left(t->currentKey(1), int(key.size())) == key; t->skip(1)) {
    if (t->deleted()) continue;
    if (period < fnum(*t, "AGE_BEGIN") || period > fnum(*t, "AGE_END")) continue;
    const Date beg = fdate(*t, "DATE_BEG"), end = fdate(*t, "DATE_END");
    // An empty `DATE_END` means the row has no end of validity; both boundary days count as valid.
    if (beg > e.rx.DDATE_END || (!end.empty() && end < e.rx.DDATE_END)) continue;
    // The row was chosen by `DDATE_END`, but the age is counted at `DDATE_END0`.
    const double age = rc::FCALAGEYM(birth, e.rx.DDATE_END0, period);
    if (age < fnum(*t, "AGE_1") || age > fnum(*t, "AGE_2"))
      e.add(479, S(": ребенку в возрасте "_cp) + str(age, 5, 2) +
                     S(" был проведен проф.мед.осмотр, предусмотренный в возрастном периоде "_cp) +
                     str(period, 5, 2));
    // The first suitable row decides, whether or not the age fitted it; later rows are not tried.
    // If no row suits, nothing is reported.
    return;
  }
}

}  // namespace

// The numbered steps are independent, so one record can receive several corrections. In step 2 the
// remainder lets 21, 24 and so on to 39 pass, while 22 leaves 1 and is reported. Below 21 the
// remainder is negative but still nonzero when it does not divide: 18 gives -3 % 3 = 0 and passes,
// 19 gives -2 and is reported. Step 5 compares months as "YYYYMM" text, which sorts in calendar
// order.
void PCHAGEDISP(CheckEnv& e, int childExam, const std::string& month) {
  const auto& ranges = e.rx.AAGEDISP;
  if (!ranges.isArray() || ranges.items().empty()) return;
  const Date birth = e.rec.date("DATE"), end = e.rx.DDATE_END0;
  if (birth.empty() || end.empty()) return;
  const int typ = dispType(e);
  // These types count age as a difference of calendar years: someone born in December 2000 is 24
  // for an examination ending in January 2024. Type 4 uses the check-up period in place of an age,
  // and the others the age from `FCALAGE`.
  const bool byYears = typ == 1 || typ == 3 || typ >= 8;
  int age = 0;
  if (byYears)
    age = end.year() - birth.year();
  else if (typ == 4)
    age = int(e.rec.num("AGE_DISP"));
  else
    age = rc::FCALAGE(birth, end);
  const std::string detail = S("(возраст "_cp) + rc::FAGE2STR(age) + ")";
  // 1: outside every range of the examination type
  if (typ != 4) {
    // One matching range is enough and both ends belong to it. Malformed entries are skipped, so a
    // list holding nothing else leaves every age outside.
    bool inside = false;
    for (const auto& r : ranges.items()) {
      if (!r.isArray() || r.items().size() < 2) continue;
      if (age >= r.items()[0].number() && age <= r.items()[1].number()) inside = true;
    }
    if (!inside) e.add(childExam == 1 ? 413 : 571, detail);
  }
  // 2: the adult examination every three years from 21 until 39
  if (typ == 1 && age < 40 && (age - 21) % 3 != 0) e.add(1425, detail);
  // 3: eighteen by the years but not yet at the start of the examination
  if (byYears && age == 18 && rc::FCALAGE(birth, e.rec.date("DATE_POST")) != 18) e.add(1426, "");
  // 4: the child's actual age against the check-up period
  if (typ == 4) childCheckupAge(e, birth);
  // 5: a check-up at 17 of someone older by the years
  if ((typ == 2 || typ == 7) && month < "202205" && age == 17 && end.year() - birth.year() > 17)
    e.add(1597, detail);
}

// ---- dispensary observation, refusal, outside examinations -------------------------------------

void PCHPR_D_N(CheckEnv& e, const std::string& /*month*/, const std::string& purpose, bool tele) {
  auto& r = e.rec;
  const int v = r.inum("PR_D_N");
  const std::string tail = "(Pr_D_N=" + fs(e, "PR_D_N") + ")";
  const bool disp = dispensary(e);
  // Stands apart from the chain below, so 1653 can be added together with one of its corrections.
  if (e.rcx.CYEARMONTH < "202401" && tele && r.inum("OBR_VIS") == 0 && v != 1)
    e.add(1653, "(Obr_Vis=" + fs(e, "OBR_VIS") + "), " + tail);
  // The field is filled and the record is of a kind that may carry it. The branches form one
  // chain, so only the first matching reason is reported; the special services come first and the
  // permitted values after them.
  if (v != 0 && polyclinic(e) && (disp || treatmentVisit(e, purpose))) {
    const auto& x = e.rx;
    if (x.LKDC)
      e.add(959, tail);
    else if (has(x.CPARAM_EX, "{PRIEMP=1}"))
      e.add(960, tail);
    else if (x.LDIAL)
      e.add(961, tail);
    else if (x.LEKO_STEP5)
      e.add(1377, tail);
    else if (disp && (r.inum("P_OTK") == 1 || r.inum("DETAIL") == 2))
      e.add(1445, tail);
    else if (!disp && !among(v, {1, 2, 4, 6}))
      e.add(962, S("с отчета за апрель 2018 года поле может принимать значения 0,1,2,4,6 "_cp) + tail);
    else if (disp && !among(v, {1, 2, 3}))
      e.add(962, S("с отчета за май 2018 года поле может принимать значения 0,1,2,3 "_cp) + tail);
    else if (!disp && r.inum("RES_DOSM") != 0 && (v == 4 || v == 6))
      e.add(1304, "(RES_DOSM=" + fs(e, "RES_DOSM") + "), " + tail);
    else if (r.inum("OBR_VIS") != 0) {
      // Reached only with a value that is otherwise permitted. With `OBR_VIS` filled, the value 2
      // is reported as 1521 before "202208" and passes from then on, while 4 then gives 1910.
      if (x.CYM2 < "202208") {
        if (v != 1) e.add(1521, tail);
      } else if (v != 1 && v != 2) {
        e.add(1910, tail);
      }
    }
  } else if (v != 0) {
    if (polyclinic(e))
      e.add(958, tail);
    else
      e.add(962, S("поле может заполняться в файлах перс.учета по поликлинике "_cp) + tail);
  } else {
    // The field is 0. An examination record must have it filled unless it is a refusal (`P_OTK` 1)
    // or has `DETAIL` 2; such exempt records also miss the next branch, because that one requires
    // `!disp`.
    if (disp && r.inum("P_OTK") != 1 && r.inum("DETAIL") != 2) {
      e.add(1782, tail);
    } else if (polyclinic(e) && r.inum("USL_OK") == 3 && !disp && !e.rx.LDIAL) {
      // The tokens are left open on purpose of matching: "{DN=2" is found in "{DN=2}" and in
      // longer values that begin with 2. A speciality with such a parameter gives 2223 and hides
      // the test of `P_CEL`.
      const bool stage = has(e.rx.CPARAM_EX, "{DN=2") || has(e.rx.CPARAM_EX, "{DN=3");
      if (stage)
        e.add(2223, tail);
      else if (plat::textExact(r.text("P_CEL"), "1.3"))
        e.add(1781, tail);
    }
  }
}

void PCHP_OTK(CheckEnv& e, const std::string& month) {
  auto& r = e.rec;
  const int v = r.inum("P_OTK");
  if (v == 0) return;
  const std::string d = "(P_Otk=" + fs(e, "P_OTK") + ")";
  // A filled field on a record that cannot carry it ends the check, since the value rules below
  // have no meaning there.
  if (!polyclinic(e) || !dispensary(e)) {
    e.add(967, d);
    return;
  }
  // The value 2 is accepted only for the three listed specialities; the number of the correction
  // depends on the month.
  if (v != 1 && v != 2)
    e.add(1458, d);
  else if (v == 2 && !among(r.inum("COD_SPEC"), {2364, 2365, 3283}))
    e.add(month >= "202403" ? 2056 : 1459, d);
  const int typ = dispType(e);
  // Refusal and outside performance exclude each other on a component record. This test follows
  // the value test separately, so both can report.
  if (component(e) && among(typ, {1, 8, 3, 9}) && r.inum("DISP_OUT") == 1)
    e.add(typ == 3 ? 1431 : typ == 9 ? 1789 : 1112, d);
}

void PCHDISP_OUT(CheckEnv& e, const std::string& /*month*/) {
  auto& r = e.rec;
  const int v = r.inum("DISP_OUT"), typ = dispType(e);
  const std::string d = "(Disp_Out=" + fs(e, "DISP_OUT") + ")";
  // Only component records of these four types may be marked as done outside; the record of the
  // examination's own speciality may not.
  const bool there = polyclinic(e) && component(e) && among(typ, {1, 8, 3, 9});
  if (v != 0) {
    if (!there) {
      e.add(1788, d);
      return;
    }
    // No return follows, so a wrong value on a speciality that may not be done outside gives both
    // 1432 and 1433.
    if (v != 1) e.add(1432, d);
    const int spec = r.inum("COD_SPEC");
    if (spec == 2346 || has(e.rx.CPARAM_EX, "{TERAP=1}") || r.inum("DISP_LEVEL") == 2 ||
        (typ == 9 && spec != 2967))
      e.add(1433, d);
    return;
  }
  // The opposite case: the flag is 0 although the service was completed before the examination
  // began. A service done on the day of `DATE_POST` passes, type 9 is left out, and a missing date
  // stops the comparison.
  if (there && typ != 9) {
    // The completion date comes from `DATE_END` from "202308" on and from `VISIT_DATE` before
    // that.
    const Date done = r.date(e.rcx.CYEARMONTH >= "202308" ? "DATE_END" : "VISIT_DATE");
    const Date post = r.date("DATE_POST");
    if (!done.empty() && !post.empty() && done < post) e.add(1435, d);
  }
}

// ---- small fields ---------------------------------------------------------------------------------

void PCHTEL(CheckEnv& e) {
  const std::string tel = e.rec.text("TEL");
  // A blank number passes on every record; a filled one belongs only to polyclinic examination
  // records.
  if (plat::isBlank(tel)) return;
  if (!polyclinic(e) || !dispensary(e)) e.add(1005, "(Tel=" + tel + ")");
}

void PCHVBR(CheckEnv& e) {
  const int v = e.rec.inum("VBR");
  if (v == 0) return;
  const std::string d = "(Vbr=" + fs(e, "VBR") + ")";
  if (!polyclinic(e) || !dispensary(e))
    e.add(1006, d);
  else if (v != 1)
    e.add(1007, d);
}

void PCHDISP_ORG(CheckEnv& e) {
  // A record structure without this field is passed over, so the later demand for a value cannot
  // fall on it.
  if (!e.rec.has("DISP_ORG")) return;
  const int v = e.rec.inum("DISP_ORG");
  const std::string d = "(Disp_Org=" + fs(e, "DISP_ORG") + ")";
  // On the final record of a type 4 examination the field is compulsory, and 0 or a value above 4
  // is reported. Elsewhere the rule turns round and any nonzero value is reported.
  const bool there = polyclinic(e) && finalRecord(e) && dispType(e) == 4;
  if (!there) {
    if (v != 0) e.add(1216, d);
  } else if (v > 4) {
    e.add(1217, d);
  } else if (v == 0) {
    e.add(1218, d);
  }
}

void CHRES_DOSM(CheckEnv& e, const std::string& purpose) {
  const int v = e.rec.inum("RES_DOSM");
  if (v == 0) return;
  const std::string d = "(Res_Dosm=" + fs(e, "RES_DOSM") + ")";
  // Uses the wider `treatmentVisit` because dialysis has its own correction, 1305, here;
  // `plainTreatmentVisit` would send those records to 1307.
  if (treatmentVisit(e, purpose)) {
    if (e.rx.LDIAL)
      e.add(1305, d);
    else if (e.rx.LEKO_STEP5)
      e.add(1406, d);
    else if (v > 2)
      e.add(1306, S("поле может принимать значения 0, 1, 2 "_cp) + d);
  } else if (polyclinic(e)) {
    e.add(1307, d);
  } else {
    e.add(1306, S("поле может заполняться в файлах перс.учета по поликлинике "_cp) + d);
  }
}

void PCHINV(CheckEnv& e, const std::string& purpose) {
  const std::string v = e.rec.text("INV");
  // The field is text: blank means not filled and passes anywhere, while "0" is a filled value and
  // is still reported outside a plain treatment visit.
  if (plat::isBlank(v)) return;
  const std::string d = "(Inv=" + v + ")";
  if (!plainTreatmentVisit(e, purpose)) {
    e.add(1009, d);
    return;
  }
  if (plat::at(v, "01234") == 0) {
    e.add(1008, d);
    return;
  }
  if (v == "0") return;
  // The age is taken at `DATE_POST`. The value "4" is for those under eighteen and the others for
  // adults: "2" at 17 gives 1535, "4" at 18 gives 1534.
  const bool adult = rc::FCALAGE(e.rec.date("DATE"), e.rec.date("DATE_POST")) >= 18;
  if (!adult && v != "4") e.add(1535, d);
  if (adult && v == "4") e.add(1534, d);
}

void PCHMSE(CheckEnv& e, const std::string& purpose) {
  auto& r = e.rec;
  const int v = r.inum("MSE");
  if (v == 0) return;
  const std::string d = "(Mse=" + fs(e, "MSE") + ")";
  const bool visit = plainTreatmentVisit(e, purpose);
  // The field is allowed on a plain treatment visit, at place 6 and in files with `NVID` 2.
  // Elsewhere the number of the correction depends on whether the file is the polyclinic one.
  if (!visit && r.inum("PLACE") != 6 && e.rcx.NVID != 2) {
    e.add(polyclinic(e) ? 1053 : 1054, d);
    return;
  }
  if (v != 1) e.add(1055, d);
  // With `INV` filled, a polyclinic record needs more than a single visit. `OBR_VIS` 1 with
  // `CNT_VISIT` 1 gives 1056, and with `CNT_VISIT` 2 it passes; `OBR_VIS` 0 is reported whatever
  // the count.
  const int appeal = r.inum("OBR_VIS");
  if (polyclinic(e) && !plat::isBlank(r.text("INV")) &&
      (appeal == 0 || (appeal == 1 && r.num("CNT_VISIT") < 2)))
    e.add(1056, "(Inv=" + r.text("INV") + ") " + "(Cnt_Visit=" + fs(e, "CNT_VISIT") + ") " + d);
}

void PCHREAB(CheckEnv& e) {
  auto& r = e.rec;
  if (!r.has("REAB")) return;
  const std::string d = "(Reab=" + fs(e, "REAB") + ", For_Pom=" + fs(e, "FOR_POM") +
                        ", Novor=" + novor(e) + ")";
  // The rule works both ways: a nonzero `REAB` needs the parameter, `FOR_POM` 3 and `NOVOR` "0 ",
  // with a separate correction for each condition not met, and a 0 where all three hold is
  // reported as 2145.
  const bool rehab = has(e.rx.CPARAM_EX, "{REABIL=");
  const int v = r.inum("REAB");
  if (v != 0) {
    if (v != 1) e.add(2143, d);
    if (!rehab) e.add(2144, d);
    if (r.inum("FOR_POM") != 3) e.add(2141, d);
    if (novor(e) != "0 ") e.add(2142, d);
  } else if (rehab && r.inum("FOR_POM") == 3 && novor(e) == "0 ") {
    e.add(2145, d);
  }
}

// ---- visit purpose ----------------------------------------------------------------------------------

std::string FDEFP_CEL(int place, const std::string& purpose, const std::string& mainDiagnosis,
                      int appeal, int prDN, const std::string& params, const Date& date,
                      const std::string& current, int ageType) {
  // The tests run by priority and the first match returns, so moving one changes the code
  // expected. The dates are the first days from which a rule applies.
  const Date y2020 = Date::fromYmd(2020, 1, 1), y2024 = Date::fromYmd(2024, 1, 1);
  const Date mar2024 = Date::fromYmd(2024, 3, 1), jul2024 = Date::fromYmd(2024, 7, 1);
  const Date apr2025 = Date::fromYmd(2025, 4, 1);
  // The values 0 and 3 do not count as being under observation.
  const bool observed = prDN != 0 && prDN != 3;
  // With `appeal` 0 the parameters of the speciality decide before the purpose, the diagnosis and
  // the observation are looked at.
  if (appeal == 0) {
    if (has(params, "{NEOTLOG=1}")) return "1.1";
    if (date >= y2024 && has(params, "{SCHOOL_DIAB=1}")) return "1.4";
    if (date >= apr2025 && has(params, "{SCHOOL_OTHER=1}")) return "1.9";
    if (date >= y2024 && has(params, "{REABIL=2}")) return "3.2";
    if (date >= mar2024 && has(params, "{PSYCHOLOG=1}")) return "1.5";
    // "{DN=3}" works at any date, "{DN=2}" only from July 2024. Unless the age type is 1, three
    // codes are equally right: a current "4.1" is returned as it is, while "1.0" gets the whole
    // list back and so differs from it.
    if (has(params, "{DN=3}") || (date >= jul2024 && has(params, "{DN=2}"))) {
      if (ageType == 1) return "1.8";
      // the current value counts only when it is one of the three codes, not a piece of the list
      for (const char* c : {"1.3", "4.1", "4.2"})
        if (current == c) return current;
      return "1.3, 4.1, 4.2";
    }
    // At places 1 and 2 the first letter of the purpose decides, at place 7 the "Z" group of the
    // diagnosis.
    const bool preventive = ((place == 1 || place == 2) && plat::left(purpose, 1) == S("П"_cp)) ||
                            (place == 7 && plat::left(mainDiagnosis, 1) == "Z");
    if (preventive) {
      if (has(params, "{CZ=1}")) return date >= apr2025 ? "2.7" : "2.3";
      return place == 2 ? "2.5" : "2.6";
    }
    if (observed) return "1.3";
    return place == 2 ? "1.2" : "1.0";
  }
  // The remaining values of `appeal`. Observation counts only before 2020: place 1, `appeal` 1 and
  // `prDN` 1 give "1.3" in 2019 and "3.0" in 2020.
  if (date < y2020 && observed) return "1.3";
  if (place == 2) return "1.2";
  return appeal == 2 ? "1.0" : "3.0";
}

void PCHP_CEL(CheckEnv& e) {
  auto& r = e.rec;
  const std::string& cym2 = e.rx.CYM2;
  const bool file = polyclinic(e) || (e.rcx.NVID == 3 && cym2 >= "202408");
  // Dialysis records and files with `NVID` 3 come under the rule only from "202408". Where the
  // rule does not apply the field must be blank.
  const bool applies = file && r.inum("USL_OK") == 3 && !dispensary(e) &&
                       (!e.rx.LDIAL || cym2 >= "202408");
  const std::string cur = r.text("P_CEL");
  if (!applies) {
    if (!plat::isBlank(cur)) e.add(cym2 >= "202408" ? 2169 : 1308, "(P_Cel='" + cur + "')");
    return;
  }
  // The date passed is the first day of the month `CYM2`, so a rule starting on 1 April 2025 takes
  // effect with "202504". The expected text is never blank, so an empty field is reported too.
  const std::string expected =
      FDEFP_CEL(r.inum("PLACE"), recordPurpose(e), r.text("COD_MKB"), r.inum("OBR_VIS"),
                r.inum("PR_D_N"), e.rx.CPARAM_EX, monthStart(cym2), cur, ageType(e));
  // A single code has three characters. Any longer result is the list of alternatives, and the
  // length test below picks the wording by that.
  if (cur == expected) return;
  e.add(1183, "(P_Cel='" + cur + S("', д.б. "_cp) +
                  (expected.size() == 3 ? S("'") : S("указано одно из значений '"_cp)) + expected +
                  "')");
}

// ---- registration ------------------------------------------------------------------------------------

RVMO_CHECK_FAMILY(dispfields)

namespace {
// These three readers replace a missing argument with the empty string, 0 or false, so a check can
// be called with fewer arguments than it takes.
std::string textArg(const Args& a, size_t i) { return i < a.size() ? a[i].text() : std::string(); }
int numArg(const Args& a, size_t i) { return i < a.size() ? int(a[i].number()) : 0; }
bool flagArg(const Args& a, size_t i) { return i < a.size() && a[i].logical(); }
}  // namespace

// The registered wrappers turn positional arguments into typed ones and return an empty `Value`;
// the outcome of a check is what it adds to `e`.
RVMO_REGISTER_CHECK(PCHDISPSPC, [](CheckEnv& e, const Args& a) {
  PCHDISPSPC(e, textArg(a, 0));
  return Value();
});
// The exam flag comes first here and the month second, whereas the other wrappers that take a
// month read it from position 0.
RVMO_REGISTER_CHECK(PCHAGEDISP, [](CheckEnv& e, const Args& a) {
  PCHAGEDISP(e, numArg(a, 0), textArg(a, 1));
  return Value();
});
// Arguments in order: the month, which the check does not use, the purpose, and the flag `tele`.
RVMO_REGISTER_CHECK(PCHPR_D_N, [](CheckEnv& e, const Args& a) {
  PCHPR_D_N(e, textArg(a, 0), textArg(a, 1), flagArg(a, 2));
  return Value();
});
RVMO_REGISTER_CHECK(PCHP_OTK, [](CheckEnv& e, const Args& a) {
  PCHP_OTK(e, textArg(a, 0));
  return Value();
});
RVMO_REGISTER_CHECK(PCHDISP_OUT, [](CheckEnv& e, const Args& a) {
  PCHDISP_OUT(e, textArg(a, 0));
  return Value();
});
RVMO_REGISTER_CHECK(PCHTEL, [](CheckEnv& e, const Args&) {
  PCHTEL(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHVBR, [](CheckEnv& e, const Args&) {
  PCHVBR(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHDISP_ORG, [](CheckEnv& e, const Args&) {
  PCHDISP_ORG(e);
  return Value();
});
// The argument is the purpose, as it is for `PCHINV` and `PCHMSE`, not a month.
RVMO_REGISTER_CHECK(CHRES_DOSM, [](CheckEnv& e, const Args& a) {
  CHRES_DOSM(e, textArg(a, 0));
  return Value();
});
RVMO_REGISTER_CHECK(PCHINV, [](CheckEnv& e, const Args& a) {
  PCHINV(e, textArg(a, 0));
  return Value();
});
RVMO_REGISTER_CHECK(PCHMSE, [](CheckEnv& e, const Args& a) {
  PCHMSE(e, textArg(a, 0));
  return Value();
});
// Takes no arguments, because the check derives the purpose from the record and the month from
// `CYM2`.
RVMO_REGISTER_CHECK(PCHP_CEL, [](CheckEnv& e, const Args&) {
  PCHP_CEL(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHREAB, [](CheckEnv& e, const Args&) {
  PCHREAB(e);
  return Value();
});

}  // namespace chk
