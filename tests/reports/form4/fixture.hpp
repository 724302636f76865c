// tests/reports/form4/fixture.hpp: the form-4 fixture: the demo installation with the tables of
// tests/reports/form4/DAT/ over it (territory 10 "ТЕРРИТОРИЯ А" with MO 101 "МО АЛЬФА" and the
// fund-holder MO 102 "МО БЕТА", insurers 57 and 3, six specialities and bed profiles, the places
// 1, 2, 5, 7, 10, 14 and 20 with their purposes, one KSG group and the registers of 2024), working
// year 2024, `LPU` on MO 101 (order 2), operator 1, the report layer registered.
//
// Helpers put `VED` or `PAR` on a row of the fixture and change its fields for a case, append rows
// and settlements, give the form-6 dialog values of these runs and compare a written text with its
// golden file; the fixture of runs from the browse keys.
#pragma once

#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/config.hpp"
#include "platform/core/value.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/strtool.hpp"
#include "reports/values.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {

// The settlement's row of `SPIMNS` (the demo's, or a new one) belongs to territory `lpu` and group
// `group`.
inline void settlement(const std::string& code, int lpu, int group) {
  auto& a = su::workspace().at("SPIMNS");
  a.setOrder(0);
  for (a.goTop(); !a.eof(); a.skip())
    if (plat::rtrim(a.get("KOD_KL").text()) == code) {
      ASSERT_TRUE(a.lockRecord());
      a.put("NPPLPU", plat::Value(lpu));
      a.put("GRP_ID", plat::Value(group));
      a.flush();
      a.unlock();
      return;
    }
  add("SPIMNS", {{"KOD_KL", plat::Value(code)}, {"NPPLPU", plat::Value(lpu)}, {"GRP_ID", plat::Value(group)}});
}

class Form4Install : public ReportInstall {
 protected:
  Form4Install() { fixtureDir = "form4"; }
  void SetUp() override {
    ReportInstall::SetUp();
    if (HasFatalFailure()) return;
    // The attachment window and the home region as the start reads them from SETUP.
    su::CBEGATTACH = "200912";
    su::CENDATTACH = "202512";
    su::setHomeRegion("56");
    year("2024");
    if (HasFatalFailure()) return;
    onLpu(101);
  }

  // `alias` (order 1) on the first row for which `match` holds; false when there is none.
  bool onRow(const char* alias, const std::function<bool(plat::db::WorkArea&)>& match) {
    auto& a = area(alias);
    a.setOrder(1);
    for (a.goTop(); !a.eof(); a.skip())
      if (match(a)) return true;
    return false;
  }
  // `VED` on the row of MO, month, place and speciality (the first such row).
  bool onVed(int place, int doc, int month = 3, int mo = 101, std::string_view purpose = {}) {
    return onRow("VED", [&](plat::db::WorkArea& a) {
      return a.get("NPPLPU").number() == mo && a.get("MONTH").number() == month &&
             a.get("PLACE").number() == place && a.get("NPPDOCTOR").number() == doc &&
             (purpose.empty() || plat::rtrim(a.get("PURPOSE").text()) == purpose);
    });
  }
  // Writes fields of the current row of `alias` (under its lock) and reads the row again, so that
  // the related tables follow it.
  void setFields(const char* alias, std::initializer_list<std::pair<const char*, plat::Value>> values) {
    auto& a = area(alias);
    const auto rec = uint32_t(a.recNo());
    ASSERT_TRUE(a.lockRecord());
    for (const auto& [field, value] : values) a.put(field, value);
    a.flush();
    a.unlock();
    a.goTo(rec);
  }

  // The form-6 dialog values of the runs on this fixture: months `from`..`to` of 2024, care kind
  // `kind`, source, financing 1, population all, volumes 2, tariffs 1, no coefficients.
  static rp::DialogValues form6Values(int kind, int from = 3, int to = 3) {
    rp::DialogValues v = rp::defaultValues(6, 2024);
    v.kvart = 0;
    v.nbeg = from;
    v.nend = to;
    v.typ = 0;
    v.vid = kind;
    v.vidoth = 3;
    v.vidpop = 3;
    v.vidmz = 2;
    v.vidstac = 0;
    v.vidtar = 1;
    v.vidfin = 1;
    v.vidpf = 0;
    v.vidmo = 0;
    v.vidatt = 1;
    v.vidkoef = 0;
    return v;
  }
};

// Runs from the browse keys: `LPU` on its first row in the browse order, the screens captured on
// F12 and the port LPT1 printing to the file `lpt`.
class BrowseKeysInstall : public Form4Install {
 protected:
  void SetUp() override {
    Form4Install::SetUp();
    if (HasFatalFailure()) return;
    lpt = (root / "lpt1.bin").string();
    plat::config::setValue("printers", "lpt1", "file:" + lpt);
    area("LPU").setOrder(2);
    area("LPU").goTop();
    captured.clear();
    captureOnF12();
  }
  std::string lpt;
};

}  // namespace rptest
