// payment/steps.cpp: the tariff, size, additional-tariff, level, coefficient and sum steps of the
// record loop and the sums pass, registered by name for the order of the checks.
//
// Each step reads the receive and record context of the check environment and calls the tariff
// and sum rules on the current record of the work copy. The rules read the kind of care, the
// receive month and the inter-territorial flag from the receive state, which the steps keep equal
// to the environment's receive context.
#include "checks/harness.hpp"
#include "checks/recfields.hpp"
#include "checks/tarex.hpp"
#include "payment/stays.hpp"
#include "payment/staytype.hpp"
#include "payment/sums.hpp"
#include "payment/tariffs.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/state.hpp"

namespace pay {

namespace {

void syncReceive(const chk::CheckEnv& e) {
  rc::NVID = e.rcx.NVID;
  rc::CYEARMONTH = e.rcx.CYEARMONTH;
  rc::LMTR = e.rcx.LMTR;
  rc::CMEDUS_IDSRC = e.rx.CMEDUS_IDSRC;
}

TariffFlags flagsOf(const chk::CheckEnv& e) {
  TariffFlags f;
  f.date = e.rx.DDATE_END;
  f.lksg = e.rx.LKSG;
  f.lhmp = e.rx.LHMP;
  f.ldialksg = e.rx.LDIALKSG;
  f.ldialsluch = e.rx.LDIALSLUCH;
  f.ltlt = e.rx.LTLT;
  f.levac = e.rx.LEVAC;
  return f;
}

// The bed profile admits KSG payment in the stay type: `KSG_SPC` by profile, stay type and the
// case month (a row that begins later in that month hides the earlier one).
bool profileAdmitsStay(int spec, int stayType, const plat::Date& date) {
  plat::db::WorkArea* a = chk::refArea("KSG_SPC");
  if (!a || a->orderCount() < 1 || date.empty()) return false;
  plat::db::PositionGuard guard(*a);
  a->setOrder(1);
  return bool(plat::db::seekValidInMonth(*a, chk::str(spec, 4) + chk::str(stayType, 2), date, date,
                                         {"DATE_BEG", "DATE_END"}));
}

// Step 30: one of the tariff checks by the kind of record, then the additional dialysis tariff.
plat::Value tariffStep(chk::CheckEnv& e, const chk::Args&) {
  syncReceive(e);
  plat::db::WorkArea& src = e.rec.area();
  const TariffFlags f = flagsOf(e);
  const auto& x = e.rx;
  if (x.LHMP) {
    PHMPTARIF(src, x.stayType, f);
  } else if (x.LKSG || x.LDIALKSG) {
    if (!profileAdmitsStay(chk::fint(src, "COD_SPEC"), x.stayType, x.DDATE_END))
      e.add(611, "(COD_SPEC=" + chk::fstr(src, "COD_SPEC") + ", STAC_ID=" + chk::str(x.stayType, 2) + ")");
    PKSGTARIF(src, x.stayType, f);
  } else if (chk::fint(src, "DISP_TYP") == 0 && x.placeValid) {
    PTARIF(src, x.purpose, f);
  }
  PDOPTARIF(src, f);
  return plat::Value();
}

// Step 32: the tariff size of the record (mode 1) with the case's result and interruption code;
// a bed of an earlier case of the chain takes its own code and result 0. A KSG bed of a stay of
// several KSG beds is sized on the bed days of its case (`FBED_SLUCH`).
plat::Value sizeStep(chk::CheckEnv& e, const chk::Args&) {
  syncReceive(e);
  plat::db::WorkArea& src = e.rec.area();
  SizeContext& c = sizeContext();
  c = SizeContext{};
  c.lksg = e.rx.LKSG;
  c.lhmp = e.rx.LHMP;
  c.date = e.rx.DDATE_END;
  const plat::Value& h = e.rx.AHISTORY;
  if (h.isArray() && h.items().size() >= size_t(kHistKsgBeds) && h.items()[kHistKsgBeds - 1].isArray())
    c.stayKsgBeds = int(h.items()[kHistKsgBeds - 1].items().size());
  if (c.lksg && c.stayKsgBeds > 1 && chk::fint(src, "PLACE") != 6) {
    // the bed days of the bed's case, from the stay family
    if (chk::isBuilt("FBED_SLUCH")) {
      const plat::Value t = e.call("FBED_SLUCH", {plat::Value(chk::fint(src, "ID_SLUCH"))});
      if (t.isArray() && !t.items().empty()) c.caseBedDays = int(t.items()[0].number());
    } else {
      e.skipNotBuilt("FBED_SLUCH");
      c.stayKsgBeds = 0;
    }
  }
  // A hospital bed takes the pair its preparation fixed (the chain's discharge values for a bed of
  // the discharge bed's case, its own code and result 0 for an earlier bed of another case).
  int interrupt = chk::fint(src, "COD_PRER");
  int result = e.rx.LKSG && !e.rx.LBED_VIPIS ? 0 : chk::fint(src, "RSLT");
  const int usl = chk::fint(src, "USL_OK");
  if ((usl == 1 || usl == 2) && e.rcx.NVID <= 2 && chk::fint(src, "DETAIL") != 3) {
    interrupt = e.rx.sizeCodPrer;
    result = e.rx.sizeRslt;
  }
  return plat::Value(DEFSIZETAR(src, 1, chk::fint(src, "KSG"), interrupt, result, e.rx.stayType, 0, 0,
                                src.recNo()));
}

// Step 34: the additional tariff at position n.
plat::Value tarexStep(chk::CheckEnv& e, const chk::Args& a) {
  syncReceive(e);
  chk::TarexInputs in;
  in.lksg = e.rx.LKSG;
  in.paramEx = e.rx.CPARAM_EX;
  in.date = e.rx.DDATE_END;
  in.caseMonth = e.rx.caseMonth;
  chk::PCHTAREX(e.rec.area(), a.empty() ? 1 : int(a[0].number()), in);
  return plat::Value();
}

// Step 4: the level text of the record for a month (the case month unless given).
plat::Value levelStep(chk::CheckEnv& e, const chk::Args& a) {
  const std::string month = !a.empty() && a[0].isText() ? a[0].text() : e.rx.caseMonth;
  const int flag = a.size() > 1 ? int(a[1].number()) : 0;
  const int dept = a.size() > 2 ? int(a[2].number()) : 0;
  chk::PDEFLVL(e.rec.area(), e.rcx.ACATEGORY, month, flag, dept);
  return plat::Value();
}

// Step 43: the coefficients the MO stated.
plat::Value koefStep(chk::CheckEnv& e, const chk::Args&) {
  syncReceive(e);
  KoefCheckInputs in;
  in.lksg = e.rx.LKSG;
  in.ldialksg = e.rx.LDIALKSG;
  in.caseMonth = e.rx.caseMonth;
  in.date = e.rx.DDATE_END;
  PCALKOEF2(e.rec.area(), in);
  return plat::Value();
}

}  // namespace

namespace {

// The sums pass: the record's sums. A KSG record whose stated group is not the grouper's carries the
// statement check's code and so never reaches it.
plat::Value sumsStep(chk::CheckEnv& e, const chk::Args&) {
  syncReceive(e);
  PCALSUMSRC(e.rec.area());
  return plat::Value();
}

// Step 12: the stay type of a hospital record, the key of the high-tech and KSG tariffs.
plat::Value stayTypeStep(chk::CheckEnv& e, const chk::Args&) {
  return plat::Value(FSTAC_ID(e.rec.inum("PLACE"), e.rec.text("PURPOSE")));
}

// The month-keyed TAR look-up for the checks, which cannot link payment: {order, key without the
// month, date} -> whether a row applies.
plat::Value seekTarStep(chk::CheckEnv&, const chk::Args& a) {
  if (a.size() < 3) return plat::Value(false);
  return plat::Value(seekTar(int(a[0].number()), a[1].text(), a[2].date()).found);
}

}  // namespace

RVMO_CHECK_FAMILY(tariffs)
RVMO_REGISTER_CHECK(FSTAC_ID, stayTypeStep);
RVMO_REGISTER_CHECK(RULE_TARIFFS, tariffStep);
RVMO_REGISTER_CHECK(DEFSIZETAR, sizeStep);
RVMO_REGISTER_CHECK(PCHTAREX, tarexStep);
RVMO_REGISTER_CHECK(PDEFLVL, levelStep);
RVMO_REGISTER_CHECK(PCALKOEF2, koefStep);
RVMO_REGISTER_CHECK(PCALSUMSRC, sumsStep);
RVMO_REGISTER_CHECK(SEEKTAR, seekTarStep);

}  // namespace pay
