// checks/diagnoses.cpp: the diagnosis fields of a record against MKB (kinds, the dot of old
// registers, the dispensary suffix, the main-diagnosis rules, age and sex, depth, the speciality's
// permitted diagnoses), the overlaps of the lists, the disease character and the first-detection
// flag; their registration.
#include "checks/diagnoses.hpp"

#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/db/lookup.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "startup/globals.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Value;
using plat::db::WorkArea;

namespace {

// Takes a diagnosis field apart into codes, looks each up in MKB at the case end and tests it
// against the record. CHECKMKB leads: it settles whether the field may be filled, gets the codes
// from items, checks suffixes for secondary diagnoses, and for the main one calls mainRules and at
// the end permitted. A Field object carries the value and the message tail between these steps;
// items may rewrite the field, and what follows must use the list it returns. The remaining checks
// compare whole fields and need no lookup in MKB.
std::string S(std::string_view v) { return std::string(v); }
bool has(std::string_view text, std::string_view item) { return plat::at(item, text) > 0; }
// An empty month is not from any month, while before() holds for it, so a record without a month
// follows the earlier rules.
bool from(const std::string& month, const char* m) { return !month.empty() && month >= m; }
bool before(const std::string& month, const char* m) { return month < m; }

// The row of a diagnosis in MKB valid at the date.
struct MkbRow {
  // TERR_USE and BASE_USE bar a code when they are "0", OVER_BASE must be "1" for above-base care,
  // and an ITEMS other than 0 leads to error 285.
  std::string PARAM_EX, TERR_USE, BASE_USE, OVER_BASE;
  int ITEMS = 0;
};
std::string fieldText(WorkArea& t, const char* f) {
  // A column that the table lacks reads as empty, so the tests for "0" on TERR_USE and BASE_USE do
  // not fire for it.
  return t.fieldPos(f) > 0 ? plat::rtrim(t.get(f).text()) : std::string();
}
std::optional<MkbRow> mkbRow(const std::string& code, const plat::Date& date) {
  WorkArea* a = su::workspace().find("MKB");
  // A closed table, a code longer than the 7-character key and an empty date all give the same
  // answer as a code without a valid row; the caller reports 286 for it.
  if (!a || code.size() > 7 || date.empty()) return std::nullopt;
  MkbRow row;
  bool found = false;
  plat::db::lookupValidAt(*a, 1, plat::padr(code, 7), date, {"DB", "DE"}, [&](WorkArea& t) {
    // The values are copied while the lookup stands on the row, so that the result does not depend
    // on the table's position afterwards.
    found = true;
    row.PARAM_EX = fieldText(t, "PARAM_EX");
    row.TERR_USE = fieldText(t, "TERR_USE");
    row.BASE_USE = fieldText(t, "BASE_USE");
    row.OVER_BASE = plat::alltrim(fieldText(t, "OVER_BASE"));
    row.ITEMS = t.fieldPos("ITEMS") > 0 ? int(t.get("ITEMS").number()) : 0;
  });
  if (!found) return std::nullopt;
  return row;
}

// A code within the three-character range lo..hi (by its first three characters).
bool in3(const std::string& code, const char* lo, const char* hi) {
  // Both ends belong to the range and the part after the dot is ignored: "C63.9" lies within C60
  // to C63.
  const std::string c = code.substr(0, 3);
  return c >= lo && c <= hi;
}
bool oneOf(const std::string& code, std::initializer_list<const char*> list) {
  // Compares whole codes, which is why a list that means both "R96" and "R96.0" must name both.
  for (const char* c : list)
    if (code == c) return true;
  return false;
}

// "?" matches one character; the lengths must agree.
bool pattern(std::string_view text, std::string_view pat) {
  if (text.size() != pat.size()) return false;
  for (size_t i = 0; i < pat.size(); ++i)
    if (pat[i] != '?' && pat[i] != text[i]) return false;
  return true;
}

// Without "~" the search gives npos and the whole item is the code; "E11.9~D=1" gives "E11.9".
std::string codeOf(const std::string& item) { return item.substr(0, item.find('~')); }

// The speciality's adult/child type (`DOC->TYPED`), 0 when unknown.
int specialityTyped(CheckEnv& e) {
  // The start value stays when the speciality has no row, so an unknown speciality is treated like
  // one whose TYPED is 0.
  int typed = 0;
  withRow(e, "DOC", plat::formatNumber(e.rec.num("COD_SPEC"), 4, 0),
          [&](WorkArea& t) { typed = int(t.get("TYPED").number()); });
  return typed;
}

// The main diagnosis of the bed of the stay whose GUID1 is the record's GUID3 ("" when none).
std::string linkedBedDiagnosis(CheckEnv& e) {
  const std::string guid = e.rec.trim("GUID3");
  // Leaving early keeps an empty GUID3 from matching records whose GUID1 is empty.
  if (guid.empty()) return {};
  const long self = e.rec.recno();
  return e.rec.withOthers([&](WorkArea& src) {
    // Reads the records from the top and takes the first match, leaving out the current record
    // itself. Finding none gives "", which the caller then reports as a different diagnosis.
    for (src.goTop(); !src.eof(); src.skip())
      if (plat::rtrim(src.get("GUID1").text()) == guid && long(src.recNo()) != self)
        return plat::rtrim(src.get("COD_MKB").text());
    return std::string();
  });
}

// The state that the steps of one CHECKMKB call share. F is the tail quoted in the messages and is
// built from value, so quote() must be called again after each change of value.
struct Field {
  CheckEnv& e;
  int kind;
  std::string name, value, F;
  void quote() { F = " (" + name + "='" + value + "')"; }
};

// Step 3: the items of the field; before receive month 202205 a four-character code ending in a
// dot loses it (with a correction).
std::vector<std::string> items(Field& f) {
  auto& e = f.e;
  std::vector<std::string> list;
  if (f.kind <= 1) {
    list.push_back(f.value);
  } else {
    list = rc::FSTR2MAS(f.name);
    f.value = e.rec.trim(f.name);
    f.quote();
  }
  // Later receive months return the items untouched; the rest of the function is the repair for
  // older registers.
  if (!before(e.rcx.CYEARMONTH, "202205")) return list;
  bool changed = false;
  for (auto& it : list) {
    const size_t tilde = it.find('~');
    std::string code = it.substr(0, tilde);
    // "I10." becomes "I10", and "I10.~D=1" becomes "I10~D=1": the suffix is put back after the
    // shortened code.
    if (code.size() == 4 && code[3] == '.') {
      it = code.substr(0, 3) + (tilde == std::string::npos ? "" : it.substr(tilde));
      changed = true;
    }
  }
  if (!changed) return list;
  // Dropping the dot can make two items equal, as with "I10." and "I10"; only the first is kept,
  // and the order of the others stays.
  if (list.size() > 1) {
    std::vector<std::string> once;
    for (const auto& it : list)
      if (std::find(once.begin(), once.end(), it) == once.end()) once.push_back(it);
    list = once;
  }
  std::string text;
  for (const auto& it : list) text += (text.empty() ? "" : "_") + it;
  // The record is rewritten and the correction noted only when the text really differs. The
  // correction line needs the old value, so f.value is replaced after it.
  if (text != f.value) {
    e.rec.put(f.name, Value(text));
    e.correction(S("Корректировка поля "_cp) + f.name + " ('" + f.value + "' -> '" + text + "')");
    f.value = text;
    f.quote();
  }
  return list;
}

// Step 4: the dispensary-observation suffix of the secondary diagnoses.
void suffixes(Field& f, const std::vector<std::string>& list) {
  auto& e = f.e;
  auto& r = e.rec;
  // Only the final record of a dispensary case carries the suffixes. On it their absence is an
  // error; on any other record their presence is.
  const bool final = r.inum("DISP_TYP") != 0 && r.inum("DETAIL") == 0;
  bool any = false;
  for (const auto& it : list) any = any || it.find('~') != std::string::npos;
  if (!any) {
    if (final) e.add(1212, f.F);
    return;
  }
  if (!final) {
    e.add(1211, f.F);
    return;
  }
  static const char* const patterns[] = {"???.?~F=1~D=?", "???.??~F=1~D=?", "???~F=1~D=?",
                                         "???.?~D=?",     "???.??~D=?",     "???~D=?"};
  std::vector<std::string> seen;
  for (const auto& it : list) {
    // Some other item of the list has a suffix, so this one is reported by itself instead of the
    // field as a whole.
    if (it.find('~') == std::string::npos) {
      e.add(1212, it + f.F);
      continue;
    }
    const std::string code = codeOf(it);
    // Duplicates are found by code alone: "E11.9~D=1" and "E11.9~D=2" are the same diagnosis, and
    // the second gives 1213.
    if (std::find(seen.begin(), seen.end(), code) != seen.end()) {
      e.add(1213, S("дубль сопутствующего заболевания "_cp) + code + f.F);
      continue;
    }
    seen.push_back(code);
    bool shaped = false;
    for (const char* p : patterns) shaped = shaped || pattern(it, p);
    if (!shaped) {
      e.add(1213, S("указание соп.заболевания <"_cp) + it + S("> не соответствует шаблону"_cp) +
                      f.F);
      continue;
    }
    // Each pattern ends in "D=?", so for an item that got this far the last character is the value
    // of D.
    const char last = it.back();
    if (last != '1' && last != '2' && last != '3')
      e.add(1213, S("в идентификаторе D (поле PR_DS2_N в файле формата XML) неверно указаны "
                    "сведения о диспансерном наблюдении '"_cp) +
                      std::string(1, last) + "'; " + it + f.F);
  }
}

const std::initializer_list<const char*> kOldCaseCodes = {
    "A90",   "A91",   "B59",   "C88.1", "D46.3", "D75.2", "D76.0", "G56.4", "G90.3",
    "H54.7", "K51.1", "K58.0", "K58.9", "M31.2", "N18.0", "N18.8", "Z22.5"};
const std::initializer_list<const char*> kDeathCodes = {
    "I46.1", "M31.2", "O95",  "O96.0", "O96.1", "O96.9", "O97.0", "O97.1",
    "O97.9", "R96",   "R96.0", "R96.1", "R98",   "R99",   "Y35.5"};

// Step 6: the rules of the main diagnosis once its code is known in MKB.
void mainRules(Field& f, const std::string& code, const MkbRow& m, std::string_view purpose) {
  // Two chains of tests follow, and each reports at most one error, so a diagnosis can get one
  // from either. Within a chain the first condition that holds ends it, even when its branch finds
  // nothing wrong.
  auto& e = f.e;
  auto& r = e.rec;
  auto& x = e.rx;
  const auto& rcx = e.rcx;
  const std::string& cym2 = x.CYM2;
  const bool psych = has(x.CPARAM_EX, "{PSYCHOLOG=1}") && from(cym2, "202404");
  const int dispTyp = r.inum("DISP_TYP");
  // first group
  bool oldCase = false;
  // For these codes the bar of TERR_USE is lifted in cases before 202207. The case must also have
  // been received before 202207, or in 202207 with periodKind 2 or more, or be a resubmission
  // without a removal reason.
  if (oneOf(code, kOldCaseCodes) && before(cym2, "202207")) {
    const std::string& rm = rcx.CYEARMONTH;
    oldCase = before(rm, "202207") || (rm == "202207" && x.periodKind >= 2) ||
              (r.inum("PR_NOV") == 1 && r.inum("DEL_PREV") == 0);
  }
  const bool z72 = code.size() >= 5 && code.substr(0, 4) == "Z72." && code[4] >= '0' &&
                   code[4] <= '2';
  bool social = in3(code, "Z55", "Z56") || in3(code, "Z59", "Z65") || code.substr(0, 3) == "Z81" ||
                code.substr(0, 5) == "Z86.4" || code.substr(0, 5) == "Z86.5";
  // Z76.2 is left out of the range for all records, and three codes of Z71 for LMTR records only.
  if (in3(code, "Z70", "Z76") && code.substr(0, 5) != "Z76.2" &&
      !(rcx.LMTR && oneOf(code.substr(0, 5), {"Z71.2", "Z71.8", "Z71.9"})))
    social = true;
  // The order matters for Z72.0 to Z72.2: they also fall within Z70 to Z76, but the branch for z72
  // stands before the one for social, so certain dispensary types may use them.
  if (!rcx.LMTR && m.TERR_USE == "0" && !oldCase) {
    e.add(209, f.F);
  } else if (rcx.LMTR && m.BASE_USE == "0") {
    e.add(394, f.F);
  } else if (code[0] == 'F' || in3(code, "A15", "A19")) {
    if (x.CKSG_NUM2 != "st36.005" && x.CKSG_NUM2 != "ds36.003") e.add(1452, f.F);
  } else if (z72) {
    if (!oneOf(std::to_string(dispTyp), {"1", "8", "3", "9", "10"}) && !psych)
      e.add(from(cym2, "202404") ? 2119 : 1449, f.F);
  } else if (social) {
    if (!psych) e.add(2120, f.F);
  }
  // second group
  const int uslOk = r.inum("USL_OK"), place = r.inum("PLACE");
  // Joins care condition and result into one number: USL_OK 1 with RSLT 5 gives 105, which is
  // among the results that a code of kDeathCodes allows.
  const int outcome = uslOk * 100 + r.inum("RSLT");
  const bool deathRule = uslOk != 0 && oneOf(code, kDeathCodes) &&
                         !oneOf(std::to_string(outcome),
                                {"105", "106", "205", "206", "313", "405", "406", "411"});
  const bool z = code[0] == 'Z';
  // Padded to two characters so that a purpose of one letter compares equal to "Л " and "П ".
  const std::string p = plat::padr(purpose, 2);
  // Purpose "Л" does not go with a Z code, giving 1165, and "П" goes only with one, giving 1166.
  // Dispensary, dialysis and the flagged kinds of visit are let off.
  const bool purposeRule = from(cym2, "202202") && (place == 1 || place == 2) && dispTyp == 0 &&
                           !x.LDIAL && !x.LEKO_STEP5 && !x.LSCHOOL_DIAB && !x.LSCHOOL_OTHER &&
                           ((p == "Л "_cp && z) || (p == "П "_cp && !z));
  auto purposeError = [&] { e.add(z ? 1165 : 1166); };
  auto deathError = [&] { e.add(1181, "(RSLT=" + std::to_string(outcome) + ")"); };
  const bool dialysis = x.LDIAL && (r.inum("DETAIL") == 3 || x.LDIALSLUCH);
  if (rcx.NVID == 2 && r.inum("OVER_BASE") == 1 && m.OVER_BASE != "1") {
    e.add(558, f.F);
  } else if (dialysis) {
    if (uslOk == 1) {
      // With these two groups the diagnosis must equal that of the bed the service was given on;
      // otherwise it must be N18.5.
      if (x.CKSG_NUM2 == "st18.001" || x.CKSG_NUM2 == "st18.002") {
        const std::string bed = linkedBedDiagnosis(e);
        if (code != bed)
          e.add(1366, S("(на записи по услуге диализа - '"_cp) + code +
                          S("', на койке, на которой применена услуга диализа - '"_cp) + bed +
                          "')");
      } else if (code != "N18.5") {
        e.add(1367, f.F);
      }
    } else if (code != "N18.5") {
      e.add(811, f.F);
    }
  } else if (place == 7 && x.LNEOTLOG && z) {
    e.add(929, f.F);
  } else if (from(cym2, "202204")) {
    // When both rules are broken only one is reported: the death rule from 202204, the purpose
    // rule before that.
    if (deathRule) deathError();
    else if (purposeRule) purposeError();
  } else {
    if (purposeRule) purposeError();
    else if (deathRule) deathError();
  }
}

// Step 11: the speciality's permitted main diagnoses.
void permitted(Field& f, const std::string& code, std::string_view purpose) {
  auto& e = f.e;
  auto& r = e.rec;
  auto& x = e.rx;
  const int nvid = e.rcx.NVID, spec = r.inum("COD_SPEC"), overBase = r.inum("OVER_BASE");
  const std::string p = plat::alltrim(purpose);
  const std::string& cym2 = x.CYM2;
  // The branches only choose the code to report; 0 means that the record needs no lookup. The
  // table is then asked once, at the end.
  int code_ = 0;
  if (x.LTLT) {
    code_ = 775;
  } else if (nvid == 2 && overBase == 3) {
    code_ = 1615;
  } else {
    // Such a record goes with the paraclinical ones below whatever its file kind, so the branch
    // for NVID 1 does not see it.
    const bool cv19 = from(cym2, "202304") && has(x.CPARAM_EX, "{CV19PCR=1}") && p == "31";
    const bool para =
        (nvid == 3 && overBase == 7 &&
         ((p == "26" && (spec == 2822 || spec == 2823)) || spec == 3299 || spec == 3364)) ||
        (nvid == 3 && p == "27") || spec == 3182 || cv19;
    if (para) {
      if (spec == 3182) code_ = 1954;
      else if (has(x.CPARAM_EX, "{CV19PCR=1}")) code_ = 1966;
      else if (p == "31") code_ = 1967;
      else if (spec == 3299 || spec == 3365) code_ = from(cym2, "202409") ? 2170 : 2061;
      else code_ = p == "26" ? 1610 : 1611;
    } else if (nvid == 1) {
      if (overBase == 8) code_ = 1637;
      else if ((x.LDN2 || x.LDN3) && specialityTyped(e) == 0) code_ = 1951;
      else if (x.LOPHTHAL) code_ = 1964;
      else if (x.LSCHOOL_DIAB) code_ = 1965;
      else if (from(cym2, "202404") && has(x.CPARAM_EX, "{PSYCHOLOG=1}")) code_ = 2103;
    }
  }
  if (code_ && CHSPECMKB(spec, code, x.DDATE_END) == 2) e.add(code_);
}

}  // namespace

// Gives 2 when the diagnosis is not permitted to the speciality at the date, and 0 when it is or
// when code or date is empty. A table that is not open or a code longer than 7 characters also
// gives 2. The key is the speciality in 4 characters followed by the code in 7.
int CHSPECMKB(int speciality, std::string_view code, const plat::Date& date) {
  const std::string c = plat::rtrim(code);
  if (c.empty() || date.empty()) return 0;
  WorkArea* a = su::workspace().find("SPECMKB");
  if (!a || c.size() > 7) return 2;
  const std::string key = plat::formatNumber(speciality, 4, 0) + plat::padr(c, 7);
  return plat::db::lookupValidAt(*a, 1, key, date, {"DATE_BEG", "DATE_END"}).valid ? 0 : 2;
}

// Here kind 1 is the main diagnosis and 2 the secondary ones; the per-code errors of the sex and
// age rules are numbered by kind. The tests on the field as a whole come first and may end the
// check before any code is looked up.
void CHECKMKB(CheckEnv& e, int kind, std::string_view field, std::string_view purpose) {
  auto& r = e.rec;
  auto& x = e.rx;
  Field f{e, kind, std::string(field), r.trim(field), {}};
  f.quote();
  const int dispTyp = r.inum("DISP_TYP"), pOtk = r.inum("P_OTK"), detail = r.inum("DETAIL");
  const bool ds3169 = r.inum("COD_SPEC") == 3169 && from(x.CYM2, "202505");
  // 1, 2
  if (f.value.empty()) {
    // The main diagnosis may be empty only when P_OTK is filled.
    if (kind == 1 && pOtk == 0) e.add(71);
    if (kind == 2 && ds3169) e.add(2272, "(DS2=" + f.value + ")");
    return;
  }
  // A dispensary record with P_OTK filled must have no main diagnosis at all; DETAIL only decides
  // which of the two codes is reported.
  if (kind == 1 && dispTyp != 0 && pOtk != 0) {
    e.add(detail == 0 ? 987 : 988);
    return;
  }
  if (kind == 2 && dispTyp != 0 && !(detail == 0 && pOtk == 0)) {
    e.add(992, "(" + f.value + ")");
    return;
  }
  // 3, 4, 5
  const std::vector<std::string> list = items(f);
  if (kind == 2) {
    suffixes(f, list);
    // This speciality needs at least one secondary diagnosis from E10 to E14, whatever the others
    // are. A field left empty got the same code above.
    if (ds3169) {
      bool diabetes = false;
      for (const auto& it : list) diabetes = diabetes || in3(codeOf(it), "E10", "E14");
      if (!diabetes) e.add(2272, "(DS2=" + f.value + ")");
    }
  }
  const int sex = r.inum("SEX");
  const std::string& cym2 = x.CYM2;
  const int nvid = e.rcx.NVID, uslOk = r.inum("USL_OK");
  std::string mainCode;
  for (const auto& it : list) {
    const std::string code = codeOf(it);
    const std::string D = list.size() == 1 ? f.F : " (" + it + f.F + ")";
    // Kept before the lookup, so the speciality test at the end also runs for a code that MKB does
    // not know. With an empty case end that test reports nothing, as CHSPECMKB gives 0.
    if (kind == 1) mainCode = code;
    // 6
    if (x.DDATE_END.empty()) continue;
    auto m = mkbRow(code, x.DDATE_END);
    if (!m) {
      e.add(286, D);
      continue;
    }
    if (kind == 1) {
      // Puts the diagnosis parameters into the record context, where they outlast this call; a
      // code not found leaves the earlier text there.
      x.CPARAM_EXMKB = m->PARAM_EX;
      mainRules(f, code, *m, purpose);
    }
    // 7
    if (kind >= 1) {
      // Shifts the codes by kind: the age rule gives 1763 for kind 1, 1765 for kind 2 and 1767 for
      // kind 3.
      const int k = kind - 1;
      const plat::Date post = r.date("DATE_POST");
      // Codes beginning with P are for patients who were under one year old at DATE_POST.
      if (code[0] == 'P' && !post.empty() && rc::FCALAGE(r.date("DATE"), post) >= 1)
        e.add(1763 + 2 * k, D + " (Date_Post=" + post.dtoc() + ")");
      // The sex rules by code letter and range end with 202305; from 202306 the items {W=1} and
      // {W=2} of the MKB row take their place.
      if (before(cym2, "202306") && code[0] == 'O' && sex == 1) e.add(1764 + 2 * k, D);
      if (from(cym2, "202202") && before(cym2, "202306")) {
        if (in3(code, "C60", "C63") && sex == 2) e.add(1850 + k, D);
        if (in3(code, "C51", "C58") && sex == 1) e.add(1847 + k, D);
      }
    }
    // 8
    if (from(cym2, "202306") && ((has(m->PARAM_EX, "{W=1}") && sex == 2) ||
                                 (has(m->PARAM_EX, "{W=2}") && sex == 1)))
      e.add(1973 + kind, D);
    // 9
    if (kind == 1 && x.LCOVID19 && r.inum("OBR_VIS") == 1 && code.substr(0, 5) != "U07.1" &&
        code.substr(0, 5) != "U07.2")
      e.add(1853, D);
    // 10
    if (m->ITEMS != 0 && uslOk != 0) {
      // NVID 4 is let off in every month. Outpatient records of NVID 1 outside LMTR are let off
      // through 202410 and get 285 from 202411.
      const bool exempt = nvid == 4 || (!e.rcx.LMTR && before(cym2, "202411") && nvid == 1 &&
                                        uslOk == 3);
      if (!exempt) e.add(285, D);
    }
  }
  // 11
  if (kind == 1 && !mainCode.empty()) permitted(f, mainCode, purpose);
}

void CHCROSSMKB(CheckEnv& e) {
  auto& r = e.rec;
  const std::string main = r.trim("COD_MKB"), ds2 = r.trim("COD_MKB1"), ds3 = r.trim("COD_MKB2");
  if (!main.empty()) {
    // Looks for the code inside the whole text of the list, so an item with a suffix such as
    // "I10~D=1" is found as well.
    if (has(ds2, main)) e.add(739, "(" + ds2 + ")");
    if (has(ds3, main)) e.add(740, "(" + ds3 + ")");
  }
  if (ds2.empty() || ds3.empty()) return;
  const auto codes = rc::FSTR2MAS2(ds2);
  for (const auto& it : codes) {
    // The suffix is cut off, because the other list need not carry the same one.
    const std::string code = codeOf(it);
    if (code.empty() || !has(ds3, code)) continue;
    // The code is named only when the field holds several; with one item the quoted field already
    // shows it.
    e.add(1586, ": " + (codes.size() > 1 ? " '" + code + "'" : std::string()) + " (Cod_Mkb1='" +
                    ds2 + "')" + ", (Cod_Mkb2='" + ds3 + "')");
  }
}

void PCHC_ZAB(CheckEnv& e, const std::string& month) {
  auto& r = e.rec;
  auto& x = e.rx;
  const int cz = r.inum("C_ZAB"), uslOk = r.inum("USL_OK");
  const std::string main = r.trim("COD_MKB");
  // An empty main diagnosis counts as not Z here, so the field can be required or allowed before a
  // diagnosis is given.
  const bool notZ = main.substr(0, 1) != "Z" && main.substr(0, 3) != "U11";
  const bool visit = e.rcx.NVID == 1 && uslOk == 3 && r.inum("DISP_TYP") == 0;
  const bool applies = (visit || uslOk == 1 || uslOk == 2) && notZ;
  const std::string D = "(C_Zab=" + plat::formatNumber(cz, 1, 0) + ")";
  if (cz != 0) {
    if (applies) {
      bool known = false;
      // The value is known when V027 has a row for it. From month 202504 records with LDN2 or LDN3
      // are narrowed further, to 3 alone.
      withRow(e, "V027", plat::formatNumber(cz, 1, 0), [&](WorkArea&) { known = true; });
      if (!known) e.add(1345, D);
      else if (from(month, "202504") && (x.LDN2 || x.LDN3) && cz != 3) e.add(2238, D);
    } else {
      e.add(e.rcx.NVID == 4 ? 1374 : 1787, D);
    }
    return;
  }
  // The field is required less widely than it is allowed: on a visit with a diagnosis outside Z
  // and U11, but on a hospital record only with LDS_ONKO, and there whatever the main diagnosis
  // is.
  if ((visit && notZ) || ((uslOk == 1 || uslOk == 2) && x.LDS_ONKO)) e.add(1786, D);
}

void PCHDS1_PR(CheckEnv& e) {
  auto& r = e.rec;
  const int v = r.inum("DS1_PR");
  if (v == 0) return;
  const std::string D = "(Ds1_Pr=" + plat::formatNumber(v, 1, 0) + ")";
  // The missing diagnosis is tested first, so a flag of 2 without a diagnosis gives 1071 and not
  // 989.
  if (r.trim("COD_MKB").empty()) e.add(1071, D);
  else if (v != 1) e.add(989, D);
}

RVMO_CHECK_FAMILY(diagnoses)
RVMO_REGISTER_CHECK(CHECKMKB, [](CheckEnv& e, const Args& a) {
  // Missing arguments mean the main diagnosis in COD_MKB with the purpose of the record context.
  const int kind = a.size() > 0 ? int(a[0].number()) : 1;
  const std::string field = a.size() > 1 && a[1].isText() ? a[1].text() : "COD_MKB";
  const std::string purpose = a.size() > 2 && a[2].isText() ? a[2].text() : e.rx.purpose;
  CHECKMKB(e, kind, field, purpose);
  return Value();
});
RVMO_REGISTER_CHECK(CHCROSSMKB, [](CheckEnv& e, const Args&) { CHCROSSMKB(e); return Value(); });
RVMO_REGISTER_CHECK(PCHC_ZAB, [](CheckEnv& e, const Args& a) {
  // Without a month in the call the case month of the context is used.
  PCHC_ZAB(e, !a.empty() && a[0].isText() ? a[0].text() : e.rx.caseMonth);
  return Value();
});
RVMO_REGISTER_CHECK(PCHDS1_PR, [](CheckEnv& e, const Args&) { PCHDS1_PR(e); return Value(); });

}  // namespace chk
