// payment/staysteps.cpp: the hospital-stay and KSG steps of the record loop, registered by name:
// the discharge data of the chain (step 4) and the discharge bed's case and the case's bed days
// (steps 12, 28). The stay summary and its checks (step 12) are payment/staychecks.cpp, the KSG
// statement check of step 15 payment/ksgcheck.cpp.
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

}  // namespace

RVMO_CHECK_FAMILY(stays)
RVMO_REGISTER_CHECK(FVIPISKA, vipiska);
RVMO_REGISTER_CHECK(FSLUCH_VIP, sluchVip);
RVMO_REGISTER_CHECK(FBED_SLUCH, bedSluch);

}  // namespace pay
