// checks/onco.cpp: the malignancy test, the oncology-services text, the test and drug rules of a
// period, and the checks of the suspicion flag, the case block with its tests and
// contraindications, the referrals and the consilia, registered for steps 1 and 38.
#include "checks/onco.hpp"

#include <string>

#include "checks/tags.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
std::string quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }
std::string dsOnkText(const CheckEnv& e) { return std::to_string(e.rec.inum("DS_ONK")); }
bool dispensary(const CheckEnv& e) { return e.rec.inum("DISP_TYP") != 0; }
bool hmp(const CheckEnv& e) { return e.rec.num("HMP_ID") != 0; }
bool oneOf(const std::string& v, std::initializer_list<const char*> set) {
  for (const char* s : set)
    if (v == s) return true;
  return false;
}

// The old period of the oncology rules: receive months up to 202405, or 202406 outside a
// correction file.
bool oldPeriod(const CheckEnv& e) {
  // For 202406 the kind of file decides: a correction file already follows the new rules, another
  // file still follows the old ones.
  const std::string& rm = e.rcx.CYEARMONTH;
  return rm <= "202405" || (rm == "202406" && !e.rcx.LFILE_KORR);
}
bool rehabilitation(const CheckEnv& e) {
  // The source of the answer changes with the period: before, a mark in the parameters CPARAM_EX;
  // after, the record's own REAB field.
  return oldPeriod(e) ? plat::at("{REABIL=", e.rx.CPARAM_EX) > 0 : e.rec.inum("REAB") == 1;
}
// The end of the case a date inside a block must not pass: the visit date on places 1 and 2 where
// `visitDateRule` holds, else DATE_END.
Date caseEnd(const CheckEnv& e, bool visitDateRule) {
  // Callers decide by month whether the visit date applies, and their months differ: PCHB_DIAG
  // sets only an upper limit, while PCHB_PROT and PCHCONS also set a lower one.
  const int place = e.rec.inum("PLACE");
  if (visitDateRule && (place == 1 || place == 2)) return e.rec.date("VISIT_DATE");
  return e.rec.date("DATE_END");
}

}  // namespace

bool dsOnko(std::string_view d) {
  // Three groups of codes count: everything under C, D00 to D09, and D45 to D47. The last is
  // compared on the first three characters, so "D46.1" is accepted through "D46" and "D48" is not.
  if (!d.empty() && d[0] == 'C') return true;
  if (d.substr(0, 2) == "D0") return true;
  const std::string head(d.substr(0, 3));
  return head.size() == 3 && head >= "D45" && head <= "D47";
}

// ---- the services text ----------------------------------------------------------------------

std::string UNONK_USL(CheckEnv& e) {
  // The result is both returned and kept in CONK_USL, where measures looks for the service types.
  // It must therefore be made for the record before PCHONK_SL runs.
  std::string out;
  // The two sources differ only in how a field is tested and read, so those are passed in and the
  // joining is written once. The argument last is the highest continuation number to try.
  auto join = [&out](auto&& has, auto&& value, int last) {
    if (!has("ONK_USL")) return;
    out = value("ONK_USL");
    for (int i = 1; i <= last; ++i) {
      const std::string name = "ONK_USL" + std::to_string(i);
      // The first absent or blank continuation ends the text. If ONK_USL1 is blank, ONK_USL2 is
      // not read even when it is filled.
      if (!has(name)) break;
      const std::string v = value(name);
      if (v.empty()) break;
      out += v;
    }
  };
  if (e.rcx.CYEARMONTH >= "202501") {
    const std::string guid = e.rec.text("GUID1");
    e.withXsrc([&](plat::db::WorkArea& x) {
      x.setOrder(1);
      // The row's GUID1 is compared again after the search, so a row that is not exactly this
      // record's is not used. Without a match the text stays empty.
      if (!x.seekKey(guid) || x.get("GUID1").text() != guid) return;
      join([&](const std::string& f) { return x.fieldPos(f) > 0; },
           [&](const std::string& f) { return plat::rtrim(x.get(f).text()); }, 6);
    });
  } else {
    join([&](const std::string& f) { return e.rec.has(f); },
         [&](const std::string& f) { return e.rec.trim(f); }, 2);
  }
  // It is stored even when empty, so that the text of an earlier record does not remain for this
  // one.
  e.rx.CONK_USL = out;
  return out;
}

// ---- the test and drug rules --------------------------------------------------------------------

std::vector<TestRule> testRules(std::string_view cym2) {
  using V = std::vector<std::string>;
  // Every rule gets test type "2", so blocks with DIAG_TIP 1 cannot match one in PCHB_DIAG.
  auto rule = [](const char* code, V ds, const char* test, const char* result, V drugs) {
    TestRule r;
    r.code = code;
    r.diagnoses = std::move(ds);
    r.testCode = test;
    r.testType = "2";
    r.result = result;
    r.drugs = std::move(drugs);
    return r;
  };
  // Months before 202402 have no rules and get an empty table.
  std::vector<TestRule> rules;
  // From 202406 each rule names one drug; the earlier table groups several. Both tables use the
  // same codes for different rules: 002F.00.0560 is C50 here but C07, C08, C15, C16 and C54 below.
  // A code therefore means something only together with its month.
  if (cym2 >= std::string_view("202406")) {
    rules = {
        rule("002F.00.0560", {"C50"}, "1", "2", {"002474"}),
        rule("002F.00.0561", {"C34"}, "6", "13", {"000074"}),
        rule("002F.00.0562", {"C43"}, "2", "4", {"000527"}),
        rule("002F.00.0563", {"C34"}, "5", "11", {"000609"}),
        rule("002F.00.0564", {"C34", "C43"}, "2", "4", {"000700"}),
        rule("002F.00.0565", {"C43"}, "2", "4", {"001161"}),
        rule("002F.00.0566", {"C34"}, "6", "13", {"001203"}),
        rule("002F.00.0567", {"C50", "C18", "C19", "C20"}, "1", "1", {"001235"}),
        rule("002F.00.0568", {"C25", "C50", "C48.0", "C48.1", "C48.2", "C56", "C57", "C61"}, "12",
             "25", {"001614"}),
        rule("002F.00.0569", {"C34"}, "5", "11", {"001637"}),
        rule("002F.00.0570", {"C50"}, "1", "2", {"001646"}),
        rule("002F.00.0571", {"C18", "C19"}, "4", "10", {"001653"}),
        rule("002F.00.0572", {"C18", "C19", "C50"}, "1", "1", {"001705"}),
        rule("002F.00.0573", {"C50"}, "1", "2", {"001881"}),
        rule("002F.00.0574", {"C50"}, "12", "25", {"002963"}),
        rule("002F.00.0575", {"C50"}, "1", "2", {"002963"}),
        rule("002F.00.0576", {"C34", "C43"}, "2", "4", {"002117"}),
        rule("002F.00.0577", {"C07", "C08", "C15", "C16", "C18", "C19", "C50", "C54"}, "1", "1",
             {"002120"}),
        rule("002F.00.0578", {"C50"}, "1", "1", {"002121"}),
        rule("002F.00.0579", {"C34"}, "6", "13", {"002297"}),
    };
    // Two rules are replaced by position: index 1 is 002F.00.0561 and index 19 is 002F.00.0579.
    // Diagnosis and drug stay as they were, while test 6 with result 13 becomes test 13 with
    // result 27. Adding or moving rows above would make these indexes hit other rules.
    if (cym2 >= std::string_view("202504")) {
      rules[1] = rule("002F.00.0580", {"C34"}, "13", "27", {"000074"});
      rules[19] = rule("002F.00.0581", {"C34"}, "13", "27", {"002297"});
    }
  } else if (cym2 >= std::string_view("202402")) {
    rules = {
        rule("002F.00.0560", {"C07", "C08", "C15", "C16", "C54"}, "1", "1", {"002120"}),
        rule("002F.00.0561", {"C18", "C19"}, "1", "1", {"001235", "001705", "002120"}),
        rule("002F.00.0562", {"C18", "C19"}, "4", "10", {"001653"}),
        rule("002F.00.0563", {"C25", "C48.0", "C48.1", "C48.2", "C56", "C57", "C61"}, "12", "25",
             {"001614"}),
        rule("002F.00.0564", {"C34"}, "2", "4", {"000700", "002117"}),
        rule("002F.00.0565", {"C34"}, "5", "11", {"000609", "001637"}),
        rule("002F.00.0566", {"C34"}, "6", "13", {"000074", "001203", "002297"}),
        rule("002F.00.0567", {"C43"}, "2", "4", {"000527", "000700", "001161", "002117"}),
        rule("002F.00.0568", {"C20"}, "1", "1", {"001235"}),
        rule("002F.00.0569", {"C50"}, "1", "1", {"001235", "001705", "002120", "002121"}),
        rule("002F.00.0570", {"C50"}, "1", "2", {"001646", "001881", "002474", "002963"}),
        rule("002F.00.0571", {"C50"}, "12", "25", {"001614", "002963"}),
    };
    // Only this table gets the drug list as text, for example "{000700,002117}" for 002F.00.0564.
    for (TestRule& r : rules) {
      r.listText = "{";
      for (size_t i = 0; i < r.drugs.size(); ++i) r.listText += (i ? "," : "") + r.drugs[i];
      r.listText += "}";
    }
  }
  return rules;
}

// The ten elements are positional and ruleOf reads them back by the same indexes. A new field must
// be added to both functions in the same place.
plat::Value toValue(const TestRule& r) {
  auto texts = [](const std::vector<std::string>& v) {
    plat::Array a;
    for (const auto& s : v) a.push_back(Value(s));
    return Value::array(std::move(a));
  };
  return Value::array({Value(r.code), texts(r.diagnoses), Value(r.testCode), Value(r.testType),
                       Value(r.result), texts(r.drugs), Value(r.testFlag), Value(r.drugFlag),
                       Value(r.detail), Value(r.listText)});
}

TestRule ruleOf(const plat::Value& row) {
  // The row must have the ten elements toValue writes; they are read by index without a check of
  // the size.
  const plat::Array& a = row.items();
  auto texts = [](const Value& v) {
    std::vector<std::string> out;
    for (const Value& s : v.items()) out.push_back(s.text());
    return out;
  };
  TestRule r;
  r.code = a[0].text();
  r.diagnoses = texts(a[1]);
  r.testCode = a[2].text();
  r.testType = a[3].text();
  r.result = a[4].text();
  r.drugs = texts(a[5]);
  r.testFlag = a[6].logical();
  r.drugFlag = a[7].logical();
  r.detail = a[8].text();
  r.listText = a[9].text();
  return r;
}

bool ruleMatches(const TestRule& r, std::string_view diagnosis) {
  // A rule's diagnosis is a prefix: "C34" covers "C34.1", while "C48.0" does not cover "C48.3" or
  // the bare "C48".
  const std::string d = plat::rtrim(diagnosis);
  for (const std::string& p : r.diagnoses)
    if (d.compare(0, p.size(), p) == 0) return true;
  return false;
}

// ---- the suspicion flag ---------------------------------------------------------------------------

void PCHDS_ONK(CheckEnv& e) {
  // A zero flag needs no check. Otherwise the first matching case gives the only report, so DS_ONK
  // 2 on a record with DETAIL 3 gives 1507 and not 1237.
  const int ds = e.rec.inum("DS_ONK");
  if (ds == 0) return;
  const std::string d = "(Ds_Onk=" + dsOnkText(e) + ")";
  if (e.rec.inum("DETAIL") == 3)
    e.add(1507, d);
  else if (dispensary(e) && e.rec.inum("P_OTK") != 0)
    e.add(1508, d);
  else if (ds > 1)
    e.add(1237, d);
  else if (e.rx.LDN3 && plat::at("{DN_ONCO=1}", e.rx.CPARAM_EX) > 0)
    e.add(2255, d);
}

// ---- the case block ---------------------------------------------------------------------------------

namespace {

// This holds the texts for the reports of one case block: the trimmed field, the labelled
// quotation without brackets, and the same in brackets. Q puts one tag and its value in front of
// the quotation. PCHONK_SL fills it and hands it to each step.
struct CaseText {
  std::string text, S, B;
  std::string Q(std::string_view tag, std::string_view v) const {
    return "(" + std::string(tag) + "=" + quoted(v) + ", " + S + ")";
  }
};

// Step 1: the block's form, then the records that must not carry it; true ends the check.
bool caseBlockNotHere(CheckEnv& e, const CaseText& c) {
  // A wrong number of opening or closing tags is reported but does not end the step, so one of the
  // cases below may be reported as well. The cases exclude one another and the first that applies
  // wins.
  if (NUMAT("<ONK_SL>", c.text) != 1 || NUMAT("</ONK_SL>", c.text) != 1) e.add(1759, c.B);
  if (e.rcx.NVID == 4) {
    e.add(1380, c.B);
  } else if (dispensary(e)) {
    e.add(1245, c.B);
  } else if (e.rec.inum("DS_ONK") == 1 && !hmp(e)) {
    // A suspicion flag of 1 bars the case block only when HMP_ID is empty.
    e.add(1379, "(Ds_Onk=" + dsOnkText(e) + ", " + c.S + ")");
  } else if (rehabilitation(e)) {
    e.add(oldPeriod(e) ? 1314 : 2146, c.B);
  } else if (!e.rx.LDS_ONKO) {
    // The code is the same either way; for a COD_MKB starting with D70 the report also shows
    // COD_MKB1.
    if (e.rec.text("COD_MKB").compare(0, 3, "D70") == 0)
      e.add(1568, "(Cod_Mkb1=" + e.rec.trim("COD_MKB1") + "," + c.S + ")");
    else
      e.add(1568, c.B);
  } else {
    return false;
  }
  return true;
}

// Steps 2 to 4: the reason, the stage and, for a primary adult case, T, N and M.
void reasonAndStage(CheckEnv& e, const CaseText& c) {
  const std::string reason = tagValue(c.text, "DS1_T");
  // The reason is stored before it is tested, since measures reads it from CDS1_T. This step must
  // therefore run before measures.
  e.rx.CDS1_T = reason;
  if (reason.empty())
    e.add(1316, c.B);
  else if (!rc::FSEEKN018(reason))
    e.add(1315, c.Q("Ds1_T", reason));
  else if (e.rx.LDN3 && plat::at("{DN_ONCO=1}", e.rx.CPARAM_EX) > 0 && reason != "4")
    e.add(2257, c.Q("Ds1_T", reason));

  const std::string stage =
      rc::FCHTAG("ONK_SL", c.text, "STAD", 3, "N002", 3, "ID_ST", "DS_ST", 1250);
  // Whether an empty stage is a fault depends on the reason. With HMP_ID filled, an empty reason
  // or 0 to 2 requires the stage; otherwise an empty reason or 0 to 4 does. Reason "3" without a
  // stage thus gives 1381 on an ordinary record and nothing on one with HMP_ID.
  if (stage.empty()) {
    if (hmp(e)) {
      if (oneOf(reason, {"", "0", "1", "2"})) e.add(1513, c.Q("Ds1_T", reason));
    } else if (oneOf(reason, {"", "0", "1", "2", "3", "4"})) {
      e.add(1381, c.Q("Ds1_T", reason));
    }
  }
  // T, N and M are required only for reason "0" and an age of at least 18 at DATE_POST. At 17, or
  // with reason "1", they may be empty.
  const bool primaryAdult =
      reason == "0" && rc::FCALAGE(e.rec.date("DATE"), e.rec.date("DATE_POST")) >= 18;
  struct Tnm {
    const char *tag, *alias, *field, *diag;
    int invalid, missing;
  };
  // One row for each tag: the classifier and its two fields, then the code for an invalid value
  // and the code for a missing one.
  static const Tnm tnm[] = {{"ONK_T", "N003", "ID_T", "DS_T", 1252, 1382},
                            {"ONK_N", "N004", "ID_N", "DS_N", 1254, 1383},
                            {"ONK_M", "N005", "ID_M", "DS_M", 1256, 1384}};
  for (const Tnm& t : tnm) {
    const std::string v =
        rc::FCHTAG("ONK_SL", c.text, t.tag, 4, t.alias, 4, t.field, t.diag, t.invalid);
    if (v.empty() && primaryAdult) e.add(t.missing, c.Q("Ds1_T", reason));
  }
}

// Steps 5 to 7: metastases, radiation doses, and the weight, height and body surface of drug
// therapy.
void measures(CheckEnv& e, const CaseText& c) {
  // The reason comes from CDS1_T, set by reasonAndStage for the same record.
  const std::string& reason = e.rx.CDS1_T;
  const std::string mtstz = tagValue(c.text, "MTSTZ");
  if (!mtstz.empty()) {
    const std::string d = "(Mtstz=" + quoted(mtstz) + ", Ds1_T=" + quoted(reason) + ", " + c.S + ")";
    // A written MTSTZ belongs only to reasons 1 and 2, and there it must be "1". Leaving it out is
    // not a fault.
    if (reason != "1" && reason != "2")
      e.add(1258, d);
    else if (mtstz != "1")
      e.add(1655, d);
  }
  const std::string& usl = e.rx.CONK_USL;
  // The service types are found by searching the joined text for the whole tag, so the tag must be
  // written exactly in this form, without blanks.
  auto holds = [&usl](const char* t) { return usl.find(t) != std::string::npos; };
  // Type 4 counts both as radiation and as drug therapy, so such a record needs SOD and K_FR as
  // well as weight, height and body surface.
  const bool radiation = holds("<USL_TIP>3</USL_TIP>") || holds("<USL_TIP>4</USL_TIP>");
  const std::string sod = tagValue(c.text, "SOD"), kfr = tagValue(c.text, "K_FR");
  // Without radiation a written dose is the fault; with it, an absent one is.
  if (!radiation) {
    if (!sod.empty()) e.add(1259, c.Q("SOD", sod));
    if (!kfr.empty()) e.add(1386, c.Q("K_Fr", kfr));
  } else {
    if (sod.empty()) e.add(1260, c.B);
    if (kfr.empty()) e.add(1385, c.B);
  }
  const bool drugs = holds("<USL_TIP>2</USL_TIP>") || holds("<USL_TIP>4</USL_TIP>");
  struct Measure {
    const char *tag, *name;
    double limit;
    int tooBig, missing, missingWithBsa;
  };
  // The limit itself is already too big: a weight of 500 gives 1514 and 499.9 passes. The 0 in the
  // BSA row turns off the last branch, which asks for the other two measures when BSA is written.
  static const Measure ms[] = {{"WEI", "Wei", 500, 1514, 1454, 2124},
                               {"HEI", "Hei", 260, 1515, 1455, 2125},
                               {"BSA", "BSA", 6, 1516, 1456, 0}};
  // The tag counts, not its value, so an empty BSA element also makes weight and height required
  // from 202405.
  const bool bsaWritten = c.text.find("<BSA>") != std::string::npos;
  for (const Measure& m : ms) {
    const std::string v = tagValue(c.text, m.tag);
    if (!v.empty()) {
      if (plat::parseNumber(v) >= m.limit) e.add(m.tooBig, c.Q(m.name, v));
    } else if (drugs) {
      // Drug therapy is tested first, so a missing weight gives 1454 and not 2124 when both
      // branches would apply.
      e.add(m.missing, c.B);
    } else if (m.missingWithBsa && e.rx.CYM2 >= "202405" && bsaWritten) {
      e.add(m.missingWithBsa, c.B);
    }
  }
}

}  // namespace

void PCHONK_SL(CheckEnv& e, std::string_view month) {
  CaseText c;
  c.text = e.rec.trim("ONK_SL");
  // The rules of the period, afresh for the record. Only a record with a case block can flag them
  // (its tests, and the drugs of its services, which are checked only beside a case block), so a
  // record without one keeps an empty table: the reports come out the same.
  plat::Array rules;
  if (e.rx.CYM2 >= "202402" && !c.text.empty())
    for (const TestRule& r : testRules(e.rx.CYM2)) rules.push_back(toValue(r));
  // The table must be stored before PCHB_DIAG runs, because that check sets the flags in its rows.
  e.rx.ATESTREGNUM = Value::array(std::move(rules));
  c.S = "Onk_Sl=" + quoted(c.text);
  c.B = "(" + c.S + ")";
  if (!c.text.empty()) {
    // On a record that must not carry the block its contents are not checked, and the rules stay
    // without flags.
    if (caseBlockNotHere(e, c)) return;
    reasonAndStage(e, c);
    measures(e, c);
    PCHB_DIAG(e, c.text);
    PCHB_PROT(e, c.text, month);
    return;
  }
  // This repeats the cases of caseBlockNotHere in reverse: a missing block is a fault only where
  // none of them would refuse it. A change to one list of conditions must be made in the other
  // too.
  if (e.rcx.NVID != 4 && !dispensary(e) && !(e.rec.inum("DS_ONK") == 1 && !hmp(e)) &&
      !rehabilitation(e) && e.rx.LDS_ONKO)
    e.add(1569, "");
}

// ---- tests and contraindications ------------------------------------------------------------------

void PCHB_DIAG(CheckEnv& e, std::string_view text) {
  // The list is emptied before the first return, so a block without tests leaves no rows from an
  // earlier record.
  e.rx.AB_DIAG = Value::array();
  if (!hasTag(text, "B_DIAG")) return;
  const TagBlocks blocks = readBlocks(text, "B_DIAG");
  const std::string whole = "(Onk_Sl=" + quoted(text) + ")";
  if (!blocks.wellFormed()) {
    e.add(1273, whole);
    return;
  }
  const std::string& rm = e.rcx.CYEARMONTH;
  const std::string& cym2 = e.rx.CYM2;
  // The visit date is the limit only for receive months before 202308, and then only on places 1
  // and 2.
  const Date end = caseEnd(e, rm < "202308");
  for (const std::string& block : blocks.values) {
    if (block.empty()) {
      e.add(1273, whole);
      continue;
    }
    const std::string L = "(B_Diag=" + quoted(block) + ")";
    const std::string dateText = tagValue(block, "DIAG_DATE");
    if (dateText.empty()) {
      // A fault in the date does not end the block; its type, code and result are still checked.
      e.add(1387, L);
    } else {
      const Date d = xmlDate(dateText);
      if (d.empty())
        e.add(1317, L);
      else if (d > end || d.year() < 2000)
        e.add(1317, S("дата взятия материала для проведения диагностики д.б. не позднее даты "
                      "окончания лечения случая (даты посещения) "_cp) + L);
    }
    const std::string type = tagValue(block, "DIAG_TIP");
    // The type decides which classifiers apply, so without a valid one the rest of the block
    // cannot be checked.
    if (type.empty()) {
      e.add(1262, L);
      continue;
    }
    if (type != "1" && type != "2") {
      e.add(1261, L);
      continue;
    }
    // Type 1 uses N007, N008 and N009 by ID_MRF, type 2 uses N010, N011 and N012 by ID_IGH. The
    // choice holds for the code, the result and the last look-up.
    const bool histology = type == "1";
    const std::string code =
        histology ? rc::FCHTAG1("B_DIAG", block, "DIAG_CODE", 3, "N007", 2, "ID_MRF", 1263, 1265)
                  : rc::FCHTAG1("B_DIAG", block, "DIAG_CODE", 3, "N010", 2, "ID_IGH", 1264, 1265);
    // The codes 1263 to 1265 were already passed to FCHTAG1, so nothing is reported here; without
    // a code there is nothing to look up.
    if (code.empty()) continue;
    const std::string result = tagValue(block, "DIAG_RSLT");
    const std::string recResult = tagValue(block, "REC_RSLT");
    if (!result.empty()) {
      const bool valid =
          result.size() <= 3 &&
          (histology ? rc::FSEEKN008("N008", code, result, "ID_MRF", "ID_R_M", rc::DDATE_END)
                     : rc::FSEEKN008("N011", code, result, "ID_IGH", "ID_R_I", rc::DDATE_END));
      if (!valid) {
        // An invalid result is only reported. It must not reach AB_DIAG or the rules, so those are
        // in the branches after it.
        e.add(histology ? 1266 : 1267, L);
      } else if (cym2 >= "202406") {
        // The period decides how a valid result is kept. From 202406 it becomes a row {code, type,
        // result} in AB_DIAG; from 202402 to 202405 it flags the matching rules directly.
        e.rx.AB_DIAG.items().push_back(Value::array({Value(code), Value(type), Value(result)}));
      } else if (cym2 >= "202402") {
        // For COD_MKB C34.1, a block with DIAG_CODE 2, DIAG_TIP 2 and DIAG_RSLT 4 flags rule
        // 002F.00.0564 of the earlier table: "C34" is a prefix of the diagnosis, and code, type
        // and result are equal.
        for (Value& row : e.rx.ATESTREGNUM.items()) {
          TestRule r = ruleOf(row);
          // A rule flagged by an earlier block is passed over, so its detail keeps the text of the
          // first block that met it.
          if (r.testFlag || !ruleMatches(r, e.rec.text("COD_MKB"))) continue;
          if (r.testCode != code || r.testType != type || r.result != result) continue;
          r.testFlag = true;
          r.detail = L;
          // ruleOf gives a separate copy, so the changed rule has to be written back into the row
          // or the flag would be lost.
          row = toValue(r);
        }
      }
      // REC_RSLT must be "1" beside a result and empty without one. This is tested even when the
      // result itself was invalid.
      if (recResult != "1") e.add(1339, L);
    } else if (!recResult.empty()) {
      e.add(1388, L);
    }
    // The code is padded on the left to two places to form the key, so "2" is looked up as " 2".
    // This test does not depend on whether a result was given.
    const bool allowed =
        histology ? rc::FSEEKN009("N009", plat::padl(code, 2), "ID_MRF", "DS_MRF", rc::DDATE_END)
                  : rc::FSEEKN009("N012", plat::padl(code, 2), "ID_IGH", "DS_IGH", rc::DDATE_END);
    if (!allowed) e.add(histology ? 1276 : 1277, L);
  }
}

void PCHB_PROT(CheckEnv& e, std::string_view text, std::string_view) {
  // Only a block that writes the list is checked: most case blocks have no contraindications.
  if (!hasTag(text, "B_PROT")) return;
  const TagBlocks blocks = readBlocks(text, "B_PROT");
  const std::string whole = "(Onk_Sl=" + quoted(text) + ")";
  // A badly formed list is reported once for the whole text, since its blocks cannot be told apart
  // reliably. An empty block in a well-formed list is reported without stopping the others.
  if (!blocks.wellFormed()) {
    e.add(1274, whole);
    return;
  }
  const Date end =
      caseEnd(e, e.rx.CYM2 >= "202205" && e.rcx.CYEARMONTH < "202308");
  for (const std::string& block : blocks.values) {
    if (block.empty()) {
      e.add(1274, whole);
      continue;
    }
    const std::string L = "(B_Prot=" + quoted(block) + ")";
    // The returned value is not needed: the codes for its faults go in with the call, and the date
    // is checked whatever it gives.
    rc::FCHTAG1("B_PROT", block, "PROT", 1, "N001", 1, "ID_PROT", 1269, 1270);
    const std::string dateText = tagValue(block, "D_PROT");
    if (dateText.empty()) {
      e.add(1272, L);
      continue;
    }
    const Date d = xmlDate(dateText);
    if (d.empty())
      e.add(1271, L);
    else if (d > end || d.year() < 2000)
      e.add(1271, S("дата регистрации противопоказания или отказа д.б. не позднее даты окончания "
                    "лечения случая (даты посещения)"_cp) + L);
  }
}

// ---- referrals -------------------------------------------------------------------------------------

namespace {

// The case's bounds for a date of a referral or an injection: on places 1 and 2 from `CYM2`
// 202205 both bounds are DATE_END (receive months from 202308) or VISIT_DATE (before), else
// DATE_BEG to DATE_END.
std::pair<Date, Date> caseBounds(const CheckEnv& e) {
  const int place = e.rec.inum("PLACE");
  if (e.rx.CYM2 >= "202205" && (place == 1 || place == 2)) {
    const Date d = e.rec.date(e.rcx.CYEARMONTH >= "202308" ? "DATE_END" : "VISIT_DATE");
    // With both bounds on the same day the referral date must be exactly that day.
    return {d, d};
  }
  return {e.rec.date("DATE_BEG"), e.rec.date("DATE_END")};
}

bool inRegister(CheckEnv& e, const std::string& alias, const std::string& code) {
  auto* t = e.ws.find(alias);
  // A register that is not open counts as not holding the code, so referral reports 1312 for the
  // MO.
  if (!t) return false;
  plat::db::PositionGuard g(*t);
  t->setOrder(1);
  // The found code is compared again as a whole, so a longer code that merely begins with the one
  // sought is not accepted.
  return t->seekKey(code) && plat::rtrim(t->get("MCOD").text()) == code;
}

void referral(CheckEnv& e, const std::string& block) {
  const std::string L = "(Napr=" + quoted(block) + ")";
  const std::string dateText = tagValue(block, "NAPR_DATE");
  // The date stays empty when it is missing or cannot be read. The validity of the MO is then not
  // tested, because there is no day to test it for.
  Date date;
  if (dateText.empty()) {
    e.add(1279, L);
  } else {
    date = xmlDate(dateText);
    const auto [from, to] = caseBounds(e);
    if (date.empty())
      e.add(1278, L);
    else if (date < from || date > to)
      e.add(1278, S("дата направления  д.б. не больше даты окончания лечения случая (даты "
                    "посещения) и не меньше даты начала лечения случая (даты посещения) "_cp) + L);
  }
  const std::string mo = tagValue(block, "NAPR_MO");
  if (!mo.empty()) {
    const std::string reg = e.rcx.CYEARMONTH >= "202211" ? "F032" : "F003";
    std::string fault;
    // The first test asks whether the code exists, the second whether it was in force on the
    // referral date. Only one can set the fault, so there is at most one 1312 for a block. The
    // length test comes first and spares the look-up for codes not six characters long.
    if (mo.size() != 6 || !inRegister(e, reg, mo))
      fault = S("значение поля не найдено в справочнике "_cp) + reg + ".DBF";
    else if (!date.empty() && !rc::FSEEKF003(mo, date, reg))
      fault = S("в поле указан код недействующей на дату направления МО в соответствии со "
                "справочником "_cp) + reg;
    if (!fault.empty()) e.add(1312, fault + " " + L);
  }
  const std::string kind = tagValue(block, "NAPR_V");
  // The rules for method and service depend on the kind, so an empty or unknown one ends the
  // block.
  if (kind.empty()) {
    e.add(1281, L);
    return;
  }
  if (!rc::FSEEKV028(kind)) {
    e.add(1313, L);
    return;
  }
  const std::string method = tagValue(block, "MET_ISSL");
  // The method goes with kind 3 only: there it is required and must be in V029, while with other
  // kinds writing it is the fault.
  if (!method.empty()) {
    if (kind == "3" && !rc::FSEEKV029(method))
      e.add(1282, S("значение поля не соответствует классификатору V029 "_cp) + L);
    else if (kind != "3")
      e.add(1282, S("поле заполняется, если NAPR_V=3 "_cp) + L);
  } else if (kind == "3") {
    e.add(1283, L);
  }
  const std::string service = tagValue(block, "NAPR_USL");
  // Service and method must be both written or both absent. For kind 3 with a service but no
  // method, the method gives 1283 and the service 1284.
  if (!service.empty()) {
    if (!method.empty() && !rc::FSEEKV001(service))
      e.add(1284, S("значение поля не соответствует классификатору V001 "_cp) + L);
    else if (method.empty())
      e.add(1284, S("при отсутствии MET_ISSL поле NAPR_USL не заполняется "_cp) + L);
  } else if (!method.empty()) {
    e.add(1285, L);
  }
}

}  // namespace

void PCHNAPR(CheckEnv& e, std::string_view) {
  const std::string text = e.rec.trim("NAPR");
  if (text.empty()) return;
  const std::string s = "Napr=" + quoted(text);
  // Referrals need suspicion flag 1 or LDS_ONKO, and a dispensary record may not carry them in
  // either case. The blocks are not read when this fails.
  if ((e.rec.inum("DS_ONK") != 1 && !e.rx.LDS_ONKO) || dispensary(e)) {
    e.add(1581, "(Ds_Onk=" + dsOnkText(e) + ", " + s + ")");
    return;
  }
  const TagBlocks blocks = readBlocks(text, "NAPR");
  if (!blocks.wellFormed()) {
    e.add(1286, "(" + s + ")");
    return;
  }
  for (const std::string& block : blocks.values) {
    if (block.empty())
      e.add(1286, "(" + s + ")");
    else
      referral(e, block);
  }
}

// ---- consilia ----------------------------------------------------------------------------------------

void PCHCONS(CheckEnv& e, std::string_view) {
  const std::string text = e.rec.trim("CONS");
  const int ds = e.rec.inum("DS_ONK");
  if (text.empty()) {
    // Consilium data are required outside dispensary records when LDS_ONKO holds, or when the flag
    // is 1 and HMP_ID is filled. With flag 1 alone they may be left out.
    if (!dispensary(e) && ((ds == 1 && hmp(e)) || e.rx.LDS_ONKO))
      e.add(1567, "(Ds_Onk=" + dsOnkText(e) + ")");
    return;
  }
  const std::string s = "Cons=" + quoted(text);
  if (dispensary(e)) {
    e.add(1341, "(" + s + ")");
    return;
  }
  if (ds != 1 && !e.rx.LDS_ONKO) {
    e.add(1566, "(Ds_Onk=" + dsOnkText(e) + ", " + s + ")");
    return;
  }
  const TagBlocks blocks = readBlocks(text, "CONS");
  if (!blocks.wellFormed()) {
    e.add(1332, "(" + s + ")");
    return;
  }
  // The visit date applies here from CYM2 202204, one month earlier than in PCHB_PROT.
  const Date end = caseEnd(e, e.rx.CYM2 >= "202204" && e.rcx.CYEARMONTH < "202308");
  for (const std::string& block : blocks.values) {
    if (block.empty()) {
      e.add(1332, "(" + s + ")");
      continue;
    }
    const std::string L = "(Cons=" + quoted(block) + ")";
    const std::string p = rc::FCHTAG1("CONS", block, "PR_CONS", 1, "N019", 2, "ID_CONS", 1333, 1334);
    if (p.empty()) continue;
    // Values 1 to 3 go with a date: for them DT_CONS is required, while for other values a written
    // date is reported as 1378.
    const bool dated = oneOf(p, {"1", "2", "3"});
    // From 202404 speciality 3141 admits only the dated values. The check goes on after this
    // report, so a wrongly written date is reported too.
    if (e.rx.CYM2 >= "202404" && e.rec.inum("COD_SPEC") == 3141 && !dated) e.add(2107, L);
    const std::string dateText = tagValue(block, "DT_CONS");
    if (!dateText.empty()) {
      if (!dated) {
        e.add(1378, L);
      } else {
        const Date d = xmlDate(dateText);
        if (d.empty())
          e.add(1335, " " + L);
        else if (d > end || d.year() < 2017)
          e.add(1335, S("дата проведении консилиума д.б. не позднее даты окончания лечения случая "
                        "(даты посещения) и не ранее 2017 года"_cp) + " " + L);
      }
    } else if (dated) {
      e.add(1423, L);
    }
  }
}

// ---- registration ---------------------------------------------------------------------------------

RVMO_CHECK_FAMILY(onco)
RVMO_REGISTER_CHECK(FDS_ONKO, [](CheckEnv& e, const Args&) {
  return plat::Value(dsOnko(e.rec.text("COD_MKB")));
});
// Besides returning the text, this call sets CONK_USL for the later checks of the record.
RVMO_REGISTER_CHECK(UNONK_USL, [](CheckEnv& e, const Args&) { return Value(UNONK_USL(e)); });
RVMO_REGISTER_CHECK(PCHDS_ONK, [](CheckEnv& e, const Args&) {
  PCHDS_ONK(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHONK_SL, [](CheckEnv& e, const Args& a) {
  // The month argument may be left out and is then passed on as empty text. PCHB_DIAG and
  // PCHB_PROT have no entry of their own in this list; PCHONK_SL calls them.
  PCHONK_SL(e, a.empty() ? std::string() : a[0].text());
  return Value();
});
RVMO_REGISTER_CHECK(PCHNAPR, [](CheckEnv& e, const Args& a) {
  PCHNAPR(e, a.empty() ? std::string() : a[0].text());
  return Value();
});
RVMO_REGISTER_CHECK(PCHCONS, [](CheckEnv& e, const Args& a) {
  PCHCONS(e, a.empty() ? std::string() : a[0].text());
  return Value();
});

}  // namespace chk
