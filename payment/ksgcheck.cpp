// payment/ksgcheck.cpp: PCHMODEL_ID (the model version of the KSG rules a record states), FDEFPLT
// (the polytrauma test) and FDIALBED (the bed a dialysis service was given on).
#include "payment/ksgcheck.hpp"

#include <set>
#include <string>

#include "checks/recfields.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"

using chk::fstr;
using plat::Date;
using plat::Value;

namespace pay {

namespace {

using S = std::string;

Date ymd(int y, int m, int d = 1) { return Date::fromYmd(y, m, d); }
// The date of care the record set-up fixed.
Date dateOfCare(const chk::CheckEnv& e) { return e.rx.DDATE_END; }

}  // namespace

int expectedKsgModel(const Date& d) {
  struct From {
    int y, m, model;
  };
  static const From table[] = {{2025, 1, 13}, {2024, 1, 12}, {2023, 1, 11}, {2022, 1, 10},
                               {2021, 1, 9},  {2020, 1, 8},  {2019, 1, 7},  {2018, 1, 6},
                               {2017, 1, 5},  {2016, 10, 4}};
  for (const From& f : table)
    if (!d.empty() && d >= ymd(f.y, f.m)) return f.model;
  return 3;
}

void PCHMODEL_ID(chk::CheckEnv& e) {
  if (!e.rx.LKSG && !e.rx.LDIALKSG) return;
  const int model = e.rec.inum("MODEL_ID");
  if (model == expectedKsgModel(dateOfCare(e))) return;
  const S detail = "(MODEL_ID=" + fstr(e.rec.area(), "MODEL_ID") + ")";
  e.add(1168, detail);
  if (model >= 1 && model <= 9) e.add(1921, detail);
}

bool FDEFPLT(chk::CheckEnv& e) {
  plat::db::WorkArea* a = e.ws.find("KSG_AR");
  if (!a || a->orderCount() < 1) return false;
  plat::db::PositionGuard g(*a);
  a->setOrder(1);
  const Date date = dateOfCare(e);
  auto regionOf = [&](const S& code) -> S {
    for (int n = 1; n <= 7; ++n) {
      const S region = "T" + std::to_string(n) + " ";
      if (plat::db::seekValidAt(*a, region + plat::padr(code, 7), date, {"DATE_BEG", "DATE_END"}).valid)
        return region;
    }
    return {};
  };
  std::set<S> regions;
  const S main = regionOf(e.rec.trim("COD_MKB"));
  if (main.empty()) return false;
  regions.insert(main);
  const S more = e.rec.trim("COD_MKB1") + "_" + e.rec.trim("COD_MKB2");
  const std::vector<S> codes = rc::FSTR2MAS2(more);
  if (codes.empty()) return false;
  for (const S& c : codes) {
    const S r = regionOf(c);
    if (!r.empty()) regions.insert(r);
  }
  return regions.count("T7 ") > 0 || regions.size() >= 2;
}

Value FDIALBED(chk::CheckEnv& e) {
  const S guid3 = e.rec.trim("GUID3");
  if (guid3.empty() || e.rec.area().orderCount() < 1) return Value();
  return e.rec.withOthers([&](plat::db::WorkArea& src) -> Value {
    src.setOrder(1);
    if (!src.seekKey(plat::padr(guid3, 32))) return Value();
    return Value::array({Value(chk::fdate(src, "DATE_BEG")), Value(chk::fdate(src, "DATE_END")),
                         Value(chk::fint(src, "COD_SPEC"))});
  });
}

RVMO_CHECK_FAMILY(ksgcheck)
RVMO_REGISTER_CHECK(PCHMODEL_ID, [](chk::CheckEnv& e, const chk::Args&) {
  PCHMODEL_ID(e);
  return Value();
});
RVMO_REGISTER_CHECK(FDEFPLT, [](chk::CheckEnv& e, const chk::Args&) { return Value(FDEFPLT(e)); });
RVMO_REGISTER_CHECK(FDIALBED, [](chk::CheckEnv& e, const chk::Args&) { return FDIALBED(e); });

}  // namespace pay
