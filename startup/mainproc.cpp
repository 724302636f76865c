// startup/mainproc.cpp: MAIN_ and the order of the start, the title row and the end of the run.
#include "startup/mainproc.hpp"

#include "framework/browse.hpp"
#include "framework/calc.hpp"
#include "framework/desktop.hpp"
#include "framework/errorhandler.hpp"
#include "framework/help.hpp"
#include "framework/msgbox.hpp"
#include "framework/state.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/core/clock.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "startup/batch.hpp"
#include "startup/dictionary.hpp"
#include "startup/access.hpp"
#include "startup/globals.hpp"
#include "startup/login.hpp"
#include "startup/lookups.hpp"
#include "startup/settings.hpp"
#include "startup/workyear.hpp"

namespace su {

using namespace plat::text::literals;
namespace con = plat::con;
namespace db = plat::db;

namespace {

std::string word(const std::vector<std::string>& words, size_t i) {
  return i < words.size() ? words[i] : std::string();
}

// Step 1: the frame, arrow and scroll-bar characters of the framework.
void setFrameCharacters() {
  fw::PCBOX = std::string("╔═╗║╝═╚║"_cp);
  fw::PCBOXKILLED = std::string("┌─┐│┘─└│"_cp);
  fw::PCARRL = std::string(1, char(17));
  fw::PCARRR = std::string(1, char(16));
  fw::PCARRT = std::string(1, char(30));
  fw::PCARRB = std::string(1, char(31));
  fw::PCVSCROLL = fw::PCHSCROLL = std::string("░"_cp);
  fw::PCVSCROLLBUTT = fw::PCHSCROLLBUTT = std::string("█"_cp);
}

// Steps 7 to 12: the settings tables. False after a fatal message.
bool readSettings() {
  db::Workspace& ws = workspace();
  const std::string setup = programSetupPath();
  if (!plat::fs::exists(setup)) {
    fw::PMSG(std::string("Сообщение|Нет файла|"_cp) + fw::PCEXEPATH +
             std::string("DAT\\SETUP.DBF|Работа с программой невозможна!"_cp));
    return false;
  }
  if (!openShared(kSetupAlias, setup)) {
    sharedAccessMessage(fw::PCEXEPATH + "DAT\\SETUP.DBF");
    return false;
  }
  {
    db::WorkArea& s = ws.at(kSetupAlias);
    s.goTop();
    CPATHDAT = FFULLPATH(fieldText(s, "DAT"));
    CPATHPRJ = FFULLPATH(fieldText(s, "PRJ"));
    CPATHECO = FFULLPATH(fieldText(s, "ECO"));
    FFULLPATH(fieldText(s, "MED"));
    CPATHEXP = FFULLPATH(fieldText(s, "EXPORT"));
  }
  const bool elsewhere = dataElsewhere();
  const std::string local = localSetupPath(elsewhere);
  bool ok = false;
  CHECKVER(elsewhere, plat::Value(), &ok);
  if (!ok) {
    ws.close(kSetupAlias);
    return false;
  }
  {
    db::WorkArea& s = ws.at(kSetupAlias);
    s.goTop();
    CBEGSUMKOEF = fieldText(s, "BEGSUMKOEF");
    CBEG9K = fieldText(s, "BEG9K");
    CBEGATTACH = fieldText(s, "BEGATTACH");
    CENDATTACH = fieldText(s, "ENDATTACH");
    // The lists keep their padding: a code belongs to a list when its text occurs in it.
    CNOVOROGD = s.fieldPos("NOVOROGD") ? s.get("NOVOROGD").text() : std::string();
    CONKOLOG = s.fieldPos("ONKOLOG") ? s.get("ONKOLOG").text() : std::string();
    LSETVIDKOEF = fieldLogical(s, "VIDKOEF");
    CVER = fieldText(s, "VER");
    setHomeRegion(fieldText(s, "REGION"));
    setRegionName(fieldText(s, "REGNAME"));
  }
  ws.close(kSetupAlias);
  if (!openShared(kSetupAlias, local)) {
    sharedAccessMessage(local);
    return false;
  }
  {
    db::WorkArea& s = ws.at(kSetupAlias);
    s.goTop();
    CPATHIMP = FFULLPATH(fieldText(s, "IMPORT"));
    NLASTUSER = int(fieldNumber(s, "USER"));
  }
  ws.close(kSetupAlias);
  return true;
}

// Step 15: the tariff tables on their order 2 and at their first row.
void positionTariffs() {
  for (const char* alias : {"TAR", "PTAR"}) {
    db::WorkArea* a = workspace().find(alias);
    if (!a || a->orderCount() < 2) continue;
    a->setOrder(2);
    a->goTop();
  }
}

int startAndRun(const std::vector<std::string>& words) {
  // 1-3. Variables, frame characters, the mode of the run.
  resetGlobals();
  setFrameCharacters();
  CREINDEX = word(words, 0);
  CNAME_NAT = word(words, 1);
  CAUTOPRIEM = word(words, 2).empty() ? std::string("0") : word(words, 2);
  NNPPOPR = word(words, 3).empty() ? std::string("0") : word(words, 3);
  const std::string mode = plat::text::upper(plat::alltrim(CREINDEX));
  LAUTO = mode == "A";
  fw::setBatchMode(LAUTO);

  // 5-6. Saved reports and the temporary directory.
  plat::fs::makeDir(fw::PCEXEPATH + "DOC");
  CPATHDOC = fw::PCEXEPATH + "DOC\\";
  if (LAUTO) {
    plat::fs::makeDir(fw::PCEXEPATH + "REPORT");
    CPATHTMP = fw::PCEXEPATH + "REPORT\\";
  } else {
    // The operator's local drive may be a fresh per-user directory: its root is made as well.
    plat::fs::makeDirs("C:\\TMP\\RGS2004D");
    CPATHTMP = "C:\\TMP\\RGS2004D\\";
  }

  // 7-12. Settings, directories, the data-version stamp.
  if (!readSettings()) return kRunFailed;

  // 13. The working month: the month before the current one.
  const int month = plat::clock().today().month();
  NSETMONTH = month <= 1 ? 12 : month - 1;

  // 14. The rebuild mode.
  if (mode == "R") MAKEAFBP(CPATHPRJ);

  // 15. Title row, every dictionary table.
  showTitle(CVER);
  if (!OPENFILES()) return kRunFailed;
  positionTariffs();

  // 16-18. The session: a batch run receives its one file and ends with the receive's status.
  if (LAUTO) return batchReceive();
  // 16-17. The operator login; the operator's own temporary directory with the work tables of
  // the report generator. Leaving the login ends the run. (A dictionary without the operators
  // table has no one to log in: the working year follows the start at once.)
  if (workspace().isOpen(kOperatorAlias)) {
    if (!CHOPER(NLASTUSER, dataElsewhere())) return kRunOk;
    CPATHTMP += plat::padl(std::to_string(currentOperatorCode()), 2, '0') + "\\";
    plat::fs::makeDirs(CPATHTMP + "TABL3");
    publishDirectories();
  }
  return runWorkingYears();
}

}  // namespace

void showTitle(const std::string& version) {
  const std::string title("Система анализа расчетных ведомостей МО"_cp);
  const std::string colour = fw::PGETONECOLOR(2, 1);
  fw::PSCREENSAY(0, 0, plat::space(fw::PNCOLS), colour);
  fw::PSCREENSAY(0, (fw::PNCOLS - int(title.size())) / 2, title, colour);
  fw::PSCREENSAY(0, 2, "v." + version, fw::PGETONECOLOR(2, 19));
}

int runMain(const std::vector<std::string>& words) {
  int status = kRunFailed;
  try {
    status = startAndRun(words);
  } catch (...) {
    releaseOperatorLock();
    workspace().closeAll();
    throw;
  }
  // 19. The end: the operator's code as the last operator of the local settings copy (when one
  // logged in), every table closed.
  if (!LAUTO) saveLastOperator();
  releaseOperatorLock();
  workspace().closeAll();
  return status;
}

void MAIN_(const std::vector<std::string>& words) {
  FW_TRACE();
  const int status = runMain(words);
  // A run that could not work ends with its status, interactive or not; a normal end returns.
  if (status != kRunOk) fw::PABORT(status);
}

void registerMain() {
  fw::registerMain("Main_", MAIN_);
  // "~Создать" of the run-time error handler creates the table or index from the dictionary; it is
  // not offered while a creation runs.
  fw::setCreateHook([](const fw::CreateRequest& r) {
    return createFromDictionary(r.directory, r.stem, r.indexes);
  });
  fw::setCreationRunningHook([] { return ISCREATINPROCESS(); });
  // The framework's start-up installs the error handler and loads the calculator through its
  // hooks; browse tables work on the run's work areas.
  fw::hooks().installErrorHandler = [] { fw::installErrorHandler(); };
  fw::installCalculatorHooks();
  fw::setBrowseWorkspace(&workspace());
  registerTableAccess();
}

void showHelp() { fw::HLPWINDOW(); }

void PSTARTUP() {
  registerMain();
  fw::XPMAIN("Main_", showHelp);
}

}  // namespace su
