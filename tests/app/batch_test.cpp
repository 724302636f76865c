// tests/app/batch_test.cpp: batch receives with the real program on fixture installations: the
// front end's refusals, the refusals before the records, a receive whose file fails the checks
// and one that passes and is accepted, and two batch runs at once.
//
// Each test makes a demo installation with mkinst, writes register files into its IMPORT
// directory with the table engine, runs `rvmo A FILE [MODE [OPERATOR]]` as a child process on the
// line console (a key wait fails the run) and reads the batch log, the run log, the error lists and
// the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/date.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

namespace fsys = std::filesystem;
using plat::Date;
using plat::Value;
using namespace plat::text::literals;

namespace {

std::string readAll(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
std::string u8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

using Row = testsupport::FieldValues;

// The fields of a dictionary entry (its list number in Struct.csv).
plat::dbf::Structure entryFields(const std::string& npp) {
  plat::dbf::Structure s;
  std::ifstream in(std::string(RVMO_SOURCE_DIR) + "/data/dictionary/Struct.csv");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> c;
    std::string cur;
    for (char ch : line) {
      if (ch == ',') {
        c.push_back(cur);
        cur.clear();
        if (c.size() == 5) break;
      } else {
        cur += ch;
      }
    }
    if (c.size() < 5 || c[0] != npp) continue;
    s.push_back(plat::dbf::Field{c[1], c[2][0], std::stoi(c[3]), std::stoi(c[4])});
  }
  return s;
}

class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fsys::temp_directory_path() / ("rvmo_batch_" + std::to_string(rd()) + std::to_string(rd()));
    fsys::create_directories(dir_ / "user");
    home_ = dir_ / "home";
    const std::string src(RVMO_SOURCE_DIR), bin(RVMO_BINARY_DIR);
    ASSERT_EQ(run({bin + "/mkinst", home_.string(), src + "/data/dictionary", src + "/data/demo"}), 0);
  }
  void TearDown() override {
    std::error_code ec;
    fsys::remove_all(dir_, ec);
  }

  // Runs a program with the installation's environment; its exit status.
  int run(const std::vector<std::string>& argv, bool wait = true, pid_t* child = nullptr) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      std::string out = (dir_ / ("out" + std::to_string(getpid()))).string();
      FILE* f = std::freopen(out.c_str(), "w", stdout);
      (void)f;
      setenv("HOME", (dir_ / "user").c_str(), 1);
      setenv("RVMO_HOME", home_.c_str(), 1);
      setenv("LANG", "C.UTF-8", 1);
      if (chdir(dir_.c_str()) != 0) _exit(120);
      std::vector<char*> a;
      for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      execv(a[0], a.data());
      _exit(127);
    }
    if (child) *child = pid;
    if (!wait) return -1;
    return status(pid);
  }
  static int status(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  int rvmo(const std::vector<std::string>& words) {
    std::vector<std::string> argv{std::string(RVMO_BINARY_DIR) + "/rvmo"};
    argv.insert(argv.end(), words.begin(), words.end());
    return run(argv);
  }

  // A register file (template of 2025) and, for months from 2025, its oncology companion.
  void registerFile(const std::string& name, const std::vector<Row>& rows, bool companion = true) {
    write(home_ / "IMPORT" / (name + ".DBF"), entryFields("85"), rows);
    if (companion) {
      std::vector<Row> x;
      for (const auto& r : rows)
        for (const auto& [f, v] : r)
          if (f == "GUID1") x.push_back({{"GUID1", v}});
      write(home_ / "IMPORT" / ("X" + name + ".DBF"), entryFields("86"), x);
    }
  }
  static void write(const fsys::path& p, plat::dbf::Structure fields, const std::vector<Row>& rows) {
    plat::dbf::create(p.string(), std::move(fields));
    plat::db::Workspace ws;
    ws.use("T", p.string(), plat::db::OpenMode::Exclusive);
    auto& t = ws.at("T");
    for (const auto& r : rows) {
      t.append();
      for (const auto& [f, v] : r) t.put(f, v);
    }
    ws.closeAll();
  }
  // A good polyclinic visit of MO 1 in January 2025.
  static Row visit(int n, const char* smo = "57") {
    return {{"COD_LPU", 1}, {"PLACE", 1}, {"PURPOSE", std::string("Л "_cp)},
            {"COD_SPEC", 1001}, {"USL_OK", 3}, {"VIDPOM", 13}, {"FOR_POM", 3},
            {"GUID1", "GUID" + std::to_string(n)}, {"COD_SMO", smo}, {"VPOLIC", 3},
            {"NUMBER", "5076940844123450"}, {"FAMILY", std::string("ИВАНОВ"_cp)},
            {"NAME", std::string("ИВАН"_cp)}, {"SEX", 1}, {"DATE", Date::fromYmd(1950, 3, 5)},
            {"NOVOR", "0 "}, {"DATE_BEG", Date::fromYmd(2025, 1, 10)},
            {"DATE_END", Date::fromYmd(2025, 1, 10)}, {"DATE_POST", Date::fromYmd(2025, 1, 10)},
            {"DATE_VIPIS", Date::fromYmd(2025, 1, 10)}, {"COD_MKB", "J06.9"}, {"ISHOD", 304},
            {"RSLT", 301}, {"IDDOCT", "1"}};
  }

  std::string batchLog() {
    std::string all;
    for (const auto& e : fsys::directory_iterator(home_ / "REPORT"))
      if (e.path().extension() == ".LOG") all += readAll(e.path());
    return plat::text::toUtf8(all);
  }
  std::string report(const std::string& file) {
    for (const auto& e : fsys::directory_iterator(home_ / "REPORT"))
      if (plat::text::upper(e.path().filename().string()) == plat::text::upper(file))
        return plat::text::toUtf8(readAll(e.path()));
    return {};
  }
  // A batch operator of the installation (code -n).
  void addOperator(int code) {
    fsys::path table, index;
    for (const auto& e : fsys::directory_iterator(home_ / "DAT")) {
      std::string n = plat::text::upper(e.path().filename().string());
      if (n == "OPER.DBF") table = e.path();
      if (n.rfind("OPER", 0) == 0 && e.path().extension().string().size() == 4 &&
          plat::text::upper(e.path().extension().string()) == ".NTX")
        index = e.path();
    }
    ASSERT_FALSE(table.empty());
    plat::db::Workspace ws;
    ws.use("OPR", table.string(), plat::db::OpenMode::Exclusive,
           index.empty() ? std::vector<std::string>{} : std::vector<std::string>{index.string()});
    auto& t = ws.at("OPR");
    t.append();
    t.put("NPP", Value(code));
    t.put("NAME", Value("BATCH" + std::to_string(-code)));
    ws.closeAll();
  }
  // The rows of a table of DAT that satisfy `pick`.
  template <class F>
  int rows(const std::string& file, F pick) {
    fsys::path path;
    for (const auto& e : fsys::directory_iterator(home_ / "DAT"))
      if (plat::text::upper(e.path().filename().string()) == plat::text::upper(file)) path = e.path();
    if (path.empty()) return -1;
    plat::db::Workspace ws;
    ws.use("T", path.string(), plat::db::OpenMode::ReadOnly);
    auto& t = ws.at("T");
    int n = 0;
    for (t.goTop(); !t.eof(); t.skip()) n += pick(t) ? 1 : 0;
    ws.closeAll();
    return n;
  }
  std::string registers() {
    return readAll(home_ / "DAT" / "ved2025.dbf") + readAll(home_ / "DAT" / "par2025.dbf");
  }

  fsys::path dir_, home_;
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(Batch, FrontEndRefusalsLeaveTheRegistersAlone) {
  registerFile("N0012501", {visit(1)});
  const std::string before = registers();
  struct Case {
    std::vector<std::string> words;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"A", "n0011109.dbf"},
       u8(u8"  Некорректное имя файла перс.учета оказанной МП:автоматический прием файлов перс.учета осуществляется с октября 2011 г.")},
      {{"A", "N0012501", "7"}, u8(u8"  Неверно задан параметр: cAutoPriem='7'")},
      {{"A", "X0012501"}, u8(u8"МП:не определен тип файла (по 1-ому символу)")},
      {{"A", "N00A2501"}, u8(u8"МП:в имени файла со 2-го символа д.б. только цифры")},
      {{"A", "N001250"}, u8(u8"МП:имя файла должно состоять из 8 символов")},
      {{"A", "N0012513"}, u8(u8"МП:неверный месяц (7-8 символы)")},
      {{"A", "N9992501"}, u8(u8"(2-4 символы) \" 999\"")},
      {{"A", "N0012504"}, u8(u8"  Нет файла C:\\RVMO\\IMPORT\\N0012504.DBF")},
      {{"A", "N0012501", "0", "3"}, u8(u8"  В справочнике OPER.DBF нет оператора с кодом -3")},
      {{"A", "N0012501", "1", "-5"}, u8(u8"  В справочнике OPER.DBF нет оператора с кодом  5")},
      {{"A", "N0012501", "1", "3x"}, u8(u8"  Неверно задан параметр: nNppOpr='3x'")},
      {{"A", "..\\N001"}, u8(u8"МП:имя файла должно состоять из 8 символов")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[1]);
    EXPECT_EQ(rvmo(c.words), 2);
    EXPECT_TRUE(has(batchLog(), c.line)) << batchLog();
    // a broken name rule is also in the run log, after its date line
    if (c.words[1] == "n0011109.dbf") {
      EXPECT_TRUE(has(report("N001.TXT"), "N0011109.DBF\r\n" + c.line)) << report("N001.TXT");
    }
  }
  EXPECT_FALSE(fsys::exists(dir_ / "N001.TXT"));
  EXPECT_FALSE(fsys::exists(home_ / "N001.TXT"));
  EXPECT_EQ(registers(), before);
}

TEST_F(Batch, RefusalsBeforeTheRecordsAreInTheRunLog) {
  const std::string before = registers();
  registerFile("N0012101", {visit(1)}, false);
  EXPECT_EQ(rvmo({"A", "N0012101"}), 2);
  EXPECT_TRUE(has(report("N001.TXT"), u8(u8"Прием файлов перс.учета ранее 2022 года закрыт!")))
      << report("N001.TXT");
  Row other = visit(1);
  for (auto& [f, v] : other)
    if (f == "COD_LPU") v = Value(2);
  registerFile("N0012501", {other, visit(2)});
  EXPECT_EQ(rvmo({"A", "N0012501"}), 2);
  EXPECT_TRUE(has(report("N001.TXT"), u8(u8"не соответствуют указанной в названии файла МО (2-4 символы)")))
      << report("N001.TXT");
  registerFile("N0012501", {visit(1)}, false);
  fsys::remove(home_ / "IMPORT" / "XN0012501.DBF");
  EXPECT_EQ(rvmo({"A", "N0012501"}), 2);
  EXPECT_TRUE(has(report("N001.TXT"), u8(u8"Отсутствует файл "))) << report("N001.TXT");
  EXPECT_EQ(registers(), before);
}

TEST_F(Batch, AFileWithABadInsurerCodeFailsTheChecks) {
  registerFile("N0012501", {visit(1), visit(2), visit(3, "07")});
  const std::string before = registers();
  EXPECT_EQ(rvmo({"A", "N0012501", "1"}), 3);
  std::string log = batchLog();
  EXPECT_TRUE(has(log, u8(u8"  Файл не прошел проверку"))) << log;
  EXPECT_TRUE(has(log, u8(u8"  Не выполнены проверки: "))) << log;
  EXPECT_LT(log.find(u8(u8"  Не выполнены проверки: ")), log.find(u8(u8"  Файл не прошел проверку")));
  std::string list1 = report("n0011.txt");
  EXPECT_TRUE(has(list1, "#     3 GUID3")) << list1;
  EXPECT_TRUE(has(list1, "(Cod_Smo='07')")) << list1;
  EXPECT_EQ(registers(), before);
}

TEST_F(Batch, APassedFileInModeZeroIsNotTransferred) {
  registerFile("N0012501", {visit(1), visit(2), visit(3)});
  const std::string before = registers();
  EXPECT_EQ(rvmo({"A", "N0012501", "0"}), 0);
  std::string log = batchLog();
  EXPECT_TRUE(has(log, u8(u8"  Файл прошел проверку"))) << log;
  EXPECT_FALSE(has(log, u8(u8"  Файл принят"))) << log;
  EXPECT_TRUE(fsys::exists(home_ / "REPORT" / "OK"));
  std::string protocol = report("n001.txt");
  EXPECT_TRUE(has(protocol, u8(u8"Расчетная ведомость по поликлинике"))) << protocol;
  EXPECT_TRUE(has(protocol, u8(u8"Всего записей подано      3"))) << protocol;
  EXPECT_TRUE(has(protocol, u8(u8"      из них принято      3"))) << protocol;
  if (getenv("RVMO_SHOW_PROTOCOL")) std::fprintf(stderr, "%s\n%s\n", protocol.c_str(), log.c_str());
  EXPECT_EQ(registers(), before);
}

TEST_F(Batch, APassedFileInModeOneIsAccepted) {
  registerFile("N0012501", {visit(1), visit(2), visit(3)});
  EXPECT_EQ(rvmo({"A", "N0012501", "1"}), 0);
  std::string log = batchLog();
  EXPECT_TRUE(has(log, u8(u8"  Файл прошел проверку"))) << log;
  EXPECT_TRUE(has(log, u8(u8"  Файл принят"))) << log;
  EXPECT_TRUE(fsys::exists(home_ / "REPORT" / "OK"));
  // the MO's January rows are in VED2025 and the receive log counts the three records
  EXPECT_GT(rows("ved2025.dbf", [](plat::db::WorkArea& t) {
              return t.get("NPPLPU").number() == 1 && t.get("MONTH").number() == 1;
            }),
            0);
  EXPECT_EQ(rows("hdr.dbf", [](plat::db::WorkArea& t) {
              return t.get("NPPLPU").number() == 1 && t.get("MONTH").number() == 1 &&
                     t.get("OKREC").number() == 3;
            }),
            1);
}

TEST_F(Batch, TwoRunsAtOnceRunOneAfterTheOther) {
  registerFile("N0012501", {visit(1), visit(2), visit(3)});
  addOperator(-1);
  addOperator(-2);
  pid_t a = 0, b = 0;
  const std::string bin = std::string(RVMO_BINARY_DIR) + "/rvmo";
  run({bin, "A", "N0012501", "1", "1"}, false, &a);
  run({bin, "A", "N0012501", "1", "2"}, false, &b);
  int sa = status(a), sb = status(b);
  std::string log = batchLog();
  const std::string wait = u8(u8"  Ожидание окончания другого автоматического приема...");
  // the second run waited, then found the file taken by the first one's acceptance
  EXPECT_TRUE((sa == 0 && sb == 2) || (sa == 2 && sb == 0)) << sa << " " << sb << log;
  size_t w = log.find(wait);
  ASSERT_NE(w, std::string::npos) << log;
  // both logs are whole: the first run's lines end with its acceptance before the second begins
  size_t accepted = log.find(u8(u8"  Файл принят"));
  ASSERT_NE(accepted, std::string::npos) << log;
  EXPECT_LT(accepted, w) << log;
  size_t secondFirstLine = log.rfind(u8(u8"N0012501.DBF, прием"), w);
  EXPECT_GT(secondFirstLine, accepted) << log;
  EXPECT_EQ(log.find(u8(u8"  Нет файла "), w) > w, true) << log;
  EXPECT_EQ(log.find(wait, w + 1), std::string::npos) << log;
}

}  // namespace
