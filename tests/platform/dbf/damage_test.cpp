// tests/platform/dbf/damage_test.cpp: damaged table files are refused with an error naming the
// file, without a crash, and are left byte for byte as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "platform/core/clock.hpp"
#include "platform/core/error.hpp"
#include "platform/dbf/header.hpp"
#include "platform/dbf/table.hpp"
#include "testutil.hpp"

namespace {

using plat::dbf::OpenMode;

// A good table of two fields (A C 5, B N 4) with two records, as bytes.
std::string goodTable() {
  plat::dbf::Structure s{{"A", 'C', 5, 0}, {"B", 'N', 4, 0}};
  plat::dbf::prepareFields(s);
  std::string b = plat::dbf::buildHeader(s, 2, plat::Date::fromYmd(2025, 1, 1));
  b += " hello  12";
  b += "*world   3";
  b += '\x1a';
  return b;
}

void set16(std::string& b, size_t at, unsigned v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}
void set32(std::string& b, size_t at, unsigned v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}

struct Damage {
  const char* name;
  std::function<void(std::string&)> harm;
  const char* why;  // part of the description
};

TEST(Damage, DamagedFilesAreRefusedAndLeftUntouched) {
  plat::FakeClock clock;
  plat::setClock(&clock);
  const Damage cases[] = {
      {"empty file", [](std::string& b) { b.clear(); }, "shorter than a header"},
      {"ten bytes", [](std::string& b) { b.resize(10); }, "shorter than a header"},
      {"header cut inside a descriptor", [](std::string& b) { b.resize(50); }, "header length"},
      {"header length beyond the file", [](std::string& b) { set16(b, 8, 60000); },
       "header length"},
      {"header length too small", [](std::string& b) { set16(b, 8, 40); }, "header length"},
      {"record length disagrees", [](std::string& b) { set16(b, 10, 11); }, "record length"},
      {"record length zero", [](std::string& b) { set16(b, 10, 0); }, "record length"},
      {"unknown field type", [](std::string& b) { b[32 + 11] = 'X'; }, "unknown type"},
      {"NUL field type", [](std::string& b) { b[64 + 11] = '\0'; }, "unknown type"},
      {"width 0", [](std::string& b) { b[64 + 16] = 0; }, "width 0"},
      {"count beyond the file", [](std::string& b) { set32(b, 4, 3); }, "record count"},
      {"huge count", [](std::string& b) { set32(b, 4, 0xFFFFFFFFu); }, "record count"},
      {"records cut off", [](std::string& b) { b.resize(b.size() - 6); }, "record count"},
      {"no end of header", [](std::string& b) { b[96] = 'Z'; }, ""},
      {"no descriptors", [](std::string& b) { b[32] = 0x0D; }, ""},
  };
  for (const Damage& c : cases) {
    dbftest::ScratchDir dir;
    std::string path = dir.file("BAD.DBF");
    std::string bytes = goodTable();
    c.harm(bytes);
    dbftest::writeFile(path, bytes);
    for (OpenMode m : {OpenMode::Shared, OpenMode::Exclusive, OpenMode::ReadOnly}) {
      plat::dbf::Table t;
      EXPECT_FALSE(t.open(path, m, "C:\\IN\\BAD.DBF")) << c.name;
      EXPECT_FALSE(t.isOpen()) << c.name;
      EXPECT_FALSE(t.netErr()) << c.name;
      const plat::ErrorInfo& e = t.lastError();
      EXPECT_EQ(e.genCode, plat::EG_CORRUPTION) << c.name << ": " << e.description;
      EXPECT_NE(e.description.find("C:\\IN\\BAD.DBF"), std::string::npos) << c.name;
      EXPECT_NE(e.description.find(c.why), std::string::npos) << c.name << ": " << e.description;
      EXPECT_EQ(e.fileName, "C:\\IN\\BAD.DBF") << c.name;
    }
    EXPECT_THROW(plat::dbf::readStructure(path, "BAD.DBF"), plat::Error) << c.name;
    EXPECT_EQ(dbftest::readFile(path), bytes) << c.name << ": file changed";
  }
  plat::setClock(nullptr);
}

TEST(Damage, TheUndamagedFixtureOpensAndAMissingEndMarkerIsTolerated) {
  dbftest::ScratchDir dir;
  std::string path = dir.file("GOOD.DBF");
  std::string bytes = goodTable();
  bytes.pop_back();  // no 0x1A
  dbftest::writeFile(path, bytes);
  plat::dbf::Table t;
  ASSERT_TRUE(t.open(path, OpenMode::ReadOnly)) << t.lastError().description;
  EXPECT_EQ(t.lastRec(), 2u);
  std::string rec;
  t.readRecord(2, rec);
  EXPECT_EQ(rec, "*world   3");
}

TEST(Damage, ATableTruncatedUnderAnOpenReadsAsDamaged) {
  dbftest::ScratchDir dir;
  std::string path = dir.file("CUT.DBF");
  dbftest::writeFile(path, goodTable());
  plat::dbf::Table t;
  ASSERT_TRUE(t.open(path, OpenMode::Shared));
  std::string bytes = goodTable();
  dbftest::writeFile(path, bytes.substr(0, bytes.size() - 8));
  std::string rec;
  try {
    t.readRecord(2, rec);
    FAIL();
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_CORRUPTION);
  }
}

// A table of 3000 rows cut to a third under a shared open: the rows still in the file read as they
// are, the row the cut goes through and the rows past it (in whole pages gone from the file) are
// damaged, and once the bytes are back every row reads again. (An exclusive open may answer from
// its read-ahead: nobody else is meant to touch the file.)
TEST(Damage, ATableCutShortUnderAnOpenIsDamagedPastTheCutOnly) {
  plat::dbf::Structure s{{"ID", 'N', 6, 0}, {"NAME", 'C', 25, 0}};
  const int rl = plat::dbf::prepareFields(s);
  const int n = 3000;
  std::string bytes = plat::dbf::buildHeader(s, uint32_t(n), plat::Date::fromYmd(2025, 1, 1));
  const size_t hl = bytes.size();
  auto row = [&](int k) {
    char b[64];
    std::snprintf(b, sizeof b, " %6d%-25s", k, ("row " + std::to_string(k)).c_str());
    return std::string(b, size_t(rl));
  };
  for (int k = 1; k <= n; ++k) bytes += row(k);
  bytes += '\x1a';
  const int kept = 1000;  // whole rows left, then half of row kept + 1
  const size_t cut = hl + size_t(kept) * size_t(rl) + size_t(rl) / 2;
  for (OpenMode mode : {OpenMode::Shared, OpenMode::ReadOnly}) {
    SCOPED_TRACE(int(mode));
    dbftest::ScratchDir dir;
    const std::string path = dir.file("CUT.DBF");
    dbftest::writeFile(path, bytes);
    plat::dbf::Table t;
    ASSERT_TRUE(t.open(path, mode));
    std::string rec;
    t.readRecord(1, rec);
    t.readRecord(uint32_t(n), rec);
    ASSERT_EQ(rec, row(n));
    ASSERT_EQ(::truncate(path.c_str(), off_t(cut)), 0);
    for (int k : {1, kept / 2, kept}) {
      t.readRecord(uint32_t(k), rec);
      EXPECT_EQ(rec, row(k));
    }
    for (int k : {kept + 1, kept + 2, 2000, n}) {
      try {
        t.readRecord(uint32_t(k), rec);
        ADD_FAILURE() << "row " << k << " read past the end of the file";
      } catch (const plat::Error& e) {
        EXPECT_EQ(e.info().genCode, plat::EG_CORRUPTION) << "row " << k;
      }
    }
    dbftest::writeFile(path, bytes);
    for (int k : {kept + 1, n}) {
      t.readRecord(uint32_t(k), rec);
      EXPECT_EQ(rec, row(k));
    }
  }
}

// The table reads guard themselves against SIGBUS; any other SIGBUS, sent or a fault of the
// program's own, still reaches the handler the program had.
TEST(Damage, OtherBusErrorsReachTheHandlerThatWasThere) {
  dbftest::ScratchDir dir;
  const std::string path = dir.file("ANY.DBF");
  dbftest::writeFile(path, goodTable());
  const std::string other = dir.file("OTHER.BIN");
  dbftest::writeFile(other, std::string(8192, 'x'));
  for (bool fault : {false, true}) {
    SCOPED_TRACE(fault ? "fault" : "sent");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      struct sigaction sa {};
      sa.sa_handler = [](int) { ::_exit(42); };
      sigemptyset(&sa.sa_mask);
      ::sigaction(SIGBUS, &sa, nullptr);
      plat::dbf::Table t;
      std::string rec;
      if (!t.open(path, OpenMode::Shared)) ::_exit(1);
      t.readRecord(1, rec);
      if (!fault) ::raise(SIGBUS);
      int fd = ::open(other.c_str(), O_RDWR);
      auto* m = static_cast<volatile char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
      if (m == MAP_FAILED || ::ftruncate(fd, 0) != 0) ::_exit(2);
      char c = m[4096];
      ::_exit(c == 'x' ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 42);
  }
}

TEST(Damage, NotAFileIsAnOpenError) {
  dbftest::ScratchDir dir;
  plat::dbf::Table t;
  EXPECT_FALSE(t.open(dir.path().string(), OpenMode::ReadOnly, "DIR"));
  EXPECT_EQ(t.lastError().genCode, plat::EG_OPEN);
}

}  // namespace

namespace {

// Random byte damage to the header of the fixture: every result either parses into a structure
// consistent with the file or is refused as damaged; nothing crashes or reads out of bounds.
TEST(Damage, RandomHeaderDamageIsParsedOrRefused) {
  const std::string good = goodTable();
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string b = good;
    int hits = 1 + int(next() % 4);
    for (int k = 0; k < hits; ++k) b[next() % 97] = char(next() & 0xFF);
    if (next() % 8 == 0) b.resize(next() % b.size());
    try {
      plat::dbf::Header h = plat::dbf::parseHeader(b, b.size(), "R.DBF");
      uint64_t end = uint64_t(h.headerLength) + uint64_t(h.recCount) * h.recordLength;
      ASSERT_LE(end, b.size());
      ASSERT_FALSE(h.fields.empty());
      for (const auto& f : h.fields) ASSERT_LE(uint32_t(f.offset + f.width), h.recordLength);
    } catch (const plat::Error& e) {
      ASSERT_EQ(e.info().genCode, plat::EG_CORRUPTION);
      ++refused;
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
