// tests/startup/access/login_test.cpp: the operator login: adding operators, the names typed in
// the Latin layout, passwords as digests and in the older coding, the operator lock against
// another process, and the run's operator directory and last operator.
#include <gtest/gtest.h>

#include "framework/state.hpp"
#include "platform/console/keys.hpp"
#include "startup/access.hpp"
#include "startup/login.hpp"
#include "startup/mainproc.hpp"
#include "tests/startup/access/fixture.hpp"

namespace sutest {
namespace {

namespace con = plat::con;
using plat::Value;

const char* kOprHead = "NPP:N:3,NAME:C:25,PASS:C:128,PREDIT:N:1\n";

class Login : public Access {
 protected:
  plat::db::WorkArea& opr(const std::string& rows) {
    return open("OPER", std::string(kOprHead) + rows, {"NPP"}, "OPR");
  }
  Rows rows() { return read("DAT/OPER.dbf"); }
  // Enter in the exit question presses the preselected "Да ".
  void feedLeave() { con.feed({con::K_ESC, con::K_ENTER}); }
  void TearDown() override { su::releaseOperatorLock(); }
};

TEST(LoginTexts, LatinLayoutAndOlderCoding) {
  fw::resetState();
  struct Case {
    std::string_view typed, expected;
  } cases[] = {
      {"Bdfyjdf", "Иванова"_cp},
      {"Ytn N1", "Нет №1"_cp},
      {"Иванов"_cp, "Иванов"_cp},
      {"", ""},
      {"a,b;1", "ф,и;1"_cp},  // only the letters A to Z
  };
  for (const Case& c : cases) EXPECT_EQ(su::FLAT2RUS(c.typed), c.expected) << c.typed;
  EXPECT_EQ(su::MYCODER("abc"), "bdf");
  EXPECT_EQ(su::MYCODER("  abc "), "bdf");
  EXPECT_EQ(su::MYCODER("a\xFF"), "b?");                    // 257: above 256
  EXPECT_EQ(su::MYCODER("\xFF"), std::string(1, '\0'));     // 256 is no byte: it wraps
}

TEST(LoginTexts, DigestsAndOlderValues) {
  const std::string d = su::passwordDigest("abc");
  EXPECT_EQ(d.compare(0, 10, "$argon2id$"), 0) << d;
  EXPECT_EQ(d.find("abc"), std::string::npos);
  EXPECT_NE(su::passwordDigest("abc"), d);  // a new salt every time
  bool older = true;
  EXPECT_TRUE(su::passwordMatches(d + "   ", "abc", &older));
  EXPECT_FALSE(older);
  EXPECT_FALSE(su::passwordMatches(d, "abd"));
  EXPECT_FALSE(su::passwordMatches(d, ""));
  EXPECT_TRUE(su::passwordMatches("bdf  ", "abc", &older));
  EXPECT_TRUE(older);
  EXPECT_FALSE(su::passwordMatches("bdf", "abd", &older));
  EXPECT_FALSE(older);
  EXPECT_FALSE(su::passwordMatches("bdf", ""));
  EXPECT_FALSE(su::passwordMatches("", ""));
}

// An empty table: F2 creates the operator 0 "Автомат" (rights 1, not shown) and the operator 1,
// whose name is typed in the Latin layout.
TEST_F(Login, FirstOperatorOfAnEmptyTable) {
  opr("");
  con.feed(con::K_F2);
  con.feedText("Bdfyjdf");
  con.feed({con::K_ENTER, con::K_F12});
  captureOnF12();
  feedLeave();
  EXPECT_FALSE(su::CHOPER(0, false));
  Rows r = rows();
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(plat::alltrim(r.get(0, "NPP")), "0");
  EXPECT_EQ(plat::rtrim(r.get(0, "NAME")), "Автомат"_cp);
  EXPECT_EQ(plat::alltrim(r.get(0, "PREDIT")), "1");
  EXPECT_EQ(plat::alltrim(r.get(1, "NPP")), "1");
  EXPECT_EQ(plat::rtrim(r.get(1, "NAME")), "Иванова"_cp);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Выбор оператора"_cp));
  EXPECT_TRUE(contains(captured[0], "Иванова"_cp));
  EXPECT_FALSE(contains(captured[0], "Автомат"_cp));
}

// The lowest free code; a full range of 99 people refuses with the message and stays.
TEST_F(Login, CodesForNewOperators) {
  auto& a = opr("0,Автомат,,1\n1,А,,0\n2,Б,,0\n4,В,,0\n-3,Пакет,,0\n"_utf8);
  EXPECT_EQ(su::lowestFreeCode(a), 3);
  con.feed(con::K_F2);
  feedLeave();
  EXPECT_FALSE(su::CHOPER(1, false));
  EXPECT_EQ(plat::alltrim(rows().get(5, "NPP")), "3");

  su::workspace().close("OPR");
  std::string all = "0,Автомат,,1\n"_utf8;
  for (int i = 1; i <= 99; ++i) all += std::to_string(i) + ",Op" + std::to_string(i) + ",,0\n";
  opr(all);
  captureOnF12();
  con.feed({con::K_F2, con::K_F12, con::K_ENTER});
  feedLeave();
  EXPECT_FALSE(su::CHOPER(5, false));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0],
                       "Невозможно добавить нового пользователя. Обратитесь в техподдержку"_cp));
  EXPECT_EQ(rows().records.size(), 100u);
}

// Two workstations appending the same code: a row that finds its code on another live row takes
// the next free code, whichever was appended first (the other may have checked before this row
// wrote its code, and kept it).
TEST_F(Login, SameCodeAppendedTwice) {
  auto& a = opr("1,А,,0\n2,Б,,0\n3,Другое место,,0\n"_utf8);
  a.goBottom();
  ASSERT_TRUE(a.append());
  EXPECT_EQ(su::claimOperatorCode(a, 3), 4);  // record 3 has it already
  EXPECT_EQ(a.recNo(), 4);
  EXPECT_EQ(plat::alltrim(rows().get(3, "NPP")), "4");

  su::workspace().close("OPR");
  auto& b = opr("1,А,,0\n2,Б,,0\n,Наша,,0\n3,Позже,,0\n"_utf8);
  b.goTo(3);
  ASSERT_TRUE(b.lockRecord());
  // Record 4 was appended later but already holds 3 (its check came before this row wrote 3).
  EXPECT_EQ(su::claimOperatorCode(b, 3), 4);
  EXPECT_EQ(plat::alltrim(rows().get(2, "NPP")), "4");
  EXPECT_EQ(plat::alltrim(rows().get(3, "NPP")), "3");
}

// A row added with F2 and left without a name is not kept: Esc after F2, F2 twice, or a name
// typed as blanks leave the table as it was (no code used up, no nameless login).
TEST_F(Login, AddLeftWithoutANameLeavesNoRow) {
  struct Case {
    const char* what;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"Esc", {con::K_F2}},
      {"F2 twice", {con::K_F2, con::K_F2}},
      {"blank name", {con::K_F2, ' ', ' ', con::K_ENTER}},
  };
  for (const Case& c : cases) {
    su::workspace().close("OPR");
    opr("0,Автомат,,1\n1,Иванов,,0\n"_utf8);
    for (int k : c.keys) con.feed(k);
    feedLeave();
    EXPECT_FALSE(su::CHOPER(1, false)) << c.what;
    Rows r = rows();
    size_t live = 0;
    for (const std::string& rec : r.records) live += rec[0] != '*';
    EXPECT_EQ(live, 2u) << c.what;
    EXPECT_TRUE(con.scriptEmpty()) << c.what;
  }
  // A name typed after F2 stays, with the next code.
  su::workspace().close("OPR");
  opr("0,Автомат,,1\n1,Иванов,,0\n"_utf8);
  con.feed(con::K_F2);
  con.feedText("Ghbdtn");
  con.feed(con::K_ENTER);
  feedLeave();
  EXPECT_FALSE(su::CHOPER(1, false));
  Rows r = rows();
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(plat::alltrim(r.get(2, "NPP")), "2");
  EXPECT_EQ(plat::rtrim(r.get(2, "NAME")), "Привет"_cp);
}

// Setting a password, a wrong one at the next start, an empty one; the typed text is stored only
// as a digest.
TEST_F(Login, PasswordSetThenChecked) {
  opr("1,Иванов,,0\n"_utf8);
  captureOnF12();
  con.feed(con::K_ENTER);
  con.feedText("abc");
  con.feed({con::K_ENTER, con::K_F12, con::K_ENTER});
  ASSERT_TRUE(su::CHOPER(1, true));
  const std::string pass = rows().get(0, "PASS");
  EXPECT_EQ(pass.compare(0, 10, "$argon2id$"), 0);
  EXPECT_EQ(pass.find("abc"), std::string::npos);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Иванов, ваш пароль сохранен."_cp));
  EXPECT_TRUE(contains(captured[0], "В дальнейшем вы должны указывать его при входе в программу."_cp));
  EXPECT_FALSE(contains(captured[0], "abc"));
  su::releaseOperatorLock();

  captured.clear();
  con.feed(con::K_ENTER);
  con.feedText("abd");
  con.feed({con::K_ENTER, con::K_F12, con::K_ENTER});  // "Да ": again
  con.feed({con::K_ENTER, con::K_F12, con::K_ESC});    // empty, then "Нет"
  feedLeave();
  EXPECT_FALSE(su::CHOPER(1, false));
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_TRUE(contains(captured[0], "Иванов, вы неверно ввели пароль."_cp));
  EXPECT_TRUE(contains(captured[0], "Повторить ввод пароля ?"_cp));
  EXPECT_TRUE(contains(captured[1], "Иванов, вы не ввели пароль."_cp));
  EXPECT_EQ(rows().get(0, "PASS"), pass);
  EXPECT_EQ(su::workspace().find(su::kOperatorLockAlias), nullptr);

  con.feed(con::K_ENTER);
  con.feedText("abc");
  con.feed(con::K_ENTER);
  EXPECT_TRUE(su::CHOPER(1, false));
  EXPECT_EQ(su::currentOperatorCode(), 1);
}

// A password in the older coding logs in once and is then held as a digest.
TEST_F(Login, OlderCodingIsRewritten) {
  opr("1,Иванов,bdf,0\n"_utf8);
  con.feed(con::K_ENTER);
  con.feedText("abc");
  con.feed(con::K_ENTER);
  ASSERT_TRUE(su::CHOPER(1, false));
  EXPECT_EQ(rows().get(0, "PASS").compare(0, 10, "$argon2id$"), 0);
}

// Declining a password logs in without one; the next login offers it again.
TEST_F(Login, DecliningAPassword) {
  opr("1,Иванов,,0\n"_utf8);
  captureOnF12();
  for (int run = 0; run < 2; ++run) {
    con.feed({con::K_ENTER, con::K_ENTER, con::K_F12, con::K_ESC});
    ASSERT_TRUE(su::CHOPER(1, false));
    su::releaseOperatorLock();
  }
  ASSERT_EQ(captured.size(), 2u);
  for (const auto& s : captured)
    EXPECT_TRUE(contains(s, "Предупреждаем, что при отказе от пароля"_cp));
  EXPECT_EQ(plat::rtrim(rows().get(0, "PASS")), "");
}

// An empty name cannot be chosen.
TEST_F(Login, EmptyNameRefused) {
  opr("1,,,0\n");
  captureOnF12();
  con.feed({con::K_ENTER, con::K_F12, con::K_ENTER});
  feedLeave();
  EXPECT_FALSE(su::CHOPER(1, false));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Необходимо указать ФИО пользователя"_cp));
}

// Another run holds operator 1 (and has opened and closed a second descriptor of the table): the
// choice is refused until that run ends. The lock then stays with this run whatever `OPR` does.
TEST_F(Login, OperatorHeldByAnotherRun) {
  opr("1,Иванов,,0\n2,Петров,,0\n"_utf8);
  Holder h;
  const std::string path = host("OPER");
  h.pid = testsupport::spawn([&h, path] {
    // The areas inherited from the test share its open files: the lock is taken in an open of
    // this process's own, as every run takes it.
    su::workspace().at("OPR").goTo(1);
    if (!su::takeOperatorLock()) return false;
    {
      plat::dbf::Table second;
      if (!second.open(path, plat::dbf::OpenMode::Shared)) return false;
      second.close();
    }
    h.held.post();
    h.release.wait();
    su::releaseOperatorLock();
    h.released.post();
    h.release.wait();
    return true;
  });
  ASSERT_TRUE(h.held.wait());
  captureOnF12();
  onF12([&] {
    captured.push_back(screen());
    h.letGo();
  });
  con.feed({con::K_ENTER, con::K_F12, con::K_ENTER});  // refused while held
  con.feed({con::K_ENTER, con::K_ENTER, con::K_ESC});   // then chosen, no password
  ASSERT_TRUE(su::CHOPER(1, false));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(contains(captured[0], "Выбранный пользователь уже работает с программой"_cp));

  // Nothing done through OPR releases the lock.
  auto& a = su::workspace().at("OPR");
  EXPECT_EQ(a.recNo(), 1);
  a.unlock();
  a.goTo(2);
  EXPECT_TRUE(su::MYLOCK("OPR", "r"));
  a.unlock();
  plat::dbf::Table other;
  ASSERT_TRUE(other.open(path, plat::dbf::OpenMode::Shared));
  EXPECT_FALSE(other.lockRecord(1));
  other.close();
  EXPECT_EQ(h.finish(), 0);
}

// A whole interactive run: the login starts on the last operator, the operator's directory with
// TABL3 is made, and at the end the local settings copy names the operator, so the next login
// starts on them.
TEST_F(Login, RunLogsInAndRemembersTheOperator) {
  setup("DAT/SETUP.csv", "DAT", "PRJ", "25.05");  // USER 7
  dictionary("PRJ", {{9, "OPER", "CPATHDAT", "OPR",
                      {"NPP:N:3", "NAME:C:25", "PASS:C:128", "PREDIT:N:1"}, {"NPP"}}});
  opr("3,Петров,,0\n7,Иванов,,0\n"_utf8);  // with its index, so the start creates nothing
  su::workspace().close("OPR");
  std::string tmp;
  onF12([&] { tmp = su::CPATHTMP; });
  con.feed({con::K_UP, con::K_ENTER, con::K_ENTER, con::K_ESC, con::K_F12});
  con.feed({con::K_ESC});  // the year menu after the login: Esc ends the run
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_EQ(tmp, "C:\\TMP\\RGS2004D\\03\\");
  EXPECT_TRUE(fsys::is_directory(root / "drive_c" / "TMP" / "RGS2004D" / "03" / "TABL3"));
  EXPECT_EQ(plat::alltrim(read("DAT/SETUP.dbf").get(0, "USER")), "3");
  EXPECT_TRUE(con.scriptEmpty());

  con.feed({con::K_ENTER, con::K_ENTER, con::K_ESC, con::K_F12});
  con.feed({con::K_ESC});
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_EQ(tmp, "C:\\TMP\\RGS2004D\\03\\");

  // Leaving the login leaves the last operator as it was.
  con.feed({con::K_DOWN, con::K_ESC, con::K_ENTER});
  ASSERT_EQ(su::runMain({}), su::kRunOk);
  EXPECT_EQ(plat::alltrim(read("DAT/SETUP.dbf").get(0, "USER")), "3");
}

}  // namespace
}  // namespace sutest
