// tests/startup/access/access_test.cpp: appends, locks and opens against another process that holds
// the table, the batch answer, edit rights and change stamps.
#include <gtest/gtest.h>

#include "framework/msgbox.hpp"
#include "framework/prnset.hpp"
#include "framework/report.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/line.hpp"
#include "platform/core/clock.hpp"
#include "startup/access.hpp"
#include "tests/startup/access/fixture.hpp"

namespace sutest {
namespace {

namespace con = plat::con;

const char* kLpu =
    "NPP:N:4,NPPPREV:N:4,NAME:C:60\n"
    "10,0,Территория\n"_utf8
    "101,10,Первая МО\n"_utf8
    "102,10,Вторая МО\n"_utf8
    "103,10,Третья МО\n"_utf8;

class Locks : public Access {
 protected:
  double now() { return con.clock().monotonic(); }
  // The retry rounds pass ten pauses; F12 then captures the question and the clock.
  void atQuestion(std::function<void()> then = {}) {
    con.feedIdle(10);
    con.feed(con::K_F12);
    onF12([this, then] {
      captured.push_back(screen());
      askedAt = now();
      if (then) then();
    });
  }
  double askedAt = 0;
};

// A row lock held by another workstation: the question comes after ten tenths of a second; "Нет"
// gives up; the file lock has its own wording (two blanks before "файл."); "R" is no mode at all.
TEST_F(Locks, RowAndFileLockAskAfterTheTries) {
  auto& lpu = open("LPU", kLpu);
  Holder h;
  hold(h, "LPU", Hold::Record, 3);
  lpu.goTo(3);

  const double start = now();
  atQuestion();
  con.feedText("Н"_utf8);
  EXPECT_FALSE(su::MYLOCK("LPU", "r"));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NEAR(askedAt - start, 1.0, 1e-6);
  EXPECT_TRUE(contains(captured[0], "Невозможно блокировать запись."_cp));
  EXPECT_TRUE(contains(captured[0], "Повторить попытку блокирования ?"_cp));

  captured.clear();
  atQuestion();
  con.feed(con::K_ESC);
  EXPECT_FALSE(su::MYLOCK("LPU", "f"));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Невозможно блокировать  файл."_cp));

  const double before = now();
  for (const char* mode : {"R", "F", "", "rf"}) EXPECT_FALSE(su::MYLOCK("LPU", mode)) << mode;
  EXPECT_EQ(now(), before);
  EXPECT_FALSE(lpu.holdsLock());
}

// Released while the question is shown, "Да" tries again and gets the lock; a row lock releases
// the area's other row locks.
TEST_F(Locks, YesTriesAgainAfterRelease) {
  auto& lpu = open("LPU", kLpu);
  lpu.goTo(1);
  ASSERT_TRUE(su::MYLOCK("LPU", "r"));
  Holder h;
  hold(h, "LPU", Hold::Record, 3);
  lpu.goTo(3);
  atQuestion([&] { h.letGo(); });
  con.feedText("Д"_utf8);
  EXPECT_TRUE(su::MYLOCK("LPU", "r"));
  EXPECT_TRUE(lpu.table().holdsRecordLock(3));
  EXPECT_FALSE(lpu.table().holdsRecordLock(1));
}

// An append against a file lock of another workstation asks the append question; a key pressed
// during a pause cuts it short and is consumed.
TEST_F(Locks, AppendAgainstFileLock) {
  auto& lpu = open("LPU", kLpu);
  Holder h;
  hold(h, "LPU", Hold::File);
  const double start = now();
  con.feedText("x");
  con.feedIdle(9);
  con.feed(con::K_F12);
  onF12([this] {
    captured.push_back(screen());
    askedAt = now();
  });
  con.feedText("Н"_utf8);
  EXPECT_FALSE(su::ADDREC("LPU"));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NEAR(askedAt - start, 0.9, 1e-6);
  EXPECT_TRUE(contains(captured[0], "Файл LPU блокирован другим пользователем."_cp));
  EXPECT_TRUE(contains(captured[0], "Повторить попытку добавления ?"_cp));
  EXPECT_EQ(lpu.lastRec(), 4u);

  h.letGo();
  ASSERT_TRUE(su::ADDREC("LPU"));
  EXPECT_EQ(lpu.recNo(), 5);
  EXPECT_TRUE(lpu.holdsLock());
}

// An exclusive open elsewhere: the shared open asks with the file's name; a missing file fails at
// once without a question; the alias defaults to the stem.
TEST_F(Locks, OpenAgainstExclusiveOpen) {
  table("DAT/LPU.csv", kLpu);
  Holder h;
  hold(h, "LPU", Hold::Exclusive);
  atQuestion();
  con.feed(con::K_ESC);
  EXPECT_FALSE(su::NETUSE("C:\\RVMO\\DAT\\LPU.DBF", false));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Невозможно открыть файл C:\\RVMO\\DAT\\LPU.DBF."_cp));
  EXPECT_TRUE(contains(captured[0], "Повторить попытку открытия ?"_cp));

  h.letGo();
  const double before = now();
  EXPECT_THROW(su::NETUSE_R("C:\\RVMO\\DAT\\NONE.DBF"), plat::Error);
  EXPECT_EQ(now(), before);
  ASSERT_TRUE(su::NETUSE_R("C:\\RVMO\\DAT\\Lpu.dbf"));
  ASSERT_NE(su::workspace().find("LPU"), nullptr);
  EXPECT_EQ(su::workspace().at("LPU").mode(), plat::db::OpenMode::ReadOnly);
  EXPECT_EQ(su::defaultAlias("E:\\X\\oper.dbf"), "OPER");
  EXPECT_EQ(su::defaultAlias("ved2025"), "VED2025");
}

// A batch run answers "Нет" after the tries, with the question as a console line, and never waits
// for a key.
TEST_F(Locks, BatchAnswersNo) {
  auto& lpu = open("LPU", kLpu);
  Holder h;
  hold(h, "LPU", Hold::Record, 3);
  lpu.goTo(3);
  plat::FakeClock clock;
  plat::setClock(&clock);
  std::string lines;
  std::FILE* out = std::tmpfile();
  {
    con::LineConsole line(out, [&](std::string_view s) { lines += s; });
    con::ConsoleScope use(line);
    fw::setBatchMode(true);
    const double start = clock.monotonic();
    EXPECT_FALSE(su::MYLOCK("LPU", "r"));
    EXPECT_NEAR(clock.monotonic() - start, 1.0, 1e-6);
    fw::setBatchMode(false);
  }
  plat::setClock(&con.clock());
  std::fclose(out);
  EXPECT_TRUE(contains(lines, "Невозможно блокировать запись."_cp)) << plat::text::toUtf8(lines);
}

// The print settings append and lock their rows through ADDREC and MYLOCK: a form row held by
// another workstation gets MYLOCK's question, and "Нет" leaves the row as it was.
TEST_F(Locks, PrintSettingsUseTheRetryingLock) {
  su::registerTableAccess();
  fw::reportContext().workspace = &su::workspace();
  open("FRM",
       "NPP:N:3,LEN_LINE:N:3,SIZE_PAPER:N:1,ORNT_PAPER:N:1,LEFT:N:2,SHEMA:L,DIV_PAGE:L,STREMPTY:L\n"
       "2,80,0,0,0,F,F,F\n",
       {"NPP"});
  open("DEN",
       "TYPE_PRN:N:1,SIZE_PAPER:N:1,ORNT_PAPER:N:1,LEN_LINE:N:3,DENSITY:N:5:2,SIZE_PAGE:N:3,VMI:N:2,"
       "HEIGHT:N:5:2\n0,0,0,80,10,60,8,0\n",
       {"STR(TYPE_PRN,1)+STR(SIZE_PAPER,1)+STR(ORNT_PAPER,1)+STR(LEN_LINE,3)"});
  open("OPER", "NPP:N:3,NAME:C:25,TYPE_PRN:N:1,FILE_ON:C:60,FILE_OFF:C:60\n1,Test,0,,\n", {"NPP"},
       "OPR");
  su::workspace().at("OPR").goTop();
  fsys::create_directories(root / "drive_c" / "TMP");
  write(root / "drive_c" / "TMP" / "D.TXT", "text\r\n");
  Holder h;
  hold(h, "FRM", Hold::Record, 1);
  con.feedScript("Down Down Down 3 Enter F10");
  atQuestion();
  con.feedText("Н"_utf8);
  bool prhiline = false;
  fw::SETPRN(2, "C:\\TMP\\D.TXT", nullptr, true, 80, prhiline);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Невозможно блокировать запись."_cp));
  EXPECT_EQ(plat::alltrim(read("DAT/FRM.dbf").get(0, "LEFT")), "0");
  fw::printTableAccess() = {};
  fw::reportContext() = fw::ReportContext{};
}

// ---- rights and stamps ------------------------------------------------------------------------

const char* kOpr =
    "NPP:N:3,NAME:C:25,PASS:C:128,PREDIT:N:1\n"
    "1,Полные,,1\n"_utf8
    "3,Третий,,3\n"_utf8
    "4,Никакие,,0\n"_utf8
    "5,Четвертый,,4\n"_utf8;
const char* kEdt =
    "PREDIT:N:1,ALIAS:C:7\n"
    "3,SUMSMO\n"
    "3,PLANM\n"
    "4,koeff\n";

class Rights : public Access {
 protected:
  void SetUp() override {
    open("EDT", kEdt, {"STR(PREDIT,1)+UPPER(ALIAS)"});
    open("OPER", kOpr, {"NPP"}, "OPR");
  }
  void as(int code) { ASSERT_TRUE(su::workspace().at("OPR").seek(plat::Value(code))); }
};

TEST_F(Rights, LevelsDecideTheTables) {
  struct Case {
    int op;
    const char* alias;
    int level;
  } cases[] = {
      {3, "SUMSMO", 3}, {3, "PLANM", 3}, {3, "KOEFF", 0}, {3, "sumsmo", 3}, {3, "SUMSMOM", 0},
      {3, "PLAN", 0},   {1, "KOEFF", 1}, {1, "ANY", 1},   {4, "SUMSMO", 0}, {5, "KOEFF", 4},
      {5, "SUMSMO", 0},
  };
  for (const Case& c : cases) {
    as(c.op);
    EXPECT_EQ(su::FEDIT2(c.alias), c.level) << c.op << " " << c.alias;
    EXPECT_EQ(su::FEDIT(c.alias), c.level != 0) << c.op << " " << c.alias;
  }
  // "#": the current work area; the look-up leaves EDT where it was.
  as(3);
  auto& edt = su::workspace().at("EDT");
  edt.goTo(2);
  su::workspace().select("EDT");
  EXPECT_EQ(su::FEDIT2(), 0);
  EXPECT_EQ(edt.recNo(), 2);
  EXPECT_EQ(su::currentOperatorCode(), 3);
}

class Stamps : public Access {
 protected:
  void SetUp() override {
    open("OPER", kOpr, {"NPP"}, "OPR");
    su::workspace().at("OPR").goTo(2);  // operator 3
    open("PLANM",
         "YEAR:N:4,MONTH:N:2,NPPLPU:N:4,VISPOL:N:8:2,NOTE:C:10,DAY:D,NPPOPER:N:3,DATEZAP:D,"
         "TIMEZAP:C:8\n"
         "2025,3,101,12.50,abc,20250301,,,\n");
  }
  std::string stamp() {
    auto r = read("DAT/PLANM.dbf");
    return r.get(0, "NPPOPER") + "|" + r.get(0, "DATEZAP") + "|" + r.get(0, "TIMEZAP");
  }
};

// Unchanged, or changed and changed back: no stamp. Changed: operator, today, "hh:mm:ss".
TEST_F(Stamps, OnlyARealChangeIsStamped) {
  auto& a = su::workspace().at("PLANM");
  a.goTop();
  ASSERT_TRUE(su::MYLOCK("PLANM", "r"));
  const std::string blank = stamp();
  auto saved = su::FILLALLVAR("PLANM");
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_FALSE(su::CHECKALLVAR("PLANM", saved));
  a.put("VISPOL", plat::Value(13.0));
  a.put("VISPOL", plat::Value(12.5));
  a.put("NOTE", plat::Value("abc"));
  EXPECT_FALSE(su::CHECKALLVAR("PLANM", saved));
  a.flush();
  EXPECT_EQ(stamp(), blank);

  con.clock().set(plat::Date::fromYmd(2025, 6, 2), 13 * 3600 + 5 * 60 + 7);
  a.put("DAY", plat::Value(plat::Date::fromYmd(2025, 3, 2)));
  EXPECT_TRUE(su::CHECKALLVAR("PLANM", saved));
  EXPECT_EQ(stamp(), "  3|20250602|13:05:07");
}

}  // namespace
}  // namespace sutest
