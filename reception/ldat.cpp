// reception/ldat.cpp: the summary work table of a receive.
#include <utility>
#include <vector>

#include "checks/period.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/errtable.hpp"
#include "recvcore/state.hpp"
#include "reception/transfer.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"

using namespace plat::text::literals;
namespace db = plat::db;
using plat::Value;

namespace rc {

// Each flag is raised by addMeasures when a record brings its dated amount (DATE_TAR_D, TAR1_D,
// TAR2_D) and is lowered by PCRLDAT, so it describes a whole receive, not one record.
bool LSUM_DOP = false, LTAR1_S = false, LTAR2_S = false;

namespace {

// Emptied by PCRLDAT so that answers found in one receive do not serve the next; appendRow hands
// it to GETFINANS.
su::FinanceCache gFinance;  // the contract cache of the receive

// Field values of the current record, 0 / "" / empty for a field the table lacks.
struct Rec {
  // A reference, not a copy: when the area moves, the same Rec reads another record. firstPass
  // relies on this while it seeks by GUID2.
  db::WorkArea& a;
  double n(const char* f) const {
    int p = a.fieldPos(f);
    return p > 0 ? a.get(p).number() : 0.0;
  }
  int i(const char* f) const { return int(n(f)); }
  std::string t(const char* f) const {
    int p = a.fieldPos(f);
    return p > 0 ? a.get(p).text() : std::string();
  }
  plat::Date d(const char* f) const {
    int p = a.fieldPos(f);
    return p > 0 ? a.get(p).date() : plat::Date();
  }
  bool filled(const char* f) const {
    int p = a.fieldPos(f);
    return p > 0 && !a.get(p).empty();
  }
};

using Fields = std::vector<std::pair<const char*, Value>>;

// The seek text of `key` in the widths of the `LDAT` fields (as the order's key expression gives).
std::string keyText(db::WorkArea& l, const Fields& key) {
  // The key's fields must stand in the same sequence as in the index expression and must exist in
  // LDAT, as no position is tested here. Widths come from the field, matching Str(): 7 in a field
  // of width 3 becomes "  7". An empty date gives the eight blanks of DToS().
  std::string k;
  for (const auto& [name, v] : key) {
    const plat::dbf::Field& f = l.field(l.fieldPos(name));
    if (f.type == 'N')
      k += plat::formatNumber(v.number(), f.width, f.dec);
    else if (f.type == 'D')
      k += v.date().empty() ? std::string(8, ' ') : v.date().dtos();
    else
      k += plat::padr(v.text(), f.width);
  }
  return k;
}

void add(db::WorkArea& l, const char* field, double v) {
  if (v != 0) l.put(field, Value(l.get(field).number() + v));
}

// The speciality's `TYPED` (0 adult), −1 when missing.
int specialityType(int code) {
  db::WorkArea* doc = su::workspace().find("DOC");
  if (!doc) return -1;
  db::PositionGuard keep(*doc);
  doc->setOrder(1);
  if (!doc->seekKey(plat::formatNumber(code, 4, 0))) return -1;
  return int(doc->get("TYPED").number());
}

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

}  // namespace

bool PCRLDAT() {
  db::Workspace& ws = su::workspace();
  db::Workspace::SelectGuard keep(ws);
  const bool par = NVID == 3;
  // LDAT takes the layout of PAR for kind 3 and of VED otherwise, so it may lack fields that
  // appendRow offers; that is why those are tested there.
  plat::dbf::Structure fields = ws.at(par ? "PAR" : "VED").table().fields();
  fields.push_back({"SMO_NAME", 'C', 30, 0});
  if (!par) fields.push_back({"P_OTK", 'N', 1, 0});
  for (auto& f : fields) f.offset = 0;
  // An LDAT left open by an earlier receive would still hold the file that is created anew next.
  ws.close("LDAT");
  const std::string path = su::CPATHTMP + "LOADDAT.DBF";
  try {
    db::Workspace::createTable(path, fields);
    su::NoErrorHandler quiet;
    if (!ws.use("LDAT", path, db::OpenMode::Exclusive)) {
      reportCreateFailure(path, 32);
      return false;
    }
  } catch (const plat::Error& e) {
    reportCreateFailure(path, e.info().osCode);
    return false;
  }
  db::WorkArea& l = ws.at("LDAT");
  struct Key {
    const char* file;
    const char* text;
  };
  // The place in this list is the order number groupKey answers, whatever the file is called:
  // LOADDAT3 is order 2 and LOADDAT4 is order 3. Each expression must name the same fields in the
  // same sequence as its groupKey branch, or seeks miss and a record opens a new row instead of
  // joining its group.
  std::vector<Key> keys;
  switch (NVID) {
    case 3:
      keys = {{"LOADDAT1", "Str(Over_Base)+Purpose+Str(NppSmo)+Str(NppDoctor)+ Str(Stacionar)+Str(Lpu_From)+ Pens+Str(Attach)+Str(Over_MZ)+DtoS(Date_Lech)+ Str(Pr_Nov)"}};
      break;
    case 2:
      keys = {{"LOADDAT1", "Str(Place)+STR(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Pens+DToS(Date_Tar)+Str(Over_MZ)+ Str(KPG)+Str(KSG)+Str(KPG_SLUCH)+Str(KSG_SLUCH)+ DtoS(Date_Lech)+Str(Pr_Nov)+ Str(Spec1_V)+Str(Model_Id)+Spec1_Fld"},
              {"LOADDAT3", "Str(Place)+STR(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Pens+DToS(Date_Tar)+Str(Over_MZ)+ Str(HMP_ID)+Str(Over_Base)+DtoS(Date_Lech)+ Str(Pr_Nov)+ Str(Spec1_V)+Spec1_Fld"}};
      break;
    case 4:
      keys = {{"LOADDAT1", "Str(NppSmo)+Str(NppDoctor)+Str(Pr)+Str(Sp_Spec)+ Kval+Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(Lpu_From)+ DtoS(Date_Lech)+Str(Lpu_To)+Str(Pr_Nov)"}};
      break;
    default:
      keys = {{"LOADDAT1", "Str(NppLpu)+Str(Place)+Str(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Str(Prizn_ZS)+Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(Mut_FD)+Str(Attach)+ DtoS(Date_Lech)+Str(Pr_Nov)+ Str(Obr_Vis)+Str(Cnt_Vis)+Str(Spec1_V)+Kval+Purp7+Spec1_Fld"},
              {"LOADDAT3", "Str(NppLpu)+Str(Place)+Str(NppSmo)+Str(NppDoctor)+Purpose+Str(Pr)+ Pens+DToS(Date_Tar)+Str(Over_MZ)+Str(KPG)+Str(KSG)+ DtoS(Date_Lech)+Str(Pr_Nov)+Str(Spec1_V)+Str(Model_Id)+Spec1_Fld"},
              {"LOADDAT4", "Str(NppSmo)+Str(NppDoctor)+Str(Pr)+ Kval+Pens+DToS(Date_Tar)+Str(Over_MZ)+ Str(Disp_Typ)+Str(Disp_Level)+Str(Detail)+ DtoS(Date_Lech)+Str(Disp_Oplat)+Str(Disp_Pre)+Str(Pr_Nov)+Str(P_Otk)"}};
  }
  std::vector<std::string> files;
  for (const Key& k : keys) {
    files.push_back(su::CPATHTMP + k.file + ".NTX");
    l.createIndex(k.text, files.back());
  }
  // Attaching the files together, in list order, fixes the order numbers and lets later writes
  // keep all the indexes up to date, which the group search depends on.
  l.detachIndexes();
  for (const std::string& f : files) l.attachIndex(f);
  l.setOrder(1);
  gFinance = su::FinanceCache{};
  LSUM_DOP = LTAR1_S = LTAR2_S = false;
  return true;
}

namespace {

// 1-8: the values derived from the record, the same in each of its passes.
struct RecordValues {
  bool poly = false, hosp = false, para = false, amb = false;
  int mo = 0, month = 0, place = 0, deleted = 0, dispTyp = 0, detail = 0;
  std::string p;  // the purpose
  double tariff = 0;
  std::string pens;
  double extra = 0;  // the extra appeal sum of an examination
  int donePre = 0, refusal = 0;
  bool exam = false;
  int insurer = 0, attach = 0;
  std::string spec;  // the speciality's parameter text
  int periodKind = 0;
  plat::Date treatMonth;
  // overMz is derived from DELETED: 5 gives 4, 7 gives 5, and another nonzero value is lowered by
  // 2, so 3 gives 1 and 2 gives 0, like an unmarked record.
  int overMz = 0, bedRean = 0, passes = 1, level = 0, payMode = 0;
};

RecordValues recordValues(const Rec& r) {
  db::Workspace& ws = su::workspace();
  const std::string& ym = CYEARMONTH;
  RecordValues v;
  v.poly = NVID == 1, v.hosp = NVID == 2, v.para = NVID == 3, v.amb = NVID == 4;
  v.mo = int(ws.at("LPU").get("NPP").number());
  v.month = su::NSETMONTH;
  v.place = r.i("PLACE");
  v.deleted = r.i("DELETED");
  v.dispTyp = r.i("DISP_TYP");
  v.detail = r.i("DETAIL");
  // 1: purpose and tariff
  v.p = r.t("PURPOSE");
  // The adjusted purpose is what counts from here on, in the group key too. "Д " survives just for
  // places above 2, where the hospital branch of addMeasures swaps visits and days for it.
  if (v.p == std::string("Д "_cp) && v.place <= 2) v.p = std::string("Л "_cp);
  v.tariff = r.n("TARIF");
  // 2: pension code
  v.pens = " ";
  // SG decides first, so a kind 1 record with SG 1 gets "S" even when one of the _P fields is
  // filled. The code is part of the group key and is passed to GETFINANS as well.
  if (v.poly && r.i("SG") == 1)
    v.pens = "S";
  else if (r.filled("FAM_P") || r.filled("IM_P") || r.filled("OT_P") || r.filled("DATE_P") ||
           r.filled("SEX_P"))
    v.pens = "D";
  // 3: examination values
  v.exam = v.dispTyp != 0 && v.deleted != 5 && v.deleted != 7;
  // Other records keep 0 in all three values. DETAIL 0 with DISP_OPLAT 0 takes SUMZAK as the extra
  // sum; anything else takes SUMV2.
  if (v.exam) {
    v.extra = v.detail == 0 && r.i("DISP_OPLAT") == 0 ? r.n("SUMZAK") : r.n("SUMV2");
    v.donePre = v.detail != 0 && r.i("DISP_OUT") == 1 ? 1 : 0;
    v.refusal = r.i("P_OTK");
  }
  // 4: insurer and attachment
  v.insurer = std::atoi(plat::alltrim(r.t("COD_SMO")).c_str());
  v.attach = r.i("MUT_FD") == 1 ? r.i("ATTACH") : 0;
  // Before 202301 an examination other than type 9 carries COD_LPU as its attachment, regardless
  // of MUT_FD. Months compare correctly as text because year and month have a fixed width.
  if (ym < "202301" && v.dispTyp != 0 && v.dispTyp != 9) v.attach = r.i("COD_LPU");
  // 5: speciality text
  v.spec = FSEEKDOC(r.i("COD_SPEC"));
  // 6: period
  plat::Date periodDate = r.d("DATE_VIPIS");
  // A date from FVISIT_NXT replaces DATE_VIPIS. treatMonth stays empty for the receive month
  // itself, so its records are not split by month, while another month gets its first day: in
  // receive month 202403, a date of 17.02.2024 gives 01.02.2024.
  if (plat::Date next = chk::FVISIT_NXT(2); !next.empty()) periodDate = next;
  const std::string periodMonth = periodDate.empty() ? std::string() : periodDate.dtos().substr(0, 6);
  v.periodKind = chk::FPR_NOV(periodMonth);
  v.treatMonth = periodMonth.empty() || periodMonth == ym ? plat::Date() : periodDate.bom();
  // 7: volume flag
  v.overMz = v.deleted == 5 ? 4 : v.deleted == 7 ? 5 : v.deleted != 0 ? v.deleted - 2 : 0;
  // 8: passes
  v.bedRean = r.i("BED_REAN");
  const bool reanimation = v.hosp && v.place == 5 && plat::textEq(v.p, "К"_cp) && v.bedRean > 0;
  v.passes = reanimation ? 2 : 1;
  v.level = v.poly ? r.i("DISP_LEVEL") : 0;
  v.payMode = v.poly ? r.i("DISP_OPLAT") : 0;
  return v;
}

// The values of one pass: place, speciality, tariff, tariff date, special tariff, parameter text,
// appeal values, bed-days, PURP7.
struct PassValues {
  // The defaults matter: reanimationPass sets place, speciality and days and leaves the rest, so
  // its group has no tariff date, tariff or parameter text.
  int place = 0, spec = 0, spec1t = 0, spec1v = 0;
  plat::Date tdate;
  double tariff = 0, extra = 0;
  std::string param;
  int cntVis = 0, priznZs = 0;
  double beds = 0;
  std::string purp7;
};

// The first pass: the record's own values.
PassValues firstPass(const Rec& r, const RecordValues& v) {
  const std::string& ym = CYEARMONTH;
  db::WorkArea& src = r.a;
  PassValues pv;
  pv.place = v.place, pv.spec = r.i("COD_SPEC"), pv.spec1t = r.i("SPEC1_T"), pv.spec1v = r.i("SPEC1_V");
  pv.tdate = r.d("DATE_TAR");
  pv.tariff = v.tariff, pv.extra = v.extra;
  if (ym < "202311" && v.hosp && (r.i("USL_OK") == 1 || r.i("USL_OK") == 2) && r.filled("SPEC1_FLD"))
    pv.param = plat::rtrim(r.t("SPEC1_FLD"));
  const int obr = r.i("OBR_VIS");
  if (obr == 1) {
    // CNT_VIS is stored as 1 for a single visit and 2 for any other count, so groups split into
    // these two classes; 0 is left where neither OBR_VIS case fills it.
    pv.cntVis = r.i("CNT_VISIT") == 1 ? 1 : 2;
    pv.priznZs = r.i("RSLT") == 2 ? 0 : 1;
    if (pv.tdate.empty()) pv.extra = r.n("SUMZAK");
  } else if (obr == 2) {
    // After a hit r reads the found record, so PLACE, KVAL and the other values come from there.
    // The position must be restored before SUMV2 is read below and before the caller uses r again.
    db::PositionGuard keep(src);
    if (src.orderCount() >= 2) {
      src.setOrder(2);
      if (src.seekKey(r.t("GUID2"))) {
        pv.cntVis = r.i("CNT_VISIT") == 1 ? 1 : 2;
        pv.priznZs = r.i("RSLT") == 2 ? 0 : 1;
        if (ym < "202211")
          pv.param = "{PLACE=" + std::to_string(r.i("PLACE") % 10) + "}{PR=0}{KVAL=" + r.t("KVAL") + "}";
      }
    }
    keep.restore();
    if (pv.tdate.empty()) pv.extra = r.n("SUMV2");
  }
  // DIAL and EKO=1 specialities take BED_DAY whole. Otherwise two passes split the days: 12
  // bed-days, 3 of them in reanimation, give 9 here and 3 in the second pass. When all of them
  // were reanimation, this pass still counts 1.
  if (!v.amb) {
    if (contains(v.spec, "{DIAL=") || contains(v.spec, "{EKO=1"))
      pv.beds = r.n("BED_DAY");
    else if (v.passes == 2)
      pv.beds = r.n("BED_STAT") == v.bedRean ? 1 : r.n("BED_STAT") - v.bedRean;
    else
      pv.beds = r.n("BED_STAT");
  }
  if (v.place == 7)
    pv.purp7 = v.dispTyp != 0 || plat::textEq(r.t("COD_MKB"), "Z") ? std::string("П"_cp)
                                                                  : std::string("Л"_cp);
  return pv;
}

// The reanimation pass: place 14, the reanimation speciality, the reanimation days, no tariff.
PassValues reanimationPass(const Rec& r, const RecordValues& v) {
  PassValues pv;
  pv.place = 14;
  if (contains(v.spec, "{NOVOR=1}")) {
    pv.spec = contains(v.spec, "{KPG=0}") ? 1503 : 1951;
  } else if (specialityType(r.i("COD_SPEC")) == 0) {
    pv.spec = 1149;
  } else {
    // The age is in days at DATE_POST. Up to 28 gives 1559, and so does up to 90 with a P05 or P07
    // diagnosis: 40 days with P07 gives 1559, without it 1150. A speciality missing from DOC also
    // comes here, since its type is -1 and not 0.
    const long age = r.d("DATE_POST") - r.d("DATE");
    const std::string mkb1 = r.t("COD_MKB1");
    const bool p0507 = plat::textEq(r.t("COD_MKB"), "P05") || plat::textEq(r.t("COD_MKB"), "P07") ||
                       contains(mkb1, "P05") || contains(mkb1, "P07");
    pv.spec = age <= 28 || (age <= 90 && p0507) ? 1559 : 1150;
  }
  pv.beds = v.bedRean;
  return pv;
}

// The group key of the record's pass and the order it is sought on.
Fields groupKey(const Rec& r, const RecordValues& v, const PassValues& pv, int& order) {
  // Order numbers refer to the key list of PCRLDAT. The branches are tried from top to bottom and
  // the first match decides, so moving one changes which index a record is grouped on.
  order = 1;
  const Value vp(v.p), vPens(v.pens), vTd(pv.tdate), vTm(v.treatMonth), vParam(pv.param);
  if (v.para)
    return {{"OVER_BASE", Value(r.i("OVER_BASE"))}, {"PURPOSE", vp}, {"NPPSMO", Value(v.insurer)},
            {"NPPDOCTOR", Value(r.i("COD_SPEC"))}, {"STACIONAR", Value(r.i("USL_OK") == 1 ? 1 : 0)},
            {"LPU_FROM", Value(r.i("LPU_FROM"))}, {"PENS", vPens}, {"ATTACH", Value(v.attach)},
            {"OVER_MZ", Value(v.overMz)}, {"DATE_LECH", vTm}, {"PR_NOV", Value(v.periodKind)}};
  // A record with a KSG is grouped by its KPG and KSG values and its model; without one, the next
  // branch uses HMP_ID and OVER_BASE instead.
  if (v.hosp && r.i("KSG") != 0)
    return {{"PLACE", Value(pv.place)}, {"NPPSMO", Value(v.insurer)}, {"NPPDOCTOR", Value(pv.spec)},
            {"PURPOSE", vp}, {"PR", Value(r.i("PR"))}, {"PENS", vPens}, {"DATE_TAR", vTd},
            {"OVER_MZ", Value(v.overMz)}, {"KPG", Value(r.i("KPG"))}, {"KSG", Value(r.i("KSG"))},
            {"KPG_SLUCH", Value(r.i("KPG_SLUCH"))}, {"KSG_SLUCH", Value(r.i("KSG_SLUCH"))},
            {"DATE_LECH", vTm}, {"PR_NOV", Value(v.periodKind)}, {"SPEC1_V", Value(pv.spec1v)},
            {"MODEL_ID", Value(r.i("MODEL_ID"))}, {"SPEC1_FLD", vParam}};
  if (v.hosp) {
    order = 2;
    return {{"PLACE", Value(pv.place)}, {"NPPSMO", Value(v.insurer)}, {"NPPDOCTOR", Value(pv.spec)},
            {"PURPOSE", vp}, {"PR", Value(r.i("PR"))}, {"PENS", vPens}, {"DATE_TAR", vTd},
            {"OVER_MZ", Value(v.overMz)}, {"HMP_ID", Value(r.i("HMP_ID"))},
            {"OVER_BASE", Value(r.i("OVER_BASE"))}, {"DATE_LECH", vTm}, {"PR_NOV", Value(v.periodKind)},
            {"SPEC1_V", Value(pv.spec1v)}, {"SPEC1_FLD", vParam}};
  }
  if (v.amb)
    return {{"NPPSMO", Value(v.insurer)}, {"NPPDOCTOR", Value(r.i("COD_SPEC"))}, {"PR", Value(r.i("PR"))},
            {"SP_SPEC", Value(r.i("SP_SPEC"))}, {"KVAL", Value(r.t("KVAL"))}, {"PENS", vPens},
            {"DATE_TAR", Value(r.d("DATE_TAR"))}, {"OVER_MZ", Value(v.overMz)},
            {"LPU_FROM", Value(r.i("LPU_FROM"))}, {"DATE_LECH", vTm}, {"LPU_TO", Value(r.i("LPU_TO"))},
            {"PR_NOV", Value(v.periodKind)}};
  // Comes before the examination test, so a place 6 record with DISP_TYP set is still grouped
  // here, by KPG and KSG.
  if (v.place == 6) {
    order = 2;
    return {{"NPPLPU", Value(r.i("COD_LPU"))}, {"PLACE", Value(v.place)}, {"NPPSMO", Value(v.insurer)},
            {"NPPDOCTOR", Value(r.i("COD_SPEC"))}, {"PURPOSE", vp}, {"PR", Value(r.i("PR"))},
            {"PENS", vPens}, {"DATE_TAR", Value(r.d("DATE_TAR"))}, {"OVER_MZ", Value(v.overMz)},
            {"KPG", Value(r.i("KPG"))}, {"KSG", Value(r.i("KSG"))}, {"DATE_LECH", vTm},
            {"PR_NOV", Value(v.periodKind)}, {"SPEC1_V", Value(pv.spec1v)}, {"MODEL_ID", Value(r.i("MODEL_ID"))},
            {"SPEC1_FLD", vParam}};
  }
  // Neither COD_LPU, PLACE nor PURPOSE is in this key, so records differing in those share a row,
  // which keeps the values of the record that opened it.
  if (v.dispTyp != 0) {
    order = 3;
    return {{"NPPSMO", Value(v.insurer)}, {"NPPDOCTOR", Value(r.i("COD_SPEC"))}, {"PR", Value(r.i("PR"))},
            {"KVAL", Value(r.t("KVAL"))}, {"PENS", vPens}, {"DATE_TAR", Value(r.d("DATE_TAR"))},
            {"OVER_MZ", Value(v.overMz)}, {"DISP_TYP", Value(v.dispTyp)}, {"DISP_LEVEL", Value(v.level)},
            {"DETAIL", Value(v.detail)}, {"DATE_LECH", vTm}, {"DISP_OPLAT", Value(v.payMode)},
            {"DISP_PRE", Value(v.donePre)}, {"PR_NOV", Value(v.periodKind)}, {"P_OTK", Value(v.refusal)}};
  }
  return {{"NPPLPU", Value(r.i("COD_LPU"))}, {"PLACE", Value(v.place)}, {"NPPSMO", Value(v.insurer)},
          {"NPPDOCTOR", Value(r.i("COD_SPEC"))}, {"PURPOSE", vp}, {"PR", Value(r.i("PR"))},
          {"PRIZN_ZS", Value(pv.priznZs)}, {"PENS", vPens}, {"DATE_TAR", Value(r.d("DATE_TAR"))},
          {"OVER_MZ", Value(v.overMz)}, {"MUT_FD", Value(r.i("MUT_FD"))}, {"ATTACH", Value(v.attach)},
          {"DATE_LECH", vTm}, {"PR_NOV", Value(v.periodKind)}, {"OBR_VIS", Value(r.i("OBR_VIS"))},
          {"CNT_VIS", Value(pv.cntVis)}, {"SPEC1_V", Value(pv.spec1v)}, {"KVAL", Value(r.t("KVAL"))},
          {"PURP7", Value(pv.purp7)}, {"SPEC1_FLD", vParam}};
}

// A new row of the key: the key's fields, the row's fields, and its financing codes.
void appendRow(db::WorkArea& l, const Rec& r, const RecordValues& v, const PassValues& pv,
               const Fields& key) {
  const Value vp(v.p), vPens(v.pens), vTd(pv.tdate), vTm(v.treatMonth), vParam(pv.param);
  const bool amb = v.amb;
  l.append();
  // The puts below write some key fields again and must give them the key's own values; otherwise
  // the row would move in its index and the group's next record would open a second row.
  for (const auto& [name, val] : key) l.put(name, val);
  l.put("NPPLPU", Value(v.para ? v.mo : r.i("COD_LPU")));
  l.put("CATEGORY", Value(r.i("CATEGORY")));
  l.put("MONTH", Value(v.month));
  l.put("SMO_NAME", Value(su::SEEKSMO(v.insurer, true)));
  l.put("DATE_TAR", vTd);
  if (!v.para) {
    const Fields more = {
        {"NPPDOCTOR", Value(pv.spec)}, {"PR", Value(r.i("PR"))}, {"PLACE", Value(pv.place)},
        {"PURPOSE", vp}, {"PENS", vPens}, {"DATE_LECH", vTm}, {"ATTACH", Value(v.attach)},
        {"PRIZN_ZS", Value(pv.priznZs)}, {"OVER_MZ", Value(v.overMz)}, {"MUT_FD", Value(r.i("MUT_FD"))},
        {"DISP_TYP", Value(v.dispTyp)}, {"DISP_LEVEL", Value(r.i("DISP_LEVEL"))},
        {"LPU_FROM", Value(amb ? r.i("LPU_FROM") : 0)}, {"LPU_TO", Value(amb ? r.i("LPU_TO") : 0)},
        {"KPG", Value(r.i("KPG"))}, {"KSG", Value(r.i("KSG"))},
        {"KPG_SLUCH", Value(amb ? 0 : r.i("KPG_SLUCH"))}, {"KSG_SLUCH", Value(amb ? 0 : r.i("KSG_SLUCH"))},
        {"HMP_ID", Value(r.i("HMP_ID"))}, {"OVER_BASE", Value(amb ? 0 : r.i("OVER_BASE"))},
        {"DATE_TAR_D", Value(r.d("DATE_TAR_D"))}, {"DISP_OPLAT", Value(r.i("DISP_OPLAT"))},
        {"DISP_PRE", Value(v.donePre)}, {"P_OTK", Value(v.refusal)}, {"PR_NOV", Value(v.periodKind)},
        {"TAR1_T", Value(r.i("TAR1_T"))}, {"TAR1_D", Value(r.d("TAR1_D"))},
        {"TAR2_T", Value(r.i("TAR2_T"))}, {"TAR2_D", Value(r.d("TAR2_D"))},
        {"SP_SPEC", Value(amb ? r.i("SP_SPEC") : 0)}, {"DETAIL", Value(NVID <= 2 ? v.detail : 0)},
        {"MODEL_ID", Value(NVID <= 2 ? r.i("MODEL_ID") : 0)}, {"SPEC1_T", Value(pv.spec1t)},
        {"SPEC1_V", Value(pv.spec1v)}, {"SPEC1_FLD", vParam}, {"OBR_VIS", Value(r.i("OBR_VIS"))},
        {"CNT_VIS", Value(pv.cntVis)}, {"KVAL", Value(r.t("KVAL"))}, {"PURP7", Value(pv.purp7)}};
    for (const auto& [name, val] : more)
      if (l.fieldPos(name) > 0) l.put(name, val);
  }
  const int kind = v.para || amb ? 1 : NVID;
  // Looked up when a group is opened, not per record: insurer and pension code are part of every
  // group key, so the codes fit the records that join later.
  su::FinancingPair fin = su::GETFINANS(gFinance, su::FINLPU(v.mo, v.month), v.mo, v.month, v.insurer,
                                        kind, Value(v.pens));
  l.put("SMOFIN1", Value(fin.working));
  l.put("SMOFIN", Value(fin.nonWorking));
}

// The measures of the record's pass added to the found or new row.
void addMeasures(db::WorkArea& l, const Rec& r, const RecordValues& v, const PassValues& pv, int pass) {
  const double summa = r.n("SUMMA"), sumK = r.n("SUM_K");
  const int place = v.place;
  // The amounts add up, while the _T code is overwritten by each record with a nonzero amount, so
  // the row shows the last one.
  auto sumd = [&] {
    if (r.n("SUMD1_V") != 0) {
      l.put("SUMD1_T", Value(r.n("SUMD1_T")));
      add(l, "SUMD1_V", r.n("SUMD1_V"));
    }
    if (r.n("SUMD2_V") != 0) {
      l.put("SUMD2_T", Value(r.n("SUMD2_T")));
      add(l, "SUMD2_V", r.n("SUMD2_V"));
    }
  };
  // Tested before the kind of care: a DETAIL 3 record adds days and money but no visit, and its
  // SUMD2_V is summed in SUM_DOP, provided DATE_TAR_D is filled.
  if (v.detail == 3) {
    add(l, "BED_DAY", r.n("BED_DAY"));
    add(l, "SUMMA", summa);
    add(l, "SUM_K", sumK);
    if (!r.d("DATE_TAR_D").empty()) {
      add(l, "SUM_DOP", r.n("SUMD2_V"));
      LSUM_DOP = true;
    }
  } else if (v.poly && place != 6) {
    add(l, "VISIT", 1);
    if (place == 7) add(l, "UET_ALL", r.n("UET"));
    add(l, "SUMMA", summa);
    add(l, "SUM_K", sumK);
    if (v.exam || r.i("OBR_VIS") != 0) add(l, "SUMV2", pv.extra);
    if (!r.d("TAR1_D").empty()) {
      add(l, "TAR1_S", r.n("TAR1_S"));
      LTAR1_S = true;
    }
    if (r.filled("TAR1_T2")) add(l, "TAR1_S", r.n("TAR1_S2"));
    sumd();
  } else if (v.poly) {
    add(l, "VISIT", 1);
    add(l, "SUMMA", summa);
    add(l, "SUM_K", sumK);
    add(l, "BED_DAY", pv.beds);
    if (!r.d("TAR1_D").empty()) {
      add(l, "TAR1_S", r.n("TAR1_V"));
      LTAR1_S = true;
    }
    sumd();
  } else if (v.hosp) {
    // Without a tariff, visits, days and money are left out, except that a DIAL speciality with
    // {KPG=0} still counts visits, days and the dated tariff amounts. The reanimation pass has
    // tariff 0, so outside that exception it adds just the measures after this block.
    if (pv.tariff != 0 || (contains(v.spec, "{DIAL=") && contains(v.spec, "{KPG=0}"))) {
      // Here the roles swap: 9 days add 9 to VISIT and 1 to BED_DAY, where an ordinary stay adds 1
      // and 9.
      if (pv.place == 14 || v.p == std::string("Д "_cp)) {
        add(l, "VISIT", pv.beds);
        add(l, "BED_DAY", 1);
      } else {
        add(l, "VISIT", 1);
        add(l, "BED_DAY", pv.beds);
      }
      if (pv.tariff != 0) {
        add(l, "SUMMA", summa);
        add(l, "SUM_K", sumK);
      }
      if (!r.d("TAR1_D").empty()) {
        add(l, "TAR1_S", r.n("TAR1_V"));
        LTAR1_S = true;
      }
      if (!r.d("TAR2_D").empty()) {
        add(l, "TAR2_S", r.n("TAR2_V"));
        LTAR2_S = true;
      }
      if (r.n("BED_CARE") != 0 && pv.place == 5) add(l, "BED_CARE", r.n("BED_CARE"));
    }
    // Both passes read the same record, so its sums go in once; otherwise they would double.
    if (pass == 1) sumd();
    if (r.filled("ISHOD") || r.filled("RSLT")) {
      const int typ = r.i("TYP_VIPIS");
      // A stay is counted in one pass at most: with two passes, TYP_VIPIS 0 counts in the first
      // and 1 in the second, and another value in neither.
      if (v.passes == 1 || (pass == 1 && typ == 0) || (pass == 2 && typ == 1)) add(l, "VISIT_STAT", 1);
    }
    add(l, "BED_STAT", pv.beds);
  } else if (v.para) {
    add(l, "VISIT", 1);
    add(l, "SUMMA", summa);
    add(l, "SUM_K", sumK);
  } else {
    add(l, "VISIT", 1);
    if (v.tariff != 0) {
      add(l, "SUMMA", summa);
      add(l, "SUM_K", sumK);
    }
  }
}

}  // namespace

// Adds the current SRC record to LDAT, which PCRLDAT must have built first. The record's values
// are worked out once, then each pass picks its group, finds or appends the row and adds its
// measures.
void PWRLDAT() {
  db::WorkArea& l = su::workspace().at("LDAT");
  const Rec r{SRC()};
  const RecordValues v = recordValues(r);
  for (int pass = 1; pass <= v.passes; ++pass) {
    PassValues pv = pass == 1 ? firstPass(r, v) : reanimationPass(r, v);
    if (CYEARMONTH < "202211") pv.param = plat::padr(pv.param, 50);
    int order = 1;
    const Fields key = groupKey(r, v, pv, order);
    // The key text fits one index, so that order is selected before the seek. Hit or miss, LDAT
    // then stands on the group's row, as addMeasures needs.
    l.setOrder(order);
    if (!l.seekKey(keyText(l, key))) appendRow(l, r, v, pv, key);
    addMeasures(l, r, v, pv, pass);
    l.flush();
  }
  l.setOrder(1);
}

}  // namespace rc
