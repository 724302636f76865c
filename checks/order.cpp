// checks/order.cpp: the record steps 1 to 44 in their fixed order, with the names every step
// calls, the register-wide passes and the sums pass.
//
// Do not rearrange: later checks read what earlier ones publish, and the entries accumulate in
// this order in list 1 and in MEK. A name in the table below that nobody registered is a step not
// built yet; its call does nothing.
#include "checks/order.hpp"

#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace chk {

using plat::Value;
using namespace plat::text::literals;
namespace tx = plat;

// Pairs each name with the step it belongs to. The table is built once, on first use, and returned
// by reference. `runRecordSteps` does not walk it: it spells out its own calls, so a row added
// here does not make that function run the name. Several rows, such as `FVIPISKA`, `CHLPUFROM2`
// and the entries of `kPassesStep` and `kSumsStep`, have no call in `runRecordSteps`.
const std::vector<StepName>& orderOfSteps() {
  static const std::vector<StepName> steps = {
      {1, "UNONK_USL"}, {1, "FDS_ONKO"},
      {2, "RULE_SPECIALITY"}, {2, "RULE_MTR_CODES"}, {2, "RULE_HEADER"},
      {3, "RULE_BELONGING"},
      {4, "RULE_BED_CHAIN"}, {4, "RULE_LOOKUP_DATE"}, {4, "RULE_PERIOD"}, {4, "RULE_LEVEL"},
      {4, "PDEFLVL"}, {4, "FVIPISKA"}, {4, "FVISIT_NXT"}, {4, "FPR_NOV"},
      {5, "RULE_DISP_SETUP"}, {5, "PDEFDISP"}, {5, "PCHSG"},
      {6, "RULE_KSG_NOTE"}, {6, "PMEDUS_ID7"}, {6, "PMEDUS_ID1"}, {6, "PMEDUS_ID4"},
      {6, "PMEDUS_ID5"}, {6, "PMEDUS_ID6"}, {6, "PCHVID_VME"},
      {7, "PCHCRIT_EX"},
      {8, "RULE_EXAM_RIGHTS"},
      {9, "PCHDISPSPC"}, {9, "PCHKVAL"},
      {10, "RULE_MUT_FD"},
      {11, "CHOKATOG"}, {11, "PCHNAT_ADD"},
      {12, "FSTAC_ID"}, {12, "PCHECKSTAC"}, {12, "FSLUCH_VIP"}, {12, "RULE_SIZE_PRER"},
      {12, "PDEFUSLDIAL"}, {12, "PDEFVISOBR"},
      {13, "FCHECKPLAC"}, {13, "RULE_PURPOSE"},
      {14, "CHECKMKB"}, {14, "CHCROSSMKB"},
      {15, "PCHKPG_KSG"}, {15, "PCHMODEL_ID"}, {15, "RULE_KSG_CLEAR"},
      {16, "PCHVNOV_D"}, {16, "PCHVNOV_M"},
      {17, "RULE_REPRESENTATIVE"}, {17, "PCHECKFIO2"}, {17, "FCHECKSEX"},
      {17, "RULE_REPRESENTATIVE_AGE"}, {17, "PCHDOST"},
      {17, "PCHECKNOVOR"}, {17, "RULE_NOVOR"},
      {18, "RULE_BIRTH_DATE"},
      {19, "PCHOS_SLUCH"},
      {20, "FCHCOD_SMO"},
      {21, "_CHECKCDOC"}, {21, "_CHECKSDOC"}, {21, "_CHECKNDOC"}, {21, "_CHDOCDATE"},
      {21, "_CHDOCORG"},
      {22, "RULE_SNILS"}, {22, "CHSTRNUM"}, {22, "RULE_NHISTORY"}, {22, "RULE_HMP_FIELDS"},
      {23, "PCHNPR_MO"}, {23, "PCHNPR_DATE"}, {23, "PCHLPU_TO"}, {23, "PCHLPU_REF"},
      {23, "PCHPODR"}, {23, "PCHBED_DAY"},
      {24, "FDIALBED"}, {24, "RULE_SPECIALITY_AGES"}, {24, "PCHAGEDISP"}, {24, "RULE_IDDOCT"},
      {25, "CHVISIT_DATE"}, {25, "RULE_CASE_DATES"},
      {26, "PCHECKSP"}, {26, "RULE_UET"},
      {27, "PCHRSLT"}, {27, "PCHISHOD"}, {27, "RULE_RESULT"}, {27, "RULE_COD_PRER"},
      {28, "CHBED_REAN"}, {28, "CHTYP_VIPIS"}, {28, "FBED_SLUCH"}, {28, "RULE_BED_CARE"},
      {29, "PCHATTACH"}, {29, "CHLPUFROM2"}, {29, "RULE_CONSULT_RIGHTS"},
      {30, "RULE_TARIFFS"},
      {31, "CHLICENZ"},
      {32, "PCHVIDPOM"}, {32, "RULE_DATE_PAIRS"}, {32, "DEFSIZETAR"},
      {33, "PCHFOR_POM"}, {33, "CHDELETED"}, {33, "PCHSANK"}, {33, "PCHS_TIP"},
      {33, "RULE_OKATO_OMS"}, {33, "RULE_ACCOUNT"},
      {34, "PCHPR_NOV"}, {34, "PCHDEL_PREV"}, {34, "PCHTAREX"}, {34, "PCHGUID1"},
      {34, "PCHUIP"}, {34, "PCHGUID2"}, {34, "PCHGUID3"},
      {35, "PCHOBR_VIS"}, {35, "PCHVISIT_NXT"},
      {36, "PCHPR_D_N"}, {36, "PCHP_OTK"}, {36, "PCHDS1_PR"}, {36, "PCHNAZ"}, {36, "PCHTEL"},
      {36, "PCHVBR"}, {36, "PCHINV"},
      {37, "PCHP_PER"}, {37, "PCHNPL"}, {37, "PCHTAL_D"}, {37, "PCHTAL_P"}, {37, "PCHTAL_NUM"},
      {37, "PCHP_CEL"}, {37, "PCHDISP_ORG"}, {37, "PCHVB_P"}, {37, "PCHMSE"},
      {37, "PCHDISP_OUT"},
      {38, "PCHDS_ONK"}, {38, "PCHONK_SL"}, {38, "PCHNAPR"}, {38, "PCHONK_USL"},
      {38, "CHRES_DOSM"}, {38, "PCHCONS"}, {38, "PCHC_ZAB"},
      {39, "CHDATE_ACT"}, {39, "CHNUM_ACT"},
      {40, "PCHUSL_OK"}, {40, "PCHIDSP"}, {40, "PDRUG_MODE"},
      {41, "PCHMR_USL_N"}, {41, "PCHSTIMULQX"}, {41, "PCHWEI"}, {41, "PCHHLEK_PR"},
      {41, "PCHMED_DEV"},
      {42, "PCHREAB"}, {42, "PCHSOC"}, {42, "PCHUIDSPMO"},
      {43, "PCALKOEF2"}, {43, "CHFINANSPF"},
      {44, "RULE_HEADER_END"},
      {kPassesStep, "FDUBLGUID1"}, {kPassesStep, "FDUBLSTAC"}, {kPassesStep, "FCHECKDISP"},
      {kPassesStep, "FDUBLDISP"}, {kPassesStep, "FDUBLDISP9"},
      {kSumsStep, "PCALSUMSRC"}, {kSumsStep, "PSUMZAK2"}, {kSumsStep, "PSUMZAK"},
  };
  return steps;
}

// Takes the first six characters of the YYYYMMDD form, so 15 March 2024 gives "202403". An empty
// date gives an empty string, which `from` and `before` below treat differently.
std::string yearMonth(const plat::Date& d) {
  if (d.empty()) return {};
  return d.dtos().substr(0, 6);
}

namespace {

// Compares months as text, which matches calendar order because both sides are six digits with the
// year first. The switch month itself counts as reached. An empty month is refused, so an unknown
// month never turns a newer rule on.
bool from(const std::string& month, const char* switchMonth) {
  return !month.empty() && month >= switchMonth;
}
// Not the exact opposite of `from` for every input: an empty string sorts below any switch month,
// so an unknown month is true here and false there. Rules guarded by `before` therefore still run
// when the month is empty.
bool before(const std::string& month, const char* switchMonth) {
  return month < switchMonth;
}
// An unset mode becomes a default `Value`, so the steps that receive it as an argument get a value
// in either case.
Value modeValue(const ReceiveContext& r) { return r.mode ? Value(*r.mode) : Value(); }

// Step 6: the services, by the first branch that applies.
void services(CheckEnv& e) {
  auto& x = e.rx;
  auto& r = e.rec;
  const std::string& cm = x.caseMonth;
  int uslOk = r.inum("USL_OK"), place = r.inum("PLACE"), detail = r.inum("DETAIL");
  int dispTyp = r.inum("DISP_TYP");
  // True only for case months July to December 2022. Without the `from` test an empty month would
  // also pass the upper bound.
  bool cm2022 = from(cm, "202207") && cm <= "202212";
  // Two ways in: a hospital record (`USL_OK` 1 or 2, `NVID` up to 2) that is not flagged
  // `LDIALSLUCH`, or any record with `PLACE` 1 and `DETAIL` 3. The second way ignores `NVID` and
  // the flag. This branch must stay first, since a record may also satisfy a later one.
  if (((uslOk == 1 || uslOk == 2) && e.rcx.NVID <= 2 && !x.LDIALSLUCH) ||
      (place == 1 && detail == 3)) {
    // `DETAIL` 3 decides this even when the record came in through the hospital half of the
    // condition, so such a record takes neither the KSG nor the HMP mark below.
    bool bed = detail != 3;
    bool hmp = r.num("HMP_ID") != 0;
    // A result of 0 means the mark is absent from `CPARAM_EX`. When it is present, the record gets
    // neither `LKSG` nor the note, but still goes on to `PMEDUS_ID1` below.
    if (bed && !hmp && tx::at("{KPG=0}"_cp, x.CPARAM_EX) == 0) {
      x.LKSG = true;
      e.call("RULE_KSG_NOTE");
    } else if (bed && hmp) {
      x.LHMP = true;
    } else if (!bed && cm2022) {
      // Step 15 reads this flag: it lets a hospital record with `DETAIL` 3 reach the KSG checks.
      // For example, such a case in August 2022 gets it, while one in March 2023 goes to
      // `RULE_KSG_CLEAR`.
      x.LDIALKSG = true;
    }
    if (x.LHMP) {
      e.call("PMEDUS_ID7");
      e.call("PCHVID_VME", {5, cm});
    } else {
      e.call("PMEDUS_ID1");
      // The first argument of `PCHVID_VME` is a kind number chosen by the branch taken; here it is
      // 3 with `LDIAL` set and 2 otherwise.
      e.call("PCHVID_VME", {x.LDIAL ? 3 : 2, cm});
    }
  } else if (x.LTLT) {
    e.call("PMEDUS_ID4");
    e.call("PCHVID_VME", {3, cm});
  } else if (place == 7 && r.inum("OBR_VIS") != 1 && dispTyp == 0) {
    // Reached only with `PLACE` 7, `OBR_VIS` other than 1 and no `DISP_TYP`; a record failing any
    // of these falls through to the later branches.
    e.call("PMEDUS_ID5", {cm});
    e.call("PCHVID_VME", {4, cm});
  } else if (x.LEVAC) {
    e.call("PMEDUS_ID6");
    e.call("PCHVID_VME", {2, cm});
  } else if (from(cm, "202403") && dispTyp > 0) {
    // Shares `PMEDUS_ID6` with the `LEVAC` branch but passes kind 5 instead of 2. Before March
    // 2024 a record with a `DISP_TYP` goes to the last branch instead.
    e.call("PMEDUS_ID6");
    e.call("PCHVID_VME", {5, cm});
  } else {
    // The last branch has no `PMEDUS_ID` step of its own. `UNMEDUS_ID` returns a list, and any
    // content in it is reported as an entry; an empty list adds nothing.
    std::string list = UNMEDUS_ID(e);
    if (!list.empty()) {
      // `NVID` 1 has its own codes, 2054 from case month 202403 and 1627 before. Other values are
      // added to 1367, so `NVID` 2 gives 1369 and `NVID` 3 gives 1370.
      int code = e.rcx.NVID == 1 ? (from(cm, "202403") ? 2054 : 1627) : 1367 + e.rcx.NVID;
      e.add(code, std::string("(MedUs_Id="_cp) + std::string(list) + ")");
    }
    // The first flag that is set wins, so the order of the tests matters when a record carries
    // several. Kind stays 0 when none is set and `DISP_TYP` is not 0, and then `PCHVID_VME` is not
    // called at all.
    int kind = 0;
    if (x.LREABIL2) kind = 6;
    else if (x.LDN2) kind = 7;
    else if (x.LSCHOOL_DIAB) kind = 8;
    else if (x.LSCHOOL_OTHER) kind = 10;
    else if (x.LDN3) kind = 9;
    else if (dispTyp == 0) kind = x.LDIALSLUCH ? 5 : 1;
    if (kind) e.call("PCHVID_VME", {kind, cm});
  }
}

}  // namespace

// Runs one record through the steps. Results pass between steps through the shared record state
// `e.rx` and the `rc::` globals, so a call moved earlier may read a value not yet set. A foreign
// record leaves after step 3 with the result of `writeForeign`; a record without entries returns
// true; the others return the result of `recordTail`.
bool runRecordSteps(CheckEnv& e) {
  auto& x = e.rx;
  auto& r = e.rec;
  const auto& rcx = e.rcx;
  // This month comes from the receive context and switches whole rules on or off below.
  // `x.caseMonth` is a separate value, handed to many steps as an argument, and the two can differ
  // for the same record.
  const std::string& rm = rcx.CYEARMONTH;
  const Value mode = modeValue(rcx);

  // 1 (until the record's look-up date is known, the error look-up of a resubmission and the
  // classifiers see the last day of the receive month)
  rc::DDATE_END = rcx.lastDay;
  resetRecord(e);
  e.call("UNONK_USL");
  Value onko = e.call("FDS_ONKO");
  // The answer of `FDS_ONKO` is kept as a flag in the shared state, so it can be read after this
  // step.
  x.LDS_ONKO = onko.logical();
  // 2
  e.call("RULE_SPECIALITY");
  e.call("RULE_MTR_CODES");
  e.call("RULE_HEADER");
  // 3
  e.call("RULE_BELONGING");
  // `RULE_BELONGING` must run first, because this test reads the flag straight after it. None of
  // the later steps, including the closing ones, run for a foreign record.
  if (x.foreign) return writeForeign(e);
  // 4
  e.call("RULE_BED_CHAIN");
  e.call("RULE_LOOKUP_DATE");
  e.call("RULE_PERIOD");
  rc::DDATE_END = x.DDATE_END;  // the record's look-up date for the error look-up and classifiers
  e.call("RULE_LEVEL");
  // 5
  e.call("RULE_DISP_SETUP");
  e.call("PCHSG");
  // 6, 7
  services(e);
  e.call("PCHCRIT_EX");
  // 8, 9
  e.call("RULE_EXAM_RIGHTS");
  if (r.inum("DISP_TYP") != 0) e.call("PCHDISPSPC", {x.caseMonth});
  e.call("PCHKVAL", {x.qualification});
  // 10, 11
  e.call("RULE_MUT_FD");
  e.call("CHOKATOG");
  e.call("PCHNAT_ADD");
  // 12
  int uslOk = r.inum("USL_OK");
  // Also used at step 15, so both steps agree on what a hospital record is. Unlike the test in
  // `services`, it does not look at `LDIALSLUCH`.
  bool hospital = (uslOk == 1 || uslOk == 2) && rcx.NVID <= 2;
  if (hospital) {
    Value st = e.call("FSTAC_ID");
    // Must be stored before `PCHECKSTAC`, which receives it, and before step 15, where a stay type
    // of 0 sends the record to `RULE_KSG_CLEAR`.
    x.stayType = int(st.number());
    e.call("PCHECKSTAC", {x.stayType});
    e.call("RULE_SIZE_PRER");
  } else if (rcx.NVID == 1 && r.inum("PLACE") == 1 && x.LDIAL && r.inum("DETAIL") != 3 &&
             !tx::isBlank(r.text("GUID2"))) {
    // Needs `NVID` 1, `PLACE` 1, the `LDIAL` flag, a `DETAIL` other than 3 and a filled `GUID2`.
    // The hospital branch is tested first, so a hospital record does not come here.
    e.call("PDEFUSLDIAL");
  } else if (rcx.NVID == 1 && uslOk == 3 && r.inum("OBR_VIS") == 1 &&
             !tx::isBlank(r.text("GUID2"))) {
    e.call("PDEFVISOBR");
  }
  // 13: the purpose of the checks; the place rule may still make it "##"
  {
    // Padding to two characters lets a one-letter purpose match the two-character literals below,
    // which end in a space.
    std::string p = tx::padr(r.text("PURPOSE"), 2);
    int place = r.inum("PLACE");
    if ((place == 1 || place == 2) && p == "Д "_cp) p = "Л "_cp;
    // Published before `FCHECKPLAC` and `RULE_PURPOSE` run. Step 14 and later ones read the field
    // rather than the local copy, so they see any change made in between.
    x.purpose = p;
  }
  e.call("FCHECKPLAC");
  e.call("RULE_PURPOSE");
  // 14
  e.call("CHECKMKB", {0, "COD_MKB0", x.purpose});
  // The index runs one ahead of the field suffix from here on: 1 goes with `COD_MKB`, 2 with
  // `COD_MKB1` and 3 with `COD_MKB2`. The purpose passed is the one left by step 13.
  e.call("CHECKMKB", {1, "COD_MKB", x.purpose});
  e.call("CHECKMKB", {2, "COD_MKB1", x.purpose});
  e.call("CHECKMKB", {3, "COD_MKB2", x.purpose});
  e.call("CHCROSSMKB");
  // 15: the KSG checks for hospital records with a look-up date and a stay type, except
  // dialysis services outside a KSG; the driver's rule for those and for every other record
  if (hospital && !x.DDATE_END.empty() && x.stayType != 0 &&
      !(r.inum("DETAIL") == 3 && !x.LDIALKSG)) {
    e.call("PCHKPG_KSG", {x.stayType});
    e.call("PCHMODEL_ID");
  } else {
    // Also taken by a hospital record whose look-up date is empty or whose stay type is 0, not
    // only by records outside a hospital.
    e.call("RULE_KSG_CLEAR");
  }
  // 16
  e.call("PCHVNOV_D");
  e.call("PCHVNOV_M");
  // 17
  if (x.LPREDST) {
    // With a representative, the name, sex and `DOST_P` checks run on this branch and
    // `PCHECKNOVOR` closes it. The other branch passes false to `PCHECKFIO2`, checks `DOST` and
    // ends with `RULE_NOVOR`, so exactly one of the two newborn calls is made per record.
    e.call("RULE_REPRESENTATIVE");
    e.call("PCHECKFIO2", {true});
    e.call("FCHECKSEX", {r.get("SEX_P"), false});
    e.call("RULE_REPRESENTATIVE_AGE");
    e.call("PCHDOST", {"DOST_P"});
    e.call("PCHECKNOVOR");
  } else {
    e.call("PCHECKFIO2", {false});
    e.call("PCHDOST", {"DOST"});
    e.call("RULE_NOVOR");
  }
  // 18, 19
  e.call("RULE_BIRTH_DATE");
  e.call("PCHOS_SLUCH", {x.caseMonth});
  // 20
  if (x.periodValid) x.smo = e.call("FCHCOD_SMO", {x.DDATE_END.bom(), mode});
  // 21
  if (e.call("_CHECKCDOC").logical()) {
    // The remaining document checks run only when `_CHECKCDOC` answers true.
    e.call("_CHECKSDOC");
    e.call("_CHECKNDOC");
    // All four conditions must hold to leave out the date and issuer checks. An empty `CYM2` keeps
    // them on, because `from` is then false.
    bool skipDoc = from(x.CYM2, "202505") && rcx.LAUTO && rcx.modeIs("5") && !rcx.LMTR;
    if (!skipDoc) {
      e.call("_CHDOCDATE");
      e.call("_CHDOCORG");
    }
  }
  // 22
  e.call("RULE_SNILS");
  e.call("RULE_NHISTORY");
  e.call("RULE_HMP_FIELDS");
  // 23
  e.call("PCHNPR_MO");
  e.call("PCHNPR_DATE");
  e.call("PCHLPU_TO");
  e.call("PCHLPU_REF", {x.ONCO_DRUG, x.caseMonth});
  e.call("PCHPODR", {x.caseMonth});
  e.call("PCHBED_DAY");
  // 24 (the age check of a final examination record is the speciality block's last item)
  e.call("RULE_SPECIALITY_AGES");
  e.call("RULE_IDDOCT");
  // 25
  if (before(rm, "202308")) e.call("CHVISIT_DATE", {x.caseMonth, x.examKind, x.dispRole});
  e.call("RULE_CASE_DATES");
  // 26
  e.call("PCHECKSP");
  e.call("RULE_UET");
  // 27
  e.call("PCHRSLT", {x.caseMonth, x.dispRole});
  e.call("PCHISHOD", {x.caseMonth, x.dispRole, x.childExam});
  e.call("RULE_RESULT");
  e.call("RULE_COD_PRER");
  // 28
  e.call("CHBED_REAN");
  e.call("CHTYP_VIPIS");
  e.call("RULE_BED_CARE");
  // 29, 30
  if (x.periodValid) e.call("PCHATTACH", {x.smo, x.DDATE_END.eom(), mode});
  e.call("RULE_CONSULT_RIGHTS");
  // Needs a valid period, like the insurer, attachment and `PCALKOEF2` calls; an invalid one skips
  // these calls but not the rest of the steps.
  if (x.periodValid) e.call("RULE_TARIFFS");
  // 31
  if (rcx.fileKind == 1 && rcx.tlicOpen) e.call("CHLICENZ");
  // 32
  e.call("PCHVIDPOM");
  e.call("RULE_DATE_PAIRS");
  e.call("DEFSIZETAR");
  // 33
  e.call("PCHFOR_POM");
  e.call("CHDELETED", {x.caseMonth});
  e.call("PCHSANK");
  e.call("PCHS_TIP");
  e.call("RULE_OKATO_OMS");
  e.call("RULE_ACCOUNT");
  // 34
  e.call("PCHPR_NOV");
  e.call("PCHDEL_PREV");
  // Called twice with a different argument, 1 and then 2, although the step table holds a single
  // row for it.
  e.call("PCHTAREX", {1});
  e.call("PCHTAREX", {2});
  e.call("PCHGUID1");
  e.call("PCHUIP");
  e.call("PCHGUID2");
  e.call("PCHGUID3");
  // 35
  e.call("PCHOBR_VIS", {x.caseMonth, x.tele});
  e.call("PCHVISIT_NXT", {x.purpose, x.tele, x.caseMonth});
  // 36
  e.call("PCHPR_D_N", {x.caseMonth, x.purpose, x.tele});
  e.call("PCHP_OTK", {x.caseMonth});
  e.call("PCHDS1_PR");
  e.call("PCHNAZ", {x.caseMonth});
  e.call("PCHTEL");
  e.call("PCHVBR");
  e.call("PCHINV", {x.purpose});
  // 37
  e.call("PCHP_PER");
  e.call("PCHNPL");
  e.call("PCHTAL_D", {x.caseMonth});
  e.call("PCHTAL_P");
  e.call("PCHTAL_NUM", {x.caseMonth});
  e.call("PCHP_CEL");
  e.call("PCHDISP_ORG");
  e.call("PCHVB_P", {x.caseMonth});
  e.call("PCHMSE", {x.purpose});
  e.call("PCHDISP_OUT", {x.caseMonth});
  // 38
  e.call("PCHDS_ONK");
  e.call("PCHONK_SL", {x.caseMonth});
  e.call("PCHNAPR", {x.caseMonth});
  e.call("PCHONK_USL", {x.caseMonth});
  e.call("CHRES_DOSM", {x.purpose});
  e.call("PCHCONS", {x.caseMonth});
  e.call("PCHC_ZAB", {x.caseMonth});
  // 39
  e.call("CHDATE_ACT", {rcx.lastDay, mode});
  e.call("CHNUM_ACT");
  // 40
  e.call("PCHUSL_OK");
  e.call("PCHIDSP");
  // Stops with the receive month 202501: 202412 still runs it. The same limit applies to
  // `PCHSTIMULQX` below, whatever the case month is.
  if (before(rm, "202501")) e.call("PDRUG_MODE");
  // 41
  e.call("PCHMR_USL_N", {x.caseMonth});
  if (before(rm, "202501")) e.call("PCHSTIMULQX", {x.caseMonth});
  // Decided by `CYM2`, not by the receive month that governs the neighbouring calls.
  if (from(x.CYM2, "202202")) {
    e.call("PCHWEI");
    e.call("PCHHLEK_PR");
  }
  e.call("PCHMED_DEV", {x.caseMonth});
  // 42
  if (from(rm, "202407") || (rm == "202406" && rcx.LFILE_KORR)) e.call("PCHREAB");
  // Calls of this step start at different receive months, so 202503 runs `PCHSOC` but not yet
  // `PCHUIDSPMO`.
  if (from(rm, "202501")) e.call("PCHSOC");
  if (from(rm, "202505")) e.call("PCHUIDSPMO");
  // 43
  if (x.periodValid) e.call("PCALKOEF2");
  if (!rcx.LMTR) {
    // "D" tells `CHFINANSPF` that the record has a representative; a single space stands for none.
    Value pension = x.LPREDST ? Value("D") : Value(" ");
    // `x.smo` is filled at step 20 only when the period is valid, yet this call is made without
    // that test.
    e.call("CHFINANSPF", {x.smo, pension, rcx.fileKind, rcx.insurer, mode});
  }
  // 44
  if (rc::AERR.empty() && rc::CERREDIT.empty() && rc::CERRVARNING.empty()) return true;
  // Reached when at least one of the three entry lists has content. `RULE_HEADER_END` runs before
  // `recordTail`, whose result becomes the result of the record.
  e.call("RULE_HEADER_END");
  return recordTail(e);
}

}  // namespace chk
