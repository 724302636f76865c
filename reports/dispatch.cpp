// reports/dispatch.cpp: `MAKEDOC`, the settings it derives from the dialog values, and the
// registry of report drivers by mode.
#include "reports/dispatch.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "framework/msgbox.hpp"
#include "platform/console/colour.hpp"
#include "platform/console/console.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"
#include "startup/standins.hpp"

namespace rp {

namespace db = plat::db;
namespace con = plat::con;

namespace {

// A local static is built on first use, so a driver registered during static initialisation of
// another file finds the map ready.
std::map<int, ReportDriver>& drivers() {
  static std::map<int, ReportDriver> map;
  return map;
}

int workingYear() { return int(plat::parseNumber(su::CFILEYEAR)); }

// The zero before months below 10 keeps text comparison in date order: 200907 sorts before 200910.
std::string ym(int year, int month) {
  return plat::formatNumber(year, 4, 0) + (month < 10 ? "0" : "") + std::to_string(month);
}

// Puts the registers and `LPU` back as the browses expect them, and the screen colour, whatever
// the report did.
class AfterReport {
 public:
  AfterReport() {
    if (db::WorkArea* l = su::workspace().find("LPU")) lpuRec_ = uint32_t(l->recNo());
    colour_ = con::console().windows().color();
  }
  // Runs when a driver throws as well. Destructors are noexcept by default, so the specifier lets
  // an error from the database calls leave it. LPU gets its order before its record; record 0
  // means none was saved.
  ~AfterReport() noexcept(false) {
    con::console().windows().setColor(colour_);
    for (const char* alias : {"PAR", "VED"})
      if (db::WorkArea* a = su::workspace().find(alias)) a->setOrder(1);
    if (db::WorkArea* l = su::workspace().find("LPU")) {
      l->setOrder(2);
      if (lpuRec_) l->goTo(lpuRec_);
    }
  }
  AfterReport(const AfterReport&) = delete;
  AfterReport& operator=(const AfterReport&) = delete;

 private:
  uint32_t lpuRec_ = 0;
  uint8_t colour_ = 0x07;
};

}  // namespace

ReportSettings& settings() {
  static ReportSettings s;
  return s;
}

bool districtTerritory(int code) {
  // Code 0 stands for no parent and is not looked up.
  if (code == 0) return false;
  const std::vector<int> codes = su::exceptionCodes("TERDISTR");
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// A code beginning with -1 marks the uninsured. Values other than 2 and 3 select the insured.
bool LFIN(int vidfin, std::string_view smofin) {
  const bool uninsured = smofin.substr(0, 2) == "-1";
  switch (vidfin) {
    case 3: return true;
    case 2: return uninsured;
    default: return !uninsured;
  }
}

void deriveSettings(const DialogValues& v) {
  ReportSettings& s = settings();
  const int year = workingYear();
  s.nbeg = v.nbeg;
  s.nend = v.nend;
  // A quarter overrides the months: 2 gives 4 to 6.
  if (v.kvart >= 1 && v.kvart <= 4) {
    s.nbeg = 3 * (v.kvart - 1) + 1;
    s.nend = 3 * v.kvart;
  }
  // The settings outlive a report, so both flags are cleared first and stay false without an LPU
  // row.
  s.lter = s.l27 = false;
  if (db::WorkArea* l = su::workspace().find("LPU"); l && !l->eof()) {
    const int code = int(l->get("NPP").number()), parent = int(l->get("NPPPREV").number());
    // With typ 1 the parent decides, with typ 0 the row itself.
    s.l27 = (districtTerritory(parent) && v.typ == 1) || (districtTerritory(code) && v.typ == 0);
    s.lter = parent == 0 && v.typ == 1;
  }
  if (v.mode >= 1 && v.mode <= 6) {
    s.vidfin = (v.vidfin >= 1 && v.vidfin <= 3) ? v.vidfin : 1;
    for (int m = 1; m <= 12; ++m) {
      const std::string p = ym(year, m);
      // Inside the status period the two flags follow vidpop separately; outside it both are true
      // for 3 and false otherwise.
      if (su::CBEGSTATUS <= p && p < "202010")
        s.apop[size_t(m - 1)] = {v.vidpop == 1 || v.vidpop == 3, v.vidpop == 2 || v.vidpop == 3};
      else
        s.apop[size_t(m - 1)] = {v.vidpop == 3, v.vidpop == 3};
    }
    // For a period wholly outside, the range is 2 to 2. Otherwise 3 gives 1 to 2, and 1 gives 1 to
    // 1.
    if (ym(year, s.nend) < su::CBEGSTATUS || ym(year, s.nbeg) >= "202010") {
      s.npop1 = s.npop2 = 2;
    } else {
      s.npop1 = v.vidpop == 3 ? 1 : v.vidpop;
      s.npop2 = v.vidpop == 3 ? 2 : v.vidpop;
    }
  }
}

void MAKEDOC(const DialogValues& given) {
  using namespace plat::text::literals;
  // A copy, because vidmo is changed below and the caller's values must stay as saved.
  DialogValues v = given;
  deriveSettings(v);
  const int year = workingYear();
  // Must precede the colour change, since it records the colour to restore.
  AfterReport after;
  if (v.mode == 2 || v.mode == 4 || v.mode == 6)
    con::console().windows().setColor(con::parseColor("*W/B+"));
  if ((v.mode == 4 || v.mode == 6) && v.vidext == 0 && (year < 2013 || v.vid == 2 || v.vid == 3))
    v.vidmo = -1;
  if (v.mode == 10 && (year < 2013 || (v.vid != 1 && v.vid != 4))) v.vidmo = -1;
  if (const ReportDriver* d = driverFor(v.mode)) (*d)(v);
  else su::reportNotAvailable();
}

void registerDriver(int mode, ReportDriver fn) {
  // An empty function removes the entry, so driverFor returns null instead of something that
  // cannot be called.
  if (fn) drivers()[mode] = std::move(fn);
  else drivers().erase(mode);
}

const ReportDriver* driverFor(int mode) {
  auto it = drivers().find(mode);
  return it == drivers().end() ? nullptr : &it->second;
}

}  // namespace rp
