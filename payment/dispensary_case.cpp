// payment/dispensary_case.cpp: the case pass of dispensary examinations and check-ups
// (FCHECKDISP): the cases read person by person, their composition, dates and doctors against the
// list of examinations, the payment decision by type, the tariffs (PDISPTARIF, FSEEKTARIF) and the
// sums (PCALSUMV2).
#include "payment/dispensary_case.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "checks/recfields.hpp"
#include "payment/dispensary.hpp"
#include "payment/passes.hpp"
#include "payment/passwork.hpp"
#include "payment/tariffs.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/state.hpp"

namespace pay {

using namespace plat::text::literals;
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
using rc::ErrEntry;

namespace {

std::string S(std::string_view t) { return std::string(t); }
bool has(std::string_view text, std::string_view token) {
  return text.find(token) != std::string_view::npos;
}
// Gives year and month as "YYYYMM", so that months compare correctly as text: 15 April 2024 is
// "202404". An empty date gives an empty text, which sorts before every month.
std::string ym(const Date& d) { return d.empty() ? std::string() : d.dtos().substr(0, 6); }

}  // namespace

// The switch of date field at 202308 must stay the same as the one in FCHECKDISP's sort key;
// otherwise the components would be ordered by one date and checked by another.
Date dispRecordDate(const chk::CheckEnv& e, const WorkArea& src) {
  return fdate(src, e.rcx.CYEARMONTH >= "202308" ? "DATE_END" : "VISIT_DATE");
}

// An unknown code or an unavailable DOC gives an empty name, for which missingExaminations shows
// the code instead. The guard puts DOC back where the caller had it.
std::string specialityNameOf(int code) {
  std::string name;
  if (WorkArea* doc = chk::refArea("DOC")) {
    plat::db::PositionGuard g(*doc);
    doc->setOrder(1);
    if (doc->seekKey(str(code, 4))) name = plat::rtrim(ftext(*doc, "NAME"));
  }
  return name;
}

// ---- tariffs -------------------------------------------------------------------------------------

namespace {

// The dispensary key of TAR order 2 (without the month) and its detail text.
struct DispKey {
  std::string key, detail;
};
// The key is built from fixed-width parts, hence the padding of PURPOSE to 2. `flag` is what is
// searched for and `shownFlag` is only shown in the text: for a wrong tariff PDISPTARIF shows the
// record's own MUT_FD there.
DispKey dispKey(const WorkArea& src, const std::string& flag, const std::string& shownFlag) {
  const std::string purpose = plat::padr(ftext(src, "PURPOSE"), 2);
  DispKey k;
  k.key = str(fint(src, "COD_SPEC"), 4) + flag + "000" + str(fint(src, "PLACE"), 2) + purpose +
          "0" + str(0, 2);
  k.detail = "(COD_SPEC=" + fstr(src, "COD_SPEC") + ", PLACE=" + fstr(src, "PLACE") +
             ", PURPOSE=" + purpose + ", CATEGORY=0" + ", MUT_FD=" + shownFlag + ", OBR_VIS=0" +
             ", CNT_VIS=0" + ")";
  return k;
}
std::string flagPart(const std::string& month, int type) {
  return month >= "202301" || type == 9 ? "0" : "2";
}
// The condition under which a tariff is expected and accepted. CaseCheck::price repeats it before
// writing sums, so the two have to change together.
bool paidFrom2023(const DispTariffCase& c) { return c.month >= "202301" || rc::LMTR || c.type == 9; }

}  // namespace

// Checks the tariff of the record `src` stands on, which is why tariffCheck moves there first. The
// order of the tests matters: no tariff row ends with 247, a zero TARIF ends with at most a
// "should be" finding, and a tariff in a period without payment ends with 1783. Only then is the
// amount itself compared.
void PDISPTARIF(chk::CheckEnv& e, std::vector<ErrEntry>& found, const DispTariffCase& c,
                const std::string& suffix) {
  WorkArea& src = e.rec.area();
  const std::string flag = flagPart(c.month, c.type);
  const DispKey k = dispKey(src, flag, flag);
  const TariffRow row = seekTar(2, k.key, c.caseDate);
  if (!row.found) {
    found.push_back({247, k.detail, ""});
    return;
  }
  const double tarif = fnum(src, "TARIF");
  if (tarif == 0) {
    // A zero TARIF is a finding only where payment is due: on a final record, or on a component
    // neither refused nor done outside the case, and only if the tariff row itself is not zero.
    if (paidFrom2023(c) && (c.final || (!c.refused && !c.outside)) && row.tarif != 0) {
      const int code = c.type == 4 ? (c.final ? 1097 : 1100) : 1640;
      found.push_back({code, S("(д.б. "_cp) + str(row.tarif, 10, 2) + ")" + suffix, ""});
    }
    return;
  }
  if (!paidFrom2023(c)) {
    found.push_back({1783, "(Tarif=" + fstr(src, "TARIF") + ")", ""});
    return;
  }
  // The start date of the tariff row and PR 100 are stored before the amount is compared, so they
  // are written even when a finding follows.
  fput(src, "DATE_TAR", Value(row.begin));
  fput(src, "PR", Value(100));
  if (!c.final && c.refused)
    found.push_back({980, "(Tarif=" + fstr(src, "TARIF") + ", P_Otk=" + fstr(src, "P_OTK") + ")", ""});
  const int spec = fint(src, "COD_SPEC");
  if (!c.final && c.outside && !(c.month < "202503" && (spec == 2353 || spec == 2364)))
    found.push_back(
        {2220, "(Tarif=" + fstr(src, "TARIF") + ", Disp_Out=" + fstr(src, "DISP_OUT") + ")", ""});
  // Amounts are compared as whole kopecks, since two doubles for the same sum may differ in their
  // last bits.
  if (toKopecks(tarif) != toKopecks(row.tarif)) {
    const DispKey own = dispKey(src, flag, fstr(src, "MUT_FD"));
    found.push_back({128,
                     "(Tarif=" + fstr(src, "TARIF") + S(", д.б. "_cp) + str(row.tarif, 10, 2) +
                         "), " + own.detail,
                     ""});
  }
}

// Tests only that a tariff row exists, not the amount; stateRecords uses it for cases that are not
// paid. The flag is chosen by the receive month here, by the case month in PDISPTARIF.
bool FSEEKTARIF(chk::CheckEnv& e, std::vector<ErrEntry>& found, const DispTariffCase& c,
                const Date& date) {
  WorkArea& src = e.rec.area();
  const std::string flag = flagPart(e.rcx.CYEARMONTH, c.type);
  const DispKey k = dispKey(src, flag, flag);
  if (seekTar(2, k.key, date).found) return true;
  found.push_back({247, k.detail, ""});
  return false;
}

// Kind 1 pays the case as a whole by the final record's tariff, kind 0 by its components. The
// visits (DETAIL 1) share a pool. In kind 1 the pool is the final tariff; in kind 0 it is the
// tariffs of the other components, and each visit adds its own. A total of 100.00 in kind 1 over
// three visits gives 33.34, 33.33 and 33.33.
void PCALSUMV2(chk::CheckEnv& e, const std::vector<DispSumRecord>& records, bool type9Stage1) {
  WorkArea& src = e.rec.area();
  plat::db::PositionGuard g(src);
  auto tariffOf = [&](const DispSumRecord& r) {
    // Moves the work area, so any code that writes a field after calling this must go to its own
    // record again, as the loops below do.
    src.goTo(uint32_t(r.recno));
    const double t = fnum(src, "TARIF"), k = fnum(src, "KOEFF");
    // KOEFF counts only above 1, so an empty or zero coefficient leaves the tariff whole: 1000.00
    // with 1.05 gives 105000 kopecks, with 0 it gives 100000.
    return toKopecks(k > 1 ? plat::text::FROUND_(t * k, 2) : t);
  };
  const DispSumRecord* fin = nullptr;
  bool componentTariff = false;
  for (const auto& r : records) {
    if (r.final) fin = &r;
    else if (tariffOf(r) != 0) componentTariff = true;
  }
  const long long finalTariff = fin ? tariffOf(*fin) : 0;
  int kind = finalTariff != 0 ? 1 : 0;
  // Type 9 at its first stage may have tariffs on the final record and on components at once. It
  // is then summed by components, with the final tariff placed in both the total and the pool
  // beforehand.
  if (type9Stage1 && componentTariff) kind = 0;
  long long total = 0, pool = 0;
  std::vector<const DispSumRecord*> visits;
  if (kind == 0 && type9Stage1) total = pool = finalTariff;
  for (const auto& r : records) {
    if (r.final) continue;
    if (r.detail == 1) visits.push_back(&r);
    if (kind == 1) continue;
    const long long t = tariffOf(r);
    total += t;
    if (r.detail != 1) pool += t;
  }
  if (kind == 1) total = pool = finalTariff;
  // shareKopecks gives the leftover kopecks to the first visits, so sorting by record number fixes
  // who gets them, whatever order the caller passed.
  std::stable_sort(visits.begin(), visits.end(),
                   [](const DispSumRecord* a, const DispSumRecord* b) { return a->recno < b->recno; });
  const auto shares = shareKopecks(pool, visits.size());
  for (const auto& r : records) {
    src.goTo(uint32_t(r.recno));
    fput(src, "SUMZAK", Value(double(total) / 100.0));
    fput(src, "DISP_OPLAT", Value(kind));
  }
  for (size_t v = 0; v < visits.size(); ++v) {
    const long long own = kind == 1 ? 0 : tariffOf(*visits[v]);
    src.goTo(uint32_t(visits[v]->recno));
    const Value sum(double(own + shares[v]) / 100.0);
    fput(src, "SUMV2", sum);
    // A visit marked over volume still gets its share in SUMV2, but its SUMP2 is left untouched.
    if (!visits[v]->overVolume) fput(src, "SUMP2", sum);
  }
}

// ---- the case pass -----------------------------------------------------------------------------

namespace {

// A record of a case as the checks read it.
struct Rec {
  long recno = 0;
  bool final = false;
  int spec = 0, potk = 0, dispOut = 0, detail = 0, deleted = 0, lpuRef = 0, sex = 0, rslt = 0;
  double tarif = 0;
  Date date, beg, end, post, vipis, visit, rul, birth;
  std::string guid1, iddoct, kval, mrusln;
  // the DISPSPC row of the case's type and the speciality
  int rowDetail = 0, rowTerap = 0;
  // what the list gave the component
  int stage = 1, must = 0;
  double vol = 0;
  // `counted` marks a component that took a place in its list entry. A refused second-stage
  // component of types 1 and 8 upwards, or one with no entry, stays uncounted and keeps volume 0.
  bool counted = false, matched = false;
  bool refused() const { return potk == 1; }
  bool concluding(int type) const { return type == 10 ? rowDetail == 1 : rowTerap == 1; }
};

struct Case {
  int type = 0, level = 0;
  std::vector<Rec> comps;
  std::optional<Rec> fin;
  // Keyed by record number, so a case's findings are listed in file order and those of one record
  // come out together.
  std::map<long, std::vector<ErrEntry>> found;
  void add(const Rec& r, int code, std::string detail = {}, std::string field = {}) {
    found[r.recno].push_back({code, std::move(detail), std::move(field)});
  }
  // Looks inside the lists because tariffCheck and FSEEKTARIF calls create an empty list for a
  // record even when they find nothing; testing the map for emptiness would block the pricing of
  // correct cases.
  bool any() const {
    for (const auto& [n, l] : found)
      if (!l.empty()) return true;
    return false;
  }
};

// The blank name in the list is a placeholder: stageSetup replaces it with the field name held in
// CFLD_S_TIP.
const std::vector<std::string>& comparedFields(const std::string& receiveMonth) {
  static const std::vector<std::string> base = {
      "VNOV_D", "INV",       "MSE",      "SMO_NAM",  "SEX",       "DOST",   "SEX_P",
      "DOST_P", "TEL",       "MR",       "DOCTYPE",  "DOCSER",    "DOCNUM", "SNILS",
      "COD_SMO", "OS_SLUCH", "ATTACH",   "DELETED",  "FOR_POM",   "ATTACH_VIS", "SG",
      "AGE_DISP", "PR_NOV",  "VBR",      "",         "DATE_POST", "DATE_VIPIS", "DATE_ACT",
      "NUM_ACT", "DOCDATE",  "DOCORG",   "NHISTORY", "DEL_PREV"};
  static const std::vector<std::string> withSoc = [] {
    auto v = base;
    v.push_back("SOC");
    return v;
  }();
  return receiveMonth >= "202501" ? withSoc : base;
}

Rec readRec(const chk::CheckEnv& e, const WorkArea& src) {
  Rec r;
  r.recno = src.recNo();
  r.spec = fint(src, "COD_SPEC");
  // A COD_SPEC of 0 is excluded, or a record with both fields empty would pass for a final one.
  r.final = r.spec != 0 && r.spec == fint(src, "DISP_SPEC");
  r.potk = fint(src, "P_OTK");
  r.dispOut = fint(src, "DISP_OUT");
  r.detail = fint(src, "DETAIL");
  r.deleted = fint(src, "DELETED");
  r.lpuRef = fint(src, "LPU_REF");
  r.sex = fint(src, "SEX");
  r.rslt = fint(src, "RSLT");
  r.tarif = fnum(src, "TARIF");
  r.date = dispRecordDate(e, src);
  r.beg = fdate(src, "DATE_BEG");
  r.end = fdate(src, "DATE_END");
  r.post = fdate(src, "DATE_POST");
  r.vipis = fdate(src, "DATE_VIPIS");
  r.visit = fdate(src, "VISIT_DATE");
  r.rul = fdate(src, "DATE_RUL");
  r.birth = fdate(src, "DATE");
  r.guid1 = ftext(src, "GUID1");
  r.iddoct = ftext(src, "IDDOCT");
  r.kval = ftext(src, "KVAL");
  r.mrusln = plat::rtrim(ftext(src, "MR_USL_N"));
  return r;
}

// The identity of a record's case: type, dispensary speciality, person and visit group.
std::string caseId(const WorkArea& src) {
  // With NOVOR filled and not 0, the identity uses the names and date in FAM_P, IM_P, OT_P and
  // DATE_P in place of the record's own. Every part has to be equal, GUID2 included, for two
  // records to fall into one case.
  const std::string novor = ftext(src, "NOVOR");
  const bool child = plat::left(novor, 2) != "0 " && plat::alltrim(novor) != "0" &&
                     !plat::isBlank(novor);
  std::string names = child ? ftext(src, "FAM_P") + ftext(src, "IM_P") + ftext(src, "OT_P") +
                                  fdate(src, "DATE_P").dtos()
                            : ftext(src, "FAMILY") + ftext(src, "NAME") + ftext(src, "FATHER") +
                                  fdate(src, "DATE").dtos();
  return fstr(src, "DISP_TYP") + fstr(src, "DISP_SPEC") + fstr(src, "VPOLIC") +
         plat::text::upper(ftext(src, "SPOLIC")) + ftext(src, "NUMBER") +
         plat::text::upper(names) + novor + ftext(src, "OKATO_OMS") + ftext(src, "GUID2");
}

struct Pass {
  chk::CheckEnv& e;
  WorkArea& src;
  std::string rm;  // receive month
};

// The DISPSPC row of the type and speciality (the first in order 1).
void readRow(Rec& r, int type) {
  WorkArea* t = chk::refArea("DISPSPC");
  if (!t || t->orderCount() < 1) return;
  plat::db::PositionGuard g(*t);
  t->setOrder(1);
  const std::string key = str(type, 2) + str(r.spec, 4);
  t->seekKey(key, true);
  // The seek may stop at the next greater key, so the prefix is compared. With no row for the type
  // and speciality both marks stay 0 and the component cannot be the concluding one.
  if (t->eof() || t->currentKey(1).compare(0, key.size(), key) != 0) return;
  r.rowDetail = fint(*t, "DETAIL");
  r.rowTerap = fint(*t, "TERAP");
}

bool hasMekRows(const long recno) {
  WorkArea* mek = chk::refArea("MEK");
  if (!mek || mek->orderCount() < 1) return false;
  plat::db::PositionGuard g(*mek);
  mek->setOrder(1);
  return mek->seekKey(str(double(recno), 6) + "0");
}

// What the checks find out about a case before the record checks.
struct CaseFacts {
  Date firstDate, conclDate;
  // Points into the case's component vector, so no component may be added or removed once facts()
  // has run.
  const Rec* concl = nullptr;  // the component giving the concluding doctor and marks
  std::string month;           // the case month
  std::string finalParams;
  double age = 0;
  bool stomachOut = false;
  bool missing = false;        // a required examination has no component
  int doneVol1 = 0;            // second-stage entries done with volume share 1
  std::vector<DispEntry> lists;
  Date caseDate() const { return conclDate; }
};

// Checks one case from start to end: run() collects the facts, checks the records stage by stage,
// decides on payment, then checks the marks and dates and writes the sums. The steps pass results
// on through the component copies, `f_` and `state_`, so they depend on this order. An object
// serves one run.
class CaseCheck {
 public:
  CaseCheck(Pass& p, Case& k) : p_(p), k_(k), t_(k.type) {}
  void run();

 private:
  bool adultCodes() const { return t_ <= 2 || t_ >= 7; }
  bool examTypes() const { return t_ == 1 || t_ == 3 || t_ >= 8; }
  bool from202308() const { return p_.rm >= "202308"; }
  std::string d(const Date& x) const { return x.dtoc(); }
  void aloneOrOrphan();
  void facts();
  // the shared locals of the record checks of one stage
  struct Stage {
    int stage = 1;
    bool lastStage = false;
    std::vector<DispEntry> list{};
    std::string sideB{};
    std::vector<std::string> fields{};
    std::vector<Value> values{};
    std::string firstD{}, conclD{};
    bool t10From = false;
  };
  void recordChecks(int stage, bool lastStage);
  void stageSetup(Stage& s);
  void caseDates(const Stage& s, Rec& r);
  void componentRecord(Stage& s, Rec& r);
  void listPlace(Stage& s, Rec& r);
  void finalRecord(const Stage& s, Rec& r);
  void lastConcluding(const Stage& s);
  void missingExaminations(Stage& s);
  void decide();
  void reject(int code, std::string detail = {});
  bool requiredRefused(std::string* names);
  void decideByVolume();
  void decideSecondStage();
  void decideType4();
  void decideTypes2And7();
  void decideTypes9And10();
  void stateRecords();
  void finalDates();
  void price();
  // tariff helpers on a record of the case
  DispTariffCase tc(const Rec& r) const {
    DispTariffCase c;
    c.type = t_;
    c.month = f_.month;
    c.caseDate = f_.rul().empty() ? f_.conclDate : f_.rul();
    c.final = r.final;
    c.refused = r.refused();
    c.outside = r.dispOut == 1;
    return c;
  }
  void tariffCheck(const Rec& r, const std::string& suffix = {}) {
    p_.src.goTo(uint32_t(r.recno));
    PDISPTARIF(p_.e, k_.found[r.recno], tc(r), suffix);
  }
  void noTariff(const Rec& r, int code, const char* name = "Tarif") {
    if (r.tarif != 0) {
      p_.src.goTo(uint32_t(r.recno));
      k_.add(r, code, std::string("(") + name + "=" + fstr(p_.src, "TARIF") + ")");
    }
  }
  // Puts the coefficient on `onto` at most once, at the first weekend examination that was neither
  // refused nor done outside the case; further weekend visits do not raise it again.
  void weekendCoefficient(const Rec& onto) {
    for (const Rec& c : k_.comps)
      if (!c.refused() && c.dispOut != 1 && rc::FDAY67(c.date)) {
        p_.src.goTo(uint32_t(onto.recno));
        fput(p_.src, "KOEFF", Value(1.05));
        return;
      }
  }
  // Valid only for a case with a final record. run() sends the others to aloneOrOrphan, which
  // tests for one before calling this.
  Rec& F() { return *k_.fin; }

  Pass& p_;
  Case& k_;
  int t_;
  int state_ = 2;  // 2 payable, 1 not payable, 0 rejected
  std::string suffix_;
  struct Facts : CaseFacts {
    Date rulDate;
    Date rul() const { return rulDate; }
  } f_;
};

void CaseCheck::run() {
  // A case without both a final record and components, or refused as a whole, cannot be compared
  // with a list of examinations; it gets its own checks and no pricing.
  if (!k_.fin || k_.comps.empty() || F().potk == 1) {
    aloneOrOrphan();
    return;
  }
  p_.src.goTo(uint32_t(F().recno));
  k_.level = std::max(1, fint(p_.src, "DISP_LEVEL"));
  facts();
  // For types 2, 7 and 4 a case of level 2 holds the examinations of both stages, so both are
  // checked, the final record with the second. Other types hold just the stage their level names.
  const bool twoStages = (t_ == 2 || t_ == 7 || t_ == 4) && k_.level == 2;
  if (twoStages) {
    recordChecks(1, false);
    recordChecks(2, true);
  } else {
    recordChecks(k_.level, true);
  }
  // The decision reads the volumes, required marks and entry counts that recordChecks leaves
  // behind. The dates are checked before pricing because a finding there must also keep the sums
  // from being written.
  decide();
  finalDates();
  if (state_ != 0) stateRecords();
  price();
}

// Checks 1 to 3: a final record alone, components without a final record, a refused case.
void CaseCheck::aloneOrOrphan() {
  if (!k_.fin) {
    for (const Rec& c : k_.comps) k_.add(c, adultCodes() ? 433 : 579);
    return;
  }
  Rec& f = F();
  p_.src.goTo(uint32_t(f.recno));
  // With a final record and components both present, this point is reached only when the final
  // record is marked refused, and a case refused as a whole may have no components.
  if (!k_.comps.empty()) {
    k_.add(f, 973);
    return;
  }
  if (f.potk == 0) {
    k_.add(f, 434, "(P_Otk=" + fstr(p_.src, "P_OTK") + ")");
    return;
  }
  // What remains is a lone final record with a refusal mark: it must have no tariff, must begin
  // and end on one day and must carry DELETED 7.
  if (f.tarif != 0) k_.add(f, 972, "(Tarif=" + fstr(p_.src, "TARIF") + ")");
  if (f.beg != f.end) {
    std::string detail = "(Date_Beg=" + d(f.beg) + ", Date_End=" + d(f.end);
    if (!from202308()) detail += ", Visit_Date=" + d(f.visit);
    k_.add(f, from202308() ? 2006 : 975, detail + ")");
  }
  if (f.deleted != 7) k_.add(f, 1023, "(Deleted=" + fstr(p_.src, "DELETED") + ")", "DELETED");
}

// The first examination, the concluding one, the case month, checks 4 to 8.
void CaseCheck::facts() {
  Rec& f = F();
  // Uses the discharge month, since the case month below depends on the concluding date, which is
  // itself being looked for.
  const bool t10New = t_ == 10 && k_.level == 1 && ym(f.vipis) >= "202404";
  for (Rec& c : k_.comps) readRow(c, t_);
  // the first examination
  for (const Rec& c : k_.comps) {
    bool take;
    // Components are in date order, so the first match is the earliest. Types 1 and 8 at level 1
    // and type 3 take speciality 2346, the new type 10 a row with DETAIL 1, and the rest any
    // component not done outside the case.
    if (((t_ == 1 || t_ == 8) && k_.level == 1) || t_ == 3) take = c.spec == 2346;
    else if (t10New) take = c.rowDetail == 1;
    else take = c.dispOut != 1;
    if (take) {
      f_.firstDate = c.date;
      if (t10New) f_.concl = &c;
      break;
    }
  }
  // the concluding examination
  if (t10New) {
    // For type 10 from 202404 the case ends with the latest examination whose row has a DETAIL,
    // while the doctor and marks are still compared with the first examination set above.
    for (const Rec& c : k_.comps)
      if (c.rowDetail > 0 && (f_.conclDate.empty() || c.date > f_.conclDate)) f_.conclDate = c.date;
  } else {
    for (const Rec& c : k_.comps)
      if (c.concluding(t_)) {
        f_.conclDate = c.date;
        f_.concl = &c;
        break;
      }
  }
  f_.rulDate = f.rul;
  f_.month = ym(f.rul.empty() ? f_.conclDate : f.rul);
  f_.finalParams = rc::FSEEKDOC(f.spec);
  // 4: every component refused
  if (examTypes() || (t_ == 4 && k_.level == 1)) {
    bool all = true;
    for (const Rec& c : k_.comps) all = all && c.refused();
    if (all) k_.add(f, t_ == 4 ? 1087 : t_ == 3 ? 1437 : 974);
  }
  // 5: no concluding examination
  if (f_.conclDate.empty()) {
    if (t_ == 10 && (k_.level == 2 || ym(f.vipis) < "202404"))
      k_.add(f, ym(f.vipis) >= "202404" ? 2117 : 2057);
    else if (t_ != 10)
      k_.add(f, 436);
  }
  // 6: the first examination of type 10
  if (t_ == 10 && k_.level == 1 && f_.month >= "202404" && f_.firstDate.empty()) k_.add(f, 2116);
  // 7: the stomach examination
  if ((t_ == 1 || t_ == 8) && k_.level == 1) {
    const Rec* done = nullptr;
    for (const Rec& c : k_.comps)
      if (c.spec == 2361 && !c.refused()) done = &c;
    // For 202503 the stomach examination leaves the list whenever it was not done; for other
    // months the final speciality's text decides by {-EGD}.
    if (f_.month == "202503") f_.stomachOut = done == nullptr;
    else f_.stomachOut = has(f_.finalParams, "{-EGD}");
    if (done && has(f_.finalParams, "{-EGD}")) k_.add(*done, 1446);
    if (!done && has(f_.finalParams, "{EGD}")) k_.add(f, 1447);
  }
  // 8: the age the list is built for
  if (((t_ == 1 || t_ >= 8) && k_.level == 2) ||
      (f_.month == "202503" && (t_ == 1 || t_ == 8 || t_ == 3))) {
    // The age is either the difference of calendar years at the concluding date (born 1980,
    // concluded 2025: 45) or the lower end of the first range in the final speciality's text, 0 if
    // it has none.
    f_.age = f_.conclDate.year() - f.birth.year();
  } else {
    bool found = false;
    const std::string ages = chk::paramItem(f_.finalParams, "{AGE", &found);
    const auto ranges = rc::FFILLMAS(ages, "N");
    f_.age = ranges.empty() ? 0 : ranges[0].from.number();
  }
  // the stages of the components
  const bool twoStages = (t_ == 2 || t_ == 7 || t_ == 4) && k_.level == 2;
  bool pastConcluding = false;
  for (Rec& c : k_.comps) {
    // The concluding examination itself still belongs to the first stage and whatever follows it
    // to the second: for A, concluding B, C the stages are 1, 1, 2.
    c.stage = twoStages ? (pastConcluding ? 2 : 1) : k_.level;
    if (twoStages && c.concluding(t_)) pastConcluding = true;
  }
}

// Check 9 for one stage.
void CaseCheck::recordChecks(int stage, bool lastStage) {
  Stage s;
  s.stage = stage;
  s.lastStage = lastStage;
  stageSetup(s);
  std::vector<Rec*> recs;
  for (Rec& c : k_.comps)
    if (c.stage == stage) recs.push_back(&c);
  if (lastStage) recs.push_back(&F());
  for (Rec* rp : recs) {
    Rec& r = *rp;
    // The checks below read and write fields of the current record, so the work area is placed on
    // it each time.
    p_.src.goTo(uint32_t(r.recno));
    caseDates(s, r);
    if (!r.final) componentRecord(s, r);
    else finalRecord(s, r);
  }
  lastConcluding(s);
  missingExaminations(s);
}

// The stage's list of examinations and the final record's values of the compared fields.
void CaseCheck::stageSetup(Stage& s) {
  Rec& f = F();
  WorkArea& src = p_.src;
  // The list is the one valid on the discharge date of the final record.
  PLIST_SPEC(s.list, t_, f_.age, s.stage, f_.stomachOut, f.sex, f.vipis);
  s.sideB = S("на итоговой записи #"_cp) + str(double(f.recno), 6) + " " + plat::rtrim(f.guid1);
  // the final record's values of the compared fields
  src.goTo(uint32_t(f.recno));
  for (std::string name : comparedFields(p_.rm)) {
    if (name.empty()) name = p_.e.rcx.CFLD_S_TIP;
    // A field the table lacks is left out of both vectors, which keeps names and values at
    // matching positions for COMPAREFLD.
    if (!chk::hasField(src, name)) continue;
    s.fields.push_back(name);
    s.values.push_back(src.get(name));
  }
  s.firstD = d(f_.firstDate);
  s.conclD = d(f_.conclDate);
  s.t10From = t_ == 10 && f_.month >= "202404";
}

// A record's first-examination and concluding dates.
void CaseCheck::caseDates(const Stage& s, Rec& r) {
  const int stage = s.stage;
  // the first-examination date
  if (examTypes()) {
    if (from202308()) {
      // From 202308 only the final record's start date is compared with the first examination;
      // before that every record of the case had to carry it. The concluding date further down
      // follows the same rule.
      if (r.final && r.beg != f_.firstDate) {
        const int code = stage == 1 ? (s.t10From ? 2113 : t_ == 10 ? 2058 : t_ == 9 ? 2009 : 2007)
                                    : 2008;
        k_.add(r, code, s.firstD);
      }
    } else if (r.beg != f_.firstDate) {
      k_.add(r, t_ == 9 ? 1705 : stage == 1 ? 1438 : 1439, s.firstD);
    }
    if (t_ != 9 && r.post.year() != r.vipis.year()) k_.add(r, 1440);
  } else if ((!from202308() || r.final) && r.beg != f_.firstDate) {
    k_.add(r, from202308() ? 2010 : 439, s.firstD);
  }
  // the concluding date
  if (from202308()) {
    if (r.final && r.end != f_.conclDate)
      k_.add(r, s.t10From ? (stage == 1 ? 2114 : 2115) : t_ == 10 ? 2059 : 2011, " " + s.conclD);
  } else if (r.end != f_.conclDate) {
    k_.add(r, 440, " " + s.conclD);
  }
}

// A component record: the shared fields, its place in the list, the concluding doctor's
// referral.
void CaseCheck::componentRecord(Stage& s, Rec& r) {
  // the fields every part of the case shares
  std::vector<ErrEntry> saved;
  // COMPAREFLD reports into the shared list rc::AERR. Its earlier content is set aside so that
  // only this record's findings are copied to the case, and is put back afterwards.
  saved.swap(rc::AERR);
  chk::COMPAREFLD(p_.e, s.fields, s.values, adultCodes() ? 435 : 580,
                  S("на записи осмотра/исследования"_cp), s.sideB);
  for (auto& en : rc::AERR) k_.found[r.recno].push_back(en);
  rc::AERR.swap(saved);
  listPlace(s, r);
  if (r.concluding(t_) && r.lpuRef != 0 && t_ != 10)
    k_.add(r, examTypes() ? 448 : 720, "(Lpu_Ref=" + str(r.lpuRef, 4) + ")");
}

// The speciality of a component record in the stage's list: counted once, its volume share.
void CaseCheck::listPlace(Stage& s, Rec& r) {
  const int stage = s.stage;
  WorkArea& src = p_.src;
  // the speciality in the list
  DispEntry* en = nullptr;
  // The first entry holding the speciality takes the component. Since an entry also holds its
  // alternatives, two components of alternative specialities count as a repeat of one examination.
  for (auto& x : s.list)
    if (x.holds(r.spec)) {
      en = &x;
      break;
    }
  if (!en) {
    // In the first stage an examination not on the list is a finding for all types; in the second
    // only type 4 is checked, and only for specialities with one of these three marks.
    if (stage == 1) {
      k_.add(r, 442, "(" + std::to_string(stage) + S(" этап)"_cp));
    } else if (t_ == 4) {
      const std::string params = rc::FSEEKDOC(r.spec);
      if (has(params, "{NEOTLOG=1}")) k_.add(r, 954);
      else if (has(params, "{PSYCH=1}")) k_.add(r, 955);
      else if (has(params, "{DISP_TYP=")) k_.add(r, 1088);
    }
  } else {
    r.matched = true;
    // A refused second-stage examination of types 1 and 8 upwards does not fill its entry, so it
    // cannot count towards the two examinations decideSecondStage asks for.
    if (!(stage == 2 && (t_ == 1 || t_ >= 8) && r.refused())) {
      ++en->count;
      r.counted = true;
    }
    if (stage == 1) {
      // Volume and required mark go to the first component of an entry; a repeat keeps 0. Two
      // components of an entry of volume 1 thus add 1, not 2, to the volume sent.
      if (en->count > 1) {
        k_.add(r, 443, "(" + str(en->count, 10) + S(" осмотра)"_cp));
      } else if (r.counted) {
        r.vol = en->vol;
        r.must = en->must;
        if ((t_ == 1 || t_ == 3 || t_ == 8) && en->vol == 0 && r.dispOut == 1)
          k_.add(r, 1442, "(Disp_Out=" + fstr(src, "DISP_OUT") + ")");
      }
    } else if (en->count > 1) {
      if (t_ == 1 || t_ >= 8) k_.add(r, 1676, "(" + str(en->count, 10) + S(" осм.)"_cp));
      else if (t_ == 4 && r.spec == 2260)
        k_.add(r, 1093, "(" + str(en->count, 10) + S(" осм.)"_cp));
    } else if (r.counted) {
      r.vol = en->vol;
      r.must = en->must;
    }
  }
}

// The final record: its visit date and what it shares with the concluding examination.
void CaseCheck::finalRecord(const Stage& s, Rec& r) {
  WorkArea& src = p_.src;
  if (!from202308() && r.visit != f_.conclDate)
    k_.add(r, adultCodes() ? 437 : 581,
           S("(дата закл.осмотра "_cp) +
               (t_ == 1 || t_ == 3 || t_ == 8 ? S(" терапевтом"_cp)
                                              : S(" педиатром (врачом общей практики)"_cp)) +
               " " + s.conclD + ")");
  if (f_.concl) {
    const Rec& c = *f_.concl;
    const bool t10First = t_ == 10 && k_.level == 1 && f_.month >= "202404";
    if (r.iddoct != c.iddoct)
      k_.add(r, t10First ? 2109 : adultCodes() ? 438 : 582,
             (t_ == 10 ? S("(акушера-гинеколоаг/ врача-уролога)"_cp)
                       : adultCodes() ? S(" (терапевта)"_cp)
                                      : S(" (педиатра (врача общей практики))"_cp)) +
                 " " + plat::rtrim(c.iddoct));
    if (r.mrusln != c.mrusln) {
      if (t10First)
        k_.add(r, 2110, S("(на итоговой записи - "_cp) + r.mrusln +
                            S(", на записи первичн.осмотра - "_cp) + c.mrusln + ")");
      else
        k_.add(r, s.t10From ? 2111 : t_ == 10 ? 2064 : 1728,
               S("(на итоговой записи - "_cp) + r.mrusln + S(", на записи закл.осмотра - "_cp) +
                   c.mrusln + ")");
    }
    // A differing KVAL is not reported but copied from the concluding examination, into the table
    // and into the copy held here. The write relies on recordChecks having placed the work area on
    // the final record.
    if (r.kval != c.kval && chk::hasField(src, "KVAL")) {
      p_.e.rec.put("KVAL", Value(c.kval));
      r.kval = c.kval;
    }
  }
}

// The last component of an examination of types 2, 7 and 4 is its concluding visit.
void CaseCheck::lastConcluding(const Stage& s) {
  if (s.lastStage && (t_ == 2 || t_ == 7 || t_ == 4) && !k_.comps.empty()) {
    Rec& last = k_.comps.back();
    if (last.detail != 1) {
      p_.src.goTo(uint32_t(last.recno));
      p_.e.rec.put("DETAIL", Value(1));
      // The copy is changed along with the table because price() passes the copy's detail on; with
      // the old value PCALSUMV2 would not treat this component as a visit.
      last.detail = 1;
    }
  }
}

// The required examinations without a component; the stage's list kept for the decision.
void CaseCheck::missingExaminations(Stage& s) {
  const int stage = s.stage;
  for (const auto& en : s.list) {
    if (stage == 2 && en.count > 0 && en.vol == 1) ++f_.doneVol1;
    // The second stage of types 1 and 8 upwards demands no particular examination;
    // decideSecondStage counts the entries done instead.
    if (en.must != 1 || en.count > 0 || (stage == 2 && (t_ == 1 || t_ >= 8))) continue;
    const std::string name = specialityNameOf(en.special);
    k_.add(F(), 444, "(" + std::to_string(stage) + S(" этап, "_cp) +
                         (name.empty() ? str(en.special, 4) : name) + ")");
    f_.missing = true;
  }
  for (auto& en : s.list) f_.lists.push_back(en);
}

std::string percent(double v) { return str(v, 6, 2); }

// Check 10: the payment decision by type.
void CaseCheck::decide() {
  // Types 9 and 10 at level 2 are taken by the second branch through t_ >= 8. A type and level
  // that no branch names stay payable with no tariff check.
  if (((t_ == 1 || t_ == 8) && k_.level == 1) || t_ == 3) return decideByVolume();
  if ((t_ == 1 || t_ >= 8) && k_.level == 2) return decideSecondStage();
  if (t_ == 4) return decideType4();
  if (t_ == 2 || t_ == 7) return decideTypes2And7();
  if ((t_ == 9 || t_ == 10) && k_.level == 1) decideTypes9And10();
}

// The case rejected on its final record with the code.
void CaseCheck::reject(int code, std::string detail) {
  // State 0 makes run() skip stateRecords and price() write nothing, so a rejected case gets no
  // findings about its DELETED marks.
  k_.add(F(), code, std::move(detail));
  state_ = 0;
}

// Whether a required examination was refused; the names of those refused appended to `names`.
bool CaseCheck::requiredRefused(std::string* names) {
  bool any = false;
  for (const Rec& c : k_.comps)
    if (c.must == 1 && c.refused()) {
      any = true;
      if (names) {
        if (!names->empty()) *names += ", ";
        *names += specialityNameOf(c.spec) + S(" (код "_cp) + str(c.spec, 4) + ")";
      }
    }
  return any;
}

// Types 1 and 8 at their first level, and type 3: by the share of the list's volume submitted
// and done.
void CaseCheck::decideByVolume() {
  Rec& f = F();
  const bool earlyMonths = f_.month == "202502" || f_.month == "202503";
  double listVol = 0, sent = 0, done = 0;
  for (const auto& en : f_.lists) listVol += en.vol;
  // The volume sent includes refused examinations; the volume done leaves out those and any from a
  // calendar year other than the concluding one. With a list of 20, 18 sent and 2 of them refused,
  // v is 90 and w is 80, so the case is accepted but not paid.
  for (const Rec& c : k_.comps) {
    sent += c.vol;
    if (!c.refused() && c.date.year() == f_.conclDate.year()) done += c.vol;
  }
  // The shares are rounded before they are compared, so 84.996 passes as 85.00. A list with no
  // volume gives 0 and the case is rejected.
  const double v = listVol > 0 ? plat::text::FROUND_(sent / listVol * 100, 2) : 0;
  const double w = listVol > 0 ? plat::text::FROUND_(done / listVol * 100, 2) : 0;
  std::string names;
  const bool refusedRequired = requiredRefused(&names);
  if (v < 85) {
    reject(t_ == 3 ? 1441 : 979,
           S(" (подано "_cp) + percent(v) + S("% от объема диспансеризации)"_cp));
  } else if (w < 85 || refusedRequired) {
    state_ = 1;
    if (w < 85)
      suffix_ += S(", (в рамках календарного года, в котором завершен случай, выполнено "_cp) +
                 percent(w) + S("% от объема диспансеризации)"_cp);
    if (refusedRequired)
      suffix_ += S(", (не выполнен обязательный осмотр/иследование:"_cp) + names + ")";
  } else if (earlyMonths) {
    noTariff(f, t_ == 3 ? 2219 : 2218);
    for (const Rec& c : k_.comps) {
      tariffCheck(c);
      if (c.tarif != 0 && !c.refused() && c.dispOut != 1 && rc::FDAY67(c.date)) {
        p_.src.goTo(uint32_t(c.recno));
        fput(p_.src, "KOEFF", Value(1.05));
      }
    }
  } else {
    tariffCheck(f, S(" (в рамках календарного года, в котором завершен случай, выполнено "_cp) +
                       percent(w) + S("% от объема диспансеризации)"_cp));
    if (f.tarif != 0 && (t_ != 3 || p_.rm >= "202301")) {
      p_.src.goTo(uint32_t(f.recno));
      // Before 202301 the coefficient follows the VBR mark of the final record, and from then on
      // the dates of the components.
      if (p_.rm < "202301") {
        if (fint(p_.src, "VBR") == 1) fput(p_.src, "KOEFF", Value(1.05));
      } else {
        weekendCoefficient(f);
      }
    }
    for (const Rec& c : k_.comps) noTariff(c, t_ == 3 ? 584 : 425);
  }
}

// Types 1 and 8 and later at their second level: two examinations of full share done and the
// concluding one not refused.
void CaseCheck::decideSecondStage() {
  Rec& f = F();
  const int conclPotk = f_.concl ? f_.concl->potk : 0;
  if (f_.doneVol1 < 2 || conclPotk != 0) {
    if (f_.doneVol1 < 2) reject(445);
    if (conclPotk == 1) reject(t_ == 10 ? 2065 : 978);
    // State 3 is left when the concluding examination has a P_OTK other than 0 and 1 and nothing
    // was rejected. stateRecords acts on 1 and 2 only and price() on 2 only, so such a case gets
    // neither marks nor sums.
    state_ = state_ == 0 ? 0 : 3;  // not priced
    return;
  }
  noTariff(f, 663);
  for (const Rec& c : k_.comps) tariffCheck(c);
}

// Type 4: the concluding examinations not refused, the full-share ones done; paid whole or by
// component.
void CaseCheck::decideType4() {
  Rec& f = F();
  // The first obstacle ends the decision, so a case gets one rejection code: a refused concluding
  // examination comes before a missing one of full volume.
  for (const Rec& c : k_.comps)
    if (c.concluding(t_) && c.refused()) {
      reject(c.stage == 1 ? 1101 : 1102);
      return;
    }
  for (const auto& en : f_.lists)
    if (en.vol == 1 && en.count == 0) {
      reject(en.stage == 1 ? 1095 : 1096);
      return;
    }
  bool anyRefusal = false;
  for (const Rec& c : k_.comps) anyRefusal = anyRefusal || c.refused();
  if (!anyRefusal) {
    tariffCheck(f);
    if (p_.rm >= "202301" && f.tarif != 0) weekendCoefficient(f);
    for (const Rec& c : k_.comps) noTariff(c, 1098);
  } else {
    noTariff(f, 1099);
    for (const Rec& c : k_.comps) {
      // Once anything is refused, first-stage components and concluding ones are paid singly,
      // while other second-stage ones must have no tariff. A refused component also goes through
      // tariffCheck, where a tariff on it gives 980.
      if (c.stage == 1 || c.concluding(t_)) tariffCheck(c);
      else noTariff(c, 1103, "TARIF");
    }
  }
}

// Types 2 and 7: nothing required missing or refused; paid on the final record.
void CaseCheck::decideTypes2And7() {
  Rec& f = F();
  if (f_.missing) {
    reject(981);
    return;
  }
  for (const Rec& c : k_.comps)
    if (c.refused() && ((c.stage == 1 && c.counted) || c.stage == 2)) state_ = 1;
  // A refused examination makes the case unpaid rather than rejected. In the first stage this
  // holds only for a component that took a place in the list, in the second for any.
  if (state_ == 1) return;
  tariffCheck(f);
  if (p_.rm >= "202301" && f.tarif != 0) weekendCoefficient(f);
  for (const Rec& c : k_.comps) noTariff(c, 425);
}

// Types 9 and 10 at their first level: the list complete (type 10 from 202404: its volume done
// in full).
void CaseCheck::decideTypes9And10() {
  Rec& f = F();
  const bool t10New = t_ == 10 && f_.month >= "202404";
  bool bad = f_.missing;
  if (!t10New) bad = bad || requiredRefused(nullptr);
  if (t10New) {
    double listVol = 0, done = 0;
    for (const auto& en : f_.lists) listVol += en.vol;
    for (const Rec& c : k_.comps)
      if (!c.refused()) done += c.vol;
    // Compared as whole hundredths, because a sum of fractions may miss its total by a tiny
    // amount: 0.1 + 0.2 is not exactly 0.3 in a double.
    bad = bad || toKopecks(done) != toKopecks(listVol);
  }
  if (bad) {
    reject(t10New ? 2112 : t_ == 10 ? 2066 : 1706);
    return;
  }
  tariffCheck(f);
  for (const Rec& c : k_.comps) {
    // For type 9 a component with {DISP_ADD=1} has a tariff of its own besides the one on the
    // final record; this is the mixed case PCALSUMV2 handles separately.
    if (t_ == 9 && has(rc::FSEEKDOC(c.spec), "{DISP_ADD=1}")) tariffCheck(c);
    else noTariff(c, t_ == 10 ? 2067 : 1707);
  }
}

// The records of a case not paid, and of a payable one.
void CaseCheck::stateRecords() {
  Rec& f = F();
  const bool earlyMonths = f_.month == "202502" || f_.month == "202503";
  // Tells which records would carry a tariff if the case were paid. For those a tariff row must
  // exist even though nothing is paid; the conditions therefore follow the decide methods and have
  // to change with them.
  auto carriesTariff = [&](const Rec& r) {
    const int stage = r.final ? k_.level : r.stage;
    if (!r.final && (t_ == 1 || t_ >= 8) && stage == 2) return true;
    if (earlyMonths) {
      if (!r.final && (((t_ == 1 || t_ == 8) && stage == 1) || t_ == 3)) return true;
      if (r.final && (((t_ == 9 || t_ == 10) && stage == 1) || t_ == 2 || t_ == 7)) return true;
    } else if (r.final && (((t_ == 1 || t_ >= 8) && stage == 1) || t_ == 3 || t_ == 2 || t_ == 7)) {
      return true;
    }
    if (t_ == 4 && (r.final || (stage == 2 && !r.concluding(t_)))) return true;
    if (t_ == 9 && stage == 1 && has(rc::FSEEKDOC(r.spec), "{DISP_ADD=1}")) return true;
    return false;
  };
  std::vector<Rec*> all;
  for (Rec& c : k_.comps) all.push_back(&c);
  all.push_back(&f);
  std::sort(all.begin(), all.end(), [](const Rec* a, const Rec* b) { return a->recno < b->recno; });
  for (Rec* r : all) {
    p_.src.goTo(uint32_t(r->recno));
    if (state_ == 1) {
      // In an unpaid case no record may have a tariff and each must be marked DELETED 7. The
      // suffix repeats the reason decideByVolume recorded, and is empty for other types.
      if (r->tarif != 0) k_.add(*r, 983, "(TARIF=" + fstr(p_.src, "TARIF") + ")" + suffix_);
      if (carriesTariff(*r)) FSEEKTARIF(p_.e, k_.found[r->recno], tc(*r), f_.conclDate);
      if (r->deleted != 7)
        k_.add(*r, 1023, "(DELETED=" + fstr(p_.src, "DELETED") + ")" + suffix_, "DELETED");
    } else if (state_ == 2) {
      if (r->final && r->rslt == 0) k_.add(*r, 984);
      if (r->deleted == 7)
        k_.add(*r, 957,
               S("значение \"7\" можно указывать только на записях неоплачиваемых случаев диспансеризации/ мед.осмотров. Данный случай подлежит оплате"_cp),
               "DELETED");
    }
  }
}

// Check 11: admission and discharge dates of the final record.
void CaseCheck::finalDates() {
  Rec& f = F();
  if (f.post != f.beg)
    k_.add(f, from202308() ? 2012 : 1173,
           "(Date_Post=" + d(f.post) + S(", д.б. "_cp) + d(f.beg) + ")");
  if (f.vipis != f.end)
    k_.add(f, from202308() ? 2013 : 1174,
           "(Date_Vipis='" + d(f.vipis) + S(", д.б. "_cp) + d(f.end) + ")");
  if (t_ == 9 && !f.post.empty() && f.post < Date::fromYmd(2021, 7, 1))
    k_.add(f, 1776, "(Date_Post=" + d(f.post) + ")");
}

// Check 13: the sums of a payable case without findings.
void CaseCheck::price() {
  // A single finding on any record of the case leaves all of them without sums.
  if (state_ != 2 || k_.any()) return;
  if (!(f_.month >= "202301" || rc::LMTR || t_ == 9)) return;
  std::vector<DispSumRecord> recs;
  std::vector<Rec*> all;
  for (Rec& c : k_.comps) all.push_back(&c);
  all.push_back(&F());
  for (Rec* r : all) {
    // One record with rows already in MEK, or in mode "1" one with DELETED 5, keeps the whole case
    // from being priced.
    if (hasMekRows(r->recno)) return;
    if (p_.e.rcx.modeIs("1") && r->deleted == 5) return;
  }
  for (Rec* r : all) {
    // Refused records, and those done outside the case without a tariff, take no part in the sums
    // and so get no SUMZAK or DISP_OPLAT either.
    if (r->refused()) continue;
    if (r->dispOut == 1 && r->tarif == 0) continue;
    recs.push_back({r->recno, r->final, r->detail, r->deleted == 3});
  }
  PCALSUMV2(p_.e, recs, t_ == 9 && k_.level == 1);
}

}  // namespace

long FCHECKDISP(chk::CheckEnv& e) {
  WorkArea& src = e.rec.area();
  const uint32_t back = uint32_t(src.recNo());
  Pass p{e, src, e.rcx.CYEARMONTH};
  rc::AERR.clear();
  PassView win(S("Проверка диспансеризации и мед.осмотров"_cp), uint32_t(e.totals.dispensary));
  std::vector<Case> cases;
  {
    // Must name the same field as dispRecordDate.
    const std::string dateField = p.rm >= "202308" ? "DATE_END" : "VISIT_DATE";
    // the person's names shortened to keep the key expression within its 255 bytes; a case is
    // still told by the whole names (caseId)
    PassOrder order(src,
                    "STR(DISP_TYP,2)+STR(DISP_SPEC,4)+STR(VPOLIC,1)+UPPER(SPOLIC)+NUMBER+"
                    "UPPER(LEFT(FAMILY+NAME+FATHER,60))+DTOS(DATE)+NOVOR+OKATO_OMS+GUID2+"
                    "IF(COD_SPEC<>0.AND.COD_SPEC=DISP_SPEC,\"2\",\"1\")+DTOS(" +
                        dateField + ")+IF(P_OTK=1,\"0\",\"1\")",
                    "TMP.TXT");
    std::string lastId;
    bool open = false;
    uint32_t done = 0;
    src.setOrder(1);
    // Starting at type 1 passes over the records without a dispensary type, which sort first.
    for (src.seekKey(str(1, 2), true); !src.eof(); src.skip()) {
      win.step(++done);
      if (fint(src, "DISP_TYP") == 0) continue;
      const std::string id = caseId(src);
      Rec r = readRec(e, src);
      // A case begins when the identity changes or when the previous record was a final one. A
      // second final record with the same identity therefore becomes a case of its own, with no
      // components.
      if (!open || id != lastId) {
        cases.push_back(Case{});
        cases.back().type = fint(src, "DISP_TYP");
        open = true;
        lastId = id;
      }
      Case& k = cases.back();
      if (r.final) {
        k.fin = r;
        open = false;  // the final record ends the case
      } else {
        k.comps.push_back(r);
      }
    }
  }
  long count = 0;
  for (Case& k : cases) {
    // Cases are checked only after all of them have been read, since the checks move the work area
    // and would disturb the walk through the order.
    CaseCheck(p, k).run();
    for (auto& [recno, list] : k.found) {
      src.goTo(uint32_t(recno));
      count = FERRDISP(e, list, count);
      // A failed write ends both loops, but the starting record is still restored before -1 is
      // returned.
      if (count < 0) break;
    }
    if (count < 0) break;
  }
  if (back) src.goTo(back);
  return count;
}

}  // namespace pay
