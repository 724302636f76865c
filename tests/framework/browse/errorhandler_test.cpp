// Tests of the run-time error handler: message texts, the silent cases, "~Создать" rebuilding a
// missing index and repeating the open, and "~Завершить" writing "hb_err.txt" and ending with
// exit code 1 (interactively through the exit hook, in batch mode in a child process).
#include <fstream>
#include <optional>
#include <sstream>

#include "framework/desktop.hpp"
#include "framework/form.hpp"
#include "framework/menu.hpp"
#include "platform/core/clock.hpp"
#include "platform/expr/expr.hpp"
#include "tests/framework/browse/fixture.hpp"

namespace fw::testing {
namespace {

struct Exited {
  int code;
};

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs in the current directory `dir` while it lives.
class InDir {
 public:
  explicit InDir(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDir() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(ErrorTexts, DosCauses) {
  struct Case {
    int code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {2, std::string("|'Файл не найден'"_cp)},
      {19, std::string("|'Попытка осуществить запись на диск, защищенный от записи'"_cp)},
      {32, std::string("|'Нарушение совместного использования'"_cp)},
      {33, std::string("|'Нарушение защиты'"_cp)},
      {7, "|"},
  };
  for (const auto& c : cases) EXPECT_EQ(DOSERRORST(c.code), c.text) << c.code;
}

TEST(ErrorTexts, Message) {
  plat::ErrorInfo e;
  e.genCode = plat::EG_OPEN;
  e.osCode = 2;
  e.subsystem = "DBFNTX";
  e.subCode = 1003;
  e.description = "Ошибка открытия файла"_cp;
  e.fileName = "C:\\DAT\\TST2.ntx";
  EXPECT_EQ(ERRORMESSA(e), std::string("Ошибка|Ошибка Ранпеp:|'Ошибка открытия файла C:\\DAT\\TST2.ntx'"
                                       " ( Код DBFNTX/1003 )|Код ошибки DOS = 2|'Файл не найден'"_cp));
  plat::ErrorInfo w;
  w.severity = plat::ES_WARNING;
  w.description = "Деление"_cp;
  w.operation = "1/X";
  EXPECT_EQ(ERRORMESSA(w), std::string("Предупреждение|Ошибка Ранпеp:|'Деление 1/X' ( Код ?\?\?/?\?\? )"_cp));
}

// What "~Создать" asks for: the index number from the digit before ".ntx" (a year register's
// stem keeps its year), the directory and the stem.
TEST(ErrorTexts, CreateRequest) {
  struct Case {
    std::string file, dir, stem;
    std::vector<int> indexes;
  };
  const std::vector<Case> cases = {
      {"C:\\DAT\\ved20252.ntx", "C:\\DAT\\", "ved2025", {2}},
      {"/tmp/x/TST2.NTX", "/tmp/x/", "TST", {2}},
      {"C:\\DAT\\OPER.DBF", "C:\\DAT\\", "OPER", {}},
      {"par2024.dbf", "", "par2024", {}},
      {"C:\\DAT\\TST.ntx", "C:\\DAT\\", "TST", {}},
  };
  for (const auto& c : cases) {
    const CreateRequest r = createRequestFor(c.file);
    EXPECT_EQ(r.directory, c.dir) << c.file;
    EXPECT_EQ(r.stem, c.stem) << c.file;
    EXPECT_EQ(r.indexes, c.indexes) << c.file;
  }
}

// The log lists at most 20 call levels, innermost first, then "И т.д. ...".
void nested(int depth, const std::string& path, bool& ok) {
  FW_TRACE();
  if (depth > 1) return nested(depth - 1, path, ok);
  ok = writeErrorLog(std::string("Ошибка|Часть 1||Часть 3"_cp), path);
}

TEST(ErrorLog, LevelsAndParts) {
  ScratchDir d;
  plat::FakeClock clk(plat::Date::fromYmd(2026, 1, 2), 3 * 3600 + 4 * 60 + 5);
  plat::setClock(&clk);
  bool ok = false;
  nested(22, d.path("hb_err.txt"), ok);
  plat::setClock(nullptr);
  EXPECT_TRUE(ok);
  const std::string log = readFile(d.path("hb_err.txt"));
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "─"_cp;
  const std::string head = std::string("02.01.2026 03:04:05\r\nЧасть 1\r\n\r\nЧасть 3\r\n"_cp) + rule;
  EXPECT_EQ(log.substr(0, head.size()), head);
  size_t count = 0;
  for (size_t p = log.find("Вызов из "_cp); p != std::string::npos; p = log.find("Вызов из "_cp, p + 1))
    ++count;
  EXPECT_EQ(count, 20u);
  const std::string tail(std::string_view("\r\nИ т.д. ..."_cp));
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  EXPECT_NE(log.find(std::string("\r\nВызов из errorhandler -> nested("_cp)), std::string::npos);
  // A log that cannot be opened reports on the console and answers false.
  EXPECT_FALSE(writeErrorLog("A|B", d.path("no/such/dir/hb_err.txt")));
}

class Handler : public BrowseDesk {
 protected:
  plat::ErrorHandler prev;
  CreateHook prevCreate;
  void SetUp() override {
    BrowseDesk::SetUp();
    prev = installErrorHandler();
    hooks().exitProgram = [](int code) { throw Exited{code}; };
  }
  void TearDown() override {
    plat::setErrorHandler(prev);
    setCreateHook(prevCreate);
    hooks().exitProgram = nullptr;
    BrowseDesk::TearDown();
  }
};

// The start-up's hook installs VITRAERROR as the platform's handler.
TEST_F(Handler, InstalledByTheStartUpHook) {
  plat::setErrorHandler(nullptr);
  ASSERT_TRUE(bool(hooks().installErrorHandler));
  hooks().installErrorHandler();
  ASSERT_TRUE(bool(plat::errorHandler()));
  plat::ErrorInfo e;
  e.genCode = plat::EG_APPENDLOCK;
  e.canDefault = true;
  EXPECT_EQ(plat::errorHandler()(e), plat::ErrorAction::Default);
}

// Division by zero gives 0 and a shared open against an exclusive one only sets the network
// flag: no message (a key wait would fail the headless console).
TEST_F(Handler, SilentCases) {
  auto e = plat::expr::compile("1/0");
  EXPECT_EQ(plat::expr::eval(*e, {}).number(), 0);
  plat::ErrorInfo z;
  z.genCode = plat::EG_ZERODIV;
  EXPECT_EQ(VITRAERROR(z), plat::ErrorAction::Default);

  makeTable(tst, tstFields(), {{"01", "A", 1}}, {});
  db::Workspace holder;
  ASSERT_TRUE(holder.use("X", tst, db::OpenMode::Exclusive));
  EXPECT_FALSE(ws.use("TST", tst, db::OpenMode::Shared));
  EXPECT_TRUE(ws.netErr());
  EXPECT_TRUE(con.scriptEmpty());
  EXPECT_EQ(PWCURWIN(), 0);
}

// A missing TST2.ntx: the box offers "~Завершить", "~Повтоpить" and "~Создать" (focused);
// Enter rebuilds the index from its description and the open succeeds.
TEST_F(Handler, CreateRebuildsAMissingIndexAndRepeatsTheOpen) {
  makeTst({{"01", "Б"_cp, 1}, {"02", "А"_cp, 2}});
  ws.closeAll();
  std::filesystem::remove(dir.path("TST2.ntx"));
  std::vector<CreateRequest> asked;
  const std::string tstPath = tst;
  prevCreate = setCreateHook([&](const CreateRequest& r) {
    asked.push_back(r);
    db::Workspace builder;
    if (!builder.use("B", tstPath, db::OpenMode::Exclusive)) return false;
    builder.cur().createIndex("NAME", r.directory + r.stem + "2.ntx");
    return true;
  });
  bool seen = false;
  onF12([&] {
    seen = true;
    EXPECT_TRUE(screenHas("Завершить"_cp));
    EXPECT_TRUE(screenHas("Повтоpить"_cp));
    EXPECT_TRUE(screenHas("►Создать◄"_cp));
    EXPECT_TRUE(screenHas("Файл не найден"_cp));
  });
  con.feed({con::K_F12, con::K_ENTER});
  openTst();
  EXPECT_TRUE(seen);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].stem, "TST");
  EXPECT_EQ(asked[0].indexes, std::vector<int>{2});
  ws.at("TST").setOrder(2);
  ws.at("TST").goTop();
  EXPECT_EQ(ws.at("TST").recNo(), 2);
}

// A missing table offers "~Создать" (focused) unless a creation is already under way; then the
// last button is "~Повтоpить".
TEST_F(Handler, NoCreateWhileACreationRuns) {
  plat::ErrorInfo e;
  e.genCode = plat::EG_OPEN;
  e.osCode = 2;
  e.description = "Ошибка открытия файла"_cp;
  e.fileName = "C:\\DAT\\OPER.DBF";
  e.canRetry = true;
  std::vector<CreateRequest> asked;
  prevCreate = setCreateHook([&](const CreateRequest& r) {
    asked.push_back(r);
    return true;
  });
  bool creating = false;
  setCreationRunningHook([&] { return creating; });
  struct Seen {
    bool create = false, createFocused = false, retry = false;
  };
  for (bool running : {false, true}) {
    creating = running;
    Seen seen;
    onF12([&] {
      seen.create = screenHas("Создать"_cp);
      seen.createFocused = screenHas("►Создать◄"_cp);
      seen.retry = screenHas("Повтоpить"_cp);
    });
    con.feed({con::K_F12, con::K_ENTER});
    EXPECT_EQ(VITRAERROR(e), plat::ErrorAction::Retry) << running;
    EXPECT_TRUE(seen.retry) << running;
    EXPECT_EQ(seen.create, !running);
    EXPECT_EQ(seen.createFocused, !running);
    EXPECT_EQ(PWCURWIN(), 0);
  }
  setCreationRunningHook(nullptr);
  ASSERT_EQ(asked.size(), 1u);  // only the first box's Enter created
  EXPECT_EQ(asked[0].directory, "C:\\DAT\\");
  EXPECT_EQ(asked[0].stem, "OPER");
  EXPECT_TRUE(asked[0].indexes.empty());
}

// A damaged table offers no "~Создать" (making it afresh would lose its rows) and Esc ends with
// exit code 1; a damaged index still offers it. A description longer than the board is shown
// whole, wrapped inside the box.
TEST_F(Handler, CreateIsNeverOfferedForADamagedTable) {
  struct Case {
    const char* what;
    std::string file;
    bool create;
  } cases[] = {
      {"damaged table", "C:\\DAT\\OPER.DBF", false},
      {"damaged index", "C:\\DAT\\OPER1.NTX", true},
  };
  prevCreate = setCreateHook([](const CreateRequest&) { return true; });
  InDir in(dir.dir());  // the end writes its log in the current directory
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::ErrorInfo e;
    e.genCode = plat::EG_CORRUPTION;
    e.description = std::string("Файл поврежден: заголовок не совпадает с размером файла, "
                                "число записей не сходится с длиной"_cp);
    e.fileName = c.file;
    bool create = true, tailShown = false;
    onF12([&] {
      create = screenHas("Создать"_cp);
      tailShown = screenHas("длиной"_cp);
    });
    con.feed({con::K_F12, con::K_ESC});
    int code = -1;
    try {
      VITRAERROR(e);
    } catch (const Exited& x) {
      code = x.code;
    }
    EXPECT_EQ(create, c.create);
    EXPECT_TRUE(tailShown);
    EXPECT_EQ(code, 1);
  }
}

// An error met while screen output is buffered (a browse drawing its rows) shows its box on the
// terminal: the buffering is ended while the box waits and resumed at the same depth after it.
TEST_F(Handler, TheBoxIsShownWhileOutputIsBuffered) {
  plat::ErrorInfo e;
  e.genCode = plat::EG_READ;
  e.osCode = 30;
  e.description = "Ошибка чтения"_cp;
  e.fileName = "C:\\DAT\\TST.DBF";
  e.canRetry = true;
  con::Screen& s = con.screen();
  s.beginUpdate();
  s.beginUpdate();
  int depthSeen = -1;
  bool boxSeen = false;
  onF12([&] {
    depthSeen = s.updateDepth();
    boxSeen = screenHas("►Повтоpить◄"_cp);
  });
  con.feed({con::K_F12, con::K_ENTER});
  EXPECT_EQ(VITRAERROR(e), plat::ErrorAction::Retry);
  EXPECT_EQ(depthSeen, 0);
  EXPECT_TRUE(boxSeen);
  EXPECT_EQ(s.updateDepth(), 2);
  s.endUpdate();
  s.endUpdate();
}

void openFromTrace(db::Workspace& ws, const std::string& path, const std::string& index) {
  FW_TRACE();
  ws.use("TST", path, db::OpenMode::Shared, {index});
}

const std::string kRule = [] {
  std::string r;
  for (int i = 0; i < 79; ++i) r += "─"_cp;
  return r;
}();

// "~Завершить" (Esc) writes the log in the current directory and ends with exit code 1.
TEST_F(Handler, EndWritesTheLogAndExitsWithOne) {
  makeTst({{"01", "A", 1}});
  ws.closeAll();
  std::filesystem::remove(dir.path("TST2.ntx"));
  InDir in(dir.dir());
  con.feed(con::K_ESC);
  int code = -1;
  try {
    openFromTrace(ws, tst, dir.path("TST2.ntx"));
  } catch (const Exited& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  const std::string log = readFile(dir.path("hb_err.txt"));
  const std::string head(std::string_view("15.05.2025 09:00:00\r\nОшибка Ранпеp:\r\n'"_cp));
  EXPECT_EQ(log.substr(0, head.size()), head);
  EXPECT_NE(log.find("|"), 0u);
  EXPECT_NE(log.find(std::string("\r\nКод ошибки DOS = 2\r\n'Файл не найден'\r\n"_cp) + kRule), std::string::npos);
  EXPECT_NE(log.find(std::string("\r\nВызов из errorhandler -> openFromTrace("_cp)), std::string::npos)
      << plat::text::toUtf8(log);
  EXPECT_EQ(log.substr(log.size() - 2), "  ");
}

// An error raised in a form opened from a menu item: the log's call levels, innermost first,
// name the failing function, the form, the menu item and the menu.
TEST_F(Handler, LogNamesTheFormAndTheMenuLevels) {
  makeTst({{"01", "A", 1}});
  ws.closeAll();
  std::filesystem::remove(dir.path("TST2.ntx"));
  InDir in(dir.dir());
  auto openForm = [this] {
    FormElement b;
    b.labelRow = 1;
    b.labelCol = 2;
    b.label = "~OK";
    b.kind = ElementKind::Button;
    b.data = GetSet::none();
    b.cargo.action = Action(std::function<plat::Value()>([this] {
      openFromTrace(ws, tst, dir.path("TST2.ntx"));
      return plat::Value(FORM_SAVE_LEAVE);
    }));
    auto form = XPNEWGET({b});
    XPRUNGET(form);
  };
  // Enter chooses the item, Enter presses the button, Esc ends the program in the error box.
  con.feed({con::K_ENTER, con::K_ENTER, con::K_ESC});
  int code = -1;
  try {
    PMENU(std::nullopt, std::nullopt, {MenuItem::run(std::string("~Отчет"_cp), openForm)}, 1);
  } catch (const Exited& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  const std::string log = readFile(dir.path("hb_err.txt"));
  const std::vector<std::string> levels = {
      std::string("\r\nВызов из errorhandler -> openFromTrace("_cp),
      std::string("\r\nВызов из form.cpp     -> XPRUNGET("_cp),
      std::string("\r\nВызов из menu.cpp     -> Отчет("_cp),
      std::string("\r\nВызов из menu.cpp     -> PMENU("_cp),
  };
  size_t at = 0;
  for (const std::string& l : levels) {
    const size_t p = log.find(l, at);
    EXPECT_NE(p, std::string::npos) << plat::text::toUtf8(l) << "\n" << plat::text::toUtf8(log);
    if (p != std::string::npos) at = p;
  }
}

// A run-time error thrown where no handler meets it (not an open or an append) unwinds out of
// the form and the menu to the program's entry: the log written there still lists the levels it
// was raised under, innermost first; an error made outside every level lists none.
void raiseInForm() {
  FW_TRACE();
  plat::ErrorInfo e;
  e.genCode = plat::EG_DATAWIDTH;
  e.subsystem = "BASE";
  e.subCode = 1234;
  e.description = "Слишком длинное значение"_cp;
  e.operation = "REPLACE"_cp;
  throw plat::Error(e);
}

TEST_F(Handler, AnErrorReachingTheEntryIsLoggedWithTheLevelsItWasRaisedUnder) {
  auto openForm = [] {
    FormElement b;
    b.labelRow = 1;
    b.labelCol = 2;
    b.label = "~OK";
    b.kind = ElementKind::Button;
    b.data = GetSet::none();
    b.cargo.action = Action(std::function<plat::Value()>([] {
      raiseInForm();
      return plat::Value(FORM_SAVE_LEAVE);
    }));
    auto form = XPNEWGET({b});
    XPRUNGET(form);
  };
  con.feed({con::K_ENTER, con::K_ENTER});
  std::optional<plat::Error> caught;
  try {
    PMENU(std::nullopt, std::nullopt, {MenuItem::run(std::string("~Отчет"_cp), openForm)}, 1);
  } catch (const plat::Error& e) {
    caught = e;
  }
  ASSERT_TRUE(caught.has_value());
  EXPECT_TRUE(callLevels().empty());
  ASSERT_TRUE(writeErrorLogOf(*caught, dir.path("hb_err.txt")));
  const std::string log = readFile(dir.path("hb_err.txt"));
  EXPECT_NE(log.find(std::string("\r\n'Слишком длинное значение REPLACE' ( Код BASE/1234 )"_cp)), std::string::npos)
      << plat::text::toUtf8(log);
  EXPECT_NE(log.find(kRule), std::string::npos);
  const std::vector<std::string> levels = {
      std::string("\r\nВызов из errorhandler -> raiseInForm("_cp),
      std::string("\r\nВызов из form.cpp     -> XPRUNGET("_cp),
      std::string("\r\nВызов из menu.cpp     -> Отчет("_cp),
      std::string("\r\nВызов из menu.cpp     -> PMENU("_cp),
  };
  size_t at = 0;
  for (const std::string& l : levels) {
    const size_t p = log.find(l, at);
    EXPECT_NE(p, std::string::npos) << plat::text::toUtf8(l) << "\n" << plat::text::toUtf8(log);
    if (p != std::string::npos) at = p;
  }
  // the same error made outside every level: the log ends with the rule
  plat::Error bare(caught->info());
  ASSERT_TRUE(writeErrorLogOf(bare, dir.path("hb_err.txt")));
  const std::string plain = readFile(dir.path("hb_err.txt"));
  EXPECT_EQ(plain.find("Вызов из "_cp), std::string::npos);
  EXPECT_EQ(plain.substr(plain.size() - kRule.size()), kRule);
}

// In batch mode nothing waits: the message goes to the console lines, the log is written and
// the process ends with exit code 1.
TEST_F(Handler, BatchModeNeverWaits) {
  makeTst({{"01", "A", 1}});
  ws.closeAll();
  std::filesystem::remove(dir.path("TST2.ntx"));
  const std::string d = dir.dir(), path = tst, index = dir.path("TST2.ntx");
  pid_t child = spawn([&] {
    std::filesystem::current_path(d);
    hooks().exitProgram = nullptr;  // the real end of the process
    setBatchMode(true);
    db::Workspace w;
    openFromTrace(w, path, index);
    return true;  // not reached
  });
  EXPECT_EQ(waitFor(child), 1);
  const std::string log = readFile(dir.path("hb_err.txt"));
  EXPECT_NE(log.find(kRule), std::string::npos);
  EXPECT_NE(log.find("openFromTrace"), std::string::npos);
}

}  // namespace
}  // namespace fw::testing
