// tests/platform/ntx/build_test.cpp: the bounded-memory index build. Files built with every memory
// budget (all in memory, a few runs, a run per entry with many merge passes, spilled upper levels)
// are byte for byte the file the bulk build wrote before it streamed, for seeded inputs of several
// key sizes with repeated keys and repeated entries; they pass the checker; the build leaves no
// temporary file behind, whether it ends, fails or is abandoned.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/ntx/ntx.hpp"
#include "tests/platform/ntx/model.hpp"
#include "tests/platform/ntx/tmpdir.hpp"

namespace {

using namespace plat::ntx;
using ntxtest::Model;
using ntxtest::TempDir;
namespace fsys = std::filesystem;

// Seeded entries: keys of a few byte values (high ones too, which sort above the low ones) and
// lengths, blank-padded, so that many keys repeat; record numbers drawn at random, so equal keys
// come in any record order; about one entry in ten an exact copy of an earlier one.
std::vector<Entry> seeded(int k, size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  static const char kBytes[] = {'A', 'B', 'z', '\x80', '\xFF'};
  std::vector<Entry> es;
  es.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (!es.empty() && g() % 10 == 0) {
      es.push_back(es[g() % es.size()]);
      continue;
    }
    std::string key(static_cast<size_t>(k), ' ');
    const size_t len = g() % (static_cast<size_t>(k) + 1);
    for (size_t j = 0; j < len; ++j) key[j] = kBytes[g() % 5];
    es.push_back({key, static_cast<uint32_t>(g() % (2 * n + 1) + 1)});
  }
  return es;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// FNV-1a, 64 bits.
uint64_t digest(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

struct Case {
  int keySize;
  size_t entries;
  uint32_t seed;
};

// Key sizes from the smallest to the largest page fill (44 down to 2 entries a page), entry
// counts from none to trees of several levels.
const Case kCases[] = {
    {1, 0, 1},      {1, 1, 2},      {1, 500, 3},    {8, 45, 4},     {8, 3000, 5},   {12, 44, 6},
    {12, 2000, 7},  {12, 20000, 8}, {101, 7, 9},    {101, 1500, 10}, {255, 3, 11},  {256, 1, 12},
    {256, 2, 13},   {256, 3, 14},   {256, 4000, 15},
};

// The digests of the files the in-memory bulk build wrote for the cases above.
const uint64_t kDigests[] = {
    0xfe4e3b73262da906ull, 0x1f9f08a1616f9222ull, 0x865603fc85a32ea8ull, 0x345140e51ec41898ull,
    0xe10fe28bd1d6d267ull, 0xf83d34db2cf081b4ull, 0xbf84662bb09dce81ull, 0xbee90e3b71b46364ull,
    0x24f4aee755e9f37dull, 0xdf6d1810ac220d04ull, 0xce3eca8a8573714aull, 0xa35c6019d518ea22ull,
    0xb5aa739b5d051177ull, 0x9ba9f15192367be9ull, 0x3a2f2ddbe9296b43ull,
};
static_assert(std::size(kDigests) == std::size(kCases));

std::vector<std::string> listing(const TempDir& tmp) {
  std::vector<std::string> names;
  for (const auto& e : fsys::directory_iterator(tmp.path(""))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

size_t openDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fsys::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(NtxStreamBuild, EveryBudgetWritesTheSameFile) {
  // Budgets: everything in memory; a few hundred bytes (many runs, several merge passes, upper
  // levels spilled); one entry a run (two-way merges, one-record buffers).
  TempDir tmp;
  const size_t fds = openDescriptors();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE("key size " + std::to_string(c.keySize) + ", " + std::to_string(c.entries) + " entries");
    const IndexSpec spec{"KEY", c.keySize, 0, KeyType::Char};
    const std::vector<Entry> es = seeded(c.keySize, c.entries, c.seed);
    std::vector<Entry> want = es;
    std::sort(want.begin(), want.end(), [](const Entry& a, const Entry& b) {
      return Model::bytesLess(a.key, b.key) || (a.key == b.key && a.recno < b.recno);
    });
    want.erase(std::unique(want.begin(), want.end()), want.end());

    const std::string whole = tmp.path("whole.ntx");
    {
      Index ix = Index::build(whole, spec, es);
      EXPECT_TRUE(ix.entries() == want);
      CheckReport rep = check(ix);
      EXPECT_TRUE(rep.ok) << (rep.problems.empty() ? "" : rep.problems[0]);
      EXPECT_EQ(rep.entries, want.size());
    }
    const std::string bytes = fileBytes(whole);
    EXPECT_EQ(digest(bytes), kDigests[i]);
    for (size_t budget : {size_t(1) << 30, size_t(700), size_t(1)}) {
      if (budget == 1 && c.entries > 5000) continue;  // a system call an entry: slow, nothing new
      SCOPED_TRACE("budget " + std::to_string(budget));
      const std::string f = tmp.path("stream.ntx");
      {
        IndexBuilder b(f, spec, OpenMode::Exclusive, {}, budget);
        for (const Entry& e : es) b.add(e.key, e.recno);
        Index ix = b.finish();
        EXPECT_EQ(check(ix).ok, true);
      }
      EXPECT_TRUE(fileBytes(f) == bytes);
      EXPECT_EQ(listing(tmp), (std::vector<std::string>{"stream.ntx", "whole.ntx"}));
      fsys::remove(f);
    }
    fsys::remove(whole);
  }
  EXPECT_EQ(openDescriptors(), fds);
}

TEST(NtxStreamBuild, AbandonedOrFailedBuildLeavesNoTemporaryFile) {
  TempDir tmp;
  const size_t fds = openDescriptors();
  const std::vector<Entry> es = seeded(40, 3000, 77);
  {
    // Spilled runs, then the builder dropped without finishing: the old index stays as it was.
    { Index::build(tmp.path("a.ntx"), {"KEY", 40, 0, KeyType::Char}, {{std::string(40, 'x'), 5}}); }
    const std::string before = fileBytes(tmp.path("a.ntx"));
    {
      IndexBuilder b(tmp.path("a.ntx"), {"KEY", 40, 0, KeyType::Char}, OpenMode::Exclusive, {}, 2000);
      for (const Entry& e : es) b.add(e.key, e.recno);
    }
    EXPECT_TRUE(fileBytes(tmp.path("a.ntx")) == before);
  }
  {
    // A key of the wrong size after spills.
    IndexBuilder b(tmp.path("b.ntx"), {"KEY", 40, 0, KeyType::Char}, OpenMode::Exclusive, {}, 2000);
    for (const Entry& e : es) b.add(e.key, e.recno);
    EXPECT_THROW(b.add("short", 1), plat::Error);
  }
  EXPECT_EQ(listing(tmp), (std::vector<std::string>{"a.ntx", "b.ntx"}));
  EXPECT_EQ(openDescriptors(), fds);
  // A builder is used once.
  IndexBuilder b(tmp.path("c.ntx"), {"KEY", 4, 0, KeyType::Char});
  b.add("ABCD", 1);
  Index ix = b.finish();
  EXPECT_EQ(ix.entries().size(), 1u);
  EXPECT_THROW(b.add("ABCD", 2), plat::Error);
  EXPECT_THROW(b.finish(), plat::Error);
}

}  // namespace
