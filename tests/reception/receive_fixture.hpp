// tests/reception/receive_fixture.hpp: a receive fixture: the scratch installation of the start-up tests
// with the shipped dictionary as the program's copy, the run's directories, an `LPU` row of the
// MO, the receive month set, and builders of received files from a template.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "reception/prepare.hpp"
#include "recvcore/state.hpp"
#include "startup/globals.hpp"
#include "startup/install.hpp"
#include "tests/startup/entry/fixture.hpp"

namespace rctest {

using Row = std::map<std::string, plat::Value>;

// Tests reach the receive code through process-wide state: the su:: path globals, the rc:: receive
// state and the shared workspace. The constructor fills that state and opens `LPU`, and the
// destructor closes the tables and resets the receive state so that the next test does not inherit
// it. A derived fixture may call month() again for another period, and uses makeTable() to put
// files on disk before opening them through su::workspace().
class Receive : public sutest::Install {
 protected:
  Receive() {
    su::install::writeDictionary(std::string(RVMO_SOURCE_DIR) + "/data/dictionary",
                                 at("PRJ").string());
    for (const char* d : {"TMP", "IMP", "EXP", "DAT", "IN"}) std::filesystem::create_directories(at(d));
    su::CPATHTMP = "C:\\RVMO\\TMP\\";
    su::CPATHIMP = "C:\\RVMO\\IMP\\";
    su::CPATHEXP = "C:\\RVMO\\EXP\\";
    su::CPATHDAT = "C:\\RVMO\\DAT\\";
    rc::resetReceiveState();
    rc::ANUM_ACT1.clear();
    rc::ADATE_ACT1.clear();
    // month() writes CYEARMONTH, NVID and DDATE_END, which belong to the receive state, so it has
    // to follow resetReceiveState().
    month("202406", 1);
    table("LPU.csv", "NPP:N:4,NAME:C:40\n1,Поликлиника\n"_utf8);
    // EXPECT rather than ASSERT, because googletest's fatal assertions return from the function
    // and cannot be used in a constructor.
    EXPECT_TRUE(su::workspace().use("LPU", "C:\\RVMO\\LPU.DBF", plat::db::OpenMode::Shared));
  }
  ~Receive() override {
    rc::releaseWorkCopies();
    su::workspace().closeAll();
    rc::resetReceiveState();
  }

  // `ym` must be six digits, since a shorter text makes substr or stoi throw. "202406" gives the
  // year "2024", month 6 and 30.06.2024 as DDATE_END.
  void month(const std::string& ym, int nvid) {
    rc::CYEARMONTH = ym;
    rc::NVID = nvid;
    su::CSETYEAR = ym.substr(0, 4);
    su::CFILEYEAR = su::CSETYEAR;
    su::NSETMONTH = std::stoi(ym.substr(4, 2));
    plat::Date first = plat::Date::fromYmd(std::stoi(su::CSETYEAR), su::NSETMONTH, 1);
    rc::DDATE_END = first.eom();
  }

  // A table at `rel` (under the program directory) with `fields` and `rows`.
  void makeTable(const std::string& rel, const plat::dbf::Structure& fields,
                 const std::vector<Row>& rows, const std::vector<bool>& deleted = {}) {
    plat::dbf::Structure f = fields;
    // A structure that went through with() or without() still carries the offsets of its template,
    // which no longer fit the changed widths, so none is taken over.
    for (auto& x : f) x.offset = 0;
    plat::dbf::create(at(rel).string(), f, rel);
    plat::dbf::Table t;
    t.openOrThrow(at(rel).string(), plat::dbf::OpenMode::Exclusive);
    for (size_t i = 0; i < rows.size(); ++i) {
      std::string rec = t.blankRecord();
      for (const auto& [name, v] : rows[i]) {
        int k = t.fieldIndex(name);
        // A value whose name is not in the table, or whose type differs from the field's, is
        // skipped without a message and the field stays blank. This lets one record() row fill a
        // table with a dropped or retyped field, but a misspelt name goes unnoticed too.
        if (k >= 0 && t.field(k).type == v.typeLetter()) plat::dbf::putValue(t.field(k), rec, v);
      }
      // The first byte of a DBF record is its deletion mark. `deleted` may be shorter than `rows`;
      // the rows past its end stay live.
      if (i < deleted.size() && deleted[i]) rec[0] = '*';
      t.append(rec);
    }
    t.close();
  }

  // The template with changes: a field dropped, retyped or resized.
  static plat::dbf::Structure without(plat::dbf::Structure t, const std::string& name) {
    std::erase_if(t, [&](const plat::dbf::Field& f) { return f.name == name; });
    return t;
  }
  static plat::dbf::Structure with(plat::dbf::Structure t, const std::string& name, char type,
                                   int width, int dec = 0) {
    for (auto& f : t)
      if (f.name == name) {
        f.type = type;
        f.width = width;
        f.dec = dec;
      }
    return t;
  }

  // One ordinary record of MO 1.
  static Row record(int n) {
    // The six-digit number keeps GUID1 distinct per `n`: 7 gives 26 zeros followed by 100007.
    std::string g = std::to_string(100000 + n);
    return Row{{"COD_LPU", 1},
               {"PLACE", 1},
               {"PURPOSE", plat::text::fromUtf8("Л "_utf8)},
               {"COD_SPEC", 1100},
               {"USL_OK", 3},
               {"P_CEL", std::string("1.0")},
               {"GUID1", plat::padl(g, 32, '0')},
               {"COD_SMO", std::string("57")},
               {"NOVOR", std::string("")},
               {"DATE_BEG", plat::Date::fromYmd(2024, 6, 3)},
               {"DATE_END", plat::Date::fromYmd(2024, 6, 3)},
               {"NHISTORY", std::string("ab-") + std::to_string(n)},
               {"DOCSER", std::string(" ab ")}};
  }

  static std::string u(std::string_view cp866) { return plat::text::toUtf8(cp866); }
};

}  // namespace rctest
