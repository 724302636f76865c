// Tests of the permitted tariff codes: the period arithmetic of a switch in June 2024, the rules of
// which switches may change, the save of the month screen and the screen's load.
#include "startup/licenz.hpp"

#include "platform/core/clock.hpp"
#include "platform/fs/files.hpp"
#include "startup/editcommon.hpp"
#include "tests/startup/editors/fixture.hpp"

namespace sutest {
namespace {

using plat::Date;

class Licenz : public Tables {
 protected:
  void SetUp() override {
    Tables::SetUp();
    su::CSETYEAR = su::CFILEYEAR = "2024";
    add("LPU", {{"NPP", 1}, {"NPPPREV", 10}, {"NAME", std::string("Поликлиника 1"_cp)}});
    add("OPR", {{"NPP", 1}, {"NAME", std::string("Иванова"_cp)}, {"PREDIT", 1}});
    area("OPR").goTop();
    area("LPU").goTop();
  }
  void lic(int spec, const char* begin, const char* end, const std::string& form = "  ") {
    add("LIC", {{"NPPLPU", 1}, {"NPPDOCTOR", spec}, {"PURPOSE", form},
                {"DTBEGIN", Date::ctod(begin)}, {"DTEND", Date::ctod(end)}});
  }
  std::vector<std::string> periods() { return rows("LIC", {"NPPDOCTOR", "DTBEGIN", "DTEND"}, 1); }
  const Date june = Date::fromYmd(2024, 6, 1);
};

// The cases of a switch in June 2024, each with the rows it leaves.
TEST_F(Licenz, SwitchInJune) {
  struct Case {
    const char* what;
    bool on;
    std::vector<std::pair<const char*, const char*>> before;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {"on, no rows", true, {}, {"100|01.06.2024|"}},
      {"off, open since January", false, {{"01.01.2024", ""}}, {"100|01.01.2024|31.05.2024"}},
      {"off, open since June", false, {{"01.06.2024", ""}}, {}},
      {"off, June inside a year", false, {{"01.01.2024", "31.12.2024"}},
       {"100|01.01.2024|31.05.2024", "100|01.07.2024|31.12.2024"}},
      {"off, a June-only period", false, {{"01.06.2024", "30.06.2024"}}, {}},
      {"off, begins in June, ends later", false, {{"01.06.2024", "31.08.2024"}},
       {"100|01.07.2024|31.08.2024"}},
      {"on, ends in May, a later period from September", true,
       {{"01.01.2024", "31.05.2024"}, {"01.09.2024", ""}},
       {"100|01.01.2024|30.06.2024", "100|01.09.2024|"}},
      {"on, ends in May, nothing later", true, {{"01.01.2024", "31.05.2024"}},
       {"100|01.01.2024|"}},
      {"on, a period from July", true, {{"01.07.2024", ""}}, {"100|01.06.2024|"}},
      {"on, ended in March, nothing later", true, {{"01.01.2024", "31.03.2024"}},
       {"100|01.01.2024|31.03.2024", "100|01.06.2024|"}},
      {"on, ended in March, a later period from October", true,
       {{"01.01.2024", "31.03.2024"}, {"01.10.2024", ""}},
       {"100|01.01.2024|31.03.2024", "100|01.06.2024|30.06.2024", "100|01.10.2024|"}},
      {"on, already on", true, {{"01.01.2024", ""}}, {"100|01.01.2024|"}},
      {"off, nothing on", false, {{"01.01.2024", "31.03.2024"}}, {"100|01.01.2024|31.03.2024"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto& l = area("LIC");
      for (l.goTop(); !l.eof(); l.skip(1)) {
        ASSERT_TRUE(l.lockRecord());
        l.deleteRecord();
        l.unlock();
      }
    }
    for (const auto& [b, e] : c.before) lic(100, b, e);
    // A row of another form of care and one of another speciality are never touched.
    lic(100, "01.01.2020", "", std::string("Ф "_cp));
    lic(101, "01.06.2024", "");
    EXPECT_TRUE(su::licSwitch(1, 100, "  ", c.on, june));
    std::vector<std::string> want = c.after;
    std::vector<std::string> got;
    for (const std::string& r : periods())
      if (r.rfind("100|", 0) == 0) got.push_back(r);
    // The row of form "Ф " sorts after the "  " rows of the same speciality.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "100|01.01.2020|");
    got.pop_back();
    EXPECT_EQ(got, want);
    EXPECT_EQ(periods().back(), "101|01.06.2024|");
    // The row written is stamped.
    if (c.on && c.before.empty()) {
      const auto stamps = rows("LIC", {"NPPDOCTOR", "PURPOSE", "DATEZAP"});
      EXPECT_EQ(stamps.back().substr(0, 6), "100||" + plat::clock().today().dtoc().substr(0, 1));
    }
  }
}

TEST_F(Licenz, WhichSwitchesMayChange) {
  add("DOC", {{"NPP", 100}, {"NAME", std::string("Терапевт"_cp)}, {"FUNICUM", 1}});
  add("DOC", {{"NPP", 101}, {"NAME", std::string("Хирург"_cp)}, {"FUNICUM", 1},
              {"PARAM_EX", "{SPEC_TAR=1}"}});
  add("DOC", {{"NPP", 102}, {"NAME", std::string("Стоматолог"_cp)}, {"FUNICUM", 3}});
  lic(100, "15.06.2024", "");
  su::loadTdoc(1, 0, 6);
  auto& w = area("TDOC");
  w.setOrder(2);
  ASSERT_TRUE(w.seekKey("1 100"));
  // The month of the period's begin shows the switch on, but it cannot be changed then.
  EXPECT_TRUE(w.get("PRIZN").logical());
  EXPECT_FALSE(su::FPRETDOC(true, 1, "PRIZN", "202406"));
  EXPECT_TRUE(su::FPRETDOC(true, 1, "PRIZN", "202407"));
  EXPECT_FALSE(su::FPRETDOC(false, 1, "PRIZN", "202407"));
  EXPECT_TRUE(su::FPRETDOC(true, 4, "PRIZN2", "202406"));
  ASSERT_TRUE(w.seekKey("1 101"));
  EXPECT_TRUE(w.get("SPEC_TAR").logical());
  EXPECT_FALSE(su::FPRETDOC(true, 4, "PRIZN", "202406"));
  EXPECT_TRUE(su::FPRETDOC(true, 3, "PRIZN", "202406"));
  ASSERT_TRUE(w.seekKey("3 102"));
  EXPECT_TRUE(su::FPRETDOC(true, 1, "PRIZN", "202406"));
  EXPECT_FALSE(su::FPRETDOC(true, 1, "PRIZN2", "202406"));
  // In July the period from 15.06 is on.
  su::loadTdoc(1, 0, 7);
  auto& july = area("TDOC");  // the work copy was made again
  july.setOrder(2);
  ASSERT_TRUE(july.seekKey("1 100"));
  EXPECT_TRUE(july.get("PRIZN").logical());
  EXPECT_TRUE(july.get("PRIZN0").logical());
  su::closeWorkCopy("TDOC", "TSPEC", "TSPEC1");
}

TEST_F(Licenz, SaveWritesChangedSwitchesAndNamesHeldRows) {
  add("DOC", {{"NPP", 100}, {"NAME", std::string("Терапевт"_cp)}, {"FUNICUM", 1}});
  add("DOC", {{"NPP", 101}, {"NAME", std::string("Хирург"_cp)}, {"FUNICUM", 1}});
  lic(101, "01.01.2024", "");
  su::loadTdoc(1, 0, 6);
  auto& w = area("TDOC");
  w.setOrder(2);
  ASSERT_TRUE(w.seekKey("1 100"));
  w.put("PRIZN", plat::Value(true));
  ASSERT_TRUE(w.seekKey("1 101"));
  w.put("PRIZN", plat::Value(false));
  w.flush();
  {
    Holder h;
    holdRow(h, "LICENZ.DBF", 1);
    // Ten tries, "Нет" to trying again, then the message naming the row not written.
    std::string shown;
    onF12([&] { shown = screen(); });
    con.feedScript("idle idle idle idle idle idle idle idle idle idle Esc F12 Enter");
    su::SVLICENZ(0, june);
    EXPECT_TRUE(contains(shown, "Не сохранено: данные захвачены другим пользователем"_cp))
        << plat::text::toUtf8(shown);
    EXPECT_TRUE(contains(shown, " 101 Хирург"_cp));
  }
  EXPECT_EQ(periods(), (std::vector<std::string>{"100|01.06.2024|", "101|01.01.2024|"}));
  su::closeWorkCopy("TDOC", "TSPEC", "TSPEC1");
}

TEST_F(Licenz, MonthScreenSwitchesACodeOn) {
  add("DOC", {{"NPP", 100}, {"NAME", std::string("Терапевт"_cp)}, {"FUNICUM", 1}});
  add("DOC", {{"NPP", 101}, {"NAME", std::string("Хирург"_cp)}, {"FUNICUM", 1}});
  add("DOC", {{"NPP", 400}, {"NAME", std::string("Терапевтические койки"_cp)}, {"FUNICUM", 4}});
  lic(101, "01.01.2024", "");
  std::string shown;
  onF12([&] { shown = screen(); });
  // Name order: Терапевт first; its first switch on, then the screen left.
  con.feedScript("F12 Right Right Right Enter Up Enter Esc");
  su::VIEWLICENZ(0, 6);
  EXPECT_TRUE(contains(shown, "Июнь,2024,Поликлиника 1"_cp)) << plat::text::toUtf8(shown);
  EXPECT_TRUE(contains(shown, "Хирург"_cp));
  EXPECT_FALSE(contains(shown, "Терапевтические"_cp));  // a bed profile is not a polyclinic code
  EXPECT_EQ(periods(), (std::vector<std::string>{"100|01.06.2024|", "101|01.01.2024|"}));
  EXPECT_FALSE(plat::fs::exists(su::CPATHTMP + "TSPEC.DBF"));
}

}  // namespace
}  // namespace sutest
