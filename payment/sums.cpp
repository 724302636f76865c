// payment/sums.cpp: PCALSUMSRC, PSUMUSLDIAL, FSUMKSG and the case inputs FCOD_MKB12, FCODMKB12.
#include "payment/sums.hpp"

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
#include "reception/checkfn.hpp"
#include "reception/state.hpp"

using namespace plat::text::literals;
using namespace chk::fields;

namespace pay {

namespace {

double R(double v) { return plat::text::FROUND_(v, 2); }

bool hospitalCare(plat::db::WorkArea& src) {
  const int u = fint(src, "USL_OK");
  return u == 1 || u == 2;
}

// A hospital record discharged in 2022-07 to 2022-12 has its service tariffs scaled.
bool scaledServices(plat::db::WorkArea& src) {
  const std::string m = chk::yearMonth(fdate(src, "DATE_VIPIS"));
  return hospitalCare(src) && m >= "202207" && m <= "202212";
}
double scaledServiceTariff(plat::db::WorkArea& src) {
  double t = fnum(src, "TARIF");
  if (scaledServices(src)) {
    const double dzp = fnum(src, "DZP");
    t = R(t * fnum(src, "KZ") * ((1 - dzp) + dzp * fnum(src, "KOEFD")));
  }
  return t;
}

bool overVolume(plat::db::WorkArea& src) { return fint(src, "DELETED") == 3; }

// The speciality's parameter text holds "{DIAL".
bool dialysisSpeciality(int spec) {
  return rc::FSEEKDOC(spec).find("{DIAL") != std::string::npos;
}

}  // namespace

// ---- case inputs -------------------------------------------------------------------------------

std::vector<std::string> serviceCodes(std::string_view medusId) {
  std::vector<std::string> out;
  for (const std::string& item : plat::tokens(medusId, "_ ")) {
    const size_t t = item.find('~');
    const std::string code = item.substr(0, t);
    int n = 1;
    if (t != std::string::npos) n = std::max(1, int(plat::parseNumber(item.substr(t + 1))));
    if (code.empty()) continue;
    for (int i = 0; i < n; ++i) out.push_back(code);
  }
  return out;
}

std::vector<std::string> criteriaCodes(std::string_view critEx) {
  return plat::tokens(critEx, "_, ;");
}

namespace {

void addDiagnoses(CaseInputs& in, plat::db::WorkArea& src) {
  for (const char* f : {"COD_MKB1", "COD_MKB2"})
    for (const std::string& c : plat::tokens(ftext(src, f), ",; _")) in.diagnoses.push_back({c, f});
}

}  // namespace

CaseInputs FCODMKB12(plat::db::WorkArea& src, int careType) {
  CaseInputs in;
  if (careType == 1) addDiagnoses(in, src);
  in.serviceLists.push_back(serviceCodes(ftext(src, "MEDUS_ID")));
  in.bedDays = fint(src, "BED_STAT") ? fint(src, "BED_STAT") : fint(src, "BED_DAY");
  const int rean = fint(src, "BED_REAN");
  if (rean > 0) {
    in.reanDays = rean;
    in.reanBedDays = in.bedDays;
  }
  in.criteria = criteriaCodes(ftext(src, "CRIT_EX"));
  return in;
}

CaseInputs FCOD_MKB12(plat::db::WorkArea& src, int caseNumber, int careType,
                      const plat::Date& /*date*/) {
  const int stay = fint(src, "ID_GOSPIT");
  if (stay == 0 || caseNumber == 0) return FCODMKB12(src, careType);
  CaseInputs in;
  plat::db::PositionGuard guard(src);
  const bool combined = rc::CYEARMONTH >= "202202";
  bool reanFrom = false;
  src.setOrder(0);
  for (src.goTop(); !src.eof(); src.skip()) {
    if (fint(src, "ID_GOSPIT") != stay || fint(src, "ID_SLUCH") != caseNumber) continue;
    if (fint(src, "DETAIL") == 3) continue;
    if (careType == 1) addDiagnoses(in, src);
    std::vector<std::string> codes = serviceCodes(ftext(src, "MEDUS_ID"));
    if (combined) {
      if (in.serviceLists.empty()) in.serviceLists.emplace_back();
      in.serviceLists.front().insert(in.serviceLists.front().end(), codes.begin(), codes.end());
    } else {
      in.serviceLists.push_back(std::move(codes));
    }
    const int bed = fint(src, "BED_STAT") ? fint(src, "BED_STAT") : fint(src, "BED_DAY");
    in.bedDays += bed;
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
  const int stay = fint(src, "ID_GOSPIT");
  const int cas = fint(src, "ID_SLUCH");
  const std::string guid1 = ftext(src, "GUID1");
  const std::string guid2 = ftext(src, "GUID2");
  if (stay == 0 && plat::isBlank(guid2)) return;
  const bool over = overVolume(src);
  double total1 = 0, total2 = 0;
  {
    plat::db::PositionGuard guard(src);
    src.setOrder(0);
    for (src.goTop(); !src.eof(); src.skip()) {
      bool member;
      if (stay != 0 && cas != 0) {
        member = fint(src, "ID_GOSPIT") == stay && fint(src, "ID_SLUCH") == cas;
      } else if (stay != 0) {
        const std::string link = fint(src, "DETAIL") == 3 ? ftext(src, "GUID3") : ftext(src, "GUID1");
        member = fint(src, "ID_GOSPIT") == stay && fint(src, "ID_SLUCH") == cas &&
                 ftext(src, "GUID2") == guid2 && link == guid1;
      } else {
        member = ftext(src, "GUID2") == guid2;
      }
      if (!member || fint(src, "DETAIL") != 3) continue;
      const double days = fnum(src, "BED_DAY");
      total1 += scaledServiceTariff(src) * days;
      if (fnum(src, "TARIF_DOP") != 0) total2 += fnum(src, "TARIF_DOP") * days;
    }
  }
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
  const double summa = R(t * kz * p);
  double sumK;
  if (dzp == 0)
    sumK = R((t * koefD * (kz * koefUp * koefU + s) + t * z) * p);
  else
    sumK = R((t * kz * ((1 - dzp) + dzp * koefUp * koefU * koefD) + t * koefD * s + t * z) * p);
  return {summa, sumK};
}

}  // namespace

void PCALSUMSRC(plat::db::WorkArea& src) {
  for (const char* f : {"SUMV", "SUM_K", "SUMD1_T", "SUMD1_V", "SUMD1_P", "SUMD2_T", "SUMD2_V",
                        "SUMD2_P", "TAR1_S", "TAR2_S", "SUMMA"})
    fput(src, f, 0);
  const double tarif = fnum(src, "TARIF");
  const int spec = fint(src, "COD_SPEC");
  const bool dialSpec = dialysisSpeciality(spec);
  if (tarif == 0 && !dialSpec) return;

  const int nvid = rc::NVID;
  const int detail = fint(src, "DETAIL");
  const bool service = detail == 3;
  const int model = fint(src, "MODEL_ID");
  const bool ksgRecord = fint(src, "KSG") != 0 && tarif != 0 && !service;
  const bool over = overVolume(src);
  const double p = fnum(src, "PR") / 100;

  double c = 1, s = 0, z = 0;
  if (nvid < 3 && ksgRecord) {
    c = fnum(src, "KOEFF") * fnum(src, "KOEFD");
    if (model >= 10) {
      s = fnum(src, "IT_SL");
      z = 0;
      if (model >= 11 && fnum(src, "IT_SL") != 0) {
        const std::string sl = ftext(src, "SL_KOEF");
        z = rc::FDEFZ_SL(sl, 25);
        if (z == 0 && rc::CYEARMONTH >= "202411") z = rc::FDEFZ_SL(sl, 27);
        s = fnum(src, "IT_SL") - z;
      }
    }
  } else if (nvid == 1 && fint(src, "DISP_TYP") != 0 && fnum(src, "KOEFF") > 1) {
    c = fnum(src, "KOEFF");
  }

  auto ksgSums = [&] {
    const auto [summa, sumK] =
        ksgFormulas(tarif, fnum(src, "KZ"), p, fnum(src, "DZP"), fnum(src, "KOEF_UP"),
                    fnum(src, "KOEF_U"), fnum(src, "KOEFD"), s, z);
    fput(src, "SUMMA", summa);
    fput(src, "SUM_K", sumK);
  };

  if (service) {
    const double t = scaledServiceTariff(src);
    const double days = fnum(src, "BED_DAY");
    const double summa = t * days;
    fput(src, "SUMMA", summa);
    fput(src, "SUM_K", summa);
    fput(src, "SUMD1_T", 1);
    fput(src, "SUMD1_V", summa);
    double sumd2 = 0;
    if (!fdate(src, "DATE_TAR_D").empty()) {
      fput(src, "SUMD2_T", 2);
      sumd2 = fnum(src, "TARIF_DOP") * days;
      fput(src, "SUMD2_V", sumd2);
    }
    if (!over) {
      fput(src, "SUMD1_P", summa);
      if (!fdate(src, "DATE_TAR_D").empty()) fput(src, "SUMD2_P", sumd2);
    }
    return;
  }

  const int place = fint(src, "PLACE");
  if (nvid == 1) {
    if (place != 6) {
      if (tarif != 0) {
        if (place == 7) {
          const double v = R(tarif * fnum(src, "UET"));
          fput(src, "SUMMA", v);
          fput(src, "SUM_K", v);
        } else {
          fput(src, "SUMMA", tarif);
          fput(src, "SUM_K", c > 1 ? R(tarif * c) : tarif);
        }
        if (dialSpec) PSUMUSLDIAL(src);
      }
    } else if (tarif != 0) {
      const int ob = fint(src, "OVER_BASE");
      if (ob == 9 || ob == 10 || ob == 12) {
        fput(src, "SUMMA", tarif);
        fput(src, "SUM_K", tarif);
      } else if (model >= 10) {
        ksgSums();
      }
      if (dialSpec || fnum(src, "SPEC1_V") != 0) PSUMUSLDIAL(src);
    }
    if (!fdate(src, "TAR1_D").empty())
      fput(src, "TAR1_S", place == 7 ? R(fnum(src, "TAR1_V") * fnum(src, "UET")) : fnum(src, "TAR1_V"));
  } else if (nvid == 2) {
    if (tarif != 0) {
      if (fint(src, "KSG") == 0) {
        const double t = R(tarif * fnum(src, "PR") / 100);
        fput(src, "SUMMA", t);
        fput(src, "SUM_K", t);
      } else if (model >= 10) {
        ksgSums();
      }
      if (!fdate(src, "TAR1_D").empty()) fput(src, "TAR1_S", fnum(src, "TAR1_V"));
      if (!fdate(src, "TAR2_D").empty()) fput(src, "TAR2_S", fnum(src, "TAR2_V"));
      if (fnum(src, "SPEC1_V") != 0) PSUMUSLDIAL(src);
    } else if (dialSpec) {
      PSUMUSLDIAL(src);
    }
  } else if (nvid == 3) {
    fput(src, "SUMMA", tarif);
    fput(src, "SUM_K", tarif);
  } else if (nvid == 4 && tarif != 0) {
    fput(src, "SUMMA", tarif);
    fput(src, "SUM_K", tarif);
  }

  // The presented sum: with coefficients, the dialysis sums and the additional tariffs, each as
  // written (two decimals), added in whole kopecks.
  auto kop = [](double v) { return std::llround(v * 100); };
  long long sumv = kop(fnum(src, "SUM_K"));
  if (fnum(src, "SUMD1_V") != 0) sumv += kop(fnum(src, "SUMD1_V")) + kop(fnum(src, "SUMD2_V"));
  if (!fdate(src, "TAR1_D").empty()) sumv += kop(fnum(src, "TAR1_S"));
  if (!fdate(src, "TAR2_D").empty()) sumv += kop(fnum(src, "TAR2_S"));
  const double v = double(sumv) / 100;
  fput(src, "SUMV", v);
  if (!over) fput(src, "SUMP", v);
}

double FSUMKSG(plat::db::WorkArea& src, const plat::Date& date, int mode, int result, int interrupt,
               int stayType, int bedDays, int payFlag, long recno, const plat::Value& acategory) {
  const int ksg = fint(src, "KSG");
  const double p = DEFSIZETAR(src, mode, ksg, interrupt, result, stayType, bedDays, payFlag, recno) / 100;
  if (p == 0) {
    std::string detail = std::string("запись койки #"_cp) + std::to_string(recno) + " " +
                         plat::rtrim(ftext(src, "GUID1")) + ", " + "Ksg=" + chk::str(ksg, 3) +
                         ", Rslt=" + chk::str(0, 2);
    rc::AERR.push_back({mode == 3 ? 2171 : 2172, detail, ""});
    return 0;
  }
  const int careType = fint(src, "USL_OK");
  const CaseInputs in = FCODMKB12(src, careType);
  const double t = FTARIFKSG2(src, stayType, date).bs;
  const int mo = fint(src, "COD_LPU");
  const KsgGroup g = seekKsgGroup(ftext(src, "PURPOSE"), ksg, date, closedTown(mo), mo);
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
  a.level = plat::strtran(plat::padr(ftext(src, "LVL"), 3), ".0", "  ");
  a.dept = fint(src, "PODR");
  a.slKoef = ftext(src, "SL_KOEF");
  a.ksgBed = true;
  const KoefResult r = FCALKOEF(a);
  const double z = r.accompSum;
  const double s = r.kslpTotal - z;
  return ksgFormulas(t, g.kz, p, g.dzp, 1, r.managerialLevel, r.diff, s, z).second;
}

}  // namespace pay
