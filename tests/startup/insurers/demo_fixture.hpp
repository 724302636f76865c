// tests/startup/insurers/demo_fixture.hpp: the demo installation made by mkinst in a scratch
// directory and opened as the start opens it (every dictionary table, no login), with the clock
// at 15.05.2025 and April as the working month, for the tests of the working year's screens.
#pragma once

#include <optional>
#include <string>

#include "platform/db/workarea.hpp"
#include "platform/text/numfmt.hpp"
#include "startup/mainproc.hpp"
#include "startup/registers.hpp"
#include "startup/settings.hpp"
#include "startup/workyear.hpp"
#include "tests/startup/entry/fixture.hpp"

namespace sutest {

class DemoInstall : public Install {
 protected:
  void SetUp() override {
    const fsys::path data = fsys::path(RVMO_SOURCE_DIR) / "data";
    ASSERT_EQ(su::install::mkinstMain({home.string(), (data / "dictionary").string(),
                                       (data / "demo").string()}),
              0);
    back.emplace(con);
    configure();
    su::CPATHDAT = su::FFULLPATH("DAT");
    su::CPATHPRJ = su::FFULLPATH("PRJ");
    su::CPATHECO = su::FFULLPATH("ECO");
    su::CPATHIMP = su::FFULLPATH("IMPORT");
    su::CPATHTMP = "C:\\TMP\\";
    su::registerMain();
    fw::hooks().exitProgram = [](int code) { throw code; };
    su::publishDirectories();
    con.clock().set(plat::Date::fromYmd(2025, 5, 15), 10 * 3600);
    ASSERT_TRUE(su::OPENFILES());
    su::NSETMONTH = 4;
  }
  // The working year chosen as the year loop does it.
  void year(const std::string& y) {
    su::CFILEYEAR = su::CSETYEAR = y;
    su::buildPlaceLists(int(plat::parseNumber(y)));
    ASSERT_TRUE(su::openYearRegisters());
  }
  plat::db::WorkArea& area(const char* alias) { return su::workspace().at(alias); }
  // Puts the area on the row of `code` (order 1: the code in 4, in 2 for SMO), then on `order`.
  void onCode(const char* alias, int code, int order = 1) {
    auto& a = area(alias);
    a.setOrder(1);
    ASSERT_TRUE(a.seekKey(plat::formatNumber(code, alias == std::string("SMO") ? 2 : 4, 0)));
    const auto rec = a.recNo();
    a.setOrder(order);
    a.goTo(uint32_t(rec));
  }
  // The short 200 Hz clicks of the refusal sound heard so far.
  int clicks() {
    int n = 0;
    for (const auto& t : con.tones()) n += t.hz == 200;
    return n;
  }
  std::optional<plat::con::ConsoleScope> back;
};

}  // namespace sutest
