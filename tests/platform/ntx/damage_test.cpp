// tests/platform/ntx/damage_test.cpp: damaged index files give the "damaged index" error (or a
// checker report), never a crash or a hang.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/ntx/ntx.hpp"
#include "tmpdir.hpp"

using namespace plat::ntx;
using ntxtest::TempDir;

namespace {

// Reads raw bytes through stream buffer iterators, so whitespace is not skipped. A file that
// cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> readBytes(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
// Truncates first, so a test can write each damaged copy over the last one under the same name
// with no old tail left behind.
void writeBytes(const std::string& f, const std::vector<unsigned char>& b) {
  std::ofstream out(f, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
// Little-endian read at byte offset o. The top byte is widened to unsigned before its shift,
// because a value of 128 or more shifted by 24 would not fit an int. There is no bounds check: o +
// 3 must lie inside b.
uint32_t rd32(const std::vector<unsigned char>& b, size_t o) {
  return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (uint32_t(b[o + 3]) << 24);
}
// The inverse of rd32: overwrites four existing bytes, lowest first, and never grows b.
void wr32(std::vector<unsigned char>& b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = static_cast<unsigned char>(v >> (8 * i));
}

// 7 and 5003 share no factor, so records 1 to 5000 get distinct keys in scattered order: record 1
// gives 7, record 2 gives 14, record 715 gives 5005 % 5003 = 2. Numbers 5003 apart give the same
// key.
std::string key12(uint32_t i) {
  std::string s = encodeNumber(i * 7 % 5003, 11, 0);
  return s;
}

// A three-level index of 5000 entries with 12-byte keys.
std::string makeGood(const TempDir& tmp) {
  std::vector<Entry> es;
  for (uint32_t r = 1; r <= 5000; ++r) es.push_back({key12(r), r});
  std::string f = tmp.path("good.ntx");
  // The returned index is a temporary that is destroyed at the end of this statement, so callers
  // read the file with no handle left open on it.
  Index::build(f, {"K", 12, 0, KeyType::Numeric}, es);
  return f;
}

// Runs every kind of operation; each either works or throws plat::Error.
void exercise(const std::string& file, uint64_t* errors) {
  // Only plat::Error is caught and counted; another exception type escapes and fails the test.
  // Each step has its own guard, so one refused operation does not keep the later ones from
  // running.
  auto guard = [&](auto&& f) {
    try {
      f();
    } catch (const plat::Error& e) {
      ++*errors;
    }
  };
  std::optional<Index> ix;
  guard([&] { ix.emplace(Index::open(file, OpenMode::Exclusive, "C:\\DATA\\X.NTX")); });
  // A refused open has already been counted, and there is nothing left to operate on.
  if (!ix) return;
  guard([&] { check(*ix); });
  guard([&] {
    Cursor c(*ix);
    long n = 0;
    // The bound turns an endless walk into a failure: the sound file has 5000 entries. ASSERT_LT
    // returns only from this lambda, so the caller has to look for the fatal failure itself.
    for (bool ok = c.first(); ok; ok = c.next()) ASSERT_LT(++n, 200000) << "forward walk does not end";
  });
  guard([&] {
    Cursor c(*ix);
    long n = 0;
    for (bool ok = c.last(); ok; ok = c.prev()) ASSERT_LT(++n, 200000) << "backward walk does not end";
  });
  for (uint32_t r : {1u, 77u, 2500u, 4999u}) {
    guard([&] { Cursor c(*ix); c.seek(key12(r).substr(0, 6), true); c.prev(); });
    guard([&] { Cursor c(*ix); c.seek(key12(r), false, true); });
  }
  // Changes come after the walks and seeks, so those meet the damage as it was written to the
  // file.
  guard([&] { for (uint32_t r = 1; r < 300; ++r) ix->remove(key12(r), r); });
  // These keys repeat ones built earlier under other record numbers: 6000 * 7 % 5003 = 1976, which
  // is also the key of record 997. The inserts therefore land among existing entries.
  guard([&] { for (uint32_t r = 6000; r < 6300; ++r) ix->insert(key12(r), r); });
}

}  // namespace

TEST(NtxDamage, NotAnIndexFile) {
  TempDir tmp;
  struct Case { const char* name; std::vector<unsigned char> bytes; } cases[] = {
      {"empty", {}},
      {"short", std::vector<unsigned char>(100, 6)},
      {"zeros", std::vector<unsigned char>(4096, 0)},
      {"text", std::vector<unsigned char>(3000, 'A')},
  };
  for (const Case& c : cases) {
    std::string f = tmp.path(std::string(c.name) + ".ntx");
    writeBytes(f, c.bytes);
    try {
      Index::open(f, OpenMode::Shared, "C:\\DATA\\BAD.NTX");
      ADD_FAILURE() << c.name;
    } catch (const plat::Error& e) {
      EXPECT_EQ(e.info().genCode, plat::EG_CORRUPTION) << c.name;
      // The error must carry the display name passed to open, not the path of the file on disk.
      EXPECT_EQ(e.info().fileName, "C:\\DATA\\BAD.NTX");
    }
    EXPECT_FALSE(checkFile(f).ok);
  }
}

TEST(NtxDamage, BadHeaderFields) {
  TempDir tmp;
  std::string good = makeGood(tmp);
  const auto bytes = readBytes(good);
  // Each case gives a byte offset in the header and the little-endian value to put there; width
  // keeps the neighbouring fields intact. Key size 300, for example, writes 0x2C at offset 14 and
  // 0x01 at 15.
  struct Case { const char* what; size_t off; uint32_t value; int width; } cases[] = {
      {"root outside the file", 4, 0x40000000, 4},
      {"root inside a page", 4, 1500, 4},
      {"root at the header", 4, 0, 4},
      {"free list outside", 8, 0x7FFFFC00, 4},
      {"key size 0", 14, 0, 2},
      {"key size 300", 14, 300, 2},
      {"item size", 12, 99, 2},
      {"max items", 18, 46, 2},
      {"signature", 0, 7, 2},
      {"marker", 1000, 0, 1},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so exactly one field is wrong and a refusal can only come from
    // that field.
    auto b = bytes;
    for (int i = 0; i < c.width; ++i) b[c.off + i] = static_cast<unsigned char>(c.value >> (8 * i));
    std::string f = tmp.path("h.ntx");
    writeBytes(f, b);
    try {
      Index::open(f, OpenMode::Shared);
      ADD_FAILURE() << c.what;
    } catch (const plat::Error& e) {
      EXPECT_EQ(e.info().genCode, plat::EG_CORRUPTION) << c.what;
    }
  }
}

TEST(NtxDamage, BadPagePointers) {
  TempDir tmp;
  std::string good = makeGood(tmp);
  const auto bytes = readBytes(good);
  const uint32_t root = rd32(bytes, 4);
  // The 16-bit value two bytes into a page is the offset of item 0, counted from the start of that
  // page. An item begins with its 4-byte child pointer, which is what child0 reads.
  const size_t firstItem = root + (bytes[root + 2] | (bytes[root + 3] << 8));  // item 0 of the root
  const uint32_t child0 = rd32(bytes, firstItem);
  ASSERT_NE(child0, 0u) << "the root must be a branch page";
  struct Case { const char* what; size_t at; uint32_t value; } cases[] = {
      {"child outside the file", firstItem, 0x00FFFC00},
      {"child not on a page boundary", firstItem, child0 + 10},
      {"child is the header", firstItem, 0},
      {"child is the root (cycle)", firstItem, root},
      {"grandchild is the root (cycle)", child0 + (bytes[child0 + 2] | (bytes[child0 + 3] << 8)), root},
      {"child is its own parent's sibling level", firstItem, rd32(bytes, root + (bytes[root + 4] | (bytes[root + 5] << 8)))},
      {"item offset past the page", root + 2, 1020},
      {"count above the maximum", root, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = bytes;
    // The count and the item offset are 16-bit fields side by side. Writing four bytes would
    // damage the next field too, so only two are written: 1020 becomes 0xFC, 0x03.
    if (c.at == root + 2 || c.at == root) {
      b[c.at] = static_cast<unsigned char>(c.value);
      b[c.at + 1] = static_cast<unsigned char>(c.value >> 8);
    } else {
      wr32(b, c.at, c.value);
    }
    std::string f = tmp.path("p.ntx");
    writeBytes(f, b);
    EXPECT_FALSE(checkFile(f).ok);
    // The open (which walks the left edge of the tree) or the walks refuse the file.
    int errors = 0;
    // Each pass opens the file anew, so the second shows that the refusal repeats and does not
    // depend on state kept by the first handle. A pass adds at most one error, since the first
    // throw leaves the try block.
    for (int pass = 0; pass < 2; ++pass) {
      try {
        Index ix = Index::open(f, OpenMode::Exclusive, "C:\\DATA\\P.NTX");
        Cursor cur(ix);
        long n = 0;
        for (bool ok = cur.first(); ok; ok = cur.next()) ASSERT_LT(++n, 100000);
        // n runs on from the forward walk, hence the higher bound; a sound file would end at
        // 10000.
        for (bool ok = cur.last(); ok; ok = cur.prev()) ASSERT_LT(++n, 200000);
      } catch (const plat::Error& e) {
        EXPECT_EQ(e.info().genCode, plat::EG_CORRUPTION);
        EXPECT_EQ(e.info().fileName, "C:\\DATA\\P.NTX");
        ++errors;
      }
    }
    // In the sibling case items 0 and 1 of the root point to the same child. That is a valid page
    // at the right depth, so a walk may finish without an error; only the checker is required to
    // object.
    if (std::string(c.what).find("sibling") == std::string::npos) {
      EXPECT_EQ(errors, 2);
    }
  }
}

TEST(NtxDamage, FreeListCycleIsNoHang) {
  TempDir tmp;
  std::string f = tmp.path("free.ntx");
  {
    Index ix = Index::create(f, {"K", 12, 0, KeyType::Numeric});
    for (uint32_t r = 1; r <= 3000; ++r) ix.insert(key12(r), r);
    for (uint32_t r = 1; r <= 2500; ++r) ix.remove(key12(r), r);
    CheckReport rep = check(ix);
    ASSERT_TRUE(rep.ok);
    // The damage below needs a first and a second page on the free list.
    ASSERT_GT(rep.freePages, 2u);
  }
  auto b = readBytes(f);
  // The header holds the first free page at offset 8, and a free page holds the next one in its
  // first four bytes.
  uint32_t head = rd32(b, 8);
  uint32_t next = rd32(b, head);
  wr32(b, next, head);  // the second free page points back to the first
  writeBytes(f, b);
  EXPECT_FALSE(checkFile(f).ok);
  Index ix = Index::open(f, OpenMode::Exclusive);
  try {
    // Putting the removed entries back needs new pages. Once both pages of the loop are taken, the
    // list offers the first again while it is in use, and that must raise the error.
    for (uint32_t r = 1; r <= 3000; ++r) ix.insert(key12(r), r);
    ADD_FAILURE() << "the reused free page went unnoticed";
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_CORRUPTION);
  }
}

TEST(NtxDamage, RandomPageBytes) {
  TempDir tmp;
  std::string good = makeGood(tmp);
  const auto bytes = readBytes(good);
  const size_t pages = bytes.size() / 1024;
  std::mt19937 g(777);
  uint64_t errors = 0;
  std::string f = tmp.path("fuzz.ntx");
  // exercise reports an endless walk as a fatal failure without stopping this loop, so the
  // condition checks for one.
  for (int iter = 0; iter < 300 && !testing::Test::HasFatalFailure(); ++iter) {
    auto b = bytes;
    int flips = std::uniform_int_distribution<int>(1, 8)(g);
    for (int i = 0; i < flips; ++i) {
      // Page 0, the header, can be hit only in every tenth round. A damaged header tends to be
      // refused at open, which would leave the tree operations untried.
      size_t page = std::uniform_int_distribution<size_t>(iter % 10 == 0 ? 0 : 1, pages - 1)(g);
      // Mostly the count, the offset table and the first item slots, where pointers live.
      size_t within = std::uniform_int_distribution<int>(0, 3)(g) ? std::uniform_int_distribution<size_t>(0, 140)(g)
                                                                   : std::uniform_int_distribution<size_t>(0, 1023)(g);
      b[page * 1024 + within] = static_cast<unsigned char>(g());
    }
    writeBytes(f, b);
    exercise(f, &errors);
  }
  // A random byte may equal the old one or fall where nothing reads it, so no single round has to
  // fail; only the total is checked.
  EXPECT_GT(errors, 0u);
}

// A shared open whose file is cut short under it (another program's doing): the next seek reads
// the header afresh and reports the damage, never a crash or a seek in pages that are gone.
TEST(NtxDamage, FileCutUnderASharedOpen) {
  // Each length is below one 1024-byte page, so the header itself is incomplete.
  for (off_t cut : {off_t(0), off_t(512), off_t(1000)}) {
    TempDir tmp;
    const std::string file = tmp.path("cut.ntx");
    { Index::create(file, {"K", 4, 0, KeyType::Numeric}); }
    Index a = Index::open(file, OpenMode::Shared);
    for (uint32_t r = 1; r <= 300; ++r) a.insert(encodeNumber(r, 3, 0), r);
    Index b = Index::open(file, OpenMode::Shared);
    Cursor c(b);
    // This seek succeeds before the cut, so the handle has already worked with the whole file when
    // the next seek must notice the loss.
    ASSERT_TRUE(c.seek(encodeNumber(50, 3, 0))) << cut;
    ASSERT_EQ(truncate(file.c_str(), cut), 0);
    try {
      c.seek(encodeNumber(60, 3, 0));
      ADD_FAILURE() << "seek in a file cut to " << cut << " bytes";
    } catch (const plat::Error& e) {
      EXPECT_EQ(e.info().genCode, plat::EG_CORRUPTION) << cut;
    }
  }
}
