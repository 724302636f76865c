// tests/reports/form4/fixture.hpp: the form-4 fixture: the demo installation with the tables of
// tests/reports/form4/DAT/ over it (territory 10 "ТЕРРИТОРИЯ А" with MO 101 "МО АЛЬФА" and the
// fund-holder MO 102 "МО БЕТА", insurers 57 and 3, six specialities and bed profiles, the places
// 1, 2, 5, 7, 10, 14 and 20 with their purposes, one KSG group and the registers of 2024), working
// year 2024, `LPU` on MO 101 (order 2), operator 1, the report layer registered.
//
// Helpers put `VED` or `PAR` on a row of the fixture and change its fields for a case, and compare a
// written text with its golden file.
#pragma once

#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/value.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"
#include "startup/lookups.hpp"
#include "tests/reports/fixture.hpp"

namespace rptest {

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

  // `actual` equals the golden file `name` of tests/reports/golden/ (with RVMO_WRITE_GOLDEN set, a
  // differing file is written anew).
  void expectGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(RVMO_SOURCE_DIR) + "/tests/reports/golden/" + name;
    const std::string expected = readBytes(path);
    if (expected != actual && std::getenv("RVMO_WRITE_GOLDEN")) {
      std::ofstream(path, std::ios::binary) << actual;
      return;
    }
    EXPECT_TRUE(expected == actual) << name << " differs:\n" << plat::text::toUtf8(actual);
  }
};

}  // namespace rptest
