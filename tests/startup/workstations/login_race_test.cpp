// tests/startup/workstations/login_race_test.cpp: operators added with F2 in the login browse of
// several processes at the same moment, from an empty operators table.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/console/keys.hpp"
#include "startup/access.hpp"
#include "startup/login.hpp"
#include "tests/startup/access/fixture.hpp"
#include "tests/support/pacedconsole.hpp"

namespace sutest {
namespace {

namespace con = plat::con;

const char* kOprHead = "NPP:N:3,NAME:C:25,PASS:C:128,PREDIT:N:1\n";
const std::string kOper = "C:\\RVMO\\DAT\\OPER.DBF";
const std::string kOperNtx = "C:\\RVMO\\DAT\\OPER1.NTX";

class LoginRace : public Access {};

// Four processes press F2 and type a name, 20 rounds each, every round started at the same moment
// in all four (F12 waits for the others), from an empty table: every live row has a code of its
// own and the codes are 0, 1, 2, ... without a gap.
TEST_F(LoginRace, FourWorkstationsAddOperatorsAtOnce) {
  open("OPER", kOprHead, {"NPP"}, "OPR");
  su::workspace().closeAll();
  constexpr int kProcs = 4, kRounds = 20;
  testsupport::Signal arrived;
  std::vector<std::unique_ptr<testsupport::Signal>> go;
  for (int p = 0; p < kProcs; ++p) go.push_back(std::make_unique<testsupport::Signal>());
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcs; ++p) {
    pids.push_back(testsupport::spawn([&, p] {
      testsupport::PacedConsole paced(con.clock());
      con::ConsoleScope scope(paced);
      auto& ws = su::workspace();
      ws.closeAll();
      if (!ws.use("OPR", kOper, plat::db::OpenMode::Shared, {kOperNtx})) return false;
      // F12: this workstation is at the start of a round; it goes on when all are.
      paced.keyboard().setHotKey(con::K_F12, [&](int) {
        arrived.post();
        go[size_t(p)]->wait();
      });
      for (int r = 0; r < kRounds; ++r) {
        paced.feed({con::K_F12, con::K_F2});
        paced.feedText("P" + std::to_string(p) + "R" + std::to_string(r));
        paced.feed(con::K_ENTER);
      }
      paced.feed({con::K_ESC, con::K_ENTER});  // leave, "Да "
      const bool chosen = su::CHOPER(0, false);
      ws.closeAll();
      return !chosen && paced.scriptEmpty();
    }));
  }
  // A child left waiting by a failed expectation is ended.
  struct Children {
    std::vector<pid_t>& pids;
    ~Children() {
      for (pid_t pid : pids) {
        ::kill(pid, SIGKILL);
        testsupport::waitFor(pid);
      }
    }
  } guard{pids};
  for (int r = 0; r < kRounds; ++r) {
    for (int p = 0; p < kProcs; ++p) ASSERT_TRUE(arrived.wait());
    for (int p = 0; p < kProcs; ++p) go[size_t(p)]->post();
  }
  for (pid_t pid : pids) EXPECT_EQ(testsupport::waitFor(pid), 0);
  pids.clear();

  Rows rows = read("DAT/OPER.dbf");
  std::map<int, int> seen;
  int live = 0;
  for (size_t i = 0; i < rows.records.size(); ++i) {
    if (rows.records[i][0] == '*') continue;
    ++live;
    const int code = std::stoi(plat::alltrim(rows.get(i, "NPP")));
    ++seen[code];
    if (code > 0) {
      EXPECT_FALSE(plat::alltrim(rows.get(i, "NAME")).empty()) << code;
    }
  }
  EXPECT_EQ(live, kProcs * kRounds + 1);
  for (int code = 0; code <= kProcs * kRounds; ++code) EXPECT_EQ(seen[code], 1) << code;
  EXPECT_EQ(int(seen.size()), kProcs * kRounds + 1);
}

}  // namespace
}  // namespace sutest
