// tests/app/batch_test.cpp: batch receives with the real program on fixture installations: the
// front end's refusals, the refusals before the records, a receive whose file fails the checks
// and one that passes and is accepted, and two batch runs at once.
//
// Each test makes a demo installation with mkinst, writes register files into its IMPORT
// directory with the table engine, runs `rvmo A FILE [MODE [OPERATOR]]` as a child process on the
// line console (a key wait fails the run) and reads the batch log, the run log, the error lists and
// the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/db/verify.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/date.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "tests/support/checkcase.hpp"
#include "tests/support/register.hpp"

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
// The lines of a report text, split at CR LF.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t p = 0, e; p < text.size(); p = e + 2) {
    e = text.find("\r\n", p);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
  }
  return lines;
}

std::string u8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

using Row = testsupport::FieldValues;

plat::dbf::Structure entryFields(const std::string& npp) {
  return testsupport::dictionaryFields(npp);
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
    const std::string out = (dir_ / ("out" + std::to_string(++runs_))).string();
    pid_t pid = testsupport::startInInstallation(argv, (dir_ / "user").string(), home_.string(), out);
    if (child) *child = pid;
    if (!wait) return -1;
    return status(pid);
  }
  static int status(pid_t pid) { return testsupport::waitFor(pid); }
  int rvmo(const std::vector<std::string>& words) {
    std::vector<std::string> argv{std::string(RVMO_BINARY_DIR) + "/rvmo"};
    argv.insert(argv.end(), words.begin(), words.end());
    return run(argv);
  }

  // A register file (template of 2025) and, for months from 2025, its oncology companion.
  void registerFile(const std::string& name, const std::vector<Row>& rows, bool companion = true,
                    plat::dbf::Structure fields = entryFields("85")) {
    write(home_ / "IMPORT" / (name + ".DBF"), std::move(fields), rows);
    if (companion) {
      std::vector<Row> x;
      for (const auto& r : rows)
        for (const auto& [f, v] : r)
          if (f == "GUID1") x.push_back({{"GUID1", v}});
      write(home_ / "IMPORT" / ("X" + name + ".DBF"), entryFields("86"), x);
    }
  }
  static void write(const fsys::path& p, plat::dbf::Structure fields, const std::vector<Row>& rows) {
    testsupport::writeTable(p.string(), std::move(fields), rows);
  }
  static Row visit(int n, const char* smo = "57") { return testsupport::polyclinicVisit(n, smo); }
  // A visit whose case begins and ends on `day`.
  static Row visitOn(int n, Date day) {
    Row r = visit(n);
    for (auto& [f, v] : r)
      if (f == "DATE_BEG" || f == "DATE_END" || f == "DATE_POST" || f == "DATE_VIPIS") v = Value(day);
    return r;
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
  // Appends rows to a table of DAT through its indexes.
  void addTableRows(const std::string& stem, const std::vector<Row>& rows) {
    fsys::path table;
    std::vector<std::string> indexes;
    for (const auto& e : fsys::directory_iterator(home_ / "DAT")) {
      std::string n = plat::text::upper(e.path().filename().string());
      if (n == stem + ".DBF") table = e.path();
      if (n.rfind(stem, 0) == 0 && plat::text::upper(e.path().extension().string()) == ".NTX")
        indexes.push_back(e.path().string());
    }
    ASSERT_FALSE(table.empty()) << stem;
    plat::db::Workspace ws;
    ws.use("T", table.string(), plat::db::OpenMode::Exclusive, indexes);
    auto& t = ws.at("T");
    for (const auto& r : rows) {
      t.append();
      for (const auto& [f, v] : r) t.put(f, v);
    }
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
  // Runs `edit` on every row of a table of DAT (fields outside its index keys only).
  template <class F>
  void editRows(const std::string& file, F edit) {
    fsys::path path;
    for (const auto& e : fsys::directory_iterator(home_ / "DAT"))
      if (plat::text::upper(e.path().filename().string()) == plat::text::upper(file)) path = e.path();
    ASSERT_FALSE(path.empty()) << file;
    plat::db::Workspace ws;
    ws.use("T", path.string(), plat::db::OpenMode::Exclusive);
    auto& t = ws.at("T");
    for (t.goTop(); !t.eof(); t.skip()) edit(t);
    ws.closeAll();
  }
  std::string registers() {
    return readAll(home_ / "DAT" / "ved2025.dbf") + readAll(home_ / "DAT" / "par2025.dbf");
  }

  fsys::path dir_, home_;
  int runs_ = 0;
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
      // digits that no operator code can hold are a wrong parameter, not a run-time error
      {{"A", "N0012501", "1", "99999999999"}, u8(u8"  Неверно задан параметр: nNppOpr='99999999999'")},
      {{"A", "N0012501", "1", "-"}, u8(u8"  Неверно задан параметр: nNppOpr='-'")},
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
  // MO 2 left the register on 15.03.2025: its financing ended with February
  editRows("LPU.DBF", [](plat::db::WorkArea& t) {
    if (t.get("NPP").number() == 2) t.put("DATE_END", Value(Date::fromYmd(2025, 3, 15)));
  });
  Row mo2 = visit(1);
  for (auto& [f, v] : mo2)
    if (f == "COD_LPU") v = Value(2);
  registerFile("N0022503", {mo2});
  EXPECT_EQ(rvmo({"A", "N0022503"}), 2);
  EXPECT_TRUE(has(report("N002.TXT"), u8(u8"больше не финансируется в системе ОМС. Дата исключения из справочника 15.03.2025, дата прекращения финансирования по ОМС 28.02.2025.")))
      << report("N002.TXT");
  registerFile("N0012501", {visit(1)}, false);
  fsys::remove(home_ / "IMPORT" / "XN0012501.DBF");
  EXPECT_EQ(rvmo({"A", "N0012501"}), 2);
  EXPECT_TRUE(has(report("N001.TXT"), u8(u8"Отсутствует файл "))) << report("N001.TXT");
  // a companion whose structure is broken refuses the file like a broken register file
  registerFile("N0012501", {visit(1)}, false);
  write(home_ / "IMPORT" / "XN0012501.DBF", {{"GUID1", 'C', 10, 0}}, {{{"GUID1", Value("GUID1")}}});
  EXPECT_EQ(rvmo({"A", "N0012501"}), 2);
  EXPECT_TRUE(has(report("N001.TXT"), u8(u8"Нарушена структура файла "))) << report("N001.TXT");
  // a receive month whose template the dictionary copy lacks is refused
  {
    plat::db::Workspace ws;
    ws.use("L", (home_ / "PRJ" / "list.dbf").string(), plat::db::OpenMode::Exclusive,
           {(home_ / "PRJ" / "list1.ntx").string()});
    auto& t = ws.at("L");
    for (t.goTop(); !t.eof(); t.skip())
      if (plat::alltrim(t.get("ALIAS").text()) == "NATIV14") t.put("ALIAS", Value("NATIVX4"));
    ws.closeAll();
  }
  registerFile("N0012403", {visit(1)}, false);
  EXPECT_EQ(rvmo({"A", "N0012403"}), 2);
  EXPECT_TRUE(has(report("N001.TXT"), u8(u8"Отсутствует шаблон NATIV14 в словаре данных.\r\nПрием данных по поликлинике невозможен...")))
      << report("N001.TXT");
  // the inter-territorial road is not open in this build
  registerFile("N0012501", {visit(1)});
  EXPECT_EQ(rvmo({"A", "N0012501", "6"}), 2);
  EXPECT_TRUE(has(batchLog(), u8(u8"  Межтерриториальный прием в этой версии программы не выполняется")))
      << batchLog();
  EXPECT_EQ(registers(), before);
}

TEST_F(Batch, AFileWithABadInsurerCodeFailsTheChecks) {
  registerFile("N0012501", {visit(1), visit(2), visit(3, "07")});
  const std::string before = registers();
  EXPECT_EQ(rvmo({"A", "N0012501", "1"}), 3);
  std::string log = batchLog();
  EXPECT_TRUE(has(log, u8(u8"  Файл не прошел проверку"))) << log;
  // the line of the steps not run, while some are not built, stands before the verdict
  if (has(log, u8(u8"  Не выполнены проверки: "))) {
    EXPECT_LT(log.find(u8(u8"  Не выполнены проверки: ")), log.find(u8(u8"  Файл не прошел проверку")));
  }
  std::string list1 = report("n0011.txt");
  EXPECT_TRUE(has(list1, "#     3 " + testsupport::sampleGuid(3))) << list1;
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
  EXPECT_EQ(registers(), before);
}

// The protocol of a batch receive replaces the run log under its name: the header lines of the
// driver, line 1 padded to the widest first line of the tables, line 2 ending in a blank, line 3
// the rule as long as line 2, then the tables of the kind of care and no printer codes.
TEST_F(Batch, TheProtocolHeaderAndTablesOfABatchReceive) {
  registerFile("N0012501", {visit(1), visit(2), visit(3)});
  EXPECT_EQ(rvmo({"A", "N0012501", "1"}), 0) << batchLog();
  std::string text;
  for (const auto& e : fsys::directory_iterator(home_ / "REPORT"))
    if (plat::text::upper(e.path().filename().string()) == "N001.TXT") text = readAll(e.path());
  const std::vector<std::string> lines = crlfLines(text);
  ASSERT_GT(lines.size(), 6u) << plat::text::toUtf8(text);
  EXPECT_EQ(plat::text::toUtf8(plat::rtrim(lines[0])), u8(u8"Расчетная ведомость по поликлинике"));
  size_t widest = 0;
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i - 1].empty() || plat::alltrim(lines[i - 1]).empty()) widest = std::max(widest, lines[i].size());
  EXPECT_GE(lines[0].size(), widest);
  EXPECT_GT(lines[0].size(), std::string("Расчетная ведомость по поликлинике"_cp).size());
  EXPECT_EQ(lines[1].back(), ' ');
  std::string rule;
  for (size_t i = 0; i < lines[1].size(); ++i) rule += std::string("─"_cp);
  EXPECT_EQ(lines[2], rule);
  EXPECT_TRUE(has(plat::text::toUtf8(text), u8(u8"Всего записей подано      3")));
  // the MO is a fund-holder and its own patients' visits are the fund-holder settlement
  for (const char8_t* t : {u8"Раздел I. МО-Фондодержатель", u8"Раздел II. МО-Исполнитель", u8"Раздел III (I+II)"})
    EXPECT_TRUE(has(plat::text::toUtf8(text), u8(t))) << u8(t) << plat::text::toUtf8(text);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);  // batch mode: no printer codes
  EXPECT_FALSE(has(batchLog(), u8(u8"Невозможно блокировать"))) << batchLog();
}

// Ambulance calls of MO 3 (a doctor's brigade) for January 2025; `overVolume` marks record 2 as
// care over the agreed volume.
std::vector<Row> ambulanceCalls(bool overVolume) {
  std::vector<Row> recs;
  for (int i = 1; i <= 3; ++i) {
    Row r = testsupport::polyclinicVisit(i, "57");
    for (auto& [f, v] : r) {
      if (f == "COD_LPU") v = Value(3);
      if (f == "PLACE") v = Value(20);
      if (f == "PURPOSE") v = Value("1 ");
      if (f == "COD_SPEC") v = Value(2001);
      if (f == "P_CEL") v = Value("");  // no visit purpose on a call
      if (f == "USL_OK") v = Value(4);
      if (f == "C_ZAB") v = Value(0);  // no disease character on a call
      if (f == "VIDPOM") v = Value(21);
      if (f == "IDSP") v = Value(36);  // paid per head
      if (f == "FOR_POM") v = Value(1);
      if (f == "ISHOD") v = Value(1);  // a call's outcome 401
    }
    r.push_back({"SP_SPEC", Value(1)});
    // the call card: 10:00 to 11:00 with its stages, a sudden illness at home, a doctor's brigade
    for (const auto& [f, v] : std::vector<std::pair<const char*, Value>>{
             {"TIME_BEG", Value("10:00")}, {"TIME_END", Value("11:00")},
             {"SP_DT1", Value("2025-01-10T10:02")}, {"SP_DT2", Value("2025-01-10T10:10")},
             {"SP_DT3", Value("2025-01-10T10:30")}, {"SP_REAS", Value(2)}, {"SP_VID", Value(1)},
             {"SP_BRIG", Value(1)}, {"SP_FROM", Value(2)}})
      r.push_back({f, v});
    if (overVolume && i == 2) testsupport::removedBy(r, 3);
    recs.push_back(r);
  }
  return recs;
}

// A batch ambulance receive in mode "1": the protocol of all records with the driver's header and
// the volume table of the calls; the variants of care over the volume only when there is such care.
TEST_F(Batch, AnAmbulanceReceiveHasItsProtocolAndVariantsOnlyForCareOverTheVolume) {
  addTableRows("SP_SPEC", {{{"ID", Value(1)}, {"NAME", Value(std::string("Врачебная"_cp))},
                            {"DATE_BEG", Value(plat::Date::fromYmd(2020, 1, 1))}}});
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "one call over the volume" : "no call over the volume");
    if (fsys::exists(home_ / "REPORT"))
      for (const auto& e : fsys::directory_iterator(home_ / "REPORT"))
        if (plat::text::upper(e.path().filename().string()).rfind("F003", 0) == 0) fsys::remove(e.path());
    registerFile("F0032501", ambulanceCalls(over));
    EXPECT_EQ(rvmo({"A", "F0032501", "1"}), 0) << batchLog();
    const std::string text = report("F003.TXT");
    const std::vector<std::string> lines = crlfLines(text);
    ASSERT_GT(lines.size(), 8u) << text;
    EXPECT_EQ(plat::rtrim(lines[0]), u8(u8"Расчетная ведомость по скор.помощи"));
    EXPECT_GT(plat::text::fromUtf8(lines[0]).size(), plat::text::fromUtf8(lines[1]).size());  // padded to the table
    EXPECT_EQ(lines[1], u8(u8"ГБУЗ \"Северогорская станция скорой медицинской помощи\"(г. Северогорск), Январь 2025 год "));
    std::string rule;
    for (size_t i = 0; i < std::string(plat::text::fromUtf8(lines[1])).size(); ++i) rule += u8(u8"─");
    EXPECT_EQ(lines[2], rule);
    EXPECT_TRUE(has(text, u8(u8"Всего записей подано      3")));
    EXPECT_TRUE(has(text, over ? u8(u8"      из них принято      3 (в т.ч. 1 по МП сверх объемов МЗ)")
                               : u8(u8"      из них принято      3\r\n")))
        << text;
    EXPECT_TRUE(has(text, u8(u8"В том числе по объемам оказанной скорой медицинской помощи")));
    EXPECT_EQ(!report("F003_1.TXT").empty(), over);
    EXPECT_EQ(!report("F003_0.TXT").empty(), over);
    EXPECT_TRUE(report("F003_4.TXT").empty());
    if (over) {
      EXPECT_TRUE(has(report("F003_1.TXT"),
                      u8(u8"Расчетная ведомость по скор.помощи (по мед.помощи, оказанной сверх объемов МЗ)")));
    }
  }
}

// The header of the protocol of all records: five calls, one removed by an earlier control and
// one of an unknown insurer; the line of the checks not yet built aside, the counts with the
// removal suffix and the reference to the list of rejected records, line 1 padded to the widest
// first line of the tables.
TEST_F(Batch, TheProtocolHeaderCountsRemovedAndRejectedRecords) {
  addTableRows("SP_SPEC", {{{"ID", Value(1)}, {"NAME", Value(std::string("Врачебная"_cp))},
                            {"DATE_BEG", Value(plat::Date::fromYmd(2020, 1, 1))}}});
  std::vector<Row> recs = ambulanceCalls(false);
  for (int i = 4; i <= 5; ++i) {
    Row r = recs[0];
    for (auto& [f, v] : r) {
      if (f == "GUID1") v = Value(testsupport::sampleGuid(i));
      if (f == "NHISTORY") v = Value("A-" + std::to_string(i));
      if (f == "COD_SMO" && i == 4) v = Value(std::string("07"));
    }
    if (i == 5) testsupport::removedBy(r, 5);
    recs.push_back(r);
  }
  registerFile("F0032501", recs);
  EXPECT_EQ(rvmo({"A", "F0032501", "1"}), 3) << batchLog();
  const std::string text = report("F003.TXT");
  std::vector<std::string> lines = crlfLines(text);
  std::erase_if(lines, [](const std::string& l) { return l.rfind(u8(u8"  Не выполнены проверки:"), 0) == 0; });
  ASSERT_GT(lines.size(), 11u) << text;
  const std::string line2 = u8(u8"ГБУЗ \"Северогорская станция скорой медицинской помощи\"(г. Северогорск), Январь 2025 год ");
  std::string rule;
  for (size_t i = 0; i < std::string(plat::text::fromUtf8(line2)).size(); ++i) rule += u8(u8"─");
  const std::vector<std::string> expected = {
      u8(u8"Расчетная ведомость по скор.помощи"), line2, rule,
      u8(u8"Всего записей подано      5"),
      u8(u8"      из них принято      4 (в т.ч. 1 зап., снятых по МЭК)"),
      u8(u8"         отбраковано      1"), "",
      u8(u8"ВНИМАНИЕ! Есть данные, которые забракованы по объективным причинам"),
      u8(u8"          см.F0031.TXT")};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(i == 0 ? plat::rtrim(lines[i]) : lines[i], expected[i]) << "line " << i + 1;
  // line 1 is as wide as the first line of the volume table that follows the header
  const std::string first = plat::text::fromUtf8(lines[0]);
  EXPECT_GT(first.size(), std::string(plat::text::fromUtf8(expected[0])).size());
  EXPECT_EQ(first.size(), std::string(plat::text::fromUtf8(lines[expected.size()])).size());
  EXPECT_TRUE(plat::alltrim(lines[expected.size()]).empty());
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

// An appeal of three records: its final record (OBR_VIS 1) and two visits within it (OBR_VIS 2)
// that point at it by GUID2. The visits' summary row takes the visit count and the finished-case
// flag from the final record, found by its GUID1 in the sums phase's orders.
TEST_F(Batch, AVisitWithinAnAppealTakesItsCountFromTheFinalRecord) {
  Row final = visit(1), within = visit(2), next = visit(3);
  final.push_back({"OBR_VIS", Value(1)});
  for (auto& [f, v] : final)
    if (f == "P_CEL") v = Value("3.0");  // the visit purpose of an appeal
  final.push_back({"GUID2", Value(testsupport::sampleGuid(1))});
  // two visits of one day, the first planning the second; they share the final record's case
  // history, and the result and outcome of an appeal stand on its final record only
  for (Row* r : {&within, &next}) {
    r->push_back({"OBR_VIS", Value(2)});
    r->push_back({"GUID2", Value(testsupport::sampleGuid(1))});
    for (auto& [f, v] : *r) {
      if (f == "RSLT" || f == "ISHOD") v = Value(0);
      if (f == "NHISTORY") v = Value("A-1");
    }
  }
  within.push_back({"VISIT_NXT", Value(Date::fromYmd(2025, 1, 10))});
  registerFile("N0012501", {final, within, next});
  ASSERT_EQ(rvmo({"A", "N0012501", "1"}), 0) << batchLog() << report("n0011.txt");
  EXPECT_EQ(rows("ved2025.dbf", [](plat::db::WorkArea& t) {
              return t.get("NPPLPU").number() == 1 && t.get("MONTH").number() == 1 &&
                     t.get("OBR_VIS").number() == 2;
            }),
            1);
  EXPECT_EQ(rows("ved2025.dbf", [](plat::db::WorkArea& t) {
              return t.get("NPPLPU").number() == 1 && t.get("MONTH").number() == 1 &&
                     t.get("OBR_VIS").number() == 2 && t.get("CNT_VIS").number() == 2 &&
                     t.get("PRIZN_ZS").number() == 1;
            }),
            1);
}

// The receive of a polyclinic file compares each visit of an appeal with its final record on the
// patient and case fields: a visit naming another case history refuses the file with 920.
TEST_F(Batch, AVisitOfAnotherCaseHistoryIsNamedAgainstItsFinalRecord) {
  Row final = visit(1), within = visit(2), next = visit(3);
  final.push_back({"OBR_VIS", Value(1)});
  for (auto& [f, v] : final)
    if (f == "P_CEL") v = Value("3.0");  // the visit purpose of an appeal
  final.push_back({"GUID2", Value(testsupport::sampleGuid(1))});
  for (Row* r : {&within, &next}) {
    r->push_back({"OBR_VIS", Value(2)});
    r->push_back({"GUID2", Value(testsupport::sampleGuid(1))});
    for (auto& [f, v] : *r) {
      if (f == "RSLT" || f == "ISHOD") v = Value(0);
      if (f == "NHISTORY" && r == &within) v = Value("A-1");
    }
  }
  within.push_back({"VISIT_NXT", Value(Date::fromYmd(2025, 1, 10))});
  registerFile("N0012501", {final, within, next});
  EXPECT_EQ(rvmo({"A", "N0012501", "1"}), 3) << batchLog();
  const std::string list1 = report("n0011.txt");
  EXPECT_TRUE(has(list1, u8(u8"(поле NHISTORY, на записи посещения #3 ") + testsupport::sampleGuid(3))) << list1;
  EXPECT_TRUE(has(list1, u8(u8" - 'A-3', на итоговой записи по обращению - 'A-1')"))) << list1;
}

TEST_F(Batch, AParaclinicFileGoesIntoPar) {
  std::vector<Row> recs;
  for (int i = 1; i <= 2; ++i) {
    Row r = visit(i);
    for (auto& [f, v] : r) {
      if (f == "PLACE") v = Value(10);
      if (f == "PURPOSE") v = Value("18");
      if (f == "COD_SPEC") v = Value(1801);
      if (f == "C_ZAB") v = Value(0);  // no disease character on a research
      if (f == "RSLT") v = Value(4);  // an investigation's result 304
      if (f == "IDSP") v = Value(28);  // paid by the research
    }
    r.push_back({"TARIF", Value::num(310.00, 12, 2)});  // the demo's tariff of the research
    // referred by the polyclinic on the day of the research
    r.push_back({"NPR_MO", Value("560001")});
    r.push_back({"NPR_DATE", Value(plat::Date::fromYmd(2025, 1, 10))});
    r.push_back({"VID_VME", Value("A06.09.005")});      // the research's federal code
    recs.push_back(r);
  }
  registerFile("C0012501", recs);
  const std::string ved = readAll(home_ / "DAT" / "ved2025.dbf");
  EXPECT_EQ(rvmo({"A", "C0012501", "1"}), 0) << batchLog();
  EXPECT_TRUE(has(batchLog(), u8(u8"  Файл принят"))) << batchLog();
  EXPECT_GT(rows("par2025.dbf", [](plat::db::WorkArea& t) {
              return t.get("NPPLPU").number() == 1 && t.get("MONTH").number() == 1;
            }),
            0);
  EXPECT_EQ(readAll(home_ / "DAT" / "ved2025.dbf"), ved);
}

TEST_F(Batch, AnOperatorWorkingElsewhereIsRefused) {
  registerFile("N0012501", {visit(1)});
  addOperator(-3);
  fsys::path table;
  for (const auto& e : fsys::directory_iterator(home_ / "DAT"))
    if (plat::text::upper(e.path().filename().string()) == "OPER.DBF") table = e.path();
  testsupport::Signal locked, release;
  pid_t holder = testsupport::spawn([&] {
    plat::db::Workspace ws;
    if (!ws.use("O", table.string(), plat::db::OpenMode::Shared)) return false;
    auto& t = ws.at("O");
    for (t.goTop(); !t.eof() && t.get("NPP").number() != -3; t.skip()) {
    }
    bool ok = !t.eof() && t.lockRecord(false);
    locked.post();
    release.wait();
    return ok;
  });
  ASSERT_TRUE(locked.wait());
  EXPECT_EQ(rvmo({"A", "N0012501", "0", "3"}), 2);
  release.post();
  EXPECT_EQ(testsupport::waitFor(holder), 0);
  EXPECT_TRUE(has(batchLog(), u8(u8"  Оператор с кодом -3 уже работает с программой"))) << batchLog();
}

// Two runs started at once: the test holds the lock of batch runs until both wait for it, so they
// surely overlap; then they run one after the other, each run's lines together in the day's log,
// the second finding the file taken by the first one's acceptance.
TEST_F(Batch, TwoRunsAtOnceRunOneAfterTheOther) {
  registerFile("N0012501", {visit(1), visit(2), visit(3)});
  addOperator(-1);
  addOperator(-2);
  fsys::create_directories(home_ / "REPORT");
  const int fd = ::open((home_ / "REPORT" / "BATCH.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  // the processes blocked on the lock file: /proc/locks lists each waiter with "->", naming the
  // file by device and inode ("08:01:1234"), so a file of the same inode number elsewhere is not it
  auto waiters = [&] {
    std::ifstream in("/proc/locks");
    char dev[32];
    std::snprintf(dev, sizeof dev, " %02x:%02x:", major(st.st_dev), minor(st.st_dev));
    const std::string inode = dev + std::to_string(st.st_ino) + " ";
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) ++n;
    return n;
  };
  pid_t a = 0, b = 0;
  const std::string bin = std::string(RVMO_BINARY_DIR) + "/rvmo";
  run({bin, "A", "N0012501", "1", "1"}, false, &a);
  run({bin, "A", "N0012501", "1", "2"}, false, &b);
  // A waiter may leave the queue for a moment (a signal interrupts its wait, which it then takes
  // up again), and the kernel may list a re-queued waiter twice for a moment, so a count seen once
  // at 2 or more is what shows that both runs wait; the log's order below shows they ran in turn.
  int seen = 0;
  for (int i = 0; i < 1200 && (seen = waiters()) < 2; ++i) usleep(50 * 1000);
  EXPECT_GE(seen, 2);
  fl.l_type = F_UNLCK;
  ::fcntl(fd, F_OFD_SETLK, &fl);
  ::close(fd);
  int sa = status(a), sb = status(b);
  std::string log = batchLog();
  const std::string first = u8(u8"N0012501.DBF, прием");
  const std::string wait = u8(u8"  Ожидание окончания другого автоматического приема...");
  EXPECT_TRUE((sa == 0 && sb == 2) || (sa == 2 && sb == 0)) << sa << " " << sb << log;
  // each run: its first line, then its wait line; the first run's lines end with its acceptance
  // before the second run's first line, after which the file is gone
  const size_t firstA = log.find(first);
  ASSERT_NE(firstA, std::string::npos) << log;
  const size_t secondB = log.find(first, firstA + 1);
  ASSERT_NE(secondB, std::string::npos) << log;
  EXPECT_EQ(log.find(first, secondB + 1), std::string::npos) << log;
  const size_t waitA = log.find(wait, firstA), waitB = log.find(wait, secondB);
  EXPECT_LT(waitA, secondB) << log;
  EXPECT_NE(waitB, std::string::npos) << log;
  const size_t accepted = log.find(u8(u8"  Файл принят"));
  EXPECT_GT(accepted, firstA) << log;
  EXPECT_LT(accepted, secondB) << log;
  EXPECT_GT(log.find(u8(u8"  Нет файла "), secondB), secondB) << log;
  EXPECT_NE(log.find(u8(u8"  Нет файла "), secondB), std::string::npos) << log;
}

TEST_F(Batch, FieldRulesRejectAPurposeAndClearAKsgField) {
  Row purpose = visit(1), kz = visit(2);
  for (auto& [f, v] : purpose)
    if (f == "PURPOSE") v = Value(std::string("Х "_cp));
  kz.push_back({"KZ", 1.2});
  registerFile("N0012501", {purpose, kz, visit(3), visit(4)});
  EXPECT_EQ(rvmo({"A", "N0012501", "0"}), 3);
  std::string list1 = report("n0011.txt"), list3 = report("n0013.txt");
  EXPECT_TRUE(has(list1, "#     1 " + testsupport::sampleGuid(1))) << list1;
  EXPECT_TRUE(has(list1, u8(u8"(Place= 1, Purpose=Х )"))) << list1;
  for (const char* other : {"#     2", "#     3", "#     4"}) EXPECT_FALSE(has(list1, other)) << list1;
  EXPECT_TRUE(has(list3, "#     2 " + testsupport::sampleGuid(2))) << list3;
  EXPECT_TRUE(has(list3, u8(u8"Очищено поле KZ (было KZ=1.200). Поле запоняется только при оплате МП, оказанной в стационаров всех типов, по КСГ")))
      << list3;
  EXPECT_FALSE(has(list3, "#     1")) << list3;
  // the MEK rows: the first record's 75 and nothing for the others
  fsys::path mek;
  for (const auto& e : fsys::recursive_directory_iterator(home_))
    if (plat::text::upper(e.path().filename().string()) == "MEK.DBF") mek = e.path();
  ASSERT_FALSE(mek.empty());
  plat::db::Workspace ws;
  ws.use("M", mek.string(), plat::db::OpenMode::Shared);
  auto& m = ws.at("M");
  std::vector<std::pair<long, int>> rows;
  for (m.goTop(); !m.eof(); m.skip())
    rows.push_back({long(m.get("N_REC").number()), int(m.get("NPP_ERR").number())});
  ws.closeAll();
  EXPECT_EQ(rows, (std::vector<std::pair<long, int>>{{1, 75}}));
}

// A later record of another MO is counted as not belonging, and a record deleted in the file as
// removed earlier: the records of the file less the accepted and the rejected ones, which already
// count the foreign record.
TEST_F(Batch, TheProtocolCountsAForeignAndADeletedRecordOnce) {
  Row foreign = visit(3), deleted = visit(4);
  for (auto& [f, v] : foreign)
    if (f == "COD_LPU") v = Value(2);
  registerFile("N0012501", {visit(1), visit(2), foreign, deleted});
  {
    plat::db::Workspace ws;
    ws.use("T", (home_ / "IMPORT" / "N0012501.DBF").string(), plat::db::OpenMode::Exclusive);
    auto& t = ws.at("T");
    t.goTo(4);
    t.deleteRecord();
    ws.closeAll();
  }
  EXPECT_EQ(rvmo({"A", "N0012501", "0"}), 3) << batchLog();
  const std::string protocol = report("n001.txt");
  EXPECT_TRUE(has(protocol, u8(u8"Всего записей подано      4"))) << protocol;
  EXPECT_TRUE(has(protocol, u8(u8"      из них принято      2"))) << protocol;
  EXPECT_TRUE(has(protocol, u8(u8"         отбраковано      1"))) << protocol;
  EXPECT_TRUE(has(protocol, u8(u8"не соответствуют ЛПУ      1"))) << protocol;
  EXPECT_TRUE(has(protocol, u8(u8"     ранее удаленные      1"))) << protocol;
}

// Records with empty, out-of-range and malformed values are examined to the end: the file fails
// the checks (status 3) with every record in a list, never a run-time error.
TEST_F(Batch, UnusualRecordsAreExaminedToTheEnd) {
  std::vector<std::vector<std::pair<std::string, Value>>> odd = {
      {{"DATE", Value(Date())}, {"DATE_BEG", Value(Date())}, {"DATE_END", Value(Date())},
       {"DATE_POST", Value(Date())}, {"DATE_VIPIS", Value(Date())}},
      {{"COD_SMO", Value("ab")}, {"VPOLIC", Value(9)}, {"NUMBER", Value("9999999999999999")}},
      {{"COD_SPEC", Value(9999)}, {"PLACE", Value(99)}, {"PURPOSE", Value("??")}},
      {{"SEX", Value(7)}, {"FAM_P", Value("X")}, {"SEX_P", Value(9)}, {"DATE_P", Value(Date())},
       {"UIP", Value("abc")}, {"SNILS", Value("1x")}, {"IDDOCT", Value("s")}},
      {{"DATE", Value(Date::fromYmd(1800, 1, 1))}, {"DISP_TYP", Value(99)}, {"OBR_VIS", Value(2)},
       {"GUID2", Value("NOWHERE")}, {"VISIT_NXT", Value(Date::fromYmd(2024, 12, 31))}},
      {{"DATE_VIPIS", Value(Date::fromYmd(2099, 12, 31))}, {"HMP_ID", Value(9999)},
       {"KSG", Value(999)}, {"KZ", Value(9.999)}, {"UET", Value(-9.99)}, {"BED_CARE", Value(9999)}},
      {{"DISP_TYP", Value(1)}, {"DISP_SPEC", Value(1)}, {"P_OTK", Value(1)},
       {"DATE_VIPIS", Value(Date())}, {"DATE_BEG", Value(Date::fromYmd(2025, 1, 20))},
       {"PR_NOV", Value(1)}, {"DEL_PREV", Value(9)}, {"DELETED", Value(7)}},
      {{"OBR_VIS", Value(1)}, {"GUID2", Value("GUID8")}, {"VISIT_NXT", Value(Date::fromYmd(2022, 4, 1))},
       {"DATE_VIPIS", Value(Date::fromYmd(2022, 3, 1))}, {"PR_NOV", Value(1)}, {"DEL_PREV", Value(0)},
       {"OKATO_OMS", Value("45000")}, {"NOVOR", Value("12")}},
  };
  std::vector<Row> recs;
  for (size_t i = 0; i < odd.size(); ++i) {
    Row r = visit(int(i) + 1);
    for (const auto& [f, v] : odd[i]) {
      bool set = false;
      for (auto& [g, w] : r)
        if (g == f) {
          w = v;
          set = true;
        }
      if (!set) r.push_back({f, v});
    }
    recs.push_back(r);
  }
  registerFile("N0012501", recs);
  EXPECT_EQ(rvmo({"A", "N0012501", "0"}), 3) << batchLog();
  const std::string list1 = report("n0011.txt");
  for (size_t i = 1; i <= odd.size(); ++i)
    EXPECT_TRUE(has(list1, "#     " + std::to_string(i) + " " + testsupport::sampleGuid(int(i)))) << i << list1;
}

// Attached care of an insurer that no financing contract pays gets 326 in a batch receive; in
// mode "5" the contracts are not tested.
TEST_F(Batch, AttachedCareOfAnInsurerWithoutAContractFailsOutsideModeFive) {
  // the contracts that cover every insurer begin only in 2026 here: insurer 30 has none in 2025
  editRows("FNS.DBF", [](plat::db::WorkArea& t) {
    if (t.get("SMO").number() >= 96) t.put("YEARBEG", Value(2026));
  });
  for (const char* mode : {"0", "5"}) {
    SCOPED_TRACE(mode);
    Row unpaid = visit(2, "30");
    unpaid.push_back({"ATTACH", Value(1)});
    registerFile("N0012501", {visit(1), unpaid});
    const bool tested = std::string(mode) != "5";
    EXPECT_EQ(rvmo({"A", "N0012501", mode}), tested ? 3 : 0) << batchLog();
    const std::string list1 = report("n0011.txt");
    EXPECT_EQ(has(list1, "#     2 " + testsupport::sampleGuid(2)), tested) << list1;
    EXPECT_EQ(has(list1, " 326"), tested) << list1;
  }
}

// A resubmitted record's error whose wording holds only up to the receive month is written with
// the wording valid at the record's own case end.
TEST_F(Batch, AResubmittedRecordsErrorHasTheWordingOfItsCaseEnd) {
  addTableRows("ERR_NAT", {{{"NPP", Value(248)}, {"NAME", Value(std::string("Признак новорожденного"_cp))},
                            {"MEK_ID", Value(511)}, {"DATE_BEG", Value(Date::fromYmd(2020, 1, 1))},
                            {"DATE_END", Value(Date::fromYmd(2024, 12, 31))}}});
  Row late = visitOn(2, Date::fromYmd(2024, 12, 10));
  for (auto& [f, v] : late)
    if (f == "NOVOR") v = Value("1 ");
  late.push_back({"PR_NOV", Value(1)});
  late.push_back({"DEL_PREV", Value(5)});
  registerFile("N0012501", {visit(1), late});
  EXPECT_EQ(rvmo({"A", "N0012501", "0"}), 3) << batchLog();
  const std::string list1 = report("n0011.txt");
  EXPECT_TRUE(has(list1, u8(u8"Признак новорожденного (Novor=1 )"))) << list1;
}

// An MO exchange file (its XFILE names the MO's exchange file of the region) in which some record
// is a first submission is no correction file: the earlier months of the year are not admitted
// for corrections, so a correction of February is out of the period of a March receive. The same
// records without XFILE: the correction is admitted.
TEST_F(Batch, AnExchangeFileThatIsNoCorrectionFileAdmitsNoCorrections) {
  for (bool exchange : {true, false}) {
    SCOPED_TRACE(exchange);
    std::vector<Row> recs = {visitOn(1, Date::fromYmd(2025, 3, 10)), visitOn(2, Date::fromYmd(2025, 2, 10))};
    recs[1].push_back({"PR_NOV", Value(1)});
    recs[1].push_back({"DEL_PREV", Value(5)});
    auto fields = entryFields("85");
    if (exchange) {
      fields.push_back({"XFILE", 'C', 60, 0});
      for (auto& r : recs) r.push_back({"XFILE", Value("HM560001T56_250301.XML")});
    }
    registerFile("N0012503", recs, true, fields);
    rvmo({"A", "N0012503", "0"});
    EXPECT_EQ(has(report("n0011.txt"), "#     2 " + testsupport::sampleGuid(2)), exchange) << batchLog() << report("n0011.txt");
  }
}

// Records removed for over-volume: the variant-1 protocol counts them, and the one that was
// resubmitted after an earlier removal for over-volume is named in the suffix of its line; the
// variant-2 line names both removals and the resubmission.
TEST_F(Batch, TheOverVolumeProtocolNamesTheRecordsRemovedAgain) {
  const Date march = Date::fromYmd(2025, 3, 10);
  std::vector<Row> recs = {visitOn(1, march), visitOn(2, march), visitOn(3, Date::fromYmd(2025, 2, 10))};
  testsupport::removedBy(recs[1], 3);
  testsupport::removedBy(recs[2], 3);
  recs[2].push_back({"PR_NOV", Value(1)});
  recs[2].push_back({"DEL_PREV", Value(0)});
  registerFile("N0012503", recs);
  rvmo({"A", "N0012503", "0"});
  const std::string overVolume = report("n001_1.txt");
  EXPECT_TRUE(has(overVolume, u8(u8"Всего записей подано      2"))) << batchLog() << overVolume;
  EXPECT_TRUE(has(overVolume, u8(u8"      из них принято      2 (в т.ч. 1 по МП, снятой с оплаты повторно)")))
      << overVolume;
  EXPECT_TRUE(has(overVolume, u8(u8"         отбраковано      0\r\n"))) << overVolume;
  const std::string all = report("n001.txt");
  EXPECT_TRUE(has(all, u8(u8"      из них принято      3 (в т.ч. 2 по МП сверх объемов МЗ, из них 1 повторно)"
                          u8" (в т.ч. 1 повторно поданных записей, снятых ранее с оплаты по причине превышения МЗ)")))
      << all;
}

// A year register on a disk that fills while the transfer appends its rows (the file size limit
// of the run stands for the full disk: the register, made larger than every other file the run
// writes, cannot grow by a row): the run ends with the write-error line and status 1, not in the
// run-time error box; the register keeps its rows and every index passes its check after the next
// open, and the next receive with space again accepts the file.
TEST_F(Batch, AFullDiskDuringTheTransferEndsWithTheWriteErrorLine) {
  // rows of another MO and month that no transfer of MO 1's January touches
  std::vector<Row> filler;
  for (int i = 0; i < 3000; ++i)
    filler.push_back({{"NPPLPU", Value(101)}, {"MONTH", Value(12)}, {"PLACE", Value(1)},
                      {"NPPSMO", Value(57)}, {"NPPDOCTOR", Value(1001)}, {"PURPOSE", Value(std::string("Л "_cp))},
                      {"VISIT", Value(i + 1)}});
  addTableRows("VED2025", filler);
  fsys::path ved;
  std::vector<std::string> indexes;
  auto find = [&] {
    indexes.clear();
    for (const auto& e : fsys::directory_iterator(home_ / "DAT")) {
      const std::string n = plat::text::upper(e.path().filename().string());
      if (n == "VED2025.DBF") ved = e.path();
      if (n.rfind("VED2025", 0) == 0 && plat::text::upper(e.path().extension().string()) == ".NTX")
        indexes.push_back(e.path().string());
    }
  };
  find();
  ASSERT_FALSE(ved.empty());
  auto count = [&] {
    return rows("ved2025.dbf", [](plat::db::WorkArea& t) { return !t.deleted(); });
  };
  auto january = [&] {
    return rows("ved2025.dbf", [](plat::db::WorkArea& t) {
      return !t.deleted() && t.get("NPPLPU").number() == 1 && t.get("MONTH").number() == 1;
    });
  };
  const int before = count(), januaryBefore = january();
  const auto size = fsys::file_size(ved);
  for (const auto& e : fsys::recursive_directory_iterator(home_))
    if (e.is_regular_file() && e.path() != ved) { ASSERT_LT(e.file_size(), size) << e.path(); }
  registerFile("N0012501", {visit(1), visit(2), visit(3)});

  const std::string out = (dir_ / "full.out").string();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY), to = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(in, 0);
    dup2(to, 1);
    dup2(to, 2);
    setenv("HOME", (dir_ / "user").c_str(), 1);
    setenv("RVMO_HOME", home_.c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{rlim_t(size + 100), rlim_t(size + 100)};
    setrlimit(RLIMIT_FSIZE, &lim);
    const std::string prog = std::string(RVMO_BINARY_DIR) + "/rvmo";
    execl(prog.c_str(), prog.c_str(), "A", "N0012501", "1", static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_EQ(status(pid), 1);
  const std::string log = batchLog();
  EXPECT_TRUE(has(log, u8(u8"  Ошибка записи в VED2025.DBF. Повторите прием !"))) << log;
  EXPECT_FALSE(has(log, u8(u8"  Файл принят"))) << log;
  EXPECT_FALSE(fsys::exists(home_ / "hb_err.txt")) << readAll(out);
  EXPECT_LE(fsys::file_size(ved), size + 100);
  EXPECT_TRUE(fsys::is_regular_file(home_ / "IMPORT" / "N0012501.DBF"));

  // with space again: the next receive opens the register (rebuilding what the failed run left)
  // and accepts the file
  ASSERT_EQ(rvmo({"A", "N0012501", "1"}), 0) << batchLog();
  EXPECT_TRUE(has(batchLog(), u8(u8"  Файл принят")));
  find();
  ASSERT_FALSE(indexes.empty());
  for (const std::string& ix : indexes) {
    const auto report = plat::db::verifyIndexFile(ved.string(), ix);
    EXPECT_TRUE(report.ok) << ix << (report.problems.empty() ? "" : " " + report.problems.front());
  }
  EXPECT_GT(january(), 0);
  EXPECT_EQ(count() - january(), before - januaryBefore);
}

}  // namespace

// A header that counts fewer records than the file holds hides submitted records: the file is
// refused as broken, in mode "1" too, and nothing reaches the year register.
TEST_F(Batch, AHeaderCountShortOfTheRecordsIsRefused) {
  std::vector<Row> rows;
  for (int i = 1; i <= 10; ++i) rows.push_back(visit(i));
  registerFile("N0012501", rows);
  const fsys::path file = home_ / "IMPORT" / "N0012501.DBF";
  std::string bytes = readAll(file);
  bytes[4] = char(3);  // 7 short of the 10 records
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  const std::string before = registers();
  EXPECT_EQ(rvmo({"A", "N0012501", "1"}), 2);
  const std::string log = report("N001.TXT");
  const size_t at = log.find(u8(u8"Нарушена структура файла "));
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("N0012501.DBF", at), std::string::npos) << log;
  EXPECT_EQ(registers(), before);
  EXPECT_EQ(readAll(file), bytes);
}

// An accepted file whose copy to EXPORT fails (the copy cannot be put in place, as on a full disk)
// ends with status 1 and without "Файл принят"; the file and its companion stay together in IMPORT
// and neither is left in EXPORT.
TEST_F(Batch, AFailedExportCopyMovesNeitherFileOfThePair) {
  for (const char* blocked : {"N0012501.DBF", "XN0012501.DBF"}) {
    SCOPED_TRACE(blocked);
    registerFile("N0012501", {visit(1), visit(2), visit(3)});
    fsys::create_directories(home_ / "EXPORT" / blocked);
    EXPECT_EQ(rvmo({"A", "N0012501", "1"}), 1);
    EXPECT_FALSE(has(batchLog(), u8(u8"  Файл принят"))) << batchLog();
    for (const char* f : {"N0012501.DBF", "XN0012501.DBF"}) {
      EXPECT_TRUE(fsys::is_regular_file(home_ / "IMPORT" / f)) << f;
      EXPECT_FALSE(fsys::is_regular_file(home_ / "EXPORT" / f)) << f;
    }
    fsys::remove(home_ / "EXPORT" / blocked);
  }
  // with the way clear the pair moves
  EXPECT_EQ(rvmo({"A", "N0012501", "1"}), 0);
  for (const char* f : {"N0012501.DBF", "XN0012501.DBF"}) {
    EXPECT_FALSE(fsys::exists(home_ / "IMPORT" / f)) << f;
    EXPECT_TRUE(fsys::is_regular_file(home_ / "EXPORT" / f)) << f;
  }
}

// A name in IMPORT that is no regular file is refused at once (reading a pipe would wait for ever
// while the run holds the batch lock), the register file's and the companion's alike.
TEST_F(Batch, ANameThatIsNoRegularFileIsRefusedWithoutWaiting) {
  for (const char* pipe : {"N0012501.DBF", "XN0012501.DBF"}) {
    SCOPED_TRACE(pipe);
    registerFile("N0012501", {visit(1)});
    fsys::remove(home_ / "IMPORT" / pipe);
    ASSERT_EQ(::mkfifo((home_ / "IMPORT" / pipe).c_str(), 0644), 0);
    pid_t child = 0;
    run({std::string(RVMO_BINARY_DIR) + "/rvmo", "A", "N0012501", "1"}, false, &child);
    int st = -1;
    for (int i = 0; i < 400 && (st = testsupport::pollChild(child)) < 0; ++i) usleep(25 * 1000);
    if (st < 0) {
      ::kill(child, SIGKILL);
      status(child);
    }
    EXPECT_EQ(st, 2);
    EXPECT_TRUE(has(report("N001.TXT"), u8(u8"Нарушена структура файла "))) << report("N001.TXT");
    fsys::remove(home_ / "IMPORT" / pipe);
  }
}

// The batch words are the arguments as given: one argument holding a blank, or an empty one, is a
// usage error, not a receive of other words.
TEST_F(Batch, BatchArgumentsAreTakenAsGiven) {
  registerFile("N0012501", {visit(1), visit(2)});
  const std::string before = registers();
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"A", "N0012501 1"}, {"A", "", "1"}, {"A", "N0012501", "1 7"}}) {
    SCOPED_TRACE(words[1] + "|" + (words.size() > 2 ? words[2] : ""));
    EXPECT_EQ(rvmo(words), 2);
    EXPECT_EQ(registers(), before);
    EXPECT_TRUE(fsys::exists(home_ / "IMPORT" / "N0012501.DBF"));
  }
  EXPECT_EQ(rvmo({"A", "N0012501", "1"}), 0);
}

// A year register another workstation holds exclusively: the run ends with a message that names
// the table.
TEST_F(Batch, AYearRegisterHeldElsewhereIsNamed) {
  registerFile("N0012501", {visit(1)});
  plat::db::Workspace ws;
  ws.use("V", (home_ / "DAT" / "ved2025.dbf").string(), plat::db::OpenMode::Exclusive);
  const int st = rvmo({"A", "N0012501", "1"});
  ws.closeAll();
  EXPECT_EQ(st, 1);
  const std::string log = batchLog();
  EXPECT_TRUE(has(log, u8(u8"ved2025.dbf пропущен, т.к. уже используется..."))) << log;
  EXPECT_FALSE(has(log, u8(u8"используется...2"))) << log;
  EXPECT_FALSE(has(log, u8(u8"  Файл принят"))) << log;
}

// The decision of a receive: outside mode "1" a file whose only rejected records were removed by
// an earlier control passes, one other rejected record fails it; in mode "1" a rejected record
// fails the file, while a removed record whose errors name neither the removal nor a sanction is
// no rejected record there.
TEST_F(Batch, TheDecisionAdmitsOnlyRejectedRecordsRemovedEarlier) {
  auto removed = [](int n, const char* smo) {
    Row r = visit(n, smo);
    testsupport::removedBy(r, 5);
    return r;
  };
  struct Case {
    const char* what;
    std::vector<Row> recs;
    const char* mode;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"mode 0: the rejected record was removed earlier", {visit(1), visit(2), removed(3, "07")}, "0",
       true},
      {"mode 0: another record rejected beside it", {visit(1), removed(2, "07"), visit(3, "07")}, "0",
       false},
      {"mode 0: a removed record without errors", {visit(1), visit(2), removed(3, "57")}, "0", true},
      {"mode 1: a rejected record", {visit(1), visit(2), visit(3, "07")}, "1", false},
      {"mode 1: a removed record with an insurer error", {visit(1), visit(2), removed(3, "07")}, "1",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    registerFile("N0012501", c.recs);
    const int status = rvmo({"A", "N0012501", c.mode});
    const std::string log = batchLog();
    EXPECT_EQ(status, c.passes ? 0 : 3) << log;
    // the last decision line of the run log is this run's
    const size_t passed = log.rfind(u8(u8"  Файл прошел проверку"));
    const size_t failed = log.rfind(u8(u8"  Файл не прошел проверку"));
    ASSERT_TRUE(passed != std::string::npos || failed != std::string::npos) << log;
    EXPECT_EQ(failed == std::string::npos || (passed != std::string::npos && passed > failed), c.passes)
        << log;
  }
}

// An ambulance file of an MO that gives no ambulance care is refused before its records are read;
// an ambulance file whose first record is of another kind of care is refused after its first
// record.
TEST_F(Batch, AmbulanceFilesOfTheWrongMoOrKindAreRefused) {
  addTableRows("SP_SPEC", {{{"ID", Value(1)}, {"NAME", Value(std::string("Врачебная"_cp))},
                            {"DATE_BEG", Value(plat::Date::fromYmd(2020, 1, 1))}}});
  const std::string before = registers();
  std::vector<Row> calls = ambulanceCalls(false);
  for (auto& r : calls)
    for (auto& [f, v] : r)
      if (f == "COD_LPU") v = Value(1);
  registerFile("F0012501", calls);
  EXPECT_EQ(rvmo({"A", "F0012501", "1"}), 2);
  std::string log = report("F001.TXT");
  EXPECT_TRUE(has(log, u8(u8"(код    1) не оказывает скорую мед.помощь в системе ОМС.\r\n"
                          u8"Прием данных по скор.помощи невозможен...")))
      << log;

  std::vector<Row> mixed = ambulanceCalls(false);
  Row first = visit(9);
  for (auto& [f, v] : first)
    if (f == "COD_LPU") v = Value(3);
  mixed.insert(mixed.begin(), first);
  registerFile("F0032501", mixed);
  EXPECT_EQ(rvmo({"A", "F0032501", "1"}), 2);
  log = report("F003.TXT");
  EXPECT_TRUE(has(log, u8(u8"Данные файла перс.учета оказанной МП C:\\RVMO\\IMPORT\\F0032501.DBF не соответствуют типу файла "
                          u8"(1-ый символ в имени файла).\r\nПрием данных по скор.помощи невозможен...")))
      << log;
  EXPECT_EQ(registers(), before);
}

// An accepted ambulance month replaces the MO's ambulance rows of the month: after the month is
// accepted with three calls and then again with one, the MO's rows are those the one call gives.
TEST_F(Batch, AnAcceptedAmbulanceMonthReplacesTheMosRows) {
  addTableRows("SP_SPEC", {{{"ID", Value(1)}, {"NAME", Value(std::string("Врачебная"_cp))},
                            {"DATE_BEG", Value(plat::Date::fromYmd(2020, 1, 1))}}});
  auto monthRows = [&] {
    std::vector<std::string> out;
    fsys::path path;
    for (const auto& e : fsys::directory_iterator(home_ / "DAT"))
      if (plat::text::upper(e.path().filename().string()) == "VED2025.DBF") path = e.path();
    plat::db::Workspace ws;
    ws.use("T", path.string(), plat::db::OpenMode::ReadOnly);
    auto& t = ws.at("T");
    for (t.goTop(); !t.eof(); t.skip())
      if (!t.deleted() && t.get("NPPLPU").number() == 3 && t.get("MONTH").number() == 1)
        out.push_back(t.record());
    ws.closeAll();
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<Row> three = ambulanceCalls(false);
  const std::vector<Row> one = {three.front()};
  registerFile("F0032501", one);
  ASSERT_EQ(rvmo({"A", "F0032501", "1"}), 0) << batchLog();
  const std::vector<std::string> ofOne = monthRows();
  ASSERT_FALSE(ofOne.empty());
  registerFile("F0032501", three);
  ASSERT_EQ(rvmo({"A", "F0032501", "1"}), 0) << batchLog();
  const std::vector<std::string> ofThree = monthRows();
  EXPECT_NE(ofThree, ofOne);
  registerFile("F0032501", one);
  ASSERT_EQ(rvmo({"A", "F0032501", "1"}), 0) << batchLog();
  EXPECT_EQ(monthRows(), ofOne);
}

// A repeated control (mode "1") of a file with the second sanction pair: a removed record whose
// second sanction is a code wider than the first sanction field can hold keeps both fields as
// they are, and the receive ends refusing the file for that sanction alone (not for an overflow).
TEST_F(Batch, ASecondSanctionTheFirstCannotHoldIsJudgedAsItStands) {
  plat::dbf::Structure fields = entryFields("85");
  fields.push_back({"SANK2", 'N', 5, 0});
  fields.push_back({"S_TIP2", 'N', 2, 0});
  Row removed = visit(3);
  removed.push_back({"DELETED", Value(5)});
  removed.push_back({"SANK2", Value(12345)});
  registerFile("N0012501", {visit(1), visit(2), removed}, true, fields);
  EXPECT_EQ(rvmo({"A", "N0012501", "1"}), 3) << batchLog();
  fsys::path mek;
  for (const auto& e : fsys::recursive_directory_iterator(home_))
    if (plat::text::upper(e.path().filename().string()) == "MEK.DBF") mek = e.path();
  ASSERT_FALSE(mek.empty());
  plat::db::Workspace ws;
  ws.use("M", mek.string(), plat::db::OpenMode::Shared);
  auto& m = ws.at("M");
  std::vector<std::tuple<long, int, std::string>> rows;
  for (m.goTop(); !m.eof(); m.skip())
    rows.push_back({long(m.get("N_REC").number()), int(m.get("NPP_ERR").number()),
                    plat::rtrim(m.get("COMMENT").text())});
  ws.closeAll();
  EXPECT_EQ(rows, (std::vector<std::tuple<long, int, std::string>>{{3, 956, "(SANK2=12345)"}}));
}
