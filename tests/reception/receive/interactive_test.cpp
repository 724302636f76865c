// tests/reception/receive/interactive_test.cpp: an interactive receive on the demo installation
// with a headless console: Esc during the record loop and "Да" at the question end the receive
// without a protocol; "Нет" at the acceptance question leaves the year register as it was.
//
// The receive is started from a hot key while the run waits at the operator login, with the
// working year, month, place and MO set as the register screen sets them.
#include <gtest/gtest.h>

#include "checks/harness.hpp"
#include "framework/errorhandler.hpp"
#include "framework/state.hpp"
#include "platform/console/keys.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/literal.hpp"
#include "reception/driver.hpp"
#include "startup/globals.hpp"
#include "startup/install.hpp"
#include "startup/mainproc.hpp"
#include "startup/registers.hpp"
#include "startup/workyear.hpp"
#include "tests/startup/entry/fixture.hpp"
#include "tests/support/checkcase.hpp"
#include "tests/support/register.hpp"

namespace {

namespace fsys = std::filesystem;
using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::FieldValues;

const fsys::path kData = fsys::path(RVMO_SOURCE_DIR) / "data";

std::string readAll(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Interactive : public sutest::Install {
 protected:
  void SetUp() override {
    // mkinst makes every table of the dictionary, the classifier families included
    ASSERT_EQ(su::install::mkinstMain({home.string(), (kData / "dictionary").string(),
                                       (kData / "demo").string()}),
              0);
    plat::con::ConsoleScope back(con);
    configure();
    fsys::create_directories(at("IMPORT"));
    std::vector<FieldValues> rows;
    for (int i = 1; i <= 3; ++i) rows.push_back(testsupport::polyclinicVisit(i));
    testsupport::writeTable(at("IMPORT/N0012501.DBF").string(), testsupport::dictionaryFields("85"),
                            rows);
    std::vector<FieldValues> x;
    for (int i = 1; i <= 3; ++i) x.push_back({{"GUID1", testsupport::sampleGuid(i)}});
    testsupport::writeTable(at("IMPORT/XN0012501.DBF").string(), testsupport::dictionaryFields("86"),
                            x);
  }
  // At F8: the working year 2025 (its registers, made at their first open), January,
  // polyclinic; at F12: MO 1 and the receive of the file.
  void receiveOnF12() {
    con.keyboard().setHotKey(plat::con::K_F8, [](int) {
      su::CSETYEAR = su::CFILEYEAR = "2025";
      su::NSETMONTH = 1;
      su::MYPLACE = 1;
      su::buildPlaceLists(2025);
      ASSERT_TRUE(su::openYearRegisters());
    });
    onF12([this] {
      auto& lpu = su::workspace().at("LPU");
      lpu.setOrder(1);
      ASSERT_TRUE(lpu.seekKey("   1"));
      ved = readAll(at("DAT/ved2025.dbf"));
      result = rc::LOADDATA("C:\\RVMO\\IMPORT\\N0012501.DBF", std::nullopt);
      outcome = rc::lastReceiveOutcome();
      afterVed = readAll(at("DAT/ved2025.dbf"));
    });
    con.keyboard().setHotKey(plat::con::K_F9, [this](int) { captured.push_back(screen()); });
  }
  // The protocol of the file (its name is also the run log's, which it replaces), in UTF-8.
  std::string protocol() const {
    for (const auto& e : fsys::recursive_directory_iterator(root / "drive_c"))
      if (plat::text::upper(e.path().filename().string()) == "N001.TXT") {
        std::string text = readAll(e.path());
        if (text.find(std::string("Расчетная ведомость"_cp)) != std::string::npos)
          return plat::text::toUtf8(text);
      }
    return {};
  }
  bool protocolWritten() const { return !protocol().empty(); }

  // Idle steps that let the first start build its indexes and reach the login's key wait.
  static std::string start() {
    std::string s;
    for (int i = 0; i < 400; ++i) s += "idle ";
    s += "F8 ";
    for (int i = 0; i < 100; ++i) s += "idle ";
    return s;
  }

  bool result = true;
  rc::ReceiveOutcome outcome = rc::ReceiveOutcome::Refused;
  std::string ved, afterVed;
};

TEST_F(Interactive, EscAndYesEndTheReceiveWithoutAProtocol) {
  receiveOnF12();
  con.feedScript(start() + "F12 Esc F9 Enter Esc Enter");
  try {
    su::runMain({});
  } catch (const plat::con::NoKeyError&) {
  }
  EXPECT_FALSE(result);
  EXPECT_EQ(outcome, rc::ReceiveOutcome::Aborted);
  ASSERT_FALSE(captured.empty());
  EXPECT_NE(plat::text::toUtf8(captured[0]).find("Завершить контроль ведомости ?"_utf8),
            std::string::npos)
      << plat::text::toUtf8(captured[0]);
  EXPECT_FALSE(protocolWritten());
  EXPECT_EQ(afterVed, ved);
}

TEST_F(Interactive, NoAtTheAcceptanceQuestionLeavesTheRegisterAlone) {
  receiveOnF12();
  // The viewer, the question whether to show the corrected records (the tariff filled for an
  // unattached patient), then the acceptance question.
  con.feedScript(start() + "F12 idle Esc Esc F9 Esc Esc Enter");
  try {
    su::runMain({});
  } catch (const plat::con::NoKeyError&) {
  }
  EXPECT_TRUE(result);
  EXPECT_EQ(outcome, rc::ReceiveOutcome::Passed);
  ASSERT_FALSE(captured.empty());
  EXPECT_NE(plat::text::toUtf8(captured.back()).find("Принять файл перс.учета ?"_utf8),
            std::string::npos)
      << plat::text::toUtf8(captured.back());
  EXPECT_TRUE(protocolWritten());
  EXPECT_FALSE(ved.empty());
  EXPECT_EQ(afterVed, ved);
}

// The register-wide passes' counts: each above 0 has its count line and its warning in the
// protocol header, followed by the first list's reference (the list is then offered for display).
TEST_F(Interactive, RegisterWidePassFindingsAreWarnedInTheProtocol) {
  chk::registerCheck("FDUBLGUID1", [](chk::CheckEnv&, const chk::Args&) { return Value(2); });
  chk::registerCheck("FDUBLSTAC", [](chk::CheckEnv&, const chk::Args&) { return Value(1); });
  receiveOnF12();
  con.feedScript(start() + "F12 idle Esc Esc Esc Esc Esc Esc");
  try {
    su::runMain({});
  } catch (const plat::con::NoKeyError&) {
  }
  chk::unregisterCheck("FDUBLGUID1");
  chk::unregisterCheck("FDUBLSTAC");
  chk::clearSkipped();
  const std::string p = protocol();
  const std::string warnings = "\r\n\r\nВНИМАНИЕ! Есть дубли и(или) пересечение по срокам лечения\r\n"
                               "ВНИМАНИЕ! Есть дубли по GUID1\r\n          см."_utf8;
  EXPECT_NE(p.find("дубли по срокам леч.      1\r\n"_utf8), std::string::npos) << p;
  EXPECT_NE(p.find("      дубли по GUID1      2\r\n"_utf8), std::string::npos) << p;
  const size_t at = p.find(warnings);
  ASSERT_NE(at, std::string::npos) << p;
  EXPECT_EQ(p.substr(at + warnings.size(), p.find("\r\n", at + warnings.size()) - at - warnings.size()),
            "C:\\TMP\\RGS2004D\\N0011.TXT");
  EXPECT_EQ(p.find("диспансеризации"_utf8), std::string::npos) << p;
}

// A run-time error in a step of the receive (an index of a classifier gone): "~Завершить" writes
// the log, whose call levels name the step, the receive and the levels that started it (here the
// login's browse).
TEST_F(Interactive, ErrorInAStepLogsTheStepLevels) {
  receiveOnF12();
  const fsys::path cwd = fsys::current_path();
  fsys::current_path(root);
  plat::ErrorHandler before;
  onF12([&before] {
    auto& lpu = su::workspace().at("LPU");
    lpu.setOrder(1);
    ASSERT_TRUE(lpu.seekKey("   1"));
    su::workspace().close("V001");
    const auto index = plat::fs::hostPath(su::CPATHECO + "V0011.NTX");
    ASSERT_TRUE(index.has_value());
    fsys::remove(*index);
    // The handler the program's start installs; its end of the program throws the exit code.
    before = fw::installErrorHandler();
    fw::hooks().exitProgram = [](int code) { throw code; };
    rc::LOADDATA("C:\\RVMO\\IMPORT\\N0012501.DBF", std::nullopt);
  });
  con.feedScript(start() + "F12 Esc");
  int exitCode = -1;
  try {
    su::runMain({});
  } catch (int code) {
    exitCode = code;
  } catch (const plat::con::NoKeyError&) {
  }
  fsys::current_path(cwd);
  plat::setErrorHandler(before);
  EXPECT_EQ(exitCode, 1);
  const std::string log = readAll(root / "hb_err.txt");
  size_t at = 0;
  for (const char* level : {"-> errorTableAndClassifiers(", "-> run(", "-> LOADDATA(", "-> CHOPER("}) {
    const size_t p = log.find(level, at);
    EXPECT_NE(p, std::string::npos) << level << "\n" << plat::text::toUtf8(log);
    if (p != std::string::npos) at = p;
  }
}

// The same error where no handler meets it (none installed: the open fails at once) ends the
// receive with its message; the log written then names the step, the receive and the levels that
// started it, as the handler's would.
TEST_F(Interactive, AnErrorNoHandlerMeetsIsLoggedWithTheStepLevels) {
  receiveOnF12();
  const fsys::path cwd = fsys::current_path();
  fsys::current_path(root);
  plat::ErrorHandler before;
  bool received = true;
  onF12([&] {
    auto& lpu = su::workspace().at("LPU");
    lpu.setOrder(1);
    ASSERT_TRUE(lpu.seekKey("   1"));
    su::workspace().close("V001");
    const auto index = plat::fs::hostPath(su::CPATHECO + "V0011.NTX");
    ASSERT_TRUE(index.has_value());
    fsys::remove(*index);
    before = plat::setErrorHandler(nullptr);
    received = rc::LOADDATA("C:\\RVMO\\IMPORT\\N0012501.DBF", std::nullopt);
    plat::setErrorHandler(before);
  });
  con.feedScript(start() + "F12 Esc");
  try {
    su::runMain({});
  } catch (const plat::con::NoKeyError&) {
  }
  fsys::current_path(cwd);
  EXPECT_FALSE(received);
  const std::string log = readAll(root / "hb_err.txt");
  ASSERT_FALSE(log.empty());
  size_t at = 0;
  for (const char* level : {"-> errorTableAndClassifiers(", "-> run(", "-> LOADDATA(", "-> CHOPER("}) {
    const size_t p = log.find(level, at);
    EXPECT_NE(p, std::string::npos) << level << "\n" << plat::text::toUtf8(log);
    if (p != std::string::npos) at = p;
  }
}

}  // namespace
