// reception/fieldrules.cpp: the driver's field rules of a record (hospital preparation, place and
// purpose, KSG fields, representative, birth date, SNILS, case history, high-tech fields,
// speciality and age, doctor code, case dates, units of work, result and interruption, care
// bed-days, centre and telemedicine rights, date pairs, territory, inter-territorial rules) and
// their registration in the record steps.
#include "reception/fieldrules.hpp"

#include "checks/order.hpp"
#include "payment/staytype.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "startup/insurers.hpp"

namespace rcp {

using namespace plat::text::literals;
using chk::CheckEnv;
using chk::Record;
using plat::Date;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// A field as STR() shows it: numbers right-aligned in the field's width with its decimals, texts
// as stored.
std::string fs(const Record& r, std::string_view f) {
  // The value's own width and decimals drive the format, with 10 and 0 as fallbacks when the value
  // carries no width or decimals. Messages built with this keep leading spaces; ft() is the
  // variant for messages that need the bare number.
  Value v = r.get(f);
  if (!v.isNumber()) return r.text(f);
  const auto& n = v.numberInfo();
  return plat::formatNumber(n.v, n.width > 0 ? n.width : 10, n.dec > 0 ? n.dec : 0);
}
std::string ft(const Record& r, std::string_view f) { return plat::alltrim(fs(r, f)); }
std::string dt(const Record& r, std::string_view f) { return r.date(f).dtoc(); }
std::string num(double v, int w, int d = 0) { return plat::formatNumber(v, w, d); }

// Months are fixed-width "YYYYMM" texts, so comparing them as text orders them by time: "202312" <
// "202401". An empty month counts as earlier than every limit, so from() is false and before() is
// true for it, and exactly one of the two holds for any month.
bool from(const std::string& month, const char* m) { return !month.empty() && month >= m; }
bool before(const std::string& month, const char* m) { return month < m; }
bool has(const std::string& text, std::string_view tok) { return plat::at(tok, text) > 0; }
bool filled(const Record& r, std::string_view f) { return !r.get(f).empty(); }
// 30.12.1899, the empty date of other systems.
bool noDate(const Date& d) { return d.empty() || d == Date::fromYmd(1899, 12, 30); }

// The first day of a month "YYYYMM" (the empty date for "").
Date monthStart(const std::string& ym) {
  // A text shorter than six characters gives the empty date instead of reaching std::stoi.
  // "202408" gives 01.08.2024.
  if (ym.size() < 6) return Date();
  return Date::fromYmd(std::stoi(ym.substr(0, 4)), std::stoi(ym.substr(4, 2)), 1);
}

// Both conditions are needed: USL_OK 1 or 2 alone does not make a hospital record in a register
// whose NVID is above 2. Many rules below choose their branch on this answer.
bool hospitalRecord(const CheckEnv& e) {
  int u = e.rec.inum("USL_OK");
  return (u == 1 || u == 2) && e.rcx.NVID <= 2;
}
bool dialysisService(const CheckEnv& e) { return e.rec.inum("DETAIL") == 3; }


// The speciality's row of DOC.
struct Speciality {
  // These defaults are what callers see when the code has no row in DOC, so `found` must be tested
  // before the other fields are used. The sex value 2 means no restriction, see the test in
  // RULE_SPECIALITY_AGES.
  bool found = false;
  int typed = 0, sex = 2, prmp2 = 0, prvs4 = 0;
  std::string purpose;
};
Speciality speciality(CheckEnv& e, int code) {
  Speciality s;
  s.found = chk::withRow(e, "DOC", num(code, 4), [&](plat::db::WorkArea& d) {
    s.typed = int(d.get("TYPED").number());
    s.sex = int(d.get("SEX").number());
    s.prmp2 = int(d.get("PRMP2").number());
    s.prvs4 = int(d.get("PRVS4").number());
    s.purpose = d.get("PURPOSE").text();
  });
  return s;
}

// The LPU row of the file's MO (the driver keeps LPU on it): a field, nil when LPU is not open.
Value lpuField(CheckEnv& e, std::string_view field) {
  // The answer depends on where the LPU work area stands at the moment of the call, as nothing is
  // sought here. A step that moves LPU must put it back before these rules run.
  auto* t = e.ws.find("LPU");
  if (!t || t->eof()) return Value();
  return t->get(field);
}
bool lpuMaster(CheckEnv& e) { return lpuField(e, "MASTER").logical(); }

// An answer of a check of another family; nil, with its name listed, while it is not built.
Value ask(CheckEnv& e, std::string_view name, const chk::Args& args = {}) {
  // Callers must treat nil as "no answer" and add no finding for it. Otherwise a check that is not
  // built would make correct records fail.
  if (!chk::isBuilt(name)) {
    e.skipNotBuilt(name);
    return Value();
  }
  return e.call(name, args);
}

bool listed(std::string_view list, int code, const Date& at) {
  return su::exceptionValue(list, code, at).has_value();
}

// ---- step 2: inter-territorial codes ---------------------------------------------------------

void RULE_MTR_CODES(CheckEnv& e) {
  if (!e.rcx.LMTR) return;
  auto& r = e.rec;
  // OKFS is compared as trimmed text, so the number 12 matches without regard to padding. The
  // finding needs all three conditions: NVID 2, the value 12 and an empty DATE_END.
  if (e.rcx.NVID == 2 && plat::alltrim(num(lpuField(e, "OKFS").number(), 2)) == "12" &&
      r.date("DATE_END").empty())
    e.add(1679);
  // OVER_BASE is tested first and hides the LCOVID19 finding, so a record gets at most one of 866
  // and 1876. With NVID 4 the first test fails and OVER_BASE is not an error.
  if (e.rcx.NVID != 4 && r.num("OVER_BASE") != 0) e.add(866);
  else if (e.rx.LCOVID19) e.add(1876);
}

// ---- step 12: hospital preparation -----------------------------------------------------------

Value FSTAC_ID_(CheckEnv& e) {
  return Value(double(pay::FSTAC_ID(e.rec.inum("PLACE"), e.rec.text("PURPOSE"))));
}

// Leaves in sizeCodPrer and sizeRslt the interruption code and result that belong to the record.
// The discharge bed uses its own fields; other beds may take them from AVIPISKA first and then
// have them replaced by the earlier-bed rule below. Records outside its scope leave both values
// untouched.
void RULE_SIZE_PRER(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  if (!hospitalRecord(e) || dialysisService(e)) return;
  if (x.LBED_VIPIS) {
    x.sizeCodPrer = r.inum("COD_PRER");
    x.sizeRslt = r.inum("RSLT");
    return;
  }
  // Elements 2 and 4 of the array are read, so it must hold at least five items; a shorter array
  // is ignored.
  if (!x.DDATE_END0.empty() && x.AVIPISKA.isArray() && x.AVIPISKA.items().size() > 4) {
    x.sizeCodPrer = int(x.AVIPISKA.items()[2].number());
    x.sizeRslt = int(x.AVIPISKA.items()[4].number());
  }
  // an earlier bed of the chain; a KSG bed only outside the discharge bed's case
  bool earlier = true;
  if (x.LKSG) {
    // A KSG bed counts as earlier only when FSLUCH_VIP names another case than its own ID_SLUCH.
    // With no answer it does not count, and the values taken from AVIPISKA stay.
    Value vip = ask(e, "FSLUCH_VIP");
    earlier = !vip.isNil() && int(vip.number()) != r.inum("ID_SLUCH");
  }
  if (earlier) {
    // This replaces what AVIPISKA supplied: an earlier bed keeps its own interruption code, and
    // its result is set to zero.
    x.sizeCodPrer = r.inum("COD_PRER");
    x.sizeRslt = 0;
  }
}

// ---- step 13: place and purpose --------------------------------------------------------------

void RULE_PURPOSE(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  // An already invalid place gets the "##" marker without a second finding, since the cause was
  // reported when placeValid was cleared.
  if (!x.placeValid) {
    x.purpose = "##";
    return;
  }
  int place = r.inum("PLACE");
  // The purpose is padded to two characters because it is the tail of the PURP key. Place 3 with
  // purpose "Л" gives the key " 3Л "; an unpadded purpose would produce a different key.
  std::string p = plat::padr(r.text("PURPOSE"), 2);
  bool ok;
  if (place == 1 || place == 2) {
    std::string t = plat::rtrim(p);
    // Places 1 and 2 are judged by this fixed list of letters and not by a PURP row. The empty
    // test comes first so that a blank purpose is refused whatever the search returns for an empty
    // token.
    ok = !t.empty() && has(S("ЛДП"_cp), t);
    // Purpose "Д" at these places is handled as "Л" by all that reads x.purpose, but the stored
    // field is rewritten only under LMTR. In other registers the record and x.purpose therefore
    // differ from here on.
    if (ok && p == S("Д "_cp)) {
      if (e.rcx.LMTR) r.put("PURPOSE", Value(S("Л "_cp)));
      p = S("Л "_cp);
    }
  } else {
    ok = chk::withRow(e, "PURP", num(place, 2) + p, [](plat::db::WorkArea&) {});
  }
  if (!ok) {
    x.placeValid = false;
    x.purpose = "##";
    e.add(75, "(Place=" + fs(r, "PLACE") + ", Purpose=" + r.text("PURPOSE") + ")");
    return;
  }
  x.purpose = p;
  if (auto* t = e.ws.find("PURP")) {  // left on the place and purpose for the later checks
    // The seek uses the replaced purpose, so a "Д" at place 1 leaves PURP sought on " 1Л ".
    t->setOrder(1);
    t->seekKey(num(place, 2) + p);
  }
}

// ---- step 15: KSG fields -----------------------------------------------------------------------

void RULE_KSG_CLEAR(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  // Separates records where the KSG fields belong from those where they are emptied. All three
  // conditions must hold to keep them: a hospital record, a filled DDATE_END and a nonzero
  // stayType; a record failing one falls through to the clearing below.
  if (hospitalRecord(e) && !x.DDATE_END.empty() && x.stayType != 0) {
    // the KSG checks' records; dialysis services outside a KSG: the fields are errors, not cleared
    if (!dialysisService(e) || x.LDIALKSG) return;
    if (filled(r, "KZ")) e.add(1224, "(KZ='" + ft(r, "KZ") + "')");
    if (filled(r, "KOEF_UP")) e.add(1396, "(Koef_Up='" + ft(r, "KOEF_UP") + "')");
    return;
  }
  const std::string tail =
      S(" Поле запоняется только при оплате МП, оказанной в стационаров всех типов, по КСГ"_cp);
  // KPG and KSG are cleared as a pair even when one of them is empty. In this and the following
  // blocks the correction text is built before put(), because it quotes the old value.
  if (filled(r, "KPG") || filled(r, "KSG")) {
    e.correction(S("Очищены поля KPG и(или) KSG (было KPG="_cp) + fs(r, "KPG") + ", KSG=" +
                 fs(r, "KSG") +
                 S("). Поля запоняются только при оплате МП, оказанной в стационаров всех типов, по КСГ"_cp));
    r.put("KPG", Value(0.0));
    r.put("KSG", Value(0.0));
  }
  if (filled(r, "MODEL_ID")) {
    e.correction(S("Очищено поле MODEL_ID (было MODEL_ID="_cp) + fs(r, "MODEL_ID") + ")." + tail);
    r.put("MODEL_ID", Value(0.0));
  }
  if (filled(r, "KZ")) {
    e.correction(S("Очищено поле KZ (было KZ="_cp) + ft(r, "KZ") + ")." + tail);
    r.put("KZ", Value(0.0));
  }
  if (filled(r, "KOEF_UP")) {
    e.correction(S("Очищено поле Koef_Up (было Koef_Up="_cp) + ft(r, "KOEF_UP") + ")." + tail);
    r.put("KOEF_UP", Value(0.0));
  }
}

// ---- step 17: representative -------------------------------------------------------------------

void RULE_REPRESENTATIVE(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  // Any single filled part of the patient's own name is enough for 507; the three parts need not
  // all be present.
  if (filled(r, "FAMILY") || filled(r, "NAME") || filled(r, "FATHER")) {
    std::string names = plat::rtrim(r.trim("FAM_P") + " " + r.trim("IM_P") + " " + r.trim("OT_P"));
    e.add(507, S("(данные представителя: "_cp) + names + ", " + dt(r, "DATE_P") + ", " +
                   (r.inum("SEX_P") == 0 ? S("жен"_cp) : S("муж"_cp)) + ")");
  }
  Date birth = r.date("DATE");
  if (!birth.empty() && !x.DDATE_END0.empty()) {
    // The limit day itself is already too late. For a birth on 10.01.2024 the two-month limit is
    // 10.03.2024: treatment ending on 09.03 passes and on 10.03 gives 1859. For months before
    // 202203 the limit is six months and the code is 3. An empty date skips the test.
    if (before(x.CYM2, "202203")) {
      if (x.DDATE_END0 >= birth.addMonths(6)) e.add(3);
    } else if (x.DDATE_END0 >= birth.addMonths(2)) {
      e.add(1859);
    }
  }
}

// The age gap is the difference of calendar years, without regard to day and month. Births in 2010
// and 2024 give 14 and pass; 2011 and 2024 give 13 and add 5. A missing representative date gives
// 4 and ends the comparison.
void RULE_REPRESENTATIVE_AGE(CheckEnv& e) {
  auto& r = e.rec;
  Date dp = r.date("DATE_P"), birth = r.date("DATE");
  if (noDate(dp)) {
    e.add(4);
  } else if (!birth.empty() && birth.year() - dp.year() < 14) {
    e.add(5, S("Разница в возрасте у представителя и пациента не должна быть меньше 14 лет. (Date_P="_cp) +
                 dp.dtoc() + ")");
  }
}

// Padding makes "0" and "0 " equal. An empty NOVOR becomes two spaces and is an error, so the
// field must really hold a zero.
void RULE_NOVOR(CheckEnv& e) {
  std::string n = plat::padr(e.rec.text("NOVOR"), 2);
  if (n != "0 ") e.add(248, "(Novor=" + plat::padr(plat::rtrim(e.rec.text("NOVOR")), 2) + ")");
}

// ---- step 18: birth date -----------------------------------------------------------------------

void RULE_BIRTH_DATE(CheckEnv& e) {
  auto& r = e.rec;
  Date birth = r.date("DATE"), d = r.date("DATE_POST");
  // The order goes from the gravest case down, and one finding at most is made. With DATE_POST in
  // 2024, a birth in 1893 gives 63, births from 1894 to 1923 give the warning, and 1924 passes.
  if (noDate(birth)) {
    e.add(62);
  } else if (birth.year() < d.year() - 130) {
    e.add(63);
  } else if (!d.empty() && birth > d) {
    e.add(64);
  } else if (d.year() - birth.year() > 100) {
    e.warning(S("Подозрительная дата рождения '"_cp) + birth.dtoc() + "'");
  }
}

// ---- step 22: SNILS, case history, high-tech fields ---------------------------------------------

void RULE_SNILS(CheckEnv& e) {
  auto& r = e.rec;
  // An empty SNILS is accepted here. For a filled one the second test runs only after the first
  // has passed, so one bad number does not yield both 60 and 61.
  if (!filled(r, "SNILS")) return;
  std::string s = r.text("SNILS"), detail = "(Snils='" + s + "')";
  if (!rc::FPERS_NUM_(s)) e.add(60, detail);
  else if (!rc::CHECKPF_(s)) e.add(61, detail);
}

void RULE_NHISTORY(CheckEnv& e) {
  auto& r = e.rec;
  if (!filled(r, "NHISTORY")) {
    e.add(272);
    return;
  }
  // The second argument is the set of extra characters handed to CHSTRNUM. When that check gives
  // no answer the history number is accepted as it is.
  Value ok = ask(e, "CHSTRNUM", {r.get("NHISTORY"), Value(S("-/\\."))});
  if (!ok.isNil() && !ok.logical()) e.add(402, "(NHistory=" + r.trim("NHISTORY") + ")");
}

// Works as a series of gates: fields present, register entitled to them, all three filled, row
// found in HMP. Each failed gate adds one finding and returns, so the comparisons and the two
// SEEKHMP calls at the end run only for a complete set with a known HMP_ID.
void RULE_HMP_FIELDS(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  if (dialysisService(e)) return;
  bool anyFilled = filled(r, "HMP_ID") || filled(r, "VID_HMP") || filled(r, "METOD_HMP");
  if (!anyFilled) return;
  const std::string h = " (Vid_HMP='" + r.trim("VID_HMP") + ", Metod_HMP=" + ft(r, "METOD_HMP") +
                        ", HMP_Id=" + ft(r, "HMP_ID") + ")";
  // From case month 202401 the purpose no longer matters and NVID 2 is enough. Before that the
  // purpose must also be "К". Filled fields on a record outside this are themselves the error.
  bool checked = e.rcx.NVID == 2 && (plat::textEq(r.text("PURPOSE"), S("К"_cp)) ||
                                     from(x.caseMonth, "202401"));
  if (!checked) {
    e.add(from(x.caseMonth, "202401") ? 1968 : 544, h);
    return;
  }
  if (!(filled(r, "HMP_ID") && filled(r, "VID_HMP") && filled(r, "METOD_HMP"))) {
    e.add(537, h);
    return;
  }
  std::string vid;
  int metod = 0;
  bool found = chk::withRow(e, "HMP", num(r.num("HMP_ID"), 4), [&](plat::db::WorkArea& t) {
    vid = t.get("VID_HMP").text();
    metod = int(t.get("METOD_HMP").number());
  });
  if (!found) {
    e.add(545, "(HMP_Id=" + fs(r, "HMP_ID") + ")");
    return;
  }
  // HMP_ID selects the row, and the other two fields must agree with it. The comparisons are
  // independent, so a record can get both 546 and 547.
  if (!plat::textExact(plat::rtrim(vid), r.trim("VID_HMP"))) e.add(546, h);
  if (metod != r.inum("METOD_HMP")) e.add(547, h);
  if (!x.DDATE_END.empty()) rc::SEEKHMP_MKB(x.caseMonth);
  if (x.stayType != 0) rc::SEEKHMP_SPC(x.caseMonth, x.stayType);
}

// ---- step 24: speciality, sex and age; doctor code ----------------------------------------------

// The column of the age-rule code table that applies to the record.
int ageColumn(CheckEnv& e) {
  // The order of the tests matters, as the first that holds decides. CYM2 is examined before the
  // register month, and a nonzero OBR_VIS wins over a dialysis service.
  auto& r = e.rec;
  if (from(e.rx.CYM2, "202408")) return 0;
  if (before(e.rcx.CYEARMONTH, "202308")) return 1;
  if (r.inum("OBR_VIS") != 0) return 2;
  if (dialysisService(e)) return r.inum("USL_OK") == 3 ? 3 : 4;
  return 5;
}

// The values are row numbers of the table in ageCode(), so a new rule needs a new row at the same
// position.
enum AgeRule { kAgeRanges = 0, kDayRanges = 1, kChildSpec = 2, kAdultSpec = 3 };

int ageCode(CheckEnv& e, AgeRule rule) {
  // Rows follow AgeRule and columns follow ageColumn(). For example, a day-range violation on a
  // record with nonzero OBR_VIS in month 202401 is row 1, column 2: code 2029.
  static const int codes[4][6] = {{2161, 1547, 2026, 2027, 2028, 1979},
                                  {2162, 1548, 2029, 2030, 2031, 1980},
                                  {2163, 1545, 2014, 2015, 2016, 1978},
                                  {2164, 0, 2018, 2019, 2020, 2017}};
  return codes[rule][ageColumn(e)];
}

bool inRanges(const std::string& text, std::string_view key, double v) {
  // A parameter that yields no text counts as "not in range". Callers therefore look for the key
  // in the text first; without that, a record with no such limit would be reported.
  Value ranges = rc::FVALPARAM(text, key, "}");
  if (!ranges.isText()) return false;
  return rc::fillHolds(rc::FFILLMAS(ranges.text(), "N"), Value(v));
}

// The bed of the chain on which the dialysis service was given: {begin, end, speciality}.
struct DialysisBed {
  bool known = false;
  Date begin, end;
  int speciality = 0;
};
DialysisBed dialysisBed(CheckEnv& e) {
  DialysisBed b;
  // With no usable answer the structure stays at its defaults: `known` is false and both dates are
  // empty. At least three items are required because indexes 0 to 2 are read.
  Value v = ask(e, "FDIALBED");
  if (!v.isArray() || v.items().size() < 3) return b;
  b.known = true;
  b.begin = v.items()[0].date();
  b.end = v.items()[1].date();
  b.speciality = int(v.items()[2].number());
  return b;
}

// Whether a child may be seen by this adult speciality.
bool adultSpecialityAllowed(CheckEnv& e, int spec, const Speciality& s) {
  auto& r = e.rec;
  const std::string& rm = e.rcx.CYEARMONTH;
  const std::string& cm = e.rx.caseMonth;
  // An entry with an empty value allows the speciality at any time. "RM" requires the entry to
  // hold in the register month and "CM" in the case month; any other value allows nothing.
  auto allowed = [&](std::string_view list) {
    auto any = su::exceptionValue(list, spec, Date());
    if (!any) return false;
    if (plat::alltrim(*any).empty()) return true;
    auto atRm = su::exceptionValue(list, spec, monthStart(rm));
    if (atRm && plat::alltrim(*atRm) == "RM") return true;
    auto atCm = su::exceptionValue(list, spec, monthStart(cm));
    return atCm && plat::alltrim(*atCm) == "CM";
  };
  if (allowed(kListAdultSpc)) return true;
  // The emergency list widens the first one, but just for USL_OK 1 with FOR_POM 1. If neither list
  // helps, purpose "28" of the speciality still allows the child.
  if (r.inum("USL_OK") == 1 && r.inum("FOR_POM") == 1 && allowed(kListAdultEmg)) return true;
  return plat::textExact(s.purpose, "28");
}

// Looks up the speciality, fixes the date on which age is measured, then applies the strongest age
// rule available. An unknown speciality clears placeValid and ends the rule, since every later
// test needs its DOC row.
void RULE_SPECIALITY_AGES(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const auto& rcx = e.rcx;
  const std::string& rm = rcx.CYEARMONTH;
  int spec = r.inum("COD_SPEC");
  Speciality s = speciality(e, spec);
  if (!s.found) {
    x.placeValid = false;
    e.add(40, "(Cod_Spec=" + fs(r, "COD_SPEC") + ")");
    return;
  }
  if (s.sex != 2 && s.sex != r.inum("SEX")) e.add(41);
  const std::string& p = x.CPARAM_EX;
  Date birth = r.date("DATE");
  // Two ages are kept because the oncology exception lowers `age` but must not change `realAge`.
  // The value -1 means not measured, which also switches off the day-range and DET tests further
  // down.
  int realAge = -1, age = -1;
  long days = 0;
  if (r.inum("DISP_TYP") == 0) {
    Date at;
    // Age is measured on DATE_POST from CYM2 202408. Earlier it is DATE_BEG, except that registers
    // from 202308 use DATE_POST for a nonzero OBR_VIS or dialysis with USL_OK 3, and the bed's
    // begin for other dialysis. If that bed is unknown the date is empty and the age tests are
    // skipped.
    if (from(x.CYM2, "202408")) {
      at = r.date("DATE_POST");
    } else {
      at = r.date("DATE_BEG");
      if (from(rm, "202308")) {
        if (r.inum("OBR_VIS") != 0 || (dialysisService(e) && r.inum("USL_OK") == 3))
          at = r.date("DATE_POST");
        else if (dialysisService(e))
          at = dialysisBed(e).begin;
      }
    }
    if (!birth.empty() && !at.empty()) {
      realAge = age = rc::FCALAGE(birth, at);
      days = at - birth;
      bool onco = false;
      // Patients of 18 to 20 may be treated as children when the organisation, the diagnosis
      // parameter and the speciality all agree, or through the correction-file list. A patient of
      // 19 then counts as 17: a typed 1 speciality raises no finding, while a typed 0 one is
      // judged as for a child.
      if (!rcx.LMTR && age >= 18 && age <= 20) {
        onco = listed(kListOncoMo, rcx.mo, monthStart(x.CYM2)) &&
               has(x.CPARAM_EXMKB, "{AGE_ONCO=18-20}") &&
               (listed(kListOncoPrmp, s.prmp2, Date()) || listed(kListOncoPrvs, s.prvs4, Date()));
        if (!onco && rcx.LFILE_KORR) {
          auto v = su::exceptionValue(kListOncoKorr, rcx.mo, monthStart(rm));
          onco = v && plat::parseNumber(*v) == s.prmp2;
        }
        if (onco) age = 17;
      }
      std::string forPom = r.inum("USL_OK") == 1 ? "(For_Pom=" + fs(r, "FOR_POM") + ")" : "";
      // Limits in the service's parameters take precedence over the speciality's own type. Any
      // "{AGE" entry, even one that does not apply to this register, keeps the day limit and the
      // typed tests from running.
      if (has(p, "{AGE")) {
        if (has(p, "{AGE=")) {
          if (!inRanges(p, "{AGE", age)) e.add(ageCode(e, kAgeRanges));
        } else if (rcx.LMTR && from(x.CYM2, "202307") && has(p, "{AGE2=")) {
          if (!inRanges(p, "{AGE2", age)) e.add(1977, "(PARAM_EX=" + p + ")");
        }
      } else if (has(p, "{DAY=")) {
        // The exemption needs a case month earlier than the register month, NVID 4, and a list
        // entry for the organisation whose value equals this speciality. The list is consulted
        // only after the first two hold.
        bool exempt = rcx.NVID == 4 && x.caseMonth < rm && [&] {
          auto v = su::exceptionValue(kListDayExc, rcx.mo, monthStart(rm));
          return v && plat::parseNumber(*v) == spec;
        }();
        if (!exempt && !inRanges(p, "{DAY", double(days))) e.add(ageCode(e, kDayRanges));
      } else if (s.typed == 1 && age >= 18) {
        e.add(ageCode(e, kChildSpec));
      } else if (from(x.CYM2, "202308") && s.typed == 0 && age < 18 &&
                 !adultSpecialityAllowed(e, spec, s)) {
        e.add(ageCode(e, kAdultSpec), forPom);
      }
    }
  }
  // forbidden day ranges and the child-care field
  if (realAge >= 0) {
    // Unlike "{DAY=", this parameter names forbidden days, so being inside the range is the error.
    // It is checked independently of the age rule chosen above.
    if (has(p, "{-DAY=") && inRanges(p, "{-DAY", double(days))) e.add(ageCode(e, kDayRanges));
    if (from(x.CYM2, "202408")) {
      int det = r.inum("DET");
      if (realAge >= 21 && det == 1) e.add(2165, "(Det=1)");
      else if (realAge < 18 && det == 0) e.add(2166, "(Det=0)");
      else if (realAge >= 18 && realAge <= 20) {
        // Between 18 and 20 the expected DET follows the adjusted age. A 19-year-old under the
        // oncology exception needs DET 1 and gets 2167 for 0; without the exception DET 1 gives
        // 2168.
        if (age < 18 && det == 0) e.add(2167, "(Det=0)");
        else if (age >= 18 && det == 1) e.add(2168, "(Det=1)");
      }
    }
  }
  // The value 2 for moAgeGroup accepts either type. With 0 or 1 the speciality's `typed` must be
  // the same number, and the message names the tariff that the organisation may use.
  if (x.LKDC && rcx.moAgeGroup != 2 && rcx.moAgeGroup != s.typed) {
    bool adults = rcx.moAgeGroup == 0;
    e.add(adults ? 488 : 489,
          S(": следовательно для оплаты мед.услуги можно применять только "_cp) +
              (adults ? S("взрослый"_cp) : S("детский"_cp)) + S(" тариф"_cp));
  }
  if (before(rm, "202308") && hospitalRecord(e) && dialysisService(e)) {
    DialysisBed b = dialysisBed(e);
    if (b.known) {
      Speciality bed = speciality(e, b.speciality);
      if (bed.found && bed.typed != s.typed) {
        auto kind = [](int typed) { return typed == 1 ? S("дет"_cp) : S("взр"_cp); };
        e.add(1185, S("(на записи по услуге диализа - '"_cp) + kind(s.typed) +
                        S("', на койке, на которой она выполнялась - '"_cp) + kind(bed.typed) +
                        "')");
      }
    }
  }
  // the final record of an examination: the ages of the examination
  if (x.dispRole == 2 && !x.DDATE_END0.empty() && !birth.empty())
    e.call("PCHAGEDISP", {x.childExam, x.caseMonth});
}

// The doctor code must be the letter "s" followed by a number that passes the same two tests as
// SNILS. The code on a refused examination is handled first: for dispRole 1 or 2 with P_OTK 1,
// having any code is the error, so its form is not examined.
void RULE_IDDOCT(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  std::string id = r.trim("IDDOCT");
  bool refused = r.inum("P_OTK") == 1;
  if (id.empty()) {
    // An empty code is allowed for DETAIL 2, for a refused record with dispRole 1, and for
    // dispRole 2 whether refused or not.
    bool exempt = r.inum("DETAIL") == 2 || (x.dispRole == 1 && refused) || x.dispRole == 2;
    if (!exempt) e.add(281);
    return;
  }
  if (x.dispRole == 2 && refused) e.add(985);
  else if (x.dispRole == 1 && refused) e.add(1572);
  else if (id[0] != 's') e.add(373);
  else if (!rc::FPERS_NUM_(id.substr(1))) e.add(282);
  else if (!rc::CHECKPF_(id.substr(1))) e.add(283);
}

// ---- step 25: case dates and long stays -----------------------------------------------------------

// A polyclinic examination component: 1984, 419, then the age of an earlier examination.
void examinationDates(CheckEnv& e) {
  auto& r = e.rec;
  Date beg = r.date("DATE_BEG"), end = r.date("DATE_END"), post = r.date("DATE_POST"),
       vip = r.date("DATE_VIPIS");
  int type = r.inum("DISP_TYP"), spec = r.inum("COD_SPEC");
  const std::string pair = "(Date_Beg=" + beg.dtoc() + ", Date_End=" + end.dtoc() + ")";
  if (beg != end) {
    e.add(1984, pair);
    return;
  }
  // For these types the service may precede DATE_POST, and only the upper bound DATE_VIPIS
  // applies. The other types must lie within both dates.
  bool endOnly = type == 1 || type == 3 || type == 8 || type == 9;
  if (end > vip || (!endOnly && end < post)) {
    e.add(419);
    return;
  }
  if (e.rx.examKind == 1) {
    // Anything within twelve months of the first day of the discharge month is accepted at once.
    // With DATE_VIPIS 15.06.2024 that means from 01.06.2023 on; older services need one of the
    // longer terms below or give 1429.
    if (end >= vip.bom().addMonths(-12)) return;
    // Under 40 by calendar years, this pair of type and speciality has a term of 36 months counted
    // from DATE_VIPIS itself, not from the start of its month.
    if (type == 8 && spec == 2365 && vip.year() - r.date("DATE").year() < 40) {
      if (end < vip.addMonths(-36)) e.add(1427);
    } else if (spec == 2353) {
      if (end.year() < vip.year() - 1) e.add(1428);
    } else {
      e.add(1429);
    }
  } else if (e.rx.examKind == 2) {
    double age = type == 4 ? r.num("AGE_DISP") : rc::FCALAGE(r.date("DATE"), vip);
    // The allowance adds two months to the term unless DISP_LEVEL is 1. At age 5 with level 2 the
    // term is 3 + 2 months: a service of 10.01.2024 is valid up to 10.06.2024, and 11.06.2024
    // gives 458. Under age 2 the base is one month.
    int allowance = r.inum("DISP_LEVEL") == 1 ? 0 : 2;
    if (age < 2) {
      if (end.addMonths(1 + allowance) < vip) e.add(457);
    } else if (end.addMonths(3 + allowance) < vip) {
      e.add(458);
    }
  }
}

// The first of the date rules of item 3 that applies.
void caseDateRules(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const auto& rcx = e.rcx;
  const std::string& rm = rcx.CYEARMONTH;
  Date beg = r.date("DATE_BEG"), end = r.date("DATE_END");
  const std::string pair = "(Date_Beg=" + beg.dtoc() + ", Date_End=" + end.dtoc() + ")";
  int place = r.inum("PLACE");
  // The chain stops at the first branch whose condition holds, even if that branch finds nothing
  // wrong. Moving or widening a branch therefore switches off later ones: a NVID 1 record from
  // 202308 with a place other than 6 and without LDIAL does not reach the dialysis-bed dates.
  if (rcx.NVID != 4 && beg > end) {
    e.add(294);
  } else if ((x.LREABIL2 || x.LSCHOOL_DIAB || x.LSCHOOL_OTHER) && beg == end) {
    e.add(x.LREABIL2 ? 1890 : x.LSCHOOL_DIAB ? 1959 : 2263);
  } else if (before(rm, "202308") && x.dispRole == 2 && end != r.date("VISIT_DATE")) {
    e.add(x.childExam == 1 ? 420 : 573);
  } else if (from(rm, "202308") && rcx.NVID == 1 && place != 6 && !x.LDIAL) {
    int obr = r.inum("OBR_VIS");
    if (r.inum("DISP_TYP") == 0) {
      // The kinds listed here may last several days even with OBR_VIS 0; every other such record
      // must begin and end on the same day.
      bool visitKind = x.LREABIL2 || x.LDN2 || x.LDN3 || x.LSCHOOL_DIAB || x.LSCHOOL_OTHER;
      if (obr == 0) {
        if (beg != end && !visitKind) e.add(1981, pair);
      } else if (obr == 2) {
        if (beg != end) e.add(1982, pair);
      } else if (end < r.date("DATE_POST") || end > r.date("DATE_VIPIS")) {
        e.add(1983);
      }
    } else if (r.inum("DETAIL") != 0) {
      examinationDates(e);
    }
  } else if (from(rm, "202308") && rcx.NVID == 3 && beg != end) {
    e.add(1985, pair);
  } else if (hospitalRecord(e) && dialysisService(e)) {
    DialysisBed b = dialysisBed(e);
    if (b.known) {
      // The service must lie within the bed's stay. An open bed with no end date limits just the
      // beginning, and an unknown bed checks neither side.
      if (b.begin > beg)
        e.add(835, S("(дата нач.леч. на койке, на которой проводился диализ, "_cp) +
                       b.begin.dtoc() + ")");
      else if (!b.end.empty() && b.end < end)
        e.add(836, S("(дата оконч.леч. на койке, на которой проводился диализ, "_cp) +
                       b.end.dtoc() + ")");
    }
  } else if (rcx.NVID == 1 && place == 6) {
    if (r.num("BED_STAT") > 60)
      e.warning(S("Большой период лечения в стационаре при поликлинике - "_cp) +
                num(r.num("BED_STAT"), 6) + S(" к/дн."_cp));
  } else if (rcx.NVID == 2) {
    double b = r.num("BED_STAT");
    const std::string purpose = r.text("PURPOSE");
    // One threshold is reported at most, the year first. Otherwise the limits are 31 days for
    // purpose "К", 14 for "К" at place 14 and 21 for "Д". The limit itself passes: 31 days give no
    // warning and 32 do.
    if (b > 365) {
      if (has(x.CPARAM_EX, "BEREM") || has(x.CPARAM_EX, "PATHOLOGY=2"))
        e.add(731, num(b, 6) + S(" к/дн.стат."_cp));
      else
        e.warning(S("Период лечения в стационаре > года -"_cp) + num(b, 6) + S(" к/дн."_cp));
    } else if (plat::textEq(purpose, S("К"_cp)) && place != 14 && b > 31) {
      e.warning(S("Большой период лечения в круглосуточном стационаре -"_cp) + fs(r, "BED_STAT") +
                S(" к/дн.стат."_cp));
    } else if (plat::textEq(purpose, S("К"_cp)) && place == 14 && b > 14) {
      e.warning(S("Большой период лечения в реанимации  -"_cp) + fs(r, "BED_STAT") +
                S(" к/дн.стат."_cp));
    } else if (plat::textEq(purpose, S("Д"_cp)) && b > 21) {
      e.warning(S("Большой период лечения в ДС при КС -"_cp) + fs(r, "BED_STAT") +
                S(" к/дн.стат."_cp));
    }
  }
}

// Each date is first checked on its own, and the rules relating the two run only when both are
// filled. A missing or too late DATE_END ends the rule, while a missing DATE_BEG still lets the
// end date be examined.
void RULE_CASE_DATES(CheckEnv& e) {
  auto& r = e.rec;
  Date beg = r.date("DATE_BEG"), end = r.date("DATE_END");
  if (beg.empty()) {
    e.add(289);
  } else if (e.ws.find("LPU")) {
    Date inList = lpuField(e, "DATE_BEG").date();
    // An empty inclusion date in LPU is treated like a late one and gives 1043. The test is
    // skipped altogether when LPU is not open.
    if (inList.empty() || beg < inList)
      e.add(1043, S("(даты включения МО в справочник "_cp) + inList.dtoc() + ")");
  }
  if (end.empty()) {
    e.add(293);
    return;
  }
  if (!e.rcx.finEnd.empty() && end > e.rcx.finEnd) {
    e.add(1032, S("(дата оконч.финансирования МО по ОМС "_cp) + e.rcx.finEnd.dtoc() +
                    S(", дата искл.МО из спр.LPU.DBF "_cp) + lpuField(e, "DATE_END").date().dtoc() +
                    ")");
    return;
  }
  if (!beg.empty()) caseDateRules(e);
  // This stands outside the chain of caseDateRules(), so 674 can be added next to one of its
  // findings.
  if (r.inum("PLACE") == 5 && has(e.rx.CPARAM_EX, "{VOICE=1}") && beg == end) e.add(674);
}

// ---- step 26: units of work -------------------------------------------------------------------------

void RULE_UET(CheckEnv& e) {
  auto& r = e.rec;
  double uet = r.num("UET");
  // Units are mandatory for place 7 outside examinations and forbidden elsewhere. Zero therefore
  // means "missing" in the first case and "correct" in the second.
  bool counted = r.inum("PLACE") == 7 && r.inum("DISP_TYP") == 0;
  if (uet == 0) {
    if (counted) e.add(76);
    return;
  }
  const std::string detail = "(UET=" + num(uet, 5, 2) + ")";
  if (!counted) e.add(1703, detail);
  else if (uet < 0) e.add(77, detail);
}

// ---- step 27: result and interruption ----------------------------------------------------------------

void RULE_RESULT(CheckEnv& e) {
  auto& r = e.rec;
  if (e.rcx.NVID != 2) return;
  // The two fields must be both zero or both filled; one without the other is the error.
  if ((r.num("ISHOD") != 0) != (r.num("RSLT") != 0))
    e.add(106, "(Ishod=" + fs(r, "ISHOD") + ", Rslt=" + fs(r, "RSLT") + ")");
}

void RULE_COD_PRER(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  int code = r.inum("COD_PRER");
  const std::string p = "(Cod_Pre=" + fs(r, "COD_PRER") + ")";
  if (!hospitalRecord(e)) {
    if (code != 0) e.add(304, p);
    return;
  }
  if (code == 0) return;
  // This finding does not end the rule, so an unknown code can also get one from the chain below.
  // With PRER not open, the code is not looked up.
  if (e.ws.find("PRER") && !chk::withRow(e, "PRER", num(code, 2), [](plat::db::WorkArea&) {}))
    e.add(107, p);
  const std::string& cm = x.caseMonth;
  int uslOk = r.inum("USL_OK");
  // The record stores 9 while the messages print the full code for the kind of stay, 109 or 209.
  // There substr(1) drops the opening bracket of `p`, so the joined text reads "(Rslt=109,
  // Cod_Pre=...)".
  bool result9 = r.inum("RSLT") == 9;
  if (dialysisService(e)) e.add(815, p);
  else if (x.LHMP) e.add(551, p);
  else if (x.LDIALSLUCH) e.add(1364, p);
  else if (x.LKSG && e.rcx.NVID == 2 && uslOk == 1 && result9 && from(cm, "202211"))
    e.add(1918, "(Rslt=109, " + p.substr(1));
  else if (x.LKSG && uslOk == 2 && result9 && from(cm, "202504"))
    e.add(2262, "(Rslt=209, " + p.substr(1));
}

// ---- step 28: care bed-days --------------------------------------------------------------------------

void RULE_BED_CARE(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const std::string& cm = x.caseMonth;
  double care = r.num("BED_CARE");
  bool newCodes = from(cm, "202404");
  const std::string detail = "(Bed_Care=" + fs(r, "BED_CARE") + ")";
  // Before 202404 a record without a tariff is outside the rule and may hold no care days. From
  // that month the tariff is not looked at, and the finding codes change as well.
  bool ruled = e.rcx.NVID == 2 && r.inum("USL_OK") == 1 && !dialysisService(e) &&
               (newCodes || r.num("TARIF") != 0) && !x.DDATE_END.empty();
  if (!ruled) {
    if (care != 0) e.add(newCodes ? 2101 : 130, detail);
    return;
  }
  if (!x.LKSG && care == 0) return;
  double b = r.num("BED_STAT"), rean = r.num("BED_REAN");
  if (!newCodes && x.LKSG) {
    // the case's totals over the chain, unless the chain has one bed
    Value totals = ask(e, "FBED_SLUCH", {r.get("ID_SLUCH")});
    // The items used are total bed-days, total BED_REAN days and the number of beds. Without a
    // usable answer the rule ends, because one bed's own days could wrongly condemn the care days
    // of a whole case.
    if (!totals.isArray() || totals.items().size() < 3) return;
    if (totals.items()[2].number() != 1) {
      b = totals.items()[0].number();
      rean = totals.items()[1].number();
    }
  }
  if (care == 0) return;
  // Care days may not exceed the days left after BED_REAN, with one day allowed when nothing is
  // left. For 10 days with 3 of them in BED_REAN, 7 pass and 8 do not; for 5 and 5 the limit is 1.
  // If BED_REAN is the larger number, no finding is made.
  if (b >= rean && care > (b == rean ? 1 : b - rean)) {
    if (r.inum("PLACE") == 14) e.add(newCodes ? 2101 : 130, detail);
    else e.add(newCodes ? 2102 : 644, detail);
  }
}

// ---- step 29: centre and telemedicine rights --------------------------------------------------------

void RULE_CONSULT_RIGHTS(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const auto& rcx = e.rcx;
  const std::string& p = x.CPARAM_EX;
  // The kinds of service are tested in turn and the first that applies decides. The psychologist
  // test at the end is thus reached only by records that are none of the kinds before it.
  if (x.LKDC) {
    Value executor = ask(e, "CHLPUFROM2", {Value(2.0), Value(""), r.get("COD_LPU"),
                                           Value(x.DDATE_END)});
    if (!executor.isNil() && !executor.logical()) e.add(486);
    // Inside this block `from` is the referring organisation's code and hides the month helper of
    // the same name. A month comparison added here would not compile as a call to it.
    int from = r.inum("LPU_FROM");
    bool referral = x.LMASTER_FROM || listed(kListKdcFrom, from, Date());
    if (!rcx.LMTR && referral && rcx.LAUTO && !rcx.modeIs("5") && !x.DDATE_END.empty()) {
      Value referrer = ask(e, "CHLPUFROM2", {Value(1.0), Value(""), r.get("LPU_FROM"),
                                             Value(x.DDATE_END)});
      if (referrer.isNil()) return;
      int attach = r.inum("ATTACH_VIS"), mo = r.inum("COD_LPU");
      // A negative answer about the referrer is excused by a nonzero SG or by an attachment to
      // that same organisation. With a positive answer the error is a patient attached to the
      // executor and referred by it to itself.
      if (!referrer.logical()) {
        if (r.inum("SG") == 0 && attach != from)
          e.add(1636, "(Lpu_From=" + fs(r, "LPU_FROM") + "," + " Attach_Vis=" +
                          fs(r, "ATTACH_VIS") + ")");
      } else if (from == mo && attach == mo) {
        e.add(491);
      }
    }
  } else if (x.LDN2 || x.LDN3) {
    if (!lpuMaster(e) && !listed(kListDnMaster, rcx.mo, monthStart(x.CYM2))) e.add(1933);
  } else if (x.tele && from(rcx.CYEARMONTH, "202203")) {
    if (from(x.CYM2, "202502")) {
      // From 202502 the "{KDP=1}" mark and LMASTER exclude each other, and one of them must be
      // present. Both together give 2221, neither gives 2222.
      bool kdp = has(p, "{KDP=1}");
      if (rcx.LMASTER && kdp) e.add(2221);
      else if (!rcx.LMASTER && !kdp) e.add(2222);
    } else if (!lpuMaster(e)) {
      e.add(2043);
    }
  } else if (has(p, "{PSYCHOLOG=1}") && !lpuMaster(e)) {
    e.add(2068);
  }
}

// ---- step 32: date pairs, above-base resubmission ------------------------------------------------

void datePairs(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const std::string& rm = e.rcx.CYEARMONTH;
  Date post = r.date("DATE_POST"), beg = r.date("DATE_BEG"), vip = r.date("DATE_VIPIS"),
       end = r.date("DATE_END"), visit = r.date("VISIT_DATE");
  const std::string postBeg = "(DATE_POST=" + post.dtoc() + ", DATE_BEG=" + beg.dtoc() + ")";
  const std::string vipEnd = "(DATE_VIPIS=" + vip.dtoc() + ", DATE_END=" + end.dtoc() + ")";
  if (e.rcx.NVID == 1 && r.inum("USL_OK") == 3 && r.inum("OBR_VIS") == 0) {
    // Picks the code of the first matching kind. Zero means a plain visit in a register before
    // 202308, whose dates are compared with VISIT_DATE instead of DATE_BEG and DATE_END.
    int code = x.LREABIL2 ? 1891 : (x.LDN2 || x.LDN3) ? 1932 : x.LSCHOOL_DIAB ? 1960
             : x.LSCHOOL_OTHER ? 2264 : from(rm, "202308") ? 1986 : 0;
    if (code != 0) {
      if (post != beg) e.add(code, postBeg);
    } else if (post != visit) {
      e.add(1527, "(DATE_POST=" + post.dtoc() + ", VISIT_DATE=" + visit.dtoc() + ")");
    }
    if (from(rm, "202308")) {
      if (vip != end) e.add(1987, vipEnd);
    } else if (vip != visit) {
      e.add(1528, "(DATE_VIPIS=" + vip.dtoc() + ", VISIT_DATE=" + visit.dtoc() + ")");
    }
    return;
  }
  // Outside the visit case both pairs must be equal, and each is reported separately.
  if (post != beg) e.add(1207, postBeg);
  if (vip != end) e.add(1208, vipEnd);
}

void RULE_DATE_PAIRS(CheckEnv& e) {
  auto& r = e.rec;
  auto& x = e.rx;
  const auto& rcx = e.rcx;
  // The date pairs are left out for hospital records, nonzero OBR_VIS, examinations and dialysis
  // at place 1. The resubmission tests after them still run for such records.
  bool skip = (rcx.NVID == 2 && hospitalRecord(e)) || r.inum("OBR_VIS") != 0 ||
              r.inum("DISP_TYP") != 0 || (r.inum("PLACE") == 1 && x.LDIAL);
  if (!skip) datePairs(e);
  if (rcx.NVID <= 2 && r.inum("OVER_BASE") == 10 && x.periodKind != 2) {
    e.add(2036, "(PR_NOV=" + fs(r, "PR_NOV") + ", DEL_PREV=" + fs(r, "DEL_PREV") + ")");
  } else if (rcx.CYEARMONTH == "202212" && !rcx.LMTR && x.LCOVID19 &&
             (rcx.modeIs("0") || rcx.modeIs("5"))) {
    e.add(1920);
  }
}

// ---- step 33: territory, account -----------------------------------------------------------------

void RULE_OKATO_OMS(CheckEnv& e) {
  auto& r = e.rec;
  bool okato = filled(r, "OKATO_OMS");
  // The same field is forbidden without LMTR and mandatory with it, so both branches are needed.
  if (!e.rcx.LMTR) {
    if (okato) e.add(380, "(OKATO_OMS='" + r.text("OKATO_OMS") + "')");
  } else if (!okato) {
    e.add(381);
  }
  // inter-territorial mode with a filled territory: the territory check hook does nothing yet
}

void RULE_ACCOUNT(CheckEnv& e) {
  auto& r = e.rec;
  // Writes the account fields instead of reporting anything. Registers without an XFILE column are
  // left alone, and each target field is filled only where it exists.
  if (!e.rcx.LMTR || !r.has("XFILE")) return;
  std::string xfile = r.trim("XFILE");
  std::string lead = plat::left(xfile, plat::textEq(xfile, "D") ? 2 : 1);
  std::string month = e.rcx.CYEARMONTH.size() >= 6 ? e.rcx.CYEARMONTH.substr(2) : "";
  // The number is the lead of XFILE, the organisation in four digits, "000", the month without its
  // century and "1". With lead "H", COD_LPU 57 and month 202401 it is "H005700024011".
  std::string account = lead + plat::padl(std::to_string(r.inum("COD_LPU")), 4, '0') + "000" +
                        month + "1";
  if (r.has("NSCHET")) r.put("NSCHET", Value(account));
  if (r.has("DSCHET")) r.put("DSCHET", Value(e.rcx.today));
}

using Rule = void (*)(CheckEnv&);
// Each object registers its rule in its constructor, wrapped to fit the signature of a check. The
// wrapper returns an empty Value, so a rule reports through e.add(), e.warning() and
// e.correction() and not through its result.
struct Registration {
  Registration(const char* name, Rule rule) {
    chk::registerCheck(name, [rule](CheckEnv& e, const chk::Args&) {
      rule(e);
      return Value();
    });
  }
};

// The function's own name becomes the registered name, so renaming a rule also changes the name
// under which the record steps must ask for it. A new rule does not run as a check until it has a
// line here.
#define RVMO_FIELD_RULE(name) const Registration reg_##name(#name, name)
RVMO_FIELD_RULE(RULE_MTR_CODES);
RVMO_FIELD_RULE(RULE_SIZE_PRER);
RVMO_FIELD_RULE(RULE_PURPOSE);
RVMO_FIELD_RULE(RULE_KSG_CLEAR);
RVMO_FIELD_RULE(RULE_REPRESENTATIVE);
RVMO_FIELD_RULE(RULE_REPRESENTATIVE_AGE);
RVMO_FIELD_RULE(RULE_NOVOR);
RVMO_FIELD_RULE(RULE_BIRTH_DATE);
RVMO_FIELD_RULE(RULE_SNILS);
RVMO_FIELD_RULE(RULE_NHISTORY);
RVMO_FIELD_RULE(RULE_HMP_FIELDS);
RVMO_FIELD_RULE(RULE_SPECIALITY_AGES);
RVMO_FIELD_RULE(RULE_IDDOCT);
RVMO_FIELD_RULE(RULE_CASE_DATES);
RVMO_FIELD_RULE(RULE_UET);
RVMO_FIELD_RULE(RULE_RESULT);
RVMO_FIELD_RULE(RULE_COD_PRER);
RVMO_FIELD_RULE(RULE_BED_CARE);
RVMO_FIELD_RULE(RULE_CONSULT_RIGHTS);
RVMO_FIELD_RULE(RULE_DATE_PAIRS);
RVMO_FIELD_RULE(RULE_OKATO_OMS);
RVMO_FIELD_RULE(RULE_ACCOUNT);
// Registered separately because its caller needs the returned number, which the Registration
// wrapper would discard.
RVMO_REGISTER_CHECK(FSTAC_ID, [](CheckEnv& e, const chk::Args&) { return FSTAC_ID_(e); });

}  // namespace

}  // namespace rcp

RVMO_CHECK_FAMILY(fieldrules)
