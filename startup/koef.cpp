// startup/koef.cpp: GETKOEF (territorial coefficients climbing the territory tree, tariff
// coefficients of the MO or of all MOs) and FPLACPURP (column codes of the tariff-coefficient
// screen as `KFT` keys).
#include "startup/koef.hpp"

#include <set>
#include <string>

#include "platform/db/workarea.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"

namespace su {

using namespace plat::text::literals;

namespace {

// Decides which pair of fields GETKOEF reads from a `KOEFF` row: KOEFFS and KOEFFR for these
// places, the single KOEFF for the rest.
bool isHospitalPlace(int place) {
  return place == 4 || place == 5 || place == 9 || place == 14 || place == 15;
}

std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }

// The `KOEFF` row of a territory or MO in the month of the working year: found or not.
bool seekKoeff(plat::db::WorkArea& koeff, int code, const std::string& year, int month) {
  return koeff.seekKey(str(code, 4) + year + str(month, 2));
}

}  // namespace

std::string kftKey(const std::string& yearMonth, int mo, const PlacePurpose& k) {
  // The month goes through a number to lose its leading zero: the "07" of "201207" becomes " 7",
  // the blank-padded form the key uses.
  const int month = int(plat::parseNumber(plat::substr(yearMonth, 5, 2)));
  return plat::left(yearMonth, 4) + str(month, 2) + str(mo, 4) + str(k.place, 2) +
         plat::padr(k.purpose, 2) + plat::padr(k.param, 15) + str(k.type, 1);
}

PlacePurpose FPLACPURP(int code, std::string_view yearMonth) {
  switch (code) {
    case 5:
    case 15:
      // YYYYMM strings compare as text in date order, so for code 5 "201206" gives a blank purpose
      // and "201207" the purpose "К".
      return {code, yearMonth >= std::string_view("201207") ? std::string("К"_cp) : " ", " ", 0};
    case 11: return {5, std::string("Д"_cp), " ", 0};
    case 12: return {15, std::string("Д"_cp), " ", 0};
    case 13: return {10, "19", " ", 0};
    case 16: return {6, " ", "{DIAL=1}", 0};
    case 17: return {6, " ", "{DIAL=2}", 0};
    case 18: return {6, " ", "{EKO=1}", 0};
    case 19: return {5, std::string("К"_cp), " ", 1};
    case 20: return {5, std::string("К"_cp), "{BEREM=1}", 0};
    case 22: return {5, std::string("Д"_cp), "{DIAL=1}", 0};
    case 23: return {5, std::string("Д"_cp), "{DIAL=2}", 0};
    // A code without a case of its own is itself the place, with blank purpose and parameter and
    // type 0.
    default: return {code, " ", " ", 0};
  }
}

double kftValue(const std::string& yearMonth, int mo, const PlacePurpose& key, bool* own) {
  plat::db::WorkArea& kft = workspace().at("KFT");
  plat::db::PositionGuard keep(kft);
  kft.setOrder(1);
  if (own) *own = false;
  if (kft.seekKey(kftKey(yearMonth, mo, key))) {
    if (own) *own = true;
    return kft.get("KOEFF").number();
  }
  // The common row is tried only for a real MO, since for MO 0 the first seek was already that
  // one. `own` stays false here, which lets the editor tell an inherited value from a stored one.
  if (mo != 0 && kft.seekKey(kftKey(yearMonth, 0, key))) return kft.get("KOEFF").number();
  return 1;
}

plat::Value GETKOEF(int mo, int month, int place, std::string_view purpose, int mode,
                    std::string_view param, int careType) {
  const std::string year = plat::padl(CSETYEAR, 4);
  const std::string p = year + plat::padl(std::to_string(month), 2, '0');
  const bool hospital = isHospitalPlace(place);
  double k = 1, kR = 1, kT = 1;
  // Place 10 takes no territorial coefficient: `k` and `kR` stay 1 and only the tariff coefficient
  // below can change the result.
  if (place != 10) {
    plat::db::WorkArea& koeff = workspace().at("KOEFF");
    plat::db::PositionGuard keepKoeff(koeff);
    koeff.setOrder(1);
    if (seekKoeff(koeff, mo, year, month)) {
      if (hospital) {
        if (koeff.get("KOEFFS").number() != 1 || koeff.get("KOEFFR").number() != 1) {
          k = koeff.get("KOEFFS").number();
          kR = koeff.get("KOEFFR").number();
        }
      } else if (koeff.get("KOEFF").number() != 1) {
        k = koeff.get("KOEFF").number();
      }
    }
    // Up the territory tree while a value the place needs is still 1.
    plat::db::WorkArea& lpu = workspace().at("LPU");
    plat::db::PositionGuard keepLpu(lpu);
    lpu.setOrder(1);
    int code = mo;
    std::set<int> climbed = {mo};  // a parent chain that loops back ends the climb
    // A hospital place climbs until both values differ from 1, and each keeps the first one found.
    // With KOEFFS 1.2 and KOEFFR 1 at the MO and 1.3 and 1.5 at its parent, the result is 1.2 and
    // 1.5.
    while ((hospital ? (k == 1 || kR == 1) : k == 1) && lpu.seekKey(str(code, 4))) {
      const int parent = int(lpu.get("NPPPREV").number());
      if (parent == 0 || !climbed.insert(parent).second || !lpu.seekKey(str(parent, 4))) break;
      code = parent;
      // `code` already holds the parent, so a territory without a row for the month is passed over
      // and the climb goes on from it.
      if (!seekKoeff(koeff, code, year, month)) continue;
      if (hospital) {
        const double s = koeff.get("KOEFFS").number(), r = koeff.get("KOEFFR").number();
        if (s == 1 && r == 1) continue;
        if (k == 1) k = s;
        if (kR == 1) kR = r;
      } else {
        const double v = koeff.get("KOEFF").number();
        if (v != 1) k = v;
      }
    }
  }
  // Kept before the other factors are multiplied into `k`, because the array result gives each
  // factor apart.
  const double territorial = k;
  if (p >= "200601") {
    PlacePurpose key{place, std::string(purpose), std::string(param), careType};
    kT = kftValue(p, mo, key, nullptr);
    k *= kT;
  }
  // The KOEFFR factor counts only for place 5 within this span of months. Elsewhere it is set back
  // to 1, so the array agrees with the product: 1.2, 0.9 and 1.5 give 1.62 inside the span and
  // 1.08 outside it.
  if (place == 5 && p >= CBEGSUMKOEF && p <= CBEG9K)
    k *= kR;
  else
    kR = 1;
  if (mode == 0) return plat::Value(k);
  return plat::Value::array({plat::Value(territorial), plat::Value(kT), plat::Value(kR)});
}

}  // namespace su
