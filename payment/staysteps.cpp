// payment/staysteps.cpp: the hospital-stay and KSG steps of the record loop, registered by name:
// the discharge data of the chain (step 4), the discharge bed's case and the case's bed days
// (steps 12, 28), and the grouper's group of a KSG bed (step 15). The stay summary and its checks
// (step 12) are payment/staychecks.cpp.
//
// The codes of the KSG statement check are not built here: its step notes itself as not built,
// and a KSG bed whose stated group is not the grouper's stays unpriced.
#include "checks/harness.hpp"
#include "checks/recfields.hpp"
#include "payment/grouper.hpp"
#include "payment/stays.hpp"
#include "recvcore/classifiers.hpp"

namespace pay {

namespace {

plat::Value vipiska(chk::CheckEnv& e, const chk::Args&) { return FVIPISKA(e); }

plat::Value sluchVip(chk::CheckEnv& e, const chk::Args& a) {
  const plat::Value& h = e.rx.AHISTORY;
  plat::Value rows = !a.empty() ? a[0]
                     : h.isArray() && h.items().size() >= size_t(kHistKsgBeds)
                         ? h.items()[kHistKsgBeds - 1]
                         : plat::Value::array();
  return plat::Value(FSLUCH_VIP(e, rows));
}

plat::Value bedSluch(chk::CheckEnv& e, const chk::Args& a) {
  return FBED_SLUCH(e, a.empty() ? e.rec.inum("ID_SLUCH") : int(a[0].number()));
}

// Step 15: the grouper's group of a KSG bed whose stated group is valid at the date, and the
// group's wage share when it agrees; a dialysis service within a KSG takes its stated group.
plat::Value checkKsg(chk::CheckEnv& e, const chk::Args& a) {
  const int stayType = a.empty() ? e.rx.stayType : int(a[0].number());
  chk::Record& r = e.rec;
  const int model = r.inum("MODEL_ID");
  e.skipNotBuilt("PCHKPG_KSG");
  if (model >= 1 && model <= 9) return plat::Value();
  const std::string purpose = r.text("PURPOSE");
  const plat::Date date = e.rx.DDATE_END;
  const int ksg = r.inum("KSG");
  const plat::Value group = rc::FSEEKKSG2(purpose, ksg, date, 0);
  const bool valid = ksg != 0 && r.inum("KPG") != 0 &&
                     int(rc::FSEEKKSG2(purpose, ksg, date, 2).number()) == r.inum("KPG");
  if (!valid) return plat::Value();
  const double dzp = group.isArray() && group.items().size() > 2 ? group.items()[2].number() : 0;
  if (e.rx.LKSG) {
    FKSG2020(e, stayType);
    if (r.inum("MYKSG") == ksg) r.put("DZP", plat::Value(dzp));
  } else if (e.rx.LDIALKSG) {
    r.put("MYKSG", plat::Value(ksg));
    r.put("MYKPG", plat::Value(r.inum("KPG")));
    r.put("DZP", plat::Value(dzp));
  }
  return plat::Value();
}

}  // namespace

RVMO_CHECK_FAMILY(stays)
RVMO_REGISTER_CHECK(FVIPISKA, vipiska);
RVMO_REGISTER_CHECK(FSLUCH_VIP, sluchVip);
RVMO_REGISTER_CHECK(FBED_SLUCH, bedSluch);
RVMO_REGISTER_CHECK(PCHKPG_KSG, checkKsg);

}  // namespace pay
