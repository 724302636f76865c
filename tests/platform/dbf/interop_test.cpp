// tests/platform/dbf/interop_test.cpp: tables written by the engine read by python3-dbfread and
// pgdbf, and a table written by python3-dbf read by the engine. Skipped when /usr/bin/python3 lacks
// the modules or pgdbf is missing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/clock.hpp"
#include "platform/dbf/table.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "testutil.hpp"

// Checks the table format against outside programs in both directions. In one, writeSample builds
// a table with the engine and dbfread or pgdbf has to read it; in the other, a Python script
// writes similar rows and the engine reads them. Both go through run, which starts a program
// without a shell and returns its exit status and output. The child receives this environment, so
// the UTF-8 settings made by pythonHas also hold for the scripts run after it.
extern char** environ;

namespace {

using namespace plat::text::literals;
using plat::dbf::OpenMode;
using plat::dbf::Table;

// The texts of the sample rows, in CP866.
constexpr std::string_view kFirstName = "Сообщение"_cp;
// A short name leaves most of the field to padding, and Ё lies outside the main runs of Cyrillic
// letters in CP866.
constexpr std::string_view kSecondName = "Ёж"_cp;

struct Output {
  int status = -1;  // exit status, -1 when it could not start or died by a signal
  std::string out;
};

// Runs argv[0] (a full path) with `input` on its stdin and collects its stdout; no shell.
Output run(const std::vector<std::string>& argv, const std::string& input = {}) {
  Output r;
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  // The child must not keep the writing end of its own stdin, or it would never see the end of its
  // input.
  posix_spawn_file_actions_addclose(&fa, in[1]);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  std::vector<char*> args;
  // posix_spawn wants non-const pointers but does not change the strings; they still belong to
  // argv, which outlives the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // posix_spawn does not search PATH, which is why argv[0] must be a full path.
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  // posix_spawn returns its error code directly; status keeps its initial -1.
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return r;
  }
  // Inputs are small; write them all, then read to the end.
  size_t done = 0;
  while (done < input.size()) {
    // A pipe may accept only part of the data, so the loop continues from what has been written.
    ssize_t w = ::write(in[1], input.data() + done, input.size() - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  ::close(in[1]);
  char buf[4096];
  // The loop ends once no process holds the writing end, which is why the parent closed its own
  // copy above.
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
  ::close(out[0]);
  int st = 0;
  // Waiting comes after reading: a child with more output than the pipe holds would block and
  // never exit.
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Python's own streams and argv in UTF-8 whatever the locale of the test run.
void pythonUtf8() {
  setenv("PYTHONIOENCODING", "utf-8", 1);
  setenv("PYTHONUTF8", "1", 1);
}

bool pythonHas(const char* module) {
  pythonUtf8();
  // A missing interpreter and a missing module both give a nonzero status, so either one skips the
  // test.
  return run({"/usr/bin/python3", "-c", std::string("import ") + module}).status == 0;
}

// The table of the interop check: NAME C 12, SUM N 10 2, D D, OK L; three rows, the second deleted.
void writeSample(const std::string& path) {
  plat::dbf::create(path, {{"NAME", 'C', 12, 0}, {"SUM", 'N', 10, 2}, {"D", 'D', 8, 0},
                           {"OK", 'L', 1, 0}});
  Table t;
  t.openOrThrow(path, OpenMode::Shared);
  std::string rec = t.blankRecord();
  const auto& f = t.fields();
  plat::dbf::putText(f[0], rec, kFirstName);
  plat::dbf::putNumber(f[1], rec, -2.5);
  plat::dbf::putDate(f[2], rec, plat::Date::fromYmd(2025, 5, 31));
  plat::dbf::putLogical(f[3], rec, true);
  t.append(rec);
  // Starting from a blank record keeps the first row's values out of the second.
  rec = t.blankRecord();
  plat::dbf::putText(f[0], rec, kSecondName);
  plat::dbf::putNumber(f[1], rec, 12345.67);
  plat::dbf::putDate(f[2], rec, plat::Date());
  plat::dbf::putLogical(f[3], rec, false);
  uint32_t second = t.append(rec);
  // Appending without a record adds a blank row, which shows how readers treat empty fields.
  t.append();
  // On a shared open a record must be locked before writeRecord accepts it.
  ASSERT_TRUE(t.lockRecord(second));
  t.readRecord(second, rec);
  plat::dbf::setDeleted(rec, true);
  t.writeRecord(second, rec);
  t.close();
}

TEST(Interop, DbfreadReadsWhatTheEngineWrites) {
  if (!pythonHas("dbfread")) GTEST_SKIP() << "/usr/bin/python3 has no dbfread";
  dbftest::ScratchDir dir;
  std::string path = dir.file("T.DBF");
  writeSample(path);
  std::string b = dbftest::readFile(path);
  ASSERT_GT(b.size(), 32u);
  EXPECT_EQ(uint8_t(b[0]), 0x03);
  EXPECT_EQ(uint8_t(b[29]), 0x65);
  EXPECT_EQ(uint8_t(b.back()), 0x1A);
  // The header length is little-endian: 32 fixed bytes, four descriptors of 32 and one terminator
  // make 161.
  EXPECT_EQ(uint8_t(b[8]) | uint8_t(b[9]) << 8, 32 * 5 + 1);
  // The script names no encoding, so dbfread has to choose it from the header; the first line
  // printed holds the live rows, the second the deleted ones.
  Output r = run({"/usr/bin/python3", "-c",
               "import dbfread,sys\n"
               "t=dbfread.DBF(sys.argv[1])\n"
               "print([dict(r) for r in t])\n"
               "print([dict(r) for r in t.deleted])\n",
               path});
  ASSERT_EQ(r.status, 0) << r.out;
  // dbfread reports blank number and logical fields as None, where the engine's own getters give 0
  // and false.
  EXPECT_EQ(r.out, "[{'NAME': '" + plat::text::toUtf8(kFirstName) +
                       "', 'SUM': -2.5, 'D': datetime.date(2025, 5, 31), 'OK': True}, "
                       "{'NAME': '', 'SUM': None, 'D': None, 'OK': None}]\n"
                       "[{'NAME': '" + plat::text::toUtf8(kSecondName) +
                       "', 'SUM': 12345.67, 'D': None, 'OK': False}]\n");
}

TEST(Interop, PgdbfConvertsWhatTheEngineWrites) {
  if (access("/usr/bin/pgdbf", X_OK) != 0 || access("/usr/bin/iconv", X_OK) != 0)
    GTEST_SKIP() << "pgdbf or iconv missing";
  dbftest::ScratchDir dir;
  std::string path = dir.file("T.DBF");
  writeSample(path);
  Output sql = run({"/usr/bin/pgdbf", path});
  ASSERT_EQ(sql.status, 0);
  // The names in the SQL are still in CP866 and have to be converted before they can be compared
  // with UTF-8 text.
  Output utf8 = run({"/usr/bin/iconv", "-f", "cp866", "-t", "utf-8"}, sql.out);
  ASSERT_EQ(utf8.status, 0);
  EXPECT_NE(utf8.out.find("CREATE TABLE"), std::string::npos) << utf8.out;
  for (const char* col : {"name", "sum", "d", "ok"})
    EXPECT_NE(utf8.out.find(col), std::string::npos) << col;
  EXPECT_NE(utf8.out.find(plat::text::toUtf8(kFirstName)), std::string::npos) << utf8.out;
}

struct ExpectedRow {
  bool deleted;
  // CP866 text without the padding of the field.
  std::string name;
  double sum;
  plat::Date d;
  bool ok;
};

TEST(Interop, TheEngineReadsWhatPythonDbfWrites) {
  if (!pythonHas("dbf")) GTEST_SKIP() << "/usr/bin/python3 has no dbf";
  dbftest::ScratchDir dir;
  std::string path = dir.file("P.DBF");
  // The script gets the names in UTF-8 and encodes them itself through its codepage setting. Its
  // t[1] counts from zero, so it deletes record 2.
  Output r = run({"/usr/bin/python3", "-c",
               "import dbf,sys\n"
               "t=dbf.Table(sys.argv[1],'NAME C(12); SUM N(10,2); D D; OK L',"
               "codepage='cp866',dbf_type='db3')\n"
               "t.open(dbf.READ_WRITE)\n"
               "t.append((sys.argv[2],-2.5,dbf.Date(2025,5,31),True))\n"
               "t.append((sys.argv[3],12345.67,None,False))\n"
               "t.append()\n"
               "dbf.delete(t[1])\n"
               "t.close()\n",
               path, plat::text::toUtf8(kFirstName), plat::text::toUtf8(kSecondName)});
  ASSERT_EQ(r.status, 0);
  Table t;
  ASSERT_TRUE(t.open(path, OpenMode::ReadOnly)) << t.lastError().description;
  ASSERT_EQ(t.lastRec(), 3u);
  ASSERT_EQ(t.fieldCount(), 4);
  const auto& f = t.fields();
  const ExpectedRow want[] = {{false, std::string(kFirstName), -2.5, plat::Date::fromYmd(2025, 5, 31), true},
              {true, std::string(kSecondName), 12345.67, plat::Date(), false},
              {false, "", 0, plat::Date(), false}};
  std::string rec;
  for (uint32_t i = 0; i < 3; ++i) {
    // Records count from 1, the expected rows from 0.
    t.readRecord(i + 1, rec);
    EXPECT_EQ(plat::dbf::isDeleted(rec), want[i].deleted) << i;
    EXPECT_EQ(dbftest::rtrimCopy(plat::dbf::getText(f[0], rec)), want[i].name) << i;
    EXPECT_DOUBLE_EQ(plat::dbf::getNumber(f[1], rec), want[i].sum) << i;
    EXPECT_EQ(plat::dbf::getDate(f[2], rec), want[i].d) << i;
    EXPECT_EQ(plat::dbf::getLogical(f[3], rec), want[i].ok) << i;
  }
}

}  // namespace
