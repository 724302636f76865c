// tests/platform/ntx/index_test.cpp: the model test (inserts, key changes, deletions against an
// ordered model, with the checker, reopening and a bulk build) and the behaviour of opens, locks,
// cursors and the change counter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "model.hpp"
#include "platform/core/error.hpp"
#include "platform/ntx/internal.hpp"
#include "platform/ntx/ntx.hpp"
#include "platform/text/literal.hpp"
#include "tmpdir.hpp"

using namespace plat::ntx;
using ntxtest::Model;
using ntxtest::TempDir;

namespace {

struct KeyKind {
  const char* name;
  KeyType type;
  int keySize;
  int dec;
  std::string (*make)(std::mt19937&);
};

std::string makeChar(std::mt19937& g) {
  // Few distinct letters, CP866 bytes above 0x80 among them, so keys share prefixes and repeat.
  static const std::string letters = std::string("ABЁЯяz "_cp);
  std::string s;
  int len = std::uniform_int_distribution<int>(1, 6)(g);
  for (int i = 0; i < len; ++i) s += letters[std::uniform_int_distribution<size_t>(0, letters.size() - 1)(g)];
  return encodeChar(s, 10);
}
std::string makeNum(std::mt19937& g) {
  double v = std::uniform_int_distribution<int>(-40000, 400000)(g) / 4.0;  // -10000 .. 100000
  return encodeNumber(v, 8, 2);
}
std::string makeDate(std::mt19937& g) {
  if (std::uniform_int_distribution<int>(0, 30)(g) == 0) return encodeDate(plat::Date());
  return encodeDate(plat::Date::fromYmd(2020, 1, 1) + std::uniform_int_distribution<int>(0, 2000)(g));
}

// A composite key as the dictionary builds them: a short text, a number and a date.
std::string makeMixed(std::mt19937& g) {
  double v = std::uniform_int_distribution<int>(-300, 300)(g) / 10.0;
  return makeChar(g).substr(0, 3) + encodeNumber(v, 5, 1) + makeDate(g);
}

const KeyKind kKinds[] = {
    {"C", KeyType::Char, 10, 0, makeChar},
    {"N", KeyType::Numeric, 9, 2, makeNum},
    {"D", KeyType::Date, 8, 0, makeDate},
    {"CND", KeyType::Char, 17, 0, makeMixed},
};

// A sought text: a key cut short, a whole key, a key with a byte more, a random byte string.
std::string makeSought(std::mt19937& g, const KeyKind& kind, const Model& md) {
  int how = std::uniform_int_distribution<int>(0, 4)(g);
  std::string k = kind.make(g);
  if (how == 0 && !md.m.empty()) {
    auto it = md.m.begin();
    std::advance(it, std::uniform_int_distribution<size_t>(0, md.m.size() - 1)(g));
    k = it->first;
  }
  switch (how) {
    case 0:
    case 1: return k.substr(0, std::uniform_int_distribution<size_t>(1, k.size())(g));
    case 2: return k;
    case 3: return k + "A";
    default: {
      std::string r(std::uniform_int_distribution<size_t>(1, 3)(g), ' ');
      for (char& c : r) c = static_cast<char>(std::uniform_int_distribution<int>(0x20, 0xFF)(g));
      return r;
    }
  }
}

void verify(Index& ix, const Model& md, const std::vector<std::string>& keyOf, std::mt19937& g,
            const KeyKind& kind) {
  CheckOptions opt;
  opt.recordCount = static_cast<uint32_t>(keyOf.size() - 1);
  opt.expectedKey = [&](uint32_t r) -> std::optional<std::string> {
    if (keyOf[r].empty()) return std::nullopt;
    return keyOf[r];
  };
  CheckReport rep = check(ix, opt);
  ASSERT_TRUE(rep.ok) << (rep.problems.empty() ? "" : rep.problems[0]);
  ASSERT_EQ(rep.entries, md.m.size());
  for (int i = 0; i < 1000; ++i) {
    ntxtest::probe(ix, md, makeSought(g, kind, md));
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

class NtxModel : public testing::TestWithParam<KeyKind> {};

TEST_P(NtxModel, RandomOperationsAgreeWithModel) {
  const KeyKind& kind = GetParam();
  TempDir tmp;
  const std::string file = tmp.path("model.ntx");
  std::mt19937 g(12345);
  IndexSpec spec{"KEY", kind.keySize, kind.dec, kind.type};
  std::optional<Index> ix(Index::create(file, spec));
  Model md;
  const uint32_t records = 10000;
  std::vector<std::string> keyOf(records + 1);  // "" = no entry
  int ops = 0;
  bool shared = false;
  auto afterOp = [&] {
    if (++ops % 1000) return;
    SCOPED_TRACE(ops);
    verify(*ix, md, keyOf, g, kind);
    // Close and reopen, alternating shared and exclusive opens.
    ix.reset();
    shared = !shared;
    ix.emplace(Index::open(file, shared ? OpenMode::Shared : OpenMode::Exclusive));
    verify(*ix, md, keyOf, g, kind);
  };
  for (uint32_t r = 1; r <= records && !HasFatalFailure(); ++r) {
    keyOf[r] = kind.make(g);
    ix->insert(keyOf[r], r);
    md.insert(keyOf[r], r);
    afterOp();
  }
  for (int i = 0; i < 3000 && !HasFatalFailure(); ++i) {
    uint32_t r = std::uniform_int_distribution<uint32_t>(1, records)(g);
    std::string nk = kind.make(g);
    EXPECT_TRUE(ix->replace(keyOf[r], nk, r));
    md.remove(keyOf[r], r);
    md.insert(nk, r);
    keyOf[r] = nk;
    afterOp();
  }
  std::vector<uint32_t> live;
  for (uint32_t r = 1; r <= records; ++r) live.push_back(r);
  std::shuffle(live.begin(), live.end(), g);
  for (int i = 0; i < 2000 && !HasFatalFailure(); ++i) {
    uint32_t r = live[i];
    EXPECT_TRUE(ix->remove(keyOf[r], r));
    EXPECT_FALSE(ix->remove(keyOf[r], r));
    md.remove(keyOf[r], r);
    keyOf[r].clear();
    afterOp();
  }
  if (HasFatalFailure()) return;
  // The bulk build of the same entries gives the same in-order sequence.
  std::vector<Entry> inc = ix->entries();
  std::vector<Entry> shuffled = inc;
  std::shuffle(shuffled.begin(), shuffled.end(), g);
  Index bulk = Index::build(tmp.path("bulk.ntx"), spec, shuffled);
  EXPECT_TRUE(bulk.entries() == inc);
  CheckReport rep = check(bulk);
  EXPECT_TRUE(rep.ok) << (rep.problems.empty() ? "" : rep.problems[0]);
  ASSERT_EQ(inc.size(), md.m.size());
  auto it = md.m.begin();
  for (const Entry& e : inc) {
    EXPECT_EQ(e.key, it->first);
    EXPECT_EQ(e.recno, it->second);
    ++it;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NtxModel, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<KeyKind>& i) { return std::string(i.param.name); });

TEST(NtxBuild, BulkBuildsOfEverySizeAreValidTrees) {
  // Sizes around page boundaries, for the smallest and largest pages.
  TempDir tmp;
  for (int k : {1, 12, 101, 256}) {
    int m = maxItemsFor(k);
    for (int n : {0, 1, m - 1, m, m + 1, 2 * m + 1, 2 * m + 2, (m + 1) * (m + 1) + 3, 3000}) {
      SCOPED_TRACE(std::to_string(k) + "/" + std::to_string(n));
      std::vector<Entry> es;
      for (int i = 0; i < n; ++i) es.push_back({std::string(static_cast<size_t>(k), static_cast<char>('a' + i % 7)), uint32_t(n - i)});
      Index ix = Index::build(tmp.path("b.ntx"), {"K", k, 0, KeyType::Char}, es);
      CheckReport rep = check(ix);
      EXPECT_TRUE(rep.ok) << (rep.problems.empty() ? "" : rep.problems[0]);
      EXPECT_EQ(rep.entries, static_cast<uint64_t>(n));
      // Inserting and removing everything again keeps the tree valid and frees all pages but one.
      for (const Entry& e : es) EXPECT_TRUE(ix.remove(e.key, e.recno));
      rep = check(ix);
      EXPECT_TRUE(rep.ok) << (rep.problems.empty() ? "" : rep.problems[0]);
      EXPECT_EQ(rep.entries, 0u);
      EXPECT_EQ(rep.pages, 1u);
      for (const Entry& e : es) ix.insert(e.key, e.recno);
      rep = check(ix);
      EXPECT_TRUE(rep.ok) << (rep.problems.empty() ? "" : rep.problems[0]);
      EXPECT_EQ(rep.entries, static_cast<uint64_t>(n));
    }
  }
}

TEST(NtxIndex, HeaderLayout) {
  TempDir tmp;
  const std::string file = tmp.path("h.ntx");
  { Index::create(file, {"STR(NPP,4)+DTOS(D)", 12, 0, KeyType::Char}); }
  FILE* f = fopen(file.c_str(), "rb");
  ASSERT_TRUE(f);
  unsigned char h[2048];
  ASSERT_EQ(fread(h, 1, 2048, f), 2048u);
  fclose(f);
  auto u16 = [&](int o) { return h[o] | (h[o + 1] << 8); };
  EXPECT_EQ(u16(0), 6);
  EXPECT_EQ(h[4] | (h[5] << 8) | (h[6] << 16) | (h[7] << 24), 1024);  // root
  EXPECT_EQ(u16(8), 0);                                              // no free page
  EXPECT_EQ(u16(12), 20);
  EXPECT_EQ(u16(14), 12);
  EXPECT_EQ(u16(16), 0);
  EXPECT_EQ(u16(18), 44);
  EXPECT_EQ(u16(20), 22);
  EXPECT_STREQ(reinterpret_cast<char*>(h + 22), "STR(NPP,4)+DTOS(D)");
  EXPECT_EQ(h[278], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 1000), 6), "XNTXv1");
  EXPECT_EQ(h[1006], 'C');
  EXPECT_EQ(u16(1024), 0);  // empty root leaf
  Index ix = Index::open(file, OpenMode::Shared);
  EXPECT_EQ(ix.info().expression, "STR(NPP,4)+DTOS(D)");
  EXPECT_EQ(ix.info().keySize, 12);
  EXPECT_EQ(ix.info().maxItems, 44);
}

TEST(NtxIndex, BadKeysAndSpecs) {
  TempDir tmp;
  for (int bad : {0, 257, 300}) {
    try {
      Index::create(tmp.path("x.ntx"), {"K", bad, 0, KeyType::Char});
      ADD_FAILURE() << bad;
    } catch (const plat::Error& e) {
      EXPECT_EQ(e.info().description, std::string("Некорректное выражение"_cp));
    }
  }
  Index ix = Index::create(tmp.path("k.ntx"), {"K", 4, 0, KeyType::Char});
  EXPECT_THROW(ix.insert("ABC", 1), plat::Error);
  EXPECT_THROW(ix.insert(std::string(257, 'A'), 1), plat::Error);
  EXPECT_THROW(Index::build(tmp.path("k2.ntx"), {"K", 4, 0, KeyType::Char}, {{"TOO LONG", 1}}), plat::Error);
  ix.insert("ABCD", 1);
  ix.insert("ABCD", 1);  // already there: nothing added
  EXPECT_EQ(ix.entries().size(), 1u);
  Cursor c(ix);
  EXPECT_FALSE(c.seek("ABCDE"));         // longer than the key never matches
  EXPECT_FALSE(c.seek("ABCDE", true));   // and sorts after the key it begins with
  EXPECT_TRUE(c.eof());
  EXPECT_TRUE(c.seek(""));               // the empty text begins every key
}

TEST(NtxIndex, CursorEnds) {
  TempDir tmp;
  Index ix = Index::create(tmp.path("c.ntx"), {"K", 2, 0, KeyType::Char});
  Cursor c(ix);
  EXPECT_FALSE(c.first());
  EXPECT_TRUE(c.eof());
  EXPECT_FALSE(c.prev());
  EXPECT_TRUE(c.bof());
  EXPECT_TRUE(c.eof());
  for (uint32_t r = 1; r <= 500; ++r) ix.insert(r % 2 ? "AA" : "BB", r);
  ASSERT_TRUE(c.first());
  EXPECT_EQ(c.recno(), 1u);
  EXPECT_FALSE(c.prev());
  EXPECT_TRUE(c.bof());
  EXPECT_TRUE(c.onEntry());
  EXPECT_EQ(c.recno(), 1u);
  EXPECT_TRUE(c.next());
  EXPECT_FALSE(c.bof());
  EXPECT_EQ(c.recno(), 3u);
  ASSERT_TRUE(c.last());
  EXPECT_EQ(c.recno(), 500u);
  EXPECT_FALSE(c.next());
  EXPECT_TRUE(c.eof());
  EXPECT_FALSE(c.next());
  EXPECT_TRUE(c.prev());  // from EOF to the last entry
  EXPECT_EQ(c.recno(), 500u);
  // Walks forward and back visit every entry once.
  int n = 0;
  for (bool ok = c.first(); ok; ok = c.next()) ++n;
  EXPECT_EQ(n, 500);
  n = 0;
  for (bool ok = c.last(); ok; ok = c.prev()) ++n;
  EXPECT_EQ(n, 500);
  EXPECT_TRUE(c.seekEntry("BB", 250));
  EXPECT_FALSE(c.seekEntry("BB", 251));
  EXPECT_EQ(c.recno(), 252u);
}

TEST(NtxIndex, OpenModesExcludeEachOther) {
  TempDir tmp;
  const std::string file = tmp.path("m.ntx");
  { Index::create(file, {"K", 4, 0, KeyType::Char}); }
  {
    Index a = Index::open(file, OpenMode::Shared);
    Index b = Index::open(file, OpenMode::ReadOnly);
    try {
      Index::open(file, OpenMode::Exclusive);
      ADD_FAILURE();
    } catch (const plat::Error& e) {
      EXPECT_EQ(e.info().genCode, plat::EG_OPEN);
      EXPECT_EQ(e.info().osCode, 32);
      EXPECT_TRUE(e.info().canRetry);
    }
    EXPECT_THROW(Index::create(file, {"K", 4, 0, KeyType::Char}), plat::Error);
    try {
      b.insert("ABCD", 1);
      ADD_FAILURE();
    } catch (const plat::Error& e) {
      EXPECT_EQ(e.info().genCode, plat::EG_READONLY);
    }
  }
  Index x = Index::open(file, OpenMode::Exclusive);
  EXPECT_THROW(Index::open(file, OpenMode::Shared), plat::Error);
  try {
    Index::open(tmp.path("missing.ntx"), OpenMode::Shared, "C:\\TMP\\MISSING.NTX");
    ADD_FAILURE();
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_OPEN);
    EXPECT_EQ(e.info().osCode, 2);
    EXPECT_EQ(e.info().fileName, "C:\\TMP\\MISSING.NTX");
  }
}

TEST(NtxIndex, SharedOpensSeeEachOthersChanges) {
  TempDir tmp;
  const std::string file = tmp.path("s.ntx");
  { Index::create(file, {"K", 4, 0, KeyType::Numeric}); }
  Index a = Index::open(file, OpenMode::Shared);
  Index b = Index::open(file, OpenMode::Shared);
  for (uint32_t r = 1; r <= 300; ++r) a.insert(encodeNumber(r, 3, 0), r);
  Cursor cb(b);
  ASSERT_TRUE(cb.seek(encodeNumber(50, 3, 0)));
  EXPECT_EQ(cb.recno(), 50u);
  uint64_t before = b.changeCounter();
  // The other open removes the entry under b's cursor and adds one in front of everything.
  EXPECT_TRUE(a.remove(encodeNumber(50, 3, 0), 50));
  a.insert(encodeNumber(-5, 3, 0), 999);
  ASSERT_TRUE(cb.next());  // lands on the entry after the removed one
  EXPECT_EQ(cb.recno(), 51u);
  EXPECT_GT(b.changeCounter(), before);
  ASSERT_TRUE(cb.first());
  EXPECT_EQ(cb.recno(), 999u);
  // The other side's cursor is re-seeked too when the change came from this open.
  Cursor ca(a);
  ASSERT_TRUE(ca.seek(encodeNumber(60, 3, 0)));
  b.insert(encodeNumber(60, 3, 0), 1000);
  ASSERT_TRUE(ca.next());
  EXPECT_EQ(ca.recno(), 1000u);
  EXPECT_TRUE(check(a).ok);
}

TEST(NtxIndex, LockedIndexTimesOutWithRetryOffered) {
  TempDir tmp;
  const std::string file = tmp.path("l.ntx");
  { Index::create(file, {"K", 3, 0, KeyType::Char}); }
  Index a = Index::open(file, OpenMode::Shared);
  Index b = Index::open(file, OpenMode::Shared);
  int old = setLockTimeoutMs(100);
  {
    auto hold = a.lockWrite();
    a.insert("AAA", 1);
    Cursor c(b);
    try {
      c.seek("AAA");
      ADD_FAILURE();
    } catch (const plat::Error& e) {
      EXPECT_EQ(e.info().genCode, plat::EG_LOCK);
      EXPECT_TRUE(e.info().canRetry);
      EXPECT_EQ(e.info().description, std::string("Индекс заблокирован"_cp));
    }
  }
  {
    auto read = a.lockRead();
    Cursor c(b);
    EXPECT_TRUE(c.seek("AAA"));  // readers share the lock
    EXPECT_THROW(b.insert("BBB", 2), plat::Error);
    EXPECT_THROW(a.insert("BBB", 2), plat::Error);  // a write inside one's own read scope
  }
  b.insert("BBB", 2);
  setLockTimeoutMs(old);
  EXPECT_EQ(a.entries().size(), 2u);
}

TEST(NtxIndex, ReplaceMovesOrAddsTheEntry) {
  TempDir tmp;
  Index ix = Index::create(tmp.path("r.ntx"), {"K", 2, 0, KeyType::Char});
  ix.insert("AA", 1);
  EXPECT_TRUE(ix.replace("AA", "BB", 1));
  EXPECT_FALSE(ix.replace("AA", "CC", 1));  // old entry gone: the new one is added all the same
  EXPECT_TRUE(ix.replace("CC", "CC", 1));   // same key: nothing changes
  EXPECT_FALSE(ix.replace("DD", "DD", 2));  // same key, not there: added
  std::vector<Entry> want = {{"BB", 1}, {"CC", 1}, {"DD", 2}};
  EXPECT_EQ(ix.entries(), want);
}

// The look-up patterns the work areas build on raw keys: a classifier keyed by code (3 bytes) and
// begin date, sought by code + case date with a soft seek and a step back unless found; and the
// bottom of a scope found by a soft seek of the successor key and one step back.
TEST(NtxIndex, DateValidAndScopeBottomPatterns) {
  TempDir tmp;
  Index ix = Index::create(tmp.path("v.ntx"), {"STR(IDPR,3)+DTOS(DATEBEG)", 11, 0, KeyType::Char});
  struct Row { const char* key; uint32_t rec; } rows[] = {
      {"  520240101", 1}, {"  520250301", 2}, {"  720230101", 3}, {" 1220250101", 4}};
  for (const Row& r : rows) ix.insert(r.key, r.rec);
  struct Case { const char* sought; uint32_t rec; bool found; } cases[] = {
      {"  520250315", 2, false},  // the latest row of code 5 that began before the date
      {"  520250301", 2, true},   // a row beginning on the date is used without stepping back
      {"  520240615", 1, false},
      {"  520231231", 0, false},  // before the first row of the table: BOF
      {"  720991231", 3, false},
      {"  620250101", 2, false},  // unknown code: the row reached belongs to another code
      {"99920250101", 4, false},  // after every key: from EOF to the last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sought);
    Cursor cur(ix);
    bool found = cur.seek(c.sought, true);
    EXPECT_EQ(found, c.found);
    if (!found) {
      bool back = cur.prev();
      EXPECT_EQ(back, c.rec != 0);
      if (!back) {
        EXPECT_TRUE(cur.bof());
        continue;
      }
    }
    EXPECT_EQ(cur.recno(), c.rec);
  }
  // Scope "  5": the successor text "  6" sought softly, then one step back.
  Cursor cur(ix);
  cur.seek("  6", true);
  ASSERT_TRUE(cur.prev());
  EXPECT_EQ(cur.recno(), 2u);
  ASSERT_TRUE(cur.seek("  5", false, true));  // the same row by seek-last
  EXPECT_EQ(cur.recno(), 2u);
}

TEST(NtxTool, NtxcheckExitCodes) {
  TempDir tmp;
  std::vector<Entry> es;
  for (uint32_t r = 1; r <= 2000; ++r) es.push_back({encodeNumber(r % 97, 5, 0), r});
  const std::string good = tmp.path("good.ntx"), bad = tmp.path("bad.ntx");
  { Index::build(good, {"N", 6, 0, KeyType::Numeric}, es); }
  { Index::build(bad, {"N", 6, 0, KeyType::Numeric}, es); }
  {
    // Swap two keys of the first leaf: the order breaks.
    FILE* f = fopen(bad.c_str(), "r+b");
    ASSERT_TRUE(f);
    unsigned char pg[1024];
    ASSERT_EQ(fseek(f, 1024, SEEK_SET), 0);
    ASSERT_EQ(fread(pg, 1, 1024, f), 1024u);
    int o0 = pg[2] | (pg[3] << 8), o1 = pg[4] | (pg[5] << 8);
    pg[2] = static_cast<unsigned char>(o1), pg[3] = static_cast<unsigned char>(o1 >> 8);
    pg[4] = static_cast<unsigned char>(o0), pg[5] = static_cast<unsigned char>(o0 >> 8);
    ASSERT_EQ(fseek(f, 1024, SEEK_SET), 0);
    ASSERT_EQ(fwrite(pg, 1, 1024, f), 1024u);
    fclose(f);
  }
  const std::string tool = std::string(RVMO_BINARY_DIR) + "/platform/ntx/tools/ntxcheck";
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), tool);
    pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      int devnull = ::open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      execv(tool.c_str(), argv.data());
      _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  EXPECT_EQ(run({good}), 0);
  EXPECT_EQ(run({good, bad}), 1);
  EXPECT_EQ(run({tmp.path("none.ntx")}), 1);
  EXPECT_EQ(run({}), 2);
  EXPECT_FALSE(checkFile(bad).ok);
}

// ---- shared reads that run on the page cache -------------------------------------------------

namespace {

std::string key8(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "K%07u", v);
  return std::string(b, 8);
}

// An index of the even keys 2..3000, built bottom-up (full pages, three levels).
void buildEven(const std::string& file) {
  std::vector<Entry> even;
  for (uint32_t v = 2; v <= 3000; v += 2) even.push_back({key8(v), v});
  Index::build(file, {"K", 8, 0, KeyType::Char}, even);
}

}  // namespace

// A walk in a read scope that ran on A's cache goes on while another open B inserts every odd key
// (every page splits, the root too), then steps into pages A never read. The rest of the walk is
// the new tree, in order, with nothing lost or doubled: when B commits between two steps, from the
// next step on; when B commits inside a step, at the moment that step first needs a page from the
// file (the step, which had used A's stale pages, starts again under the lock).
TEST(NtxSharedRead, WalkIntoPagesAnotherOpenSplitFollowsTheNewTree) {
  struct Case {
    const char* name;
    bool forward;
    bool atMiss;
  };
  for (const Case& cs : {Case{"forward, between steps", true, false}, Case{"forward, inside a step", true, true},
                         Case{"backward, between steps", false, false},
                         Case{"backward, inside a step", false, true}}) {
    SCOPED_TRACE(cs.name);
    TempDir tmp;
    const std::string file = tmp.path("w.ntx");
    buildEven(file);
    Index a = Index::open(file, OpenMode::Shared);
    Index b = Index::open(file, OpenMode::Shared);
    Cursor c(a);
    auto start = [&] { return cs.forward ? c.first() : c.last(); };
    auto step = [&] { return cs.forward ? c.next() : c.prev(); };
    ASSERT_TRUE(start());  // the pages along one edge, read under the lock
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(step());
    auto scope = a.readScope();
    const uint64_t locks = plat::ntx::detail::indexLockCount();
    ASSERT_TRUE(start());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(step());
    ASSERT_EQ(plat::ntx::detail::indexLockCount(), locks) << "steps over cached pages took a lock";
    const Entry at{c.key(), c.recno()};
    int inserts = 0;
    bool changed = false;
    auto change = [&] {
      changed = true;
      for (uint32_t v = 1; v <= 3001; v += 2, ++inserts) b.insert(key8(v), v);
    };
    if (cs.atMiss) plat::ntx::detail::setMissHook(change);
    else change();
    std::vector<Entry> rest;
    while (step()) rest.push_back({c.key(), c.recno()});
    plat::ntx::detail::setMissHook(nullptr);
    ASSERT_TRUE(changed);
    EXPECT_EQ(plat::ntx::detail::indexLockCount() - locks, uint64_t(inserts) + 1)
        << "A locks once, at its first step that needs the lock, and keeps the lock";

    // The new tree in walk order; the walk from `at` is the old entries up to the first odd key,
    // then the new tree from the entry before it on.
    std::vector<Entry> tree = b.entries();
    if (!cs.forward) std::reverse(tree.begin(), tree.end());
    ASSERT_EQ(tree.size(), 3001u);
    auto pos = [&](const Entry& e) { return std::find(tree.begin(), tree.end(), e) - tree.begin(); };
    ASSERT_FALSE(rest.empty());
    size_t firstOdd = 0;
    while (firstOdd < rest.size() && rest[firstOdd].recno % 2 == 0) ++firstOdd;
    ASSERT_LT(firstOdd, rest.size()) << "the walk never saw the new keys";
    if (cs.atMiss) EXPECT_GT(firstOdd, 0u) << "the change came before the first page miss";
    else EXPECT_EQ(firstOdd, 0u);
    const Entry& from = firstOdd == 0 ? at : rest[firstOdd - 1];
    std::vector<Entry> newPart(tree.begin() + pos(from) + 1, tree.end());
    EXPECT_EQ(std::vector<Entry>(rest.begin() + firstOdd, rest.end()), newPart);
    for (size_t i = 0; i < firstOdd; ++i) {
      const uint32_t want = cs.forward ? at.recno + 2 * uint32_t(i + 1) : at.recno - 2 * uint32_t(i + 1);
      EXPECT_EQ(rest[i], (Entry{key8(want), want})) << i;
    }
  }
}

// Which shared reads take the index lock: none while the cache is current and holds the pages;
// one when a page must come from the file or another open committed (a scope then keeps it); a
// locked scope always one; and a read on the cache still sees a commit of another open at once.
TEST(NtxSharedRead, LocksTakenAndChangesSeen) {
  struct Case {
    const char* name;
    uint64_t locks;  // taken by A, and by B for its change (one each)
    std::function<void(Index& a, Index& b, Cursor& c)> run;
  };
  const std::vector<Case> cases = {
      {"warm seek", 0, [](Index&, Index&, Cursor& c) { EXPECT_TRUE(c.seek(key8(100))); }},
      {"cold seek", 1, [](Index&, Index&, Cursor& c) { EXPECT_TRUE(c.seek(key8(2900))); }},
      {"two cold seeks in a read scope", 1,
       [](Index& a, Index&, Cursor& c) {
         auto scope = a.readScope();
         EXPECT_TRUE(c.seek(key8(2900)));
         EXPECT_TRUE(c.seek(key8(1500)));
         EXPECT_TRUE(c.seek(key8(100)));
       }},
      {"warm seeks in a locked scope", 1,
       [](Index& a, Index&, Cursor& c) {
         auto scope = a.lockRead();
         EXPECT_TRUE(c.seek(key8(100)));
         EXPECT_TRUE(c.next());
       }},
      {"warm seek after another open inserted", 2,
       [](Index&, Index& b, Cursor& c) {
         b.insert(key8(101), 101);
         const uint64_t before = plat::ntx::detail::indexLockCount();
         EXPECT_TRUE(c.seek(key8(101)));
         EXPECT_EQ(c.recno(), 101u);
         EXPECT_EQ(plat::ntx::detail::indexLockCount() - before, 1u);
       }},
      {"warm seek after another open removed", 2,
       [](Index&, Index& b, Cursor& c) {
         EXPECT_TRUE(b.remove(key8(100), 100));
         EXPECT_FALSE(c.seek(key8(100)));
       }},
      {"read scope on the cache, another open commits inside it", 2,
       [](Index& a, Index& b, Cursor& c) {
         auto scope = a.readScope();
         EXPECT_TRUE(c.seek(key8(100)));
         EXPECT_FALSE(scope.overtaken());
         b.insert(key8(99), 99);
         EXPECT_TRUE(scope.overtaken());
         EXPECT_TRUE(c.seek(key8(99)));
         EXPECT_TRUE(scope.overtaken());
       }},
      {"read scope on the cache beside another open's write scope", 2,
       [](Index& a, Index& b, Cursor& c) {
         auto scope = a.readScope();
         EXPECT_TRUE(c.seek(key8(100)));
         { auto w = b.lockWrite(); }  // nothing written: the counter moves all the same
         EXPECT_TRUE(scope.overtaken());
         EXPECT_TRUE(c.seek(key8(100)));
       }},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    TempDir tmp;
    const std::string file = tmp.path("l.ntx");
    buildEven(file);
    Index a = Index::open(file, OpenMode::Shared);
    Index b = Index::open(file, OpenMode::Shared);
    Cursor c(a);
    ASSERT_TRUE(c.seek(key8(100)));
    ASSERT_TRUE(c.next());
    const uint64_t before = plat::ntx::detail::indexLockCount();
    cs.run(a, b, c);
    EXPECT_EQ(plat::ntx::detail::indexLockCount() - before, cs.locks);
  }
  // An exclusive open takes no lock at all.
  TempDir tmp;
  const std::string file = tmp.path("x.ntx");
  buildEven(file);
  Index x = Index::open(file, OpenMode::Exclusive);
  Cursor c(x);
  const uint64_t before = plat::ntx::detail::indexLockCount();
  EXPECT_TRUE(c.seek(key8(2900)));
  EXPECT_TRUE(c.next());
  EXPECT_EQ(plat::ntx::detail::indexLockCount(), before);
}
