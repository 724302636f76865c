// checks/workers.cpp: PCHMR_USL_N, PCHMED_DEV, PCHWEI, PCHHLEK_PR and PCHLEK_DOSE, the checks of the
// workers, devices, COVID-19 drugs and weight of a record, with their tables of age-bound worker
// specialities and of the rules tied to the patient's age.
#include "checks/workers.hpp"

#include <string>
#include <vector>

#include "checks/recfields.hpp"
#include "checks/tags.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;

namespace chk {

namespace {

using S = std::string;

S quoted(std::string_view v) { return "\"" + S(v) + "\""; }
bool holds(std::string_view text, std::string_view token) {
  return text.find(token) != std::string_view::npos;
}
// Both months are YYYYMM text of equal length, so text order is date order. The bound itself is
// not before: for a receive month of 202308, before(e, "202308") is false.
bool before(const CheckEnv& e, std::string_view month) { return e.rcx.CYEARMONTH < month; }
bool highTechFile(const CheckEnv& e) { return e.rec.text("XFILE").compare(0, 1, "H") == 0; }
// The look-up date of the classifiers: the case's end date the record set-up fixed.
Date lookupDate(const CheckEnv& e) {
  // DDATE_END wins when it is set; an empty one falls back to the record's own DATE_END.
  return e.rx.DDATE_END.empty() ? e.rec.date("DATE_END") : e.rx.DDATE_END;
}
// The month the period check used (YYYYMM), the receive month when it is not set.
S cym2(const CheckEnv& e) { return e.rx.CYM2.empty() ? e.rcx.CYEARMONTH : e.rx.CYM2; }

// "(Medus_Id=...)" and " (Vid_Vme=...)" of the filled service fields.
S serviceFields(const CheckEnv& e) {
  // Empty fields add nothing, so callers can append the result without testing it first.
  const S medus = e.rec.trim("MEDUS_ID"), vid = e.rec.trim("VID_VME");
  S out;
  if (!medus.empty()) out += "(Medus_Id=" + medus + ")";
  if (!vid.empty()) out += " (Vid_Vme=" + vid + ")";
  return out;
}

// Runs f on the row of `key` of a reference table (order 1); false when missing or not open.
template <class F>
bool onRow(CheckEnv& e, const char* alias, const S& key, F&& f) {
  return withRow(e, alias, key, std::forward<F>(f));
}

// ---- the workers of the services ---------------------------------------------------------------

struct AgeSpeciality {
  std::string_view code;  // right-aligned in 3
  std::string_view name;
};
enum class AgeGroup { Children, Adult, Single };
struct AgeGroupRow {
  AgeGroup group;
  std::vector<AgeSpeciality> specs;
};
const std::vector<AgeGroupRow>& ageSpecialities() {
  // Codes carry their leading blanks because ageSpeciality compares them as whole strings. The
  // Single group has no common age bound: checkWorkerAge tells its three specialities apart by
  // code.
  static const std::vector<AgeGroupRow> t = {
      {AgeGroup::Children,
       {{" 18", "Детская кардиология"_cp}, {" 19", "Детская онкология"_cp},
        {" 20", "Детская урология-андрология"_cp}, {" 21", "Детская хирургия"_cp},
        {" 22", "Детская эндокринология"_cp}, {" 49", "Педиатрия"_cp}, {" 68", "Стоматология детская"_cp}}},
      {AgeGroup::Adult,
       {{" 25", "Кардиология"_cp}, {" 41", "Онкология"_cp}, {" 84", "Урология"_cp}, {" 92", "Эндокринология"_cp}}},
      {AgeGroup::Single, {{" 76", "Терапия"_cp}, {" 11", "Гериатрия"_cp}, {"  2", "Акушерство и гинекология"_cp}}},
  };
  return t;
}
// The group and name of a worker speciality written as `p`; false when it is tied to no age.
bool ageSpeciality(const S& p, AgeGroup& group, S& name) {
  // The match is exact, blanks included: " 76" is found and "76" is not. On false, group and name
  // keep whatever they held, so the caller must not read them.
  for (const auto& row : ageSpecialities())
    for (const auto& s : row.specs)
      if (p == s.code) {
        group = row.group;
        name = std::string(s.name);
        return true;
      }
  return false;
}

// The rules of a worker's speciality against the patient's age: codes for the appeal, dispensary
// and other service-record columns of receive months from 202308, and the code otherwise.
struct AgeRule {
  // Indexed by the result of ageColumn, 0 to 2; a result of −1 takes `otherwise` instead.
  int first[3];
  int otherwise;
};
constexpr AgeRule kChildrensForAdult{{1995, 1996, 2021}, 1794};
constexpr AgeRule kAdultsForChild{{1997, 1998, 2022}, 1795};
constexpr AgeRule kTherapyUnder15{{1999, 2000, 2023}, 1796};
constexpr AgeRule kGeriatricsUnder60{{2001, 2002, 2024}, 1797};
constexpr AgeRule kObstetricsForMan{{2003, 2004, 2025}, 1798};

struct WorkerCase {
  CheckEnv& e;
  S S_;       // "Mr_Usl_N=" + the field in quotes
  int blocks;
  // With one block the quoted field already shows everything. With several, the block's number and
  // text go in front, so that the message tells which worker is meant.
  S item(int k, const S& block) const {
    if (blocks == 1) return S_;
    return S("данные о мед.работнике № "_cp) + std::to_string(k) + ": '" + block + "'; " + S_;
  }
};

// The column of the age rules: 0 appeal, 1 dispensary, 2 another service record (DETAIL 3), −1
// the code of the second column.
int ageColumn(const CheckEnv& e) {
  // The order of the tests decides when several fields are filled: a record with both OBR_VIS and
  // DISP_TYP set gets column 0, the appeal column.
  if (before(e, "202308")) return -1;
  if (e.rec.inum("OBR_VIS") != 0) return 0;
  if (e.rec.inum("DISP_TYP") != 0) return 1;
  if (e.rec.inum("DETAIL") == 3) return 2;
  return -1;
}

// Reports at most one rule for a worker: the speciality selects a group, the record selects the
// column and the reference date, and the first matching age condition selects the rule. A
// speciality outside the table ends the check at once.
void checkWorkerAge(WorkerCase& w, const S& written, const S& item) {
  CheckEnv& e = w.e;
  // Before 202308 the code is compared exactly as written, so "76" without its leading blank
  // escapes the table. From 202308 it is trimmed and padded to three, and both spellings become "
  // 76".
  const S p = before(e, "202308") ? written : plat::padl(plat::alltrim(written), 3);
  AgeGroup group;
  S name;
  if (!ageSpeciality(p, group, name)) return;
  const int column = ageColumn(e);
  // The age is taken at DATE_POST when one of the three columns applies and at DATE_BEG otherwise.
  // The message below must name the same date.
  const Date ref = column >= 0 ? e.rec.date("DATE_POST") : e.rec.date("DATE_BEG");
  const int age = rc::FCALAGE(e.rec.date("DATE"), ref);
  const AgeRule* rule = nullptr;
  if (age >= 18 && group == AgeGroup::Children) {
    rule = &kChildrensForAdult;
  } else if (age < 18 && group == AgeGroup::Adult) {
    // An adult speciality for a child is accepted when DISP_TYP is 2 or 7 and the DOC row of
    // COD_SPEC has TYPED 0. The start value −1 means that a missing DOC row gives no such
    // exemption.
    const int disp = e.rec.inum("DISP_TYP");
    int typed = -1;
    withRow(e, "DOC", str(e.rec.inum("COD_SPEC"), 4),
            [&](plat::db::WorkArea& d) { typed = fint(d, "TYPED"); });
    if (!((disp == 2 || disp == 7) && typed == 0)) rule = &kAdultsForChild;
  } else if (age < 15 && p == " 76") {
    rule = &kTherapyUnder15;
  } else if (age < 60 && p == " 11") {
    rule = &kGeriatricsUnder60;
  } else if (age >= 1 && p == "  2" && e.rec.inum("SEX") == 1) {
    rule = &kObstetricsForMan;
  }
  if (!rule) return;
  const S when = column >= 0 ? ", Date_Post=" + e.rec.date("DATE_POST").dtoc()
                             : ", Date_Beg=" + e.rec.date("DATE_BEG").dtoc();
  // Example: a patient aged 14 with speciality " 76" in a dispensary record (OBR_VIS 0) of month
  // 202308 gets column 1 of kTherapyUnder15, code 2000. In month 202307 the column is −1 and the
  // code is 1796.
  e.add(column >= 0 ? rule->first[column] : rule->otherwise,
        "(PrVs=" + p + " " + quoted(name) + when + "; " + item + ")");
}

// The three tags are checked independently, so one block can give an error for its number, its
// speciality and its personal number together. An empty block gives just 1724.
void checkWorkerBlock(WorkerCase& w, int k, const S& block) {
  CheckEnv& e = w.e;
  if (block.empty()) {
    e.add(1724, "(" + w.S_ + ")");
    return;
  }
  const S item = w.item(k, block);
  // the worker's number in the list
  if (!hasTag(block, "MR_N")) {
    e.add(1717, "(" + item + ")");
  } else {
    const S n = tagValue(block, "MR_N");
    // The order of the tests matters: the limit of nine characters keeps std::stol within a 32-bit
    // long. The number must equal the block's place counted from 1, so a second block that says 1
    // is reported.
    if (!rc::DIGNAME(n) || n.size() > 9 || std::stol(n) != k) e.add(1716, "(Mr_N=" + n + "; " + item + ")");
  }
  // the worker's speciality
  if (!hasTag(block, "PRVS")) {
    e.add(1719, "(" + item + ")");
  } else {
    const S p = tagValue(block, "PRVS");
    const S digits = plat::alltrim(p);
    // The length and digit tests come before std::stoi, and the table is looked for before it is
    // searched. The age rules run just for a speciality that V021 accepts at the look-up date, so
    // a wrong code is not reported twice.
    if (p.size() > 3 || !rc::DIGNAME(digits) || !e.ws.find("V021") ||
        !rc::FSEEKV021(std::stoi(digits), lookupDate(e)))
      e.add(1718, "(PrVs=" + p + "; " + item + ")");
    else
      checkWorkerAge(w, p, item);
  }
  // the worker's personal number
  if (!hasTag(block, "CODE_MD")) {
    e.add(1723, "(" + item + ")");
    return;
  }
  const S c = tagValue(block, "CODE_MD");
  S number;
  // Up to 202204 the value must start with "s", and what follows is the number; without the prefix
  // the check stops at 1720. From 202205 dashes and blanks are dropped instead, so "123-456-789
  // 00" is checked as "12345678900".
  if (before(e, "202205")) {
    if (c.compare(0, 1, "s") != 0) {
      e.add(1720, "(Code_Md=" + c + "'; " + item + ")");
      return;
    }
    number = c.substr(1);
  } else {
    for (char ch : c)
      if (ch != '-' && ch != ' ') number += ch;
  }
  // CHECKPF_ is asked only about a number that FPERS_NUM_ accepted, so one value gives 1721 or
  // 1722 but not both.
  if (!rc::FPERS_NUM_(number))
    e.add(1721, "(Code_Md=" + c + "; " + item + ")");
  else if (!rc::CHECKPF_(number))
    e.add(1722, "(Code_Md=" + c + "; " + item + ")");
}

// ---- the devices --------------------------------------------------------------------------------

// The first service of the record that needs a device (V036 PARAMETER 1 or 3), in a high-tech file.
S deviceService(CheckEnv& e) {
  // An empty result means that no device is called for, either because the file is not high-tech
  // or because no service has such a V036 row. PCHMED_DEV decides from this whether MED_DEV must
  // be filled or must be empty.
  if (!highTechFile(e)) return {};
  const S list = e.rec.trim("MEDUS_ID") + "_" + e.rec.trim("VID_VME");
  for (const rc::CodeCount& c : rc::FSTR2MAS4(list)) {
    int parameter = 0;
    // onRow fills `parameter` before the second half of the condition reads it. A code without a
    // row leaves it 0 and the search goes on with the next service.
    if (onRow(e, "V036", plat::padr(c.code, 16),
              [&](plat::db::WorkArea& t) { parameter = fint(t, "PARAMETER"); }) &&
        (parameter == 1 || parameter == 3))
      return c.code;
  }
  return {};
}

// ---- the drugs ---------------------------------------------------------------------------------

bool rehabilitation(CheckEnv& e, bool weightRule) {
  // In the new period the field REAB decides for both rules. Before it the parameter text decides,
  // and the rules differ: "{REABIL=2}" counts as rehabilitation for the drug rule but not for the
  // weight rule, which wants exactly 1.
  if (newDrugPeriod(e.rcx)) return e.rec.inum("REAB") == 1;
  return holds(e.rx.CPARAM_EX, weightRule ? "{REABIL=1}" : "{REABIL=");
}

// An "stt5" anywhere in the text cancels the criterion, even beside another one: "stt2" passes,
// while a text holding both "stt2" and "stt5" does not.
bool sttCriterion(const CheckEnv& e) {
  const S crit = e.rec.text("CRIT_EX");
  return holds(crit, "stt") && !holds(crit, "stt5");
}

}  // namespace

bool newDrugPeriod(const ReceiveContext& rcx) {
  return rcx.CYEARMONTH >= "202407" || (rcx.CYEARMONTH == "202406" && rcx.LFILE_KORR);
}

// Does not look at USL_OK, despite the name: PCHWEI tests it before the call and PCHHLEK_PR after
// it. A further caller has to do the same.
bool covidHospitalCase(CheckEnv& e, const Date& ageDate, bool weightRule) {
  if (!highTechFile(e)) return false;
  const S mkb = e.rec.text("COD_MKB");
  // Only the first five characters are compared, so longer codes that begin with U07.1 or U07.2
  // count too.
  if (mkb.compare(0, 5, "U07.1") != 0 && mkb.compare(0, 5, "U07.2") != 0) return false;
  if (rehabilitation(e, weightRule)) return false;
  if (rc::FCALAGE(e.rec.date("DATE"), ageDate) < 18) return false;
  const S mkb1 = e.rec.text("COD_MKB1");
  // These are searches in the whole text, not at its start: a Latin "O" at any place in COD_MKB1
  // excludes the case.
  return !holds(mkb1, "O") && !holds(mkb1, "Z34") && !holds(mkb1, "Z35");
}

// An empty field is tested for whether it had to be filled. A filled one is first tested for
// whether it may be there at all, and its blocks are read only when no such objection applies.
void PCHMR_USL_N(CheckEnv& e, std::string_view) {
  const S value = e.rec.trim("MR_USL_N");
  const int disp = e.rec.inum("DISP_TYP"), detail = e.rec.inum("DETAIL");
  const bool refused = e.rec.inum("P_OTK") == 1;
  const bool noServices = e.rec.trim("MEDUS_ID").empty() && e.rec.trim("VID_VME").empty();
  if (value.empty()) {
    // The dispensary rule comes first: DISP_TYP 1 with DETAIL 3 and no refusal gives 1727 even in
    // a high-tech file with services. The second rule is reached only when the first does not
    // apply.
    if (disp != 0 && detail != 0 && detail != 2 && !refused)
      e.add(1727);
    else if (highTechFile(e) && !noServices)
      e.add(1825, serviceFields(e));
    return;
  }
  const S s = "Mr_Usl_N=" + quoted(value);
  const TagBlocks b = readBlocks(value, "MR_USL_N");
  // One code at most is given for the field as a whole. A refused service or a record without
  // services is reported before the tags are looked at, so their layout does not matter in those
  // cases.
  if (disp != 0 && detail == 0 && refused) {
    e.add(1725, "(Medus_Id=\"\", Vid_Vme=\"\", " + s + ")");
  } else if (disp != 0 && detail != 0 && refused) {
    e.add(1726, "(" + s + ")");
  } else if (highTechFile(e) && noServices) {
    e.add(1792, "(" + s + ")");
  } else if (!b.wellFormed()) {
    e.add(1724, "(" + s + ")");
  } else {
    WorkerCase w{e, s, int(b.values.size())};
    // Workers are counted from 1, because checkWorkerBlock compares this number with MR_N.
    for (size_t k = 0; k < b.values.size(); ++k) checkWorkerBlock(w, int(k) + 1, b.values[k]);
  }
}

void PCHMED_DEV(CheckEnv& e, std::string_view) {
  const S value = e.rec.trim("MED_DEV");
  const S device = deviceService(e);
  const S m = serviceFields(e);
  // The field and the need for a device must agree: a device service with an empty field gives
  // 1826, a filled field without such a service gives 1822, and if both are absent nothing is
  // reported.
  if (value.empty()) {
    if (!device.empty())
      e.add(1826, "(" + device +
                      S(" - услуга, входящая в справочник V036 и для которой Parameter=1 или Parameter=3)"_cp) +
                      m);
    return;
  }
  const S s = "Med_Dev=" + quoted(value);
  if (device.empty()) {
    e.add(1822, "(" + s + ")" + m);
    return;
  }
  const TagBlocks b = readBlocks(value, "MED_DEV");
  if (!b.sound()) {
    e.add(1805, "(" + s + ")");
    return;
  }
  const S c2 = cym2(e);
  const int place = e.rec.inum("PLACE");
  // For these places the period shrinks to one day, so DATE_MED must equal that day. The switch to
  // one day follows the period check's month, while the choice between VISIT_DATE and DATE_END
  // follows the receive month; the two can differ.
  const bool oneDay = c2 >= "202205" && (place == 1 || place == 2);
  const Date first = oneDay ? (before(e, "202308") ? e.rec.date("VISIT_DATE") : e.rec.date("DATE_END"))
                            : e.rec.date("DATE_BEG");
  const Date last = oneDay ? first : e.rec.date("DATE_END");
  for (size_t k = 0; k < b.values.size(); ++k) {
    const S& block = b.values[k];
    const S item = b.values.size() == 1
                       ? s
                       : std::to_string(k + 1) + S(" элемент в MED_DEV "_cp) + quoted(block) + "; " + s;
    if (!hasTag(block, "DATE_MED")) {
      e.add(1801, "(" + item + ")");
    } else {
      S text;
      for (char ch : tagValue(block, "DATE_MED"))
        if (ch != '-') text += ch;
      const Date d = xmlDate(tagValue(block, "DATE_MED"));
      // Both bounds are inclusive. An unreadable date gets the same code 1800, but without the
      // explanation of the period, which would not fit it.
      if (d.empty() || d < first || last < d)
        e.add(1800, (d.empty() ? S() : S(": дата д.б. не больше даты окончания лечения случая (даты посещения) и не меньше даты начала лечения случая (даты посещения) "_cp)) +
                        "(Date_Med=" + text + "; " + item + ")");
    }
    if (!hasTag(block, "CODE_MEDDEV")) {
      e.add(1803, "(" + item + ")");
    } else {
      const S code = tagValue(block, "CODE_MEDDEV");
      // The code must be at most six digits and have a GMDN row under its value padded on the left
      // to six. From period month 202210 a row with ACTUAL 0 is refused as well; before that its
      // mere presence is enough.
      bool ok = code.size() <= 6 && rc::DIGNAME(code);
      if (ok) {
        int actual = -1;
        ok = onRow(e, "GMDN", plat::padl(code, 6), [&](plat::db::WorkArea& t) { actual = fint(t, "ACTUAL"); });
        if (ok && c2 >= "202210" && actual == 0) ok = false;
      }
      if (!ok) e.add(1802, "(Code_MedDev=" + code + "; " + item + ")");
    }
    if (!hasTag(block, "NUMBER_SER")) e.add(1804, "(" + item + ")");
  }
}

void PCHWEI(CheckEnv& e) {
  // Cheap tests come first: a weight that is filled, or a month before the new period, ends the
  // check without looking at the case. The age is taken at DATE_BEG.
  if (e.rec.num("WEI") != 0 || !newDrugPeriod(e.rcx)) return;
  if (e.rec.inum("USL_OK") != 1 || !sttCriterion(e)) return;
  if (covidHospitalCase(e, e.rec.date("DATE_BEG"), true)) e.add(2149);
}

void PCHLEK_DOSE(CheckEnv& e, std::string_view drugBlock) {
  const S block(drugBlock);
  const TagBlocks b = readBlocks(block, "LEK_DOSE");
  // A drug block without any LEK_DOSE tag is accepted silently here. Whether a missing dose is an
  // error depends on the scheme, which PCHHLEK_PR knows and reports as 1812.
  if (!b.opens && !b.closes) return;
  if (!b.sound()) {
    e.add(1815, "(Lek_Pr=" + quoted(block) + ")");
    return;
  }
  // From period month 202402 the rules tighten in two places: a way of administration needs a
  // filled PARENT and is reported as 2040 instead of 1820, and a zero COL_INJ is reported as 2041.
  const bool late = cym2(e) >= "202402";
  for (const S& dose : b.values) {
    const S l = "(Lek_Dose=" + quoted(dose) + ")";
    if (!hasTag(dose, "ED_IZM")) {
      e.add(1817, l);
    } else {
      const S v = tagValue(dose, "ED_IZM");
      // The empty block is enough because only the presence of the UNITS row counts.
      if (v.size() > 3 || !onRow(e, "UNITS", plat::padr(v, 3), [](plat::db::WorkArea&) {}))
        e.add(1816, "(Ed_Izm=" + v + "); " + l);
    }
    if (!hasTag(dose, "DOSE_INJ")) e.add(1818, l);
    if (!hasTag(dose, "METHOD_INJ")) {
      e.add(1819, l);
    } else {
      const S v = tagValue(dose, "METHOD_INJ");
      bool ok = v.size() <= 3;
      S parent;
      // `parent` stays empty when no row is found, but `ok` is then false already, so the PARENT
      // test adds nothing for a missing row.
      if (ok) ok = onRow(e, "PVLP", plat::padr(v, 3), [&](plat::db::WorkArea& t) { parent = plat::rtrim(ftext(t, "PARENT")); });
      if (ok && late && parent.empty()) ok = false;
      if (!ok) e.add(late ? 2040 : 1820, "(Method_Inj=" + v + "); " + l);
    }
    // std::atof gives 0 for text that does not start with a number, so unreadable counts fall
    // under 2041 together with a real zero.
    if (!hasTag(dose, "COL_INJ"))
      e.add(1821, l);
    else if (late && std::atof(tagValue(dose, "COL_INJ").c_str()) == 0)
      e.add(2041, l);
  }
}

// Works in two separate halves. A filled drug list is checked block by block and the method
// returns; an empty one leads to the question whether this case had to have drugs at all.
void PCHHLEK_PR(CheckEnv& e) {
  const S t = UNLEK_PR(e);
  const int uslOk = e.rec.inum("USL_OK");
  if (!t.empty()) {
    const TagBlocks b = readBlocks(t, "LEK_PR");
    if (!b.sound()) {
      e.add(1813, "(Lek_Pr=" + quoted(t) + ")");
      return;
    }
    const Date date = lookupDate(e);
    for (const S& block : b.values) {
      const S l = "(Lek_Pr=" + quoted(block) + ")";
      if (!hasTag(block, "DATA_INJ")) {
        e.add(1807, l);
      } else {
        S text;
        for (char ch : tagValue(block, "DATA_INJ"))
          if (ch != '-') text += ch;
        const Date d = xmlDate(tagValue(block, "DATA_INJ"));
        bool bad = d.empty();
        // With USL_OK 1 the injection date must lie within DATE_BEG and DATE_END, both included.
        // With USL_OK 3 only the lower bound DATE_POST holds. For other values a readable date is
        // enough.
        if (!bad && uslOk == 1) bad = e.rec.date("DATE_END") < d || d < e.rec.date("DATE_BEG");
        if (!bad && uslOk == 3) bad = d < e.rec.date("DATE_POST");
        if (bad)
          e.add(1806, (d.empty() ? S()
                       : uslOk == 1 ? S(": дата д.б. не больше даты окончания лечения случая и не меньше даты начала лечения случая"_cp)
                                    : S(": дата д.б. не меньше даты начала лечения зак. случая"_cp)) +
                          "(Data_Inj=" + text + "); " + l);
      }
      // The drug and its dose become compulsory only when the scheme has a V032 row and the V031
      // group named by the last character of its code has MANINDMNN 1. Without CODE_SH, or without
      // the group row, both flags leave them optional.
      bool scheme = false, mnnRequired = false;
      if (!hasTag(block, "CODE_SH")) {
        e.add(1808, l);
      } else {
        const S c = tagValue(block, "CODE_SH");
        scheme = c.size() <= 5 && onRow(e, "V032", plat::padr(c, 5), [](plat::db::WorkArea&) {});
        if (!scheme)
          e.add(1809, "(Code_Sh=" + c + "); " + l);
        else
          onRow(e, "V031", c.substr(c.size() - 1),
                [&](plat::db::WorkArea& g) { mnnRequired = fint(g, "MANINDMNN") == 1; });
      }
      const bool drugNeeded = scheme && mnnRequired;
      if (!hasTag(block, "REGNUM")) {
        if (drugNeeded) e.add(1811, l);
      } else {
        const S r = tagValue(block, "REGNUM");
        // A drug code that is present is checked even where it was not compulsory. It is looked up
        // as of the case's end date, not of the injection date.
        if (r.size() > 6 || !e.ws.find("N020") || !rc::FSEEKN020("N020", r, "ID_LEKP", date))
          e.add(1810, l);
      }
      if (hasTag(block, "LEK_DOSE"))
        PCHLEK_DOSE(e, block);
      else if (drugNeeded)
        e.add(1812, l);
    }
    return;
  }
  const bool appeal = !before(e, "202308") && e.rec.inum("OBR_VIS") != 0;
  // An appeal takes the patient's age at DATE_POST, other records at DATE_BEG, so a patient who
  // turns 18 in between is judged differently.
  const Date ageDate = appeal ? e.rec.date("DATE_POST") : e.rec.date("DATE_BEG");
  if (!covidHospitalCase(e, ageDate, false)) return;
  const S c2 = cym2(e);
  const S pcel = e.rec.trim("P_CEL");
  const bool hospital = uslOk == 1 && sttCriterion(e);
  const bool outpatient = c2 >= "202203" && uslOk == 3 && e.rec.inum("PLACE") != 10 &&
                          ((e.rec.inum("IDSP") == 29 && e.rec.inum("FOR_POM") == 3) ||
                           pcel == "1.0" || pcel == "3.0");
  if (!hospital && !outpatient) return;
  const bool late = newDrugPeriod(e.rcx);
  // The appeal is tested first. An appeal of receive month 202407 gives 2148 and one of 202405
  // gives 2005. Code 1814 can be reached by hospital cases alone, because the outpatient condition
  // already requires period month 202203.
  if (appeal)
    e.add(late ? 2148 : 2005);
  else if (late)
    e.add(2147);
  else if (c2 >= "202203")
    e.add(1858);
  else
    e.add(1814);
}

RVMO_CHECK_FAMILY(workers)
RVMO_REGISTER_CHECK(PCHMR_USL_N, [](CheckEnv& e, const Args& a) {
  // The month argument may be left out; the check then gets an empty text. Results travel through
  // the record's errors, hence the empty Value.
  PCHMR_USL_N(e, a.empty() ? std::string() : a[0].text());
  return Value();
});
RVMO_REGISTER_CHECK(PCHMED_DEV, [](CheckEnv& e, const Args& a) {
  PCHMED_DEV(e, a.empty() ? std::string() : a[0].text());
  return Value();
});
RVMO_REGISTER_CHECK(PCHWEI, [](CheckEnv& e, const Args&) {
  PCHWEI(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHHLEK_PR, [](CheckEnv& e, const Args&) {
  PCHHLEK_PR(e);
  return Value();
});

}  // namespace chk
