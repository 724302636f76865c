// Tests of two workstations on one installation, each a real process: the monthly grid's
// write-back against a month another workstation saved, added or deleted since the grid was read;
// a permitted-code period split whose append is refused; and sums rows added at the same moment
// or left empty by a run that died.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/lock/ofd.hpp"
#include "platform/lock/scheme.hpp"
#include "startup/access.hpp"
#include "startup/dictionary.hpp"
#include "startup/editcommon.hpp"
#include "startup/koefedit.hpp"
#include "startup/licenz.hpp"
#include "startup/plans.hpp"
#include "startup/sums.hpp"
#include "tests/startup/editors/fixture.hpp"

namespace sutest {
namespace {

using plat::Date;
using plat::Value;

// Ends a child process that a failed expectation left waiting.
struct ChildGuard {
  pid_t pid = -1;
  ~ChildGuard() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    testsupport::waitFor(pid);
  }
  int wait() {
    const int rc = testsupport::waitFor(pid);
    pid = -1;
    return rc;
  }
};

class Workstations : public Tables {
 protected:
  void SetUp() override {
    Tables::SetUp();
    add("LPU", {{"NPP", 1}, {"NPPPREV", 10}, {"NAME", std::string("Поликлиника 1"_cp)}});
    add("SMO", {{"NPP", 3}, {"NAME", std::string("Согаз"_cp)}});
    add("OPR", {{"NPP", 1}, {"NAME", std::string("Иванова"_cp)}, {"PREDIT", 1}});
    area("OPR").goTop();
    area("LPU").goTop();
  }
  // Runs `body` in another process working on the same installation as another workstation: its
  // own opens of every table and its own temporary directory. → the process id.
  template <class Fn>
  pid_t otherWorkstation(Fn body) {
    return testsupport::spawn([this, body] {
      su::workspace().closeAll();
      if (!su::OPENFILES()) return false;
      su::CPATHTMP = "C:\\TMP\\B\\";
      area("OPR").goTop();
      area("LPU").goTop();
      const bool ok = body();
      su::workspace().closeAll();
      return ok;
    });
  }
  // The value of VISPOL in a month of the work copy of the plan grid.
  void setGrid(int month, double vispol) {
    auto& t = area("TPLANM");
    ASSERT_TRUE(t.seekKey(plat::formatNumber(month, 2, 0)));
    t.put("VISPOL", Value(vispol));
    t.flush();
  }
  double gridValue(int month) {
    auto& t = area("TPLANM");
    EXPECT_TRUE(t.seekKey(plat::formatNumber(month, 2, 0)));
    return t.get("VISPOL").number();
  }
};

// A reads the grid; B saves one month; A saves. A month B changed, deleted or added since A read
// it keeps B's data, is named in the message and read again into A's grid; the other months A
// changed are written.
TEST_F(Workstations, GridSaveKeepsWhatAnotherWorkstationSavedMeanwhile) {
  struct Case {
    const char* what;
    int bMonth;
    double bValue;                          // 0 clears the month (its row is deleted)
    std::vector<std::pair<int, double>> a;  // A's edits
    std::vector<std::string> after;         // MONTH|VISPOL of the stored rows
    std::string named;                      // month named as changed elsewhere, "" none
    double reread;                          // A's grid value of the named month afterwards
  };
  const std::vector<Case> cases = {
      {"B March, A April", 3, 300, {{4, 222}}, {"3|300", "4|222"}, "", 0},
      {"B March, A March and April", 3, 300, {{3, 111}, {4, 222}}, {"3|300", "4|222"}, "Март"_utf8, 300},
      {"B deletes April, A changes it", 4, 0, {{4, 222}, {5, 5}}, {"3|100", "5|5"}, "Апрель"_utf8, 0},
      {"B adds May, A adds May too", 5, 55, {{5, 7}}, {"3|100", "4|200", "5|55"}, "Май"_utf8, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto& p = area("PLANM");
      for (p.goTop(); !p.eof(); p.skip(1)) {
        ASSERT_TRUE(p.lockRecord());
        p.deleteRecord();
        p.unlock();
      }
      p.commit();
    }
    add("PLANM", {{"YEAR", 2025}, {"MONTH", 3}, {"NPPLPU", 1}, {"VISPOL", 100}});
    add("PLANM", {{"YEAR", 2025}, {"MONTH", 4}, {"NPPLPU", 1}, {"VISPOL", 200}});
    su::loadMonthGrid("PLANM", 1);
    const pid_t b = otherWorkstation([&c, this] {
      su::loadMonthGrid("PLANM", 1);
      setGrid(c.bMonth, c.bValue);
      su::saveMonthGrid("PLANM", 1);
      su::closeMonthGrid("PLANM");
      return true;
    });
    ChildGuard guard{b};
    ASSERT_EQ(guard.wait(), 0);
    for (const auto& [m, v] : c.a) setGrid(m, v);
    std::string shown;
    onF12([&] { shown = screen(); });
    if (!c.named.empty()) con.feedScript("F12 Enter");
    su::saveMonthGrid("PLANM", 1);
    EXPECT_TRUE(con.scriptEmpty());
    EXPECT_EQ(rows("PLANM", {"MONTH", "VISPOL"}, 1), c.after);
    if (!c.named.empty()) {
      EXPECT_TRUE(contains(shown, "Не сохранено: данные изменены другим пользователем"_cp))
          << plat::text::toUtf8(shown);
      EXPECT_TRUE(contains(shown, plat::text::fromUtf8(c.named))) << plat::text::toUtf8(shown);
      EXPECT_EQ(gridValue(c.bMonth), c.reread);
      // Saved again, the grid read anew writes nothing more.
      su::saveMonthGrid("PLANM", 1);
      EXPECT_EQ(rows("PLANM", {"MONTH", "VISPOL"}, 1), c.after);
    }
    su::closeMonthGrid("PLANM");
  }
}

// The tariff-coefficient grid of an MO likewise: B saves March's coefficient while A has the grid
// open; A's change of March is not written over B's (named, read again), A's April is written.
TEST_F(Workstations, CoefficientGridKeepsAnotherWorkstationsMonth) {
  const std::vector<int> codes = su::koefCodes(2025);
  auto cell = [](int month, int code) {
    auto& t = su::workspace().at("TKOEFF");
    EXPECT_TRUE(t.seekKey(plat::formatNumber(month, 2, 0)));
    return t.get(su::tkoeffField(code)).number();
  };
  auto set = [](int month, int code, double v) {
    auto& t = su::workspace().at("TKOEFF");
    EXPECT_TRUE(t.seekKey(plat::formatNumber(month, 2, 0)));
    t.put(su::tkoeffField(code), Value(v));
    t.flush();
  };
  su::loadTkoeff(1, codes);
  const pid_t b = otherWorkstation([&] {
    su::loadTkoeff(1, codes);
    set(3, 5, 1.2);
    su::PSAVEKFT(1, codes);
    su::closeWorkCopy("TKOEFF", "TKOEFF", "TKOEFF1");
    return true;
  });
  ChildGuard guard{b};
  ASSERT_EQ(guard.wait(), 0);
  set(3, 5, 1.3);
  set(4, 5, 1.4);
  std::string shown;
  onF12([&] { shown = screen(); });
  con.feedScript("F12 Enter");
  su::PSAVEKFT(1, codes);
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_EQ(rows("KFT", {"MONTH", "NPPLPU", "PLACE", "KOEFF"}),
            (std::vector<std::string>{"3|1|5|1.2", "4|1|5|1.4"}));
  EXPECT_TRUE(contains(shown, "Не сохранено: данные изменены другим пользователем"_cp))
      << plat::text::toUtf8(shown);
  EXPECT_TRUE(contains(shown, "Март"_cp));
  EXPECT_FALSE(contains(shown, "Апрель"_cp));
  EXPECT_EQ(cell(3, 5), 1.2);
  su::closeWorkCopy("TKOEFF", "TKOEFF", "TKOEFF1");
}

// The same on the tariff-coefficient grid: another workstation holds the MO's own row of March
// and deletes it while this save waits for the row's lock; the save does not write into the
// deleted row, names March and reads it again.
TEST_F(Workstations, CoefficientDeletedWhileItsLockIsAwaitedIsNotWrittenIntoTheDeletedRow) {
  const std::vector<int> codes = su::koefCodes(2025);
  auto set = [](int month, int code, double v) {
    auto& t = su::workspace().at("TKOEFF");
    ASSERT_TRUE(t.seekKey(plat::formatNumber(month, 2, 0)));
    t.put(su::tkoeffField(code), Value(v));
    t.flush();
  };
  su::loadTkoeff(1, codes);
  set(3, 5, 1.2);
  su::PSAVEKFT(1, codes);
  su::closeWorkCopy("TKOEFF", "TKOEFF", "TKOEFF1");
  ASSERT_EQ(rows("KFT", {"MONTH", "KOEFF"}), std::vector<std::string>{"3|1.2"});
  su::loadTkoeff(1, codes);
  set(3, 5, 1.3);
  plat::dbf::Table other;
  ASSERT_TRUE(other.open(area("KFT").table().hostPath(), plat::dbf::OpenMode::Shared));
  ASSERT_TRUE(other.lockRecord(1));
  int f12 = 0;
  std::string shown;
  onF12([&] {
    if (f12++ == 0) {  // the first pause of the lock's retry
      std::string rec;
      other.readRecord(1, rec);
      rec[0] = '*';
      other.writeRecord(1, rec);
      other.close();
    } else {
      shown = screen();
    }
  });
  con.feedScript("F12 idle F12 Enter");
  su::PSAVEKFT(1, codes);
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_TRUE(rows("KFT", {"MONTH", "KOEFF"}).empty());
  EXPECT_TRUE(contains(shown, "Не сохранено: данные изменены другим пользователем"_cp))
      << plat::text::toUtf8(shown);
  EXPECT_TRUE(contains(shown, "Март"_cp)) << plat::text::toUtf8(shown);
  auto& t = su::workspace().at("TKOEFF");
  ASSERT_TRUE(t.seekKey(" 3"));
  EXPECT_EQ(t.get(su::tkoeffField(5)).number(), 1);
  su::closeWorkCopy("TKOEFF", "TKOEFF", "TKOEFF1");
}

// Two workstations add the same month at the same moment: the other appended its row first, and
// its row gets the key of May after this save found no row of May, while this save appends its
// own. The row appended first stays; this one goes again and the month is named as changed
// elsewhere.
TEST_F(Workstations, SameMonthAppendedAtOnceKeepsTheFirstRow) {
  su::loadMonthGrid("PLANM", 1);
  setGrid(5, 7);
  plat::db::Workspace other;
  ASSERT_TRUE(other.use("PLANM", su::CPATHDAT + "PLANM.DBF", plat::db::OpenMode::Shared,
                        {su::CPATHDAT + "PLANM1.NTX"}));
  su::MonthWriteBack wb;
  wb.real = "PLANM";
  wb.work = "TPLANM";
  wb.key = [](int m) { return std::string("2025   1") + plat::formatNumber(m, 2, 0); };
  wb.hasData = [](plat::db::WorkArea& w) { return !su::dataFieldsEmpty(w, 4); };
  ASSERT_TRUE(other.at("PLANM").append());  // its row, still without its key
  wb.fillKey = [&other](plat::db::WorkArea& r, int m) {
    auto& o = other.at("PLANM");
    o.put("YEAR", Value(2025));
    o.put("MONTH", Value(m));
    o.put("NPPLPU", Value(1));
    o.put("VISPOL", Value(55));
    o.unlock();
    r.put("YEAR", Value(2025));
    r.put("MONTH", Value(m));
    r.put("NPPLPU", Value(1));
  };
  const su::MonthWriteResult result = su::writeBackMonths(wb);
  EXPECT_EQ(result.changed, std::vector<int>{5});
  EXPECT_TRUE(result.held.empty());
  EXPECT_EQ(rows("PLANM", {"MONTH", "VISPOL"}, 1), (std::vector<std::string>{"5|55"}));
  su::closeMonthGrid("PLANM");
}

// Another workstation holds April's row and deletes it while this save waits for the row's lock:
// the save does not write into the deleted row (April would be gone though the save looked
// complete); April is named as changed elsewhere and read again.
TEST_F(Workstations, MonthDeletedWhileItsLockIsAwaitedIsNotWrittenIntoTheDeletedRow) {
  add("PLANM", {{"YEAR", 2025}, {"MONTH", 4}, {"NPPLPU", 1}, {"VISPOL", 200}});
  su::loadMonthGrid("PLANM", 1);
  setGrid(4, 222);
  plat::db::Workspace other;
  ASSERT_TRUE(other.use("PLANM", su::CPATHDAT + "PLANM.DBF", plat::db::OpenMode::Shared,
                        {su::CPATHDAT + "PLANM1.NTX"}));
  auto& o = other.at("PLANM");
  ASSERT_TRUE(o.seekKey("2025   1 4"));
  ASSERT_TRUE(o.lockRecord());
  int f12 = 0;
  std::string shown;
  onF12([&] {
    if (f12++ == 0) {  // the first pause of the lock's retry
      o.deleteRecord();
      o.unlock();
    } else {
      shown = screen();
    }
  });
  con.feedScript("F12 idle F12 Enter");
  su::saveMonthGrid("PLANM", 1);
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_TRUE(rows("PLANM", {"MONTH", "VISPOL"}, 1).empty());
  EXPECT_TRUE(contains(shown, "Не сохранено: данные изменены другим пользователем"_cp))
      << plat::text::toUtf8(shown);
  EXPECT_TRUE(contains(shown, "Апрель"_cp)) << plat::text::toUtf8(shown);
  EXPECT_EQ(gridValue(4), 0);
  su::closeMonthGrid("PLANM");
}

// A grid left as it was read neither locks nor writes: a month another workstation holds raises
// no retry and no message, and the table's bytes stay as they were.
TEST_F(Workstations, UnchangedGridLocksNothing) {
  add("PLANM", {{"YEAR", 2025}, {"MONTH", 3}, {"NPPLPU", 1}, {"VISPOL", 100}});
  su::loadMonthGrid("PLANM", 1);
  setGrid(4, 1);
  setGrid(4, 0);  // changed and changed back
  const std::string before = bytes("PLANM.DBF");
  Holder h;
  holdRow(h, "PLANM.DBF", 1);
  su::saveMonthGrid("PLANM", 1);  // a wait for a key would throw: the script is empty
  EXPECT_EQ(bytes("PLANM.DBF"), before);
  su::closeMonthGrid("PLANM");
}

// Switching June off in a period of the whole year while another workstation holds the table's
// append lock: the later part cannot be appended, so nothing changes (the table byte for byte) and
// the message names the code and the month.
TEST_F(Workstations, RefusedAppendOfASplitChangesNothing) {
  su::CSETYEAR = su::CFILEYEAR = "2024";
  add("DOC", {{"NPP", 100}, {"NAME", std::string("Терапевт"_cp)}, {"FUNICUM", 1}});
  add("LIC", {{"NPPLPU", 1}, {"NPPDOCTOR", 100}, {"PURPOSE", std::string("  ")},
              {"DTBEGIN", Date::ctod("01.01.2024")}, {"DTEND", Date::ctod("31.12.2024")}});
  su::loadTdoc(1, 0, 6);
  auto& w = area("TDOC");
  w.setOrder(2);
  ASSERT_TRUE(w.seekKey("1 100"));
  ASSERT_TRUE(w.get("PRIZN").logical());
  w.put("PRIZN", Value(false));
  w.flush();
  const std::string before = bytes("LICENZ.DBF");
  testsupport::Signal held, release;
  const std::string path = hostOf("LICENZ.DBF");
  const pid_t other = testsupport::spawn([&] {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || !plat::lock::tryLock(fd, plat::lockscheme::kAppendLockByte, 1, true)) return false;
    held.post();
    release.wait();
    ::close(fd);
    return true;
  });
  ChildGuard guard{other};
  ASSERT_TRUE(held.wait());
  std::string shown;
  onF12([&] { shown = screen(); });
  // Ten tries of the append, "Нет" to trying again, then the message.
  con.feedScript("idle idle idle idle idle idle idle idle idle idle Esc F12 Enter");
  su::SVLICENZ(0, Date::fromYmd(2024, 6, 1));
  release.post();
  EXPECT_EQ(guard.wait(), 0);
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_EQ(bytes("LICENZ.DBF"), before);
  EXPECT_TRUE(contains(shown, "Не сохранено"_cp)) << plat::text::toUtf8(shown);
  EXPECT_TRUE(contains(shown, " 100 Терапевт, Июнь 2024"_cp)) << plat::text::toUtf8(shown);
  su::closeWorkCopy("TDOC", "TSPEC", "TSPEC1");
  // Without the other workstation the same save splits the period.
  su::loadTdoc(1, 0, 6);
  area("TDOC").setOrder(2);
  ASSERT_TRUE(area("TDOC").seekKey("1 100"));
  area("TDOC").put("PRIZN", Value(false));
  area("TDOC").flush();
  su::SVLICENZ(0, Date::fromYmd(2024, 6, 1));
  EXPECT_EQ(rows("LIC", {"NPPDOCTOR", "DTBEGIN", "DTEND"}, 1),
            (std::vector<std::string>{"100|01.01.2024|31.05.2024", "100|01.07.2024|31.12.2024"}));
  su::closeWorkCopy("TDOC", "TSPEC", "TSPEC1");
}

// Switching June off while another workstation holds the period's row and shortens it to
// January..August (its own switch of September on): the split is not made over a row that is no
// longer as it was read (that would bring September..December back and lose the other change);
// the row stays as the other workstation left it and the message names the code and the month.
TEST_F(Workstations, SplitOfAPeriodChangedWhileItsLockIsAwaitedChangesNothing) {
  su::CSETYEAR = su::CFILEYEAR = "2024";
  add("DOC", {{"NPP", 100}, {"NAME", std::string("Терапевт"_cp)}, {"FUNICUM", 1}});
  add("LIC", {{"NPPLPU", 1}, {"NPPDOCTOR", 100}, {"PURPOSE", std::string("  ")},
              {"DTBEGIN", Date::ctod("01.01.2024")}, {"DTEND", Date::ctod("31.12.2024")}});
  su::loadTdoc(1, 0, 6);
  auto& w = area("TDOC");
  w.setOrder(2);
  ASSERT_TRUE(w.seekKey("1 100"));
  w.put("PRIZN", Value(false));
  w.flush();
  plat::db::Workspace other;
  ASSERT_TRUE(other.use("LIC", su::CPATHDAT + "LICENZ.DBF", plat::db::OpenMode::Shared, {}));
  auto& o = other.at("LIC");
  o.goTop();
  ASSERT_TRUE(o.lockRecord());
  int f12 = 0;
  std::string shown;
  onF12([&] {
    if (f12++ == 0) {  // the first pause of the lock's retry
      o.put("DTEND", Value(Date::ctod("31.08.2024")));
      o.unlock();
    } else {
      shown = screen();
    }
  });
  con.feedScript("F12 idle F12 Enter");
  su::SVLICENZ(0, Date::fromYmd(2024, 6, 1));
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_EQ(rows("LIC", {"NPPDOCTOR", "DTBEGIN", "DTEND"}, 1),
            (std::vector<std::string>{"100|01.01.2024|31.08.2024"}));
  EXPECT_TRUE(contains(shown, "Не сохранено"_cp)) << plat::text::toUtf8(shown);
  EXPECT_TRUE(contains(shown, " 100 Терапевт, Июнь 2024"_cp)) << plat::text::toUtf8(shown);
  su::closeWorkCopy("TDOC", "TSPEC", "TSPEC1");
}

// Two workstations press F2 in the sums browse of the same MO, month and kind at once: A saves
// 111 while B's new row is still open in its form, then B leaves its row empty. A's row stays
// (B's open row is no original of it) and B's empty row goes.
TEST_F(Workstations, SumsRowsAddedAtOnceKeepTheOneSaved) {
  testsupport::Signal open, release;
  const pid_t b = otherWorkstation([&] {
    con.keyboard().setHotKey(plat::con::K_F12, [&](int) {
      open.post();
      release.wait();
    });
    con.feedScript("F2 F12 F10 Esc");  // the form open until A has saved, then left empty
    su::viewSums(4, 9, 0);
    return con.scriptEmpty();
  });
  ChildGuard guard{b};
  ASSERT_TRUE(open.wait());
  con.feedScript("F2 Down Down Down Down \"111\" Enter F10 Esc");
  su::viewSums(4, 9, 0);
  EXPECT_TRUE(con.scriptEmpty());
  release.post();
  EXPECT_EQ(guard.wait(), 0);
  area("SUMSMO").goTop();
  EXPECT_EQ(rows("SUMSMO", {"SMOFIN", "POP", "MEE"}), (std::vector<std::string>{"3|2|111"}));
}

// A run killed while its F2 form is open leaves an empty row; the next add of that payer in
// another run is kept, and the empty row is the one that goes.
TEST_F(Workstations, EmptyRowOfADeadRunGivesWayToTheNewOne) {
  testsupport::Signal open, never;
  const pid_t b = otherWorkstation([&] {
    con.keyboard().setHotKey(plat::con::K_F12, [&](int) {
      open.post();
      never.wait();
    });
    con.feedScript("F2 F12");
    su::viewSums(4, 9, 0);
    return false;
  });
  ChildGuard guard{b};
  ASSERT_TRUE(open.wait());
  ::kill(b, SIGKILL);
  EXPECT_EQ(guard.wait(), 128 + SIGKILL);
  con.feedScript("F2 Down Down Down Down \"111\" Enter F10 Esc");
  su::viewSums(4, 9, 0);
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_EQ(rows("SUMSMO", {"SMOFIN", "POP", "MEE"}), (std::vector<std::string>{"3|2|111"}));
  plat::db::Workspace::ShowDeletedGuard all(su::workspace());
  EXPECT_EQ(rows("SUMSMO", {"MEE"}).size(), 2u);
}

}  // namespace
}  // namespace sutest
