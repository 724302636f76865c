// platform/ntx/internal.hpp: the state of an open index, shared by the index code and the checker.
//
// Not a public interface: only platform/ntx/*.cpp include it. It holds the descriptor, the header
// as last read, the page cache, the lock state and the helpers that read pages (validating them
// before anyone looks inside), so that the checker walks the same pages the cursors walk.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/dbf/filemap.hpp"
#include "platform/ntx/ntx.hpp"

namespace plat::ntx::detail {

inline constexpr uint32_t kHeaderMarkerOffset = 1000;
inline constexpr uint32_t kCounterOffset = 1008;
inline constexpr int kMaxDepth = 40;

inline uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t rd32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t rd64(const uint8_t* p) { return uint64_t(rd32(p)) | (uint64_t(rd32(p + 4)) << 32); }
inline void wr16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void wr32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void wr64(uint8_t* p, uint64_t v) { wr32(p, uint32_t(v)); wr32(p + 4, uint32_t(v >> 32)); }

struct Page {
  uint8_t b[kPageSize];
  bool dirty = false;
  bool checked = false;  // validated as a tree page
  bool leaf = false;
};

// Pages by offset: a slot per page of the file, so a look-up is one index.
class PageCache {
 public:
  Page* find(uint32_t off) const {
    size_t i = off / kPageSize;
    return i < slots_.size() ? slots_[i].get() : nullptr;
  }
  Page& put(uint32_t off, std::unique_ptr<Page> p) {
    size_t i = off / kPageSize;
    if (i >= slots_.size()) slots_.resize(i + 1);
    if (!slots_[i]) ++count_;
    slots_[i] = std::move(p);
    return *slots_[i];
  }
  Page& at(uint32_t off) const { return *find(off); }
  void clear() {
    slots_.clear();
    count_ = 0;
  }
  size_t size() const { return count_; }

 private:
  std::vector<std::unique_ptr<Page>> slots_;
  size_t count_ = 0;
};

// One item of a decoded page.
struct Item {
  uint32_t child = 0;  // left child page offset, 0 in leaves
  uint32_t recno = 0;
  std::string key;
};

// A page decoded for modification.
struct Node {
  uint32_t off = 0;
  std::vector<Item> items;
  uint32_t right = 0;  // right-most child (slot N)
  bool leaf() const { return right == 0; }
  uint32_t childAt(size_t i) const { return i < items.size() ? items[i].child : right; }
  void setChild(size_t i, uint32_t c) {
    if (i < items.size()) items[i].child = c;
    else right = c;
  }
};

}  // namespace plat::ntx::detail

namespace plat::ntx {

struct Index::Impl {
  int fd = -1;
  std::string host;
  std::string display;
  OpenMode mode = OpenMode::Exclusive;
  IndexInfo info;
  int k = 0;         // key size
  int m = 0;         // max items
  int half = 0;
  int itemSize = 0;  // k + 8

  uint8_t hdr[kPageSize] = {};  // header page as last read or written
  bool headerValid = false;
  uint32_t root = 0;
  uint32_t freeHead = 0;
  uint64_t counter = 0;
  // Shared map of the file through which a shared open reads the change counter under its index
  // lock without a system call (the same page cache pages a pread would read).
  dbf::detail::FileMap counterMap;
  uint64_t fileSize = 0;  // bytes, whole pages only
  int leafDepth = -1;     // levels from the root to the leaves, -1 when not yet seen
  uint64_t epoch = 1;     // bumped whenever page contents may have changed

  detail::PageCache cache;
  std::vector<uint32_t> dirtyPages;
  bool headerDirty = false;

  int lockDepth = 0;
  bool lockIsWrite = false;
  // A read scope is open (lockDepth > 0) that holds no lock yet: it answers from the page cache,
  // which the change counter showed current when the scope began. The first page it must read
  // from the file takes the lock (lockForMiss), and the scope is a locked one from then on.
  bool optimistic = false;
  // The outermost read scope began on the cache, when the counter was scopeCounter
  // (LockScope::overtaken).
  bool scopeOnCache = false;
  uint64_t scopeCounter = 0;

  ~Impl();

  // --- errors
  [[noreturn]] void damaged(const std::string& what) const;
  [[noreturn]] void ioError(const char* op, int err, bool writing) const;

  // --- header
  void readHeader();       // from disk; validates; drops the cache
  void parseHeader();      // from hdr; validates
  void storeHeaderFields();
  void refresh();          // under the lock: re-read the header when the counter moved
  bool counterMoved();     // the counter on disk differs from the one the cache belongs to
  // Without the lock, through the shared map: the header is valid and the counter on disk is the
  // one the cache belongs to. False also when the map cannot answer.
  bool cacheCurrent();
  // A page is missing inside an optimistic scope: takes the read lock; when the counter moved,
  // drops the cache and throws RestartRead.
  void lockForMiss();

  // --- pages
  detail::Page& rawPage(uint32_t off);   // cached bytes, no tree validation
  detail::Page& treePage(uint32_t off);  // cached and validated as a tree page
  bool validOffset(uint32_t off) const {
    return off != 0 && off % kPageSize == 0 && uint64_t(off) + kPageSize <= fileSize;
  }
  void validatePage(uint32_t off, detail::Page& p);
  uint16_t count(const detail::Page& p) const { return detail::rd16(p.b); }
  const uint8_t* item(const detail::Page& p, int i) const {
    return p.b + detail::rd16(p.b + 2 + 2 * i);
  }
  detail::Node decode(uint32_t off);
  void encode(const detail::Node& n);
  uint32_t allocPage();
  void freePage(uint32_t off);
  void markDirty(uint32_t off);
  void flush();            // dirty pages, then the header with the counter incremented
  void announceWrite();    // at a write scope's start: the counter incremented on disk at once
  void discardChanges();   // after a failed write: forget everything cached
  void noteDepth(int depth);

  // --- locks
  void lockIndex(bool write);
  void unlockIndex();
  // Runs f under the index lock (write: the write lock, then flush), or for a read on a shared open
  // whose cache is current, on the cache without the lock. `undo` (save() / restore()) keeps the
  // state f starts from, so that f can run again after a RestartRead.
  template <class F, class Undo>
  auto withLock(bool write, F&& f, Undo&& undo) -> decltype(f());
  void ensureWritable() const;
  void checkKey(std::string_view key) const;
};

}  // namespace plat::ntx

namespace plat::ntx::detail {

// Thrown by a page miss inside a read scope that ran without the lock when, once the lock is
// taken, the change counter shows another open committed since the scope began: the pages used so
// far are of the old state, so the operation in progress starts again under the lock. Caught only
// by Index::Impl::withLock; never leaves the engine.
struct RestartRead {};

// Index read and write locks taken in this process since it started (the real fcntl locks, not the
// scopes that ran on the page cache without one); for tests.
uint64_t indexLockCount();
// Called once, when set, by the next read that runs on the cache and needs a page from the file,
// just before it takes the lock; for tests that commit another open's change at that moment.
void setMissHook(std::function<void()> hook);

// An error of the index layer (subsystem "DBFNTX") naming the file.
ErrorInfo errorInfo(int genCode, const std::string& file);
// Opens (with `create`, creates) the file and takes its open-mode lock: a write lock for a create,
// a build or an exclusive open, else a read lock.
std::unique_ptr<Index::Impl> openFile(const std::string& host, OpenMode mode, std::string display,
                                      bool create, bool forBuild);
// Fills the header page of a new index from its spec (root, free list and counter left zero).
void makeHeader(Index::Impl& p, const IndexSpec& spec);
// Writes all of `data` at `off` to `fd`; failures name the index `p`.
void writeAll(const Index::Impl& p, int fd, const uint8_t* data, size_t len, uint64_t off);
// After a build: a shared or read-only index keeps only a read lock on its open-mode byte.
void downgradeOpenLock(Index::Impl& p);

}  // namespace plat::ntx::detail
