// payment/sums.cpp: PCALSUMSRC, PSUMUSLDIAL, FSUMKSG and the case inputs FCOD_MKB12, FCODMKB12.
#include "payment/sums.hpp"

#include <algorithm>
#include <cmath>

#include "checks/order.hpp"
#include "checks/recfields.hpp"
#include "checks/tarex.hpp"
#include "payment/ksgref.hpp"
#include "payment/tariffs.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/state.hpp"

using namespace plat::text::literals;
using namespace chk::fields;

namespace pay {

namespace {

// Rounds to two decimals. The sum rules apply it at fixed points of a formula, so moving a call
// can change a result by a kopeck.
double R(double v) { return plat::text::FROUND_(v, 2); }

bool hospitalCare(plat::db::WorkArea& src) {
  const int u = fint(src, "USL_OK");
  return u == 1 || u == 2;
}

// A hospital record discharged in 2022-07 to 2022-12 has its service tariffs scaled.
bool scaledServices(plat::db::WorkArea& src) {
  // Six-digit year-month texts compare in calendar order, so both bounds are inclusive.
  const std::string m = chk::yearMonth(fdate(src, "DATE_VIPIS"));
  return hospitalCare(src) && m >= "202207" && m <= "202212";
}
// In the scaled months KOEFD acts on the DZP share alone: tariff 1000, KZ 1.1, DZP 0.5 and KOEFD
// 1.2 give 1000 * 1.1 * (0.5 + 0.6) = 1210. The result is rounded before a caller multiplies it by
// days.
double scaledServiceTariff(plat::db::WorkArea& src) {
  double t = fnum(src, "TARIF");
  if (scaledServices(src)) {
    const double dzp = fnum(src, "DZP");
    t = R(t * fnum(src, "KZ") * ((1 - dzp) + dzp * fnum(src, "KOEFD")));
  }
  return t;
}

// Such a record still gets its calculated sums, but the callers leave its presented ones (SUMP,
// SUMD1_P, SUMD2_P) unwritten.
bool overVolume(plat::db::WorkArea& src) { return fint(src, "DELETED") == 3; }

// The speciality's parameter text holds "{DIAL".
bool dialysisSpeciality(int spec) {
  return rc::FSEEKDOC(spec).find("{DIAL") != std::string::npos;
}

}  // namespace

// ---- case inputs -------------------------------------------------------------------------------

std::vector<std::string> serviceCodes(std::string_view medusId) {
  // Expands repeat counts, so "A~3_B" becomes A, A, A, B and a consumer can count services by list
  // entries.
  std::vector<std::string> out;
  for (const std::string& item : plat::tokens(medusId, "_ ")) {
    const size_t t = item.find('~');
    const std::string code = item.substr(0, t);
    int n = 1;
    // A count of zero or below still stands for one service.
    if (t != std::string::npos) n = std::max(1, int(plat::parseNumber(item.substr(t + 1))));
    // An item with a count but no code, such as "~2", adds nothing.
    if (code.empty()) continue;
    for (int i = 0; i < n; ++i) out.push_back(code);
  }
  return out;
}

std::vector<std::string> criteriaCodes(std::string_view critEx) {
  return plat::tokens(critEx, "_, ;");
}

namespace {

// Each code keeps the name of the field it came from, so the two diagnosis fields stay
// distinguishable after merging.
void addDiagnoses(CaseInputs& in, plat::db::WorkArea& src) {
  for (const char* f : {"COD_MKB1", "COD_MKB2"})
    for (const std::string& c : plat::tokens(ftext(src, f), ",; _")) in.diagnoses.push_back({c, f});
}

// The service and criterion lists of the positioned bed of the work copy normalised as the
// record loop normalises them, written back with their correction lines under the bed's number.
void normaliseLists(long recNo) {
  // The text is read from `rc::SRC()` where it stands, so that area must already be on recNo;
  // otherwise one bed's list would be recorded under another's number.
  rc::FSTR2MAS3(ftext(rc::SRC(), "MEDUS_ID"), int(recNo), 1);
  rc::FSTR2MAS("CRIT_EX", 0, recNo);
}

}  // namespace

// Case inputs of the current record alone. FCOD_MKB12 falls back to it for a record without a stay
// or case, and FSUMKSG prices a single bed with it.
CaseInputs FCODMKB12(plat::db::WorkArea& src, int careType) {
  CaseInputs in;
  if (careType == 1) addDiagnoses(in, src);
  in.serviceLists.push_back(serviceCodes(ftext(src, "MEDUS_ID")));
  // A nonzero BED_STAT takes precedence over BED_DAY; FCOD_MKB12 applies the same choice to each
  // bed.
  in.bedDays = fint(src, "BED_STAT") ? fint(src, "BED_STAT") : fint(src, "BED_DAY");
  const int rean = fint(src, "BED_REAN");
  if (rean > 0) {
    in.reanDays = rean;
    in.reanBedDays = in.bedDays;
  }
  in.criteria = criteriaCodes(ftext(src, "CRIT_EX"));
  return in;
}

// Record numbers of a stay in ascending order, whether found by index or by a full scan. A
// negative cas takes the whole stay, while 0 takes just the records whose ID_SLUCH is 0. The
// caller's order and position come back on return.
std::vector<uint32_t> stayRecords(plat::db::WorkArea& src, int stay, int cas) {
  std::vector<uint32_t> out;
  plat::db::PositionGuard guard(src);
  auto member = [&] {
    return fint(src, "ID_GOSPIT") == stay && (cas < 0 || fint(src, "ID_SLUCH") == cas);
  };
  int order = 0;
  // Any order whose key starts with stay and case will do, whatever follows them in the key.
  // Without one the function scans the table.
  for (int n = 1; n <= src.orderCount() && order == 0; ++n)
    if (plat::text::upper(src.orderKey(n)).rfind("STR(ID_GOSPIT)+STR(ID_SLUCH)", 0) == 0) order = n;
  const int stayPos = src.fieldPos("ID_GOSPIT"), casePos = src.fieldPos("ID_SLUCH");
  if (order != 0 && stayPos > 0 && casePos > 0) {
    // STR of a numeric field is the number right-aligned in the field's width
    std::string prefix = plat::formatNumber(stay, src.field(stayPos).width, 0);
    // With field widths 5 and 2, stay 42 and case 3 give "   42 3". Leaving the case out makes the
    // prefix match all cases of the stay.
    if (cas >= 0) prefix += plat::formatNumber(cas, src.field(casePos).width, 0);
    src.setOrder(order);
    src.seekKey(prefix, true);
    // The prefix is compared on each pass, so a seek that lands on another stay's key ends the
    // loop at once with an empty list.
    for (; !src.eof() && src.currentKey(order).compare(0, prefix.size(), prefix) == 0; src.skip())
      if (member()) out.push_back(uint32_t(src.recNo()));
    // The index delivers key order; sorting restores record order, on which FCOD_MKB12 relies for
    // its running reanimation flag.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Order 0 walks by record number, so this list needs no sorting.
  src.setOrder(0);
  for (src.goTop(); !src.eof(); src.skip())
    if (member()) out.push_back(uint32_t(src.recNo()));
  return out;
}

// Merges the inputs of the case's beds in record order, whichever of its beds is current. The
// guard returns the area to that bed.
CaseInputs FCOD_MKB12(plat::db::WorkArea& src, int caseNumber, int careType,
                      const plat::Date& /*date*/) {
  const int stay = fint(src, "ID_GOSPIT");
  if (stay == 0 || caseNumber == 0) return FCODMKB12(src, careType);
  CaseInputs in;
  plat::db::PositionGuard guard(src);
  // Beds with services A and B, C give one list {A, B, C} from 202202 and two lists, {A} and {B,
  // C}, before it.
  const bool combined = rc::CYEARMONTH >= "202202";
  bool reanFrom = false;
  const long self = src.recNo();
  // The numbers are gathered before the loop, so the write-backs of normaliseLists cannot disturb
  // an index walk.
  for (uint32_t rn : stayRecords(src, stay, caseNumber)) {
    src.goTo(rn);
    // Dialysis services share the stay and case numbers with the beds but must not add their days
    // or codes to the case.
    if (fint(src, "DETAIL") == 3) continue;
    // a bed the record loop has not reached yet: its lists are normalised (and written back) first
    if (long(rn) > self) normaliseLists(long(rn));
    if (careType == 1) addDiagnoses(in, src);
    std::vector<std::string> codes = serviceCodes(ftext(src, "MEDUS_ID"));
    if (combined) {
      // The shared list has to exist before `front()` is used, even when the first bed has no
      // services.
      if (in.serviceLists.empty()) in.serviceLists.emplace_back();
      in.serviceLists.front().insert(in.serviceLists.front().end(), codes.begin(), codes.end());
    } else {
      in.serviceLists.push_back(std::move(codes));
    }
    const int bed = fint(src, "BED_STAT") ? fint(src, "BED_STAT") : fint(src, "BED_DAY");
    in.bedDays += bed;
    // Counting starts at the first KSG bed with reanimation and then includes later KSG beds
    // without it: beds of 3, 5 and 4 days with 0, 2 and 0 reanimation days give reanDays 2 and
    // reanBedDays 9.
    if (rc::CYEARMONTH >= "202301" && fint(src, "KSG") != 0) {
      if (fint(src, "BED_REAN") > 0) reanFrom = true;
      if (reanFrom) {
        in.reanDays += fint(src, "BED_REAN");
        in.reanBedDays += bed;
      }
    }
    for (const std::string& c : criteriaCodes(ftext(src, "CRIT_EX"))) in.criteria.push_back(c);
  }
  return in;
}

// ---- sums --------------------------------------------------------------------------------------

void PSUMUSLDIAL(plat::db::WorkArea& src) {
  // These keys and the DELETED state belong to the main record and are read before the walk moves
  // the area to other records.
  const int stay = fint(src, "ID_GOSPIT");
  const int cas = fint(src, "ID_SLUCH");
  const std::string guid1 = ftext(src, "GUID1");
  const std::string guid2 = ftext(src, "GUID2");
  // Without a stay or an appeal there is no group to sum; a blank GUID2 would otherwise match
  // every record that also has it blank.
  if (stay == 0 && plat::isBlank(guid2)) return;
  const bool over = overVolume(src);
  double total1 = 0, total2 = 0;
  {
    // The guard's block ends before the totals are written, so they land on the main record and
    // not on the last service visited.
    plat::db::PositionGuard guard(src);
    auto take = [&] {
      bool member;
      // Stay and case together identify the group. A stay without a case is narrowed by GUID2 and
      // by the bed link; without a stay GUID2 alone decides.
      if (stay != 0 && cas != 0) {
        member = fint(src, "ID_GOSPIT") == stay && fint(src, "ID_SLUCH") == cas;
      } else if (stay != 0) {
        // A service names its bed in GUID3, so it belongs to this main record when that equals the
        // main record's GUID1.
        const std::string link = fint(src, "DETAIL") == 3 ? ftext(src, "GUID3") : ftext(src, "GUID1");
        member = fint(src, "ID_GOSPIT") == stay && fint(src, "ID_SLUCH") == cas &&
                 ftext(src, "GUID2") == guid2 && link == guid1;
      } else {
        member = ftext(src, "GUID2") == guid2;
      }
      // Beds pass the membership test too, but their own tariffs must stay out of the dialysis
      // totals.
      if (!member || fint(src, "DETAIL") != 3) return;
      const double days = fnum(src, "BED_DAY");
      total1 += scaledServiceTariff(src) * days;
      if (fnum(src, "TARIF_DOP") != 0) total2 += fnum(src, "TARIF_DOP") * days;
    };
    if (stay != 0) {
      // the services of a stay are among its records
      for (uint32_t rn : stayRecords(src, stay, cas)) {
        src.goTo(rn);
        take();
      }
    } else {
      // Services outside a stay can be anywhere in the work copy, so this branch reads all of it.
      src.setOrder(0);
      for (src.goTop(); !src.eof(); src.skip()) take();
    }
  }
  // A zero total writes nothing; the fields keep the zeros PCALSUMSRC set beforehand.
  if (total1 != 0) {
    fput(src, "SUMD1_T", 1);
    fput(src, "SUMD1_V", total1);
    if (!over) fput(src, "SUMD1_P", total1);
  }
  if (total2 != 0) {
    fput(src, "SUMD2_T", 2);
    fput(src, "SUMD2_V", total2);
    if (!over) fput(src, "SUMD2_P", total2);
  }
}

namespace {

// The two KSG formulas of a record or a bed: {SUMMA, SUM_K}.
std::pair<double, double> ksgFormulas(double t, double kz, double p, double dzp, double koefUp,
                                      double koefU, double koefD, double s, double z) {
  // SUMMA is the base amount without the other coefficients: tariff 10000, kz 1.2 and share 0.8
  // give 9600.
  const double summa = R(t * kz * p);
  double sumK;
  // Without dzp the coefficients act on the whole tariff, otherwise on its dzp share; koefD never
  // touches z. With t 1000, kz, p and koefUp 1, koefU 1.2, koefD 1.5, s 0.1 and z 0.05, dzp 0
  // gives 2000 and dzp 0.5 gives 1400 + 150 + 50 = 1600.
  if (dzp == 0)
    sumK = R((t * koefD * (kz * koefUp * koefU + s) + t * z) * p);
  else
    sumK = R((t * kz * ((1 - dzp) + dzp * koefUp * koefU * koefD) + t * koefD * s + t * z) * p);
  return {summa, sumK};
}

}  // namespace

namespace {

// The fields the record sums read and write, by position: the sums phase reads every record of
// the work copy, so the names are resolved once per table.
enum SumField {
  SUMV, SUM_K, SUMD1_T, SUMD1_V, SUMD1_P, SUMD2_T, SUMD2_V, SUMD2_P, TAR1_S, TAR2_S, SUMMA,
  SUMP, TARIF, COD_SPEC, DETAIL, MODEL_ID, KSG, DELETED, PR, KOEFF, KOEFD, IT_SL, SL_KOEF,
  DISP_TYP, KZ, DZP, KOEF_UP, KOEF_U, BED_DAY, DATE_TAR_D, TARIF_DOP, PLACE, UET, OVER_BASE,
  SPEC1_V, TAR1_D, TAR1_V, TAR2_D, TAR2_V, ID_GOSPIT, GUID2, kSumFields
};
// Entry i must name the field of enumerator i, so additions go at the same place in both lists. A
// name left out would shift the later ones and leave a null pointer at the end.
constexpr const char* kSumFieldNames[kSumFields] = {
    "SUMV", "SUM_K", "SUMD1_T", "SUMD1_V", "SUMD1_P", "SUMD2_T", "SUMD2_V", "SUMD2_P", "TAR1_S",
    "TAR2_S", "SUMMA", "SUMP", "TARIF", "COD_SPEC", "DETAIL", "MODEL_ID", "KSG", "DELETED", "PR",
    "KOEFF", "KOEFD", "IT_SL", "SL_KOEF", "DISP_TYP", "KZ", "DZP", "KOEF_UP", "KOEF_U", "BED_DAY",
    "DATE_TAR_D", "TARIF_DOP", "PLACE", "UET", "OVER_BASE", "SPEC1_V", "TAR1_D", "TAR1_V",
    "TAR2_D", "TAR2_V", "ID_GOSPIT", "GUID2"};

// Reads and writes the current record of the area through resolved positions. A field the table
// lacks has position 0: it reads as an empty value and writes to it are dropped.
class SumRecord {
 public:
  explicit SumRecord(plat::db::WorkArea& src) : src_(src) {
    // The positions of the last table used are shared by all instances, and `pos_` points into
    // them. Do not keep a SumRecord in use after building one for a different table.
    static struct {
      const plat::dbf::Table* table = nullptr;
      std::string name;
      int count = -1;
      int pos[kSumFields] = {};
    } cache;
    // A newly opened table may reuse the address of a closed one, so the field count and name are
    // compared as well.
    if (cache.table != &src.table() || cache.count != src.fieldCount() ||
        cache.name != src.displayName()) {
      cache.table = &src.table();
      cache.count = src.fieldCount();
      cache.name = src.displayName();
      for (int i = 0; i < kSumFields; ++i) cache.pos[i] = src.fieldPos(kSumFieldNames[i]);
    }
    pos_ = cache.pos;
  }
  plat::Value get(SumField f) const { return pos_[f] ? src_.get(pos_[f]) : plat::Value(); }
  double n(SumField f) const { return get(f).number(); }
  int i(SumField f) const { return int(get(f).number()); }
  bool filled(SumField f) const { return !get(f).date().empty(); }
  void put(SumField f, double v) {
    if (pos_[f]) src_.put(pos_[f], plat::Value(v));
  }
  // Sets the field to 0 unless it holds 0 already.
  void clear(SumField f) {
    // Skipping fields already at 0 spares a write on most passes over untouched records.
    if (pos_[f] && get(f).number() != 0) src_.put(pos_[f], plat::Value(0));
  }

 private:
  plat::db::WorkArea& src_;
  const int* pos_;
};

}  // namespace

namespace {

// The shared locals of the sums of one record.
struct SumRun {
  // PCALSUMSRC fills these members before it calls the sum methods, which depend on `tarif`, `p`,
  // `model` and `over` being set.
  plat::db::WorkArea& src;
  SumRecord r;
  double tarif = 0;
  // The speciality is looked up only where its answer matters: a record without a tariff, and the
  // dialysis services of a main record, which belong to a stay or an appeal (PSUMUSLDIAL finds
  // no group otherwise).
  int dialKnown = -1;
  bool grouped = false;
  int nvid = 0;
  bool service = false;
  int model = 0;
  bool ksgRecord = false, over = false;
  double p = 0;
  // Neutral values: c multiplies, s and z are added, so a record that coefficients() passes over
  // is priced without them.
  double c = 1, s = 0, z = 0;

  explicit SumRun(plat::db::WorkArea& a) : src(a), r(a) {}

  bool dialSpec() {
    // -1 means not looked up yet; the answer is then kept for the rest of the record.
    if (dialKnown < 0) dialKnown = dialysisSpeciality(r.i(COD_SPEC)) ? 1 : 0;
    return dialKnown == 1;
  }
  void both(double summa, double sumK) {
    r.put(SUMMA, summa);
    r.put(SUM_K, sumK);
  }
  void ksgSums() {
    const auto [summa, sumK] = ksgFormulas(tarif, r.n(KZ), p, r.n(DZP), r.n(KOEF_UP), r.n(KOEF_U),
                                           r.n(KOEFD), s, z);
    both(summa, sumK);
  }

  // The coefficient of the record and, for a KSG bed of model 10 on, its KSLP without the
  // accompanying ones.
  void coefficients() {
    if (nvid < 3 && ksgRecord) {
      c = r.n(KOEFF) * r.n(KOEFD);
      if (model >= 10) {
        // Model 10 puts the whole IT_SL into s. From 11 the accompanying part is split off, as
        // ksgFormulas does not multiply it by KOEFD: IT_SL 0.35 with a part of 0.15 gives z 0.15
        // and s 0.20.
        s = r.n(IT_SL);
        z = 0;
        if (model >= 11 && r.n(IT_SL) != 0) {
          const std::string sl = r.get(SL_KOEF).text();
          z = rc::FDEFZ_SL(sl, 25);
          // The second code is tried just when the first finds nothing, so the two parts are not
          // added together.
          if (z == 0 && rc::CYEARMONTH >= "202411") z = rc::FDEFZ_SL(sl, 27);
          s = r.n(IT_SL) - z;
        }
      }
    } else if (nvid == 1 && r.i(DISP_TYP) != 0 && r.n(KOEFF) > 1) {
      c = r.n(KOEFF);
    }
  }

  // A dialysis service: its days at the scaled tariff, the additional tariff beside it.
  void serviceSums() {
    const double days = r.n(BED_DAY);
    const double summa = scaledServiceTariff(src) * days;
    both(summa, summa);
    r.put(SUMD1_T, 1);
    r.put(SUMD1_V, summa);
    // The date decides, not the amount: a dated additional tariff of 0 still gets its type 2 and a
    // zero sum.
    const bool dop = r.filled(DATE_TAR_D);
    const double sumd2 = dop ? r.n(TARIF_DOP) * days : 0;
    if (dop) {
      r.put(SUMD2_T, 2);
      r.put(SUMD2_V, sumd2);
    }
    if (!over) {
      r.put(SUMD1_P, summa);
      if (dop) r.put(SUMD2_P, sumd2);
    }
  }

  // A polyclinic record: a visit, a day stay, their dialysis services and first additional tariff.
  void polyclinicSums() {
    const int place = r.i(PLACE);
    if (place != 6) {
      if (tarif != 0) {
        if (place == 7) {
          const double v = R(tarif * r.n(UET));
          both(v, v);
        } else {
          // SUMMA keeps the bare tariff and SUM_K carries the coefficient: tariff 500 with c 1.2
          // gives 500 and 600.
          both(tarif, c > 1 ? R(tarif * c) : tarif);
        }
        if (grouped && dialSpec()) PSUMUSLDIAL(src);
      }
    } else if (tarif != 0) {
      // These OVER_BASE values take the bare tariff and bypass the KSG formula even when the model
      // is 10 or higher.
      const int ob = r.i(OVER_BASE);
      if (ob == 9 || ob == 10 || ob == 12)
        both(tarif, tarif);
      else if (model >= 10)
        ksgSums();
      if (grouped && (r.n(SPEC1_V) != 0 || dialSpec())) PSUMUSLDIAL(src);
    }
    // the first additional tariff only beside a tariff (a dialysis record without one has none)
    if (tarif != 0 && r.filled(TAR1_D))
      r.put(TAR1_S, place == 7 ? R(r.n(TAR1_V) * r.n(UET)) : r.n(TAR1_V));
  }

  // A hospital record: a bed by its share or its KSG, the additional tariffs, dialysis services.
  void hospitalSums() {
    if (tarif != 0) {
      if (r.i(KSG) == 0) {
        // A bed without a KSG is paid by its percentage: tariff 2000 at PR 85 gives 1700 in both
        // sums.
        const double t = R(tarif * r.n(PR) / 100);
        both(t, t);
      } else if (model >= 10) {
        ksgSums();
      }
      if (r.filled(TAR1_D)) r.put(TAR1_S, r.n(TAR1_V));
      if (r.filled(TAR2_D)) r.put(TAR2_S, r.n(TAR2_V));
      if (grouped && r.n(SPEC1_V) != 0) PSUMUSLDIAL(src);
    } else if (grouped && dialSpec()) {
      // A hospital record without a tariff can still carry dialysis sums, which then make up its
      // presented sum.
      PSUMUSLDIAL(src);
    }
  }

  // The presented sum: with coefficients, the dialysis sums and the additional tariffs, each as
  // written (two decimals), added in whole kopecks.
  void presented() {
    // Rounding to whole kopecks removes binary fractions before adding, so the total equals the
    // sum of the printed amounts.
    auto kop = [](double v) { return std::llround(v * 100); };
    // The parts are read back from the record, so this must run after the method that writes them.
    long long sumv = kop(r.n(SUM_K));
    if (r.n(SUMD1_V) != 0) sumv += kop(r.n(SUMD1_V)) + kop(r.n(SUMD2_V));
    if (r.filled(TAR1_D)) sumv += kop(r.n(TAR1_S));
    if (r.filled(TAR2_D)) sumv += kop(r.n(TAR2_S));
    const double v = double(sumv) / 100;
    r.put(SUMV, v);
    if (!over) r.put(SUMP, v);
  }
};

}  // namespace

// Recalculates the sums of the current record: old values are cleared, the shared inputs and
// coefficients set, then the branch for the kind of care writes its parts and presented() totals
// them.
void PCALSUMSRC(plat::db::WorkArea& src) {
  SumRun w(src);
  SumRecord& r = w.r;
  // Clearing comes first because later steps write just the parts that apply; a repeated run would
  // otherwise keep stale amounts, also on the early return.
  for (SumField f : {SUMV, SUM_K, SUMD1_T, SUMD1_V, SUMD1_P, SUMD2_T, SUMD2_V, SUMD2_P, TAR1_S,
                     TAR2_S, SUMMA})
    r.clear(f);
  w.tarif = r.n(TARIF);
  w.grouped = r.i(ID_GOSPIT) != 0 || !plat::isBlank(r.get(GUID2).text());
  // A record without a tariff goes on just for a dialysis speciality, whose services may still
  // give it a sum.
  if (w.tarif == 0 && !w.dialSpec()) return;

  w.nvid = rc::NVID;
  w.service = r.i(DETAIL) == 3;
  w.model = r.i(MODEL_ID);
  w.ksgRecord = r.i(KSG) != 0 && w.tarif != 0 && !w.service;
  w.over = r.i(DELETED) == 3;
  w.p = r.n(PR) / 100;
  w.coefficients();

  // A service leaves before presented(), so its SUMV stays 0. Its amount reaches SUMV through
  // SUMD1_V of the main record, and totalling it here too would count it twice.
  if (w.service) return w.serviceSums();
  if (w.nvid == 1) w.polyclinicSums();
  else if (w.nvid == 2) w.hospitalSums();
  else if (w.nvid == 3 || (w.nvid == 4 && w.tarif != 0)) w.both(w.tarif, w.tarif);
  w.presented();
}

// Prices one KSG bed and returns the amount without storing it in the sum fields. The area must
// stand on the bed; its LVL may be filled on the way.
double FSUMKSG(plat::db::WorkArea& src, const plat::Date& date, int mode, int result, int interrupt,
               int stayType, int bedDays, int payFlag, long recno, const plat::Value& acategory) {
  const int ksg = fint(src, "KSG");
  const double p = DEFSIZETAR(src, mode, ksg, interrupt, result, stayType, bedDays, payFlag, recno) / 100.0;
  // A bed without a payable share is reported under the code for the mode and priced at 0, before
  // any tariff look-up.
  if (p == 0) {
    std::string detail = std::string("запись койки #"_cp) + std::to_string(recno) + " " +
                         plat::rtrim(ftext(src, "GUID1")) + ", " + "Ksg=" + chk::str(ksg, 3);
    rc::AERR.push_back({mode == 3 ? 2171 : 2172, detail, ""});
    return 0;
  }
  const int careType = fint(src, "USL_OK");
  const CaseInputs in = FCODMKB12(src, careType);
  const double t = FTARIFKSG2(src, stayType, date).bs;
  const int mo = fint(src, "COD_LPU");
  const KsgGroup g = seekKsgGroup(ftext(src, "PURPOSE"), ksg, date, closedTown(mo), mo);
  // The level is read from the record for the coefficients below, so a blank one has to be
  // determined first.
  if (plat::isBlank(ftext(src, "LVL"))) chk::PDEFLVL(src, acategory, chk::yearMonth(date), 0, 0);
  KoefArgs a;
  a.mode = 2;
  a.date = date;
  a.careType = careType;
  a.purpose = ftext(src, "PURPOSE");
  a.kpg = fint(src, "KPG");
  a.ksg = ksg;
  a.bedCare = fint(src, "BED_CARE");
  a.birth = fdate(src, "DATE");
  a.admission = fdate(src, "DATE_POST");
  a.lpu = fint(src, "COD_LPU");
  a.inputs = in;
  a.spec = fint(src, "COD_SPEC");
  a.koefUp = g.koefUp;
  a.mainDiag = ftext(src, "COD_MKB");
  a.secondary = ftext(src, "COD_MKB1");
  // Whole levels lose their decimal but keep the width of three: "1.0" becomes "1  ", the same as
  // a stored "1", while "2.1" is unchanged.
  a.level = plat::strtran(plat::padr(ftext(src, "LVL"), 3), ".0", "  ");
  a.dept = fint(src, "PODR");
  a.slKoef = ftext(src, "SL_KOEF");
  a.ksgBed = true;
  const KoefResult r = FCALKOEF(a);
  // The accompanying part is taken out of the total so that it is not counted in both s and z:
  // total 0.30 with 0.10 accompanying leaves s 0.20.
  const double z = r.accompSum;
  const double s = r.kslpTotal - z;
  // koefUp is 1 here, as `g.koefUp` enters through the arguments of FCALKOEF; the second value is
  // the sum with coefficients.
  return ksgFormulas(t, g.kz, p, g.dzp, 1, r.managerialLevel, r.diff, s, z).second;
}

}  // namespace pay
