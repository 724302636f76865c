// platform/ntx/index.cpp: NTX index files: header, page cache, locks, opening and creating,
// insert/remove and cursors (the bulk build's sort and layout are in build.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/core/error.hpp"
#include "platform/lock/scheme.hpp"
#include "platform/ntx/internal.hpp"
#include "platform/text/literal.hpp"

namespace plat::ntx {

using detail::Item;
using detail::Node;
using detail::Page;
using detail::rd16;
using detail::rd32;
using detail::rd64;
using detail::wr16;
using detail::wr32;
using detail::wr64;

namespace {

int gLockTimeoutMs = 10000;
std::atomic<uint64_t> gLockCount{0};
std::function<void()> gMissHook;
// Pages an index keeps cached before its cache is emptied: 65536, or fewer (64 at least) when the
// environment variable RVMO_NTX_CACHE_PAGES says so, to measure a program's memory apart from the
// caches.
size_t cacheLimit() {
  static const size_t limit = [] {
    constexpr size_t kDefault = 65536;
    const char* v = std::getenv("RVMO_NTX_CACHE_PAGES");
    if (!v || !*v) return kDefault;
    char* end = nullptr;
    const unsigned long n = std::strtoul(v, &end, 10);
    if (*end != '\0' || n >= kDefault) return kDefault;
    return std::max<size_t>(64, n);
  }();
  return limit;
}
constexpr char kMarker[6] = {'X', 'N', 'T', 'X', 'v', '1'};
constexpr char kFreeMark[4] = {'F', 'R', 'E', 'E'};

ErrorInfo baseInfo(int gen, const std::string& file) {
  ErrorInfo e;
  e.genCode = gen;
  e.subsystem = "DBFNTX";
  e.fileName = file;
  return e;
}

// Non-blocking OFD lock of one byte range; false when another open holds a conflicting lock.
bool ofdLock(int fd, short type, uint64_t start, uint64_t len, int* err) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(len);
  fl.l_pid = 0;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    *err = errno;
    return false;
  }
}

// Compares an entry key with sought bytes: <0, 0 (the key begins with them), >0. A sought text
// longer than the key compares above every key it begins with.
int cmpPrefix(const uint8_t* key, int k, std::string_view s) {
  size_t n = std::min(static_cast<size_t>(k), s.size());
  int c = n ? std::memcmp(key, s.data(), n) : 0;
  if (c) return c;
  if (s.size() > static_cast<size_t>(k)) return -1;
  return 0;
}

int cmpEntry(const uint8_t* key, uint32_t recno, int k, std::string_view skey, uint32_t srec) {
  int c = std::memcmp(key, skey.data(), static_cast<size_t>(k));
  if (c) return c;
  return recno < srec ? -1 : recno > srec ? 1 : 0;
}

}  // namespace

uint64_t detail::indexLockCount() { return gLockCount.load(std::memory_order_relaxed); }
void detail::setMissHook(std::function<void()> hook) { gMissHook = std::move(hook); }

int setLockTimeoutMs(int ms) {
  int old = gLockTimeoutMs;
  gLockTimeoutMs = ms;
  return old;
}

// ---- Impl: errors --------------------------------------------------------------------------------

Index::Impl::~Impl() {
  counterMap.reset();
  if (fd >= 0) ::close(fd);
}

void Index::Impl::damaged(const std::string& what) const {
  ErrorInfo e = baseInfo(EG_CORRUPTION, display);
  e.description = std::string("Индекс поврежден"_cp);
  e.operation = what;
  throw Error(std::move(e));
}

void Index::Impl::ioError(const char* op, int err, bool writing) const {
  ErrorInfo e = baseInfo(writing ? EG_WRITE : EG_READ, display);
  e.osCode = dosCodeFromErrno(err, writing);
  e.description = writing ? std::string("Ошибка записи"_cp) : std::string("Ошибка чтения"_cp);
  e.operation = op;
  e.canRetry = true;
  throw Error(std::move(e));
}

// ---- Impl: header --------------------------------------------------------------------------------

void Index::Impl::parseHeader() {
  const uint8_t* h = hdr;
  if (rd16(h) != 6) damaged("signature");
  if (std::memcmp(h + detail::kHeaderMarkerOffset, kMarker, 6) != 0) damaged("marker");
  int kk = rd16(h + 14);
  if (kk < 1 || kk > kMaxKeySize) damaged("key size");
  if (rd16(h + 12) != kk + 8) damaged("item size");
  int mm = maxItemsFor(kk);
  if (rd16(h + 18) != mm || rd16(h + 20) != mm / 2) damaged("items per page");
  int dec = rd16(h + 16);
  if (dec > kk) damaged("key decimals");
  char type = static_cast<char>(h[1006]);
  if (type != 'C' && type != 'D' && type != 'L' && type != 'N') damaged("key type");
  const uint8_t* ex = h + 22;
  const void* nul = std::memchr(ex, 0, 256);
  if (!nul) damaged("key expression");
  uint32_t r = rd32(h + 4);
  uint32_t f = rd32(h + 8);
  if (!validOffset(r)) damaged("root page offset");
  if (f != 0 && !validOffset(f)) damaged("free page offset");
  k = kk;
  m = mm;
  half = mm / 2;
  itemSize = kk + 8;
  info.keySize = kk;
  info.keyDecimals = dec;
  info.keyType = static_cast<KeyType>(type);
  info.maxItems = mm;
  info.halfPage = mm / 2;
  info.expression.assign(reinterpret_cast<const char*>(ex),
                         static_cast<const uint8_t*>(nul) - ex);
  root = r;
  freeHead = f;
  counter = rd64(h + detail::kCounterOffset);
  headerValid = true;
}

void Index::Impl::readHeader() {
  headerValid = false;
  cache.clear();
  dirtyPages.clear();
  leafDepth = -1;
  ++epoch;
  struct stat st {};
  if (fstat(fd, &st) != 0) ioError("fstat", errno, false);
  fileSize = static_cast<uint64_t>(st.st_size) / kPageSize * kPageSize;
  if (fileSize > 0xFFFFFC00ull) fileSize = 0xFFFFFC00ull;
  ssize_t n;
  do n = pread(fd, hdr, kPageSize, 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) ioError("read header", errno, false);
  if (n != kPageSize) damaged("short header");
  parseHeader();
}

void Index::Impl::storeHeaderFields() {
  wr32(hdr + 4, root);
  wr32(hdr + 8, freeHead);
  wr64(hdr + detail::kCounterOffset, counter);
}

bool Index::Impl::counterMoved() {
  uint8_t b[8];
  if (counterMap.readRaw(fd, reinterpret_cast<char*>(b), 8, detail::kCounterOffset)) return rd64(b) != counter;
  ssize_t n;
  do n = pread(fd, b, 8, detail::kCounterOffset);
  while (n < 0 && errno == EINTR);
  if (n < 0) ioError("read counter", errno, false);
  if (n != 8) damaged("short header");
  return rd64(b) != counter;
}

void Index::Impl::refresh() {
  if (mode == OpenMode::Exclusive && headerValid) return;
  if (!headerValid || counterMoved()) readHeader();
}

// The cached pages are the pages of the state the counter names: they were read under the lock,
// and the cache is dropped whenever the counter is seen to move. A writer changes pages only under
// the write lock and bumps the counter (writing the header) last, before it unlocks. So while the
// counter on disk is the cached one, the cache is a whole tree of the last committed state, or of
// the state before a writer that has not committed yet (answering from it orders this read before
// that write).
bool Index::Impl::cacheCurrent() {
  if (!headerValid || !dirtyPages.empty() || headerDirty) return false;
  uint8_t b[8];
  return counterMap.readRaw(fd, reinterpret_cast<char*>(b), 8, detail::kCounterOffset) && rd64(b) == counter;
}

void Index::Impl::lockForMiss() {
  if (gMissHook) std::exchange(gMissHook, nullptr)();
  lockIndex(false);
  optimistic = false;
  if (counterMoved()) {
    readHeader();
    throw detail::RestartRead{};
  }
}

// ---- Impl: pages ---------------------------------------------------------------------------------

Page& Index::Impl::rawPage(uint32_t off) {
  if (!validOffset(off)) damaged("page offset " + std::to_string(off) + " outside the file");
  if (Page* hit = cache.find(off)) return *hit;
  // A page from the file only under the lock, so the cache (and an eviction) stays one state's.
  if (optimistic) lockForMiss();
  if (cache.size() >= cacheLimit() && dirtyPages.empty()) cache.clear();
  auto p = std::make_unique<Page>();
  ssize_t n;
  do n = pread(fd, p->b, kPageSize, off);
  while (n < 0 && errno == EINTR);
  if (n < 0) ioError("read page", errno, false);
  if (n != kPageSize) damaged("short page at " + std::to_string(off));
  return cache.put(off, std::move(p));
}

void Index::Impl::validatePage(uint32_t off, Page& p) {
  int n = rd16(p.b);
  if (n > m) damaged("item count of page " + std::to_string(off));
  const int low = 2 + 2 * (m + 1);
  int children = 0;
  for (int i = 0; i <= n; ++i) {
    int io = rd16(p.b + 2 + 2 * i);
    if (io < low || io + itemSize > kPageSize) damaged("item offset in page " + std::to_string(off));
    uint32_t c = rd32(p.b + io);
    if (c != 0) {
      if (!validOffset(c)) damaged("child offset in page " + std::to_string(off));
      ++children;
    }
  }
  if (children != 0 && children != n + 1) damaged("mixed leaf and branch page " + std::to_string(off));
  p.leaf = children == 0;
  p.checked = true;
}

Page& Index::Impl::treePage(uint32_t off) {
  Page& p = rawPage(off);
  if (!p.checked) validatePage(off, p);
  return p;
}

void Index::Impl::noteDepth(int depth) {
  if (leafDepth < 0) leafDepth = depth;
  else if (depth != leafDepth) damaged("leaves at unequal depths");
}

Node Index::Impl::decode(uint32_t off) {
  Page& p = treePage(off);
  Node nd;
  nd.off = off;
  int n = count(p);
  nd.items.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const uint8_t* it = item(p, i);
    nd.items[i].child = rd32(it);
    nd.items[i].recno = rd32(it + 4);
    nd.items[i].key.assign(reinterpret_cast<const char*>(it + 8), static_cast<size_t>(k));
  }
  nd.right = rd32(item(p, n));
  return nd;
}

void Index::Impl::markDirty(uint32_t off) {
  Page& p = cache.at(off);
  if (!p.dirty) {
    p.dirty = true;
    dirtyPages.push_back(off);
  }
}

void Index::Impl::encode(const Node& nd) {
  Page& p = rawPage(nd.off);
  std::memset(p.b, 0, kPageSize);
  int n = static_cast<int>(nd.items.size());
  wr16(p.b, static_cast<uint16_t>(n));
  const int base = 2 + 2 * (m + 1);
  for (int i = 0; i <= m; ++i) wr16(p.b + 2 + 2 * i, static_cast<uint16_t>(base + i * itemSize));
  for (int i = 0; i < n; ++i) {
    uint8_t* it = p.b + base + i * itemSize;
    wr32(it, nd.items[i].child);
    wr32(it + 4, nd.items[i].recno);
    std::memcpy(it + 8, nd.items[i].key.data(), static_cast<size_t>(k));
  }
  wr32(p.b + base + n * itemSize, nd.right);
  p.checked = true;
  p.leaf = nd.leaf();
  markDirty(nd.off);
}

uint32_t Index::Impl::allocPage() {
  if (freeHead != 0) {
    uint32_t off = freeHead;
    Page& p = rawPage(off);
    if (std::memcmp(p.b + 4, kFreeMark, 4) != 0) damaged("free list page " + std::to_string(off) + " in use");
    uint32_t next = rd32(p.b);
    if (next != 0 && (!validOffset(next) || next == off)) damaged("free list");
    freeHead = next;
    std::memset(p.b, 0, kPageSize);
    p.checked = false;
    markDirty(off);
    headerDirty = true;
    return off;
  }
  if (fileSize + kPageSize > 0xFFFFFC00ull) {
    ErrorInfo e = baseInfo(EG_LIMIT, display);
    e.description = "index file too large";
    throw Error(std::move(e));
  }
  uint32_t off = static_cast<uint32_t>(fileSize);
  fileSize += kPageSize;
  auto p = std::make_unique<Page>();
  std::memset(p->b, 0, kPageSize);
  cache.put(off, std::move(p));
  markDirty(off);
  headerDirty = true;
  return off;
}

void Index::Impl::freePage(uint32_t off) {
  Page& p = rawPage(off);
  std::memset(p.b, 0, kPageSize);
  wr32(p.b, freeHead);
  std::memcpy(p.b + 4, kFreeMark, 4);
  p.checked = false;
  markDirty(off);
  freeHead = off;
  headerDirty = true;
}

void Index::Impl::flush() {
  if (dirtyPages.empty() && !headerDirty) return;
  std::sort(dirtyPages.begin(), dirtyPages.end());
  // The pages that grow the file are written first: a write there that fails (a full disk, a file
  // size limit) has changed nothing the index reads yet, and the file is cut back to its size, so
  // the index on disk stays as it was. Only then are the pages in place rewritten and the header.
  struct stat st {};
  const uint64_t onDisk = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  auto writePage = [&](uint32_t off) {
    Page& p = cache.at(off);
    ssize_t n;
    do n = pwrite(fd, p.b, kPageSize, off);
    while (n < 0 && errno == EINTR);
    if (n == kPageSize) {
      p.dirty = false;
      return 0;
    }
    return n < 0 ? errno : ENOSPC;
  };
  for (uint32_t off : dirtyPages)
    if (off >= onDisk)
      if (int err = writePage(off)) {
        int r;
        do r = ftruncate(fd, static_cast<off_t>(onDisk));
        while (r < 0 && errno == EINTR);
        ioError("write page", err, true);
      }
  for (uint32_t off : dirtyPages)
    if (off < onDisk)
      if (int err = writePage(off)) ioError("write page", err, true);
  dirtyPages.clear();
  ++counter;
  wr16(hdr + 2, static_cast<uint16_t>(rd16(hdr + 2) + 1));
  storeHeaderFields();
  ssize_t n;
  do n = pwrite(fd, hdr, kPageSize, 0);
  while (n < 0 && errno == EINTR);
  if (n != kPageSize) ioError("write header", n < 0 ? errno : ENOSPC, true);
  headerDirty = false;
  ++epoch;
}

// A write scope of a shared index covers what its caller writes beside the index too (a work area
// writes the record whose keys it moves), and readers that run on their cache hold no lock
// against that: the counter moved on disk before anything else is written tells them a writer
// is at work, so that a read that saw any of it finds the counter moved (LockScope::overtaken).
void Index::Impl::announceWrite() {
  ++counter;
  wr64(hdr + detail::kCounterOffset, counter);
  ssize_t n;
  do n = pwrite(fd, hdr + detail::kCounterOffset, 8, detail::kCounterOffset);
  while (n < 0 && errno == EINTR);
  if (n != 8) ioError("write counter", n < 0 ? errno : ENOSPC, true);
}

void Index::Impl::discardChanges() {
  cache.clear();
  dirtyPages.clear();
  headerDirty = false;
  headerValid = false;
  leafDepth = -1;
  ++epoch;
}

// ---- Impl: locks ---------------------------------------------------------------------------------

void Index::Impl::lockIndex(bool write) {
  using clock = std::chrono::steady_clock;
  int err = 0;
  gLockCount.fetch_add(1, std::memory_order_relaxed);
  if (ofdLock(fd, write ? F_WRLCK : F_RDLCK, lockscheme::kIndexLockByte, 1, &err)) return;
  auto deadline = clock::now() + std::chrono::milliseconds(gLockTimeoutMs);
  auto wait = std::chrono::microseconds(50);
  for (bool first = true;; first = false) {
    if (!first && ofdLock(fd, write ? F_WRLCK : F_RDLCK, lockscheme::kIndexLockByte, 1, &err)) return;
    if (err != EAGAIN && err != EACCES) {
      ErrorInfo e = baseInfo(EG_LOCK, display);
      e.osCode = dosCodeFromErrno(err);
      e.description = std::string("Ошибка блокировки индекса"_cp);
      throw Error(std::move(e));
    }
    if (clock::now() >= deadline) {
      ErrorInfo e = baseInfo(EG_LOCK, display);
      e.osCode = 33;
      e.description = std::string("Индекс заблокирован"_cp);
      e.operation = write ? "index write lock" : "index read lock";
      e.canRetry = true;
      throw Error(std::move(e));
    }
    std::this_thread::sleep_for(wait);
    wait = std::min(wait * 2, std::chrono::microseconds(10000));
  }
}

void Index::Impl::unlockIndex() {
  int err = 0;
  ofdLock(fd, F_UNLCK, lockscheme::kIndexLockByte, 1, &err);
}

namespace {
// What a write keeps to run again: nothing (a write never runs without the lock).
struct NoUndo {
  void save() {}
  void restore() {}
};
}  // namespace

template <class F, class Undo>
auto Index::Impl::withLock(bool write, F&& f, Undo&& undo) -> decltype(f()) {
  if (write) ensureWritable();
  bool own = false;
  bool locked = false;  // the lock was taken here: the counter is read under it
  if (write && lockDepth > 0 && !lockIsWrite) {
    ErrorInfo e = baseInfo(EG_ARG, display);
    e.description = "index write inside a read lock";
    throw Error(std::move(e));
  }
  if (mode != OpenMode::Exclusive && lockDepth == 0) {
    optimistic = !write && cacheCurrent();
    if (!optimistic) {
      lockIndex(write);
      locked = true;
    }
    own = true;
    lockDepth = 1;
    lockIsWrite = write;
  } else if (optimistic && !cacheCurrent()) {
    // Inside a scope that runs on the cache, another open committed since its last operation.
    lockIndex(false);
    optimistic = false;
    locked = true;
  }
  auto release = [&] {
    if (!own) return;
    lockDepth = 0;
    if (!optimistic) unlockIndex();
    optimistic = false;
  };
  // f once; again under the lock when a page miss found the cache stale (at most once: the lock
  // is then held to the end of the scope).
  auto run = [&]() -> decltype(f()) {
    if (!optimistic) return f();
    undo.save();
    for (;;) {
      try {
        return f();
      } catch (const detail::RestartRead&) {
        undo.restore();
      }
    }
  };
  try {
    if (locked || lockDepth == 0 || !headerValid) refresh();
    if constexpr (std::is_void_v<decltype(f())>) {
      run();
      if (write) flush();
      release();
    } else {
      auto r = run();
      if (write) flush();
      release();
      return r;
    }
  } catch (...) {
    if (write || !headerValid) discardChanges();
    release();
    throw;
  }
}

void Index::Impl::ensureWritable() const {
  if (mode == OpenMode::ReadOnly) {
    ErrorInfo e = baseInfo(EG_READONLY, display);
    e.description = std::string("Файл открыт только для чтения"_cp);
    throw Error(std::move(e));
  }
}

void Index::Impl::checkKey(std::string_view key) const {
  if (key.size() != static_cast<size_t>(k)) {
    ErrorInfo e = baseInfo(EG_ARG, display);
    e.description = "key size " + std::to_string(key.size()) + ", index key size " + std::to_string(k);
    throw Error(std::move(e));
  }
}

// ---- opening -------------------------------------------------------------------------------------

namespace detail {

ErrorInfo errorInfo(int genCode, const std::string& file) { return baseInfo(genCode, file); }

std::unique_ptr<Index::Impl> openFile(const std::string& host, OpenMode mode, std::string display,
                                      bool create, bool forBuild) {
  auto p = std::make_unique<Index::Impl>();
  p->host = host;
  p->display = display.empty() ? host : std::move(display);
  p->mode = mode;
  int flags = O_CLOEXEC | (mode == OpenMode::ReadOnly && !create ? O_RDONLY : O_RDWR);
  if (create) flags |= O_CREAT;
  int fd;
  do fd = ::open(host.c_str(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    ErrorInfo e = baseInfo(create ? EG_CREATE : EG_OPEN, p->display);
    e.osCode = dosCodeFromErrno(err);
    e.description = std::string("Ошибка открытия файла"_cp);
    e.canRetry = true;
    e.canDefault = true;
    throw Error(std::move(e));
  }
  p->fd = fd;
  bool wantWrite = create || forBuild || mode == OpenMode::Exclusive;
  int err = 0;
  if (!ofdLock(fd, wantWrite ? F_WRLCK : F_RDLCK, lockscheme::kOpenModeByte, 1, &err)) {
    ErrorInfo e = baseInfo(create ? EG_CREATE : EG_OPEN, p->display);
    e.osCode = 32;
    e.description = std::string("Невозможен коллективный доступ к файлу"_cp);
    e.canRetry = true;
    e.canDefault = true;
    throw Error(std::move(e));
  }
  return p;
}

void downgradeOpenLock(Index::Impl& p) {
  if (p.mode == OpenMode::Exclusive) return;
  int err = 0;
  ofdLock(p.fd, F_RDLCK, lockscheme::kOpenModeByte, 1, &err);
}

void makeHeader(Index::Impl& p, const IndexSpec& spec) {
  int m = maxItemsFor(spec.keySize);
  if (spec.expression.size() > 255) {
    ErrorInfo e = baseInfo(EG_ARG, p.display);
    e.description = std::string("Некорректное выражение"_cp);
    e.operation = "key expression longer than 255 bytes";
    throw Error(std::move(e));
  }
  if (spec.keyDecimals < 0 || spec.keyDecimals > spec.keySize) {
    ErrorInfo e = baseInfo(EG_ARG, p.display);
    e.description = "key decimals";
    throw Error(std::move(e));
  }
  std::memset(p.hdr, 0, kPageSize);
  wr16(p.hdr, 6);
  wr16(p.hdr + 2, 1);
  wr16(p.hdr + 12, static_cast<uint16_t>(spec.keySize + 8));
  wr16(p.hdr + 14, static_cast<uint16_t>(spec.keySize));
  wr16(p.hdr + 16, static_cast<uint16_t>(spec.keyDecimals));
  wr16(p.hdr + 18, static_cast<uint16_t>(m));
  wr16(p.hdr + 20, static_cast<uint16_t>(m / 2));
  std::memcpy(p.hdr + 22, spec.expression.data(), spec.expression.size());
  p.hdr[278] = 0;
  std::memcpy(p.hdr + detail::kHeaderMarkerOffset, kMarker, 6);
  p.hdr[1006] = static_cast<uint8_t>(spec.keyType);
  p.hdr[1007] = 1;  // numeric encoding version
  p.k = spec.keySize;
  p.m = m;
  p.half = m / 2;
  p.itemSize = spec.keySize + 8;
}

void writeAll(const Index::Impl& p, int fd, const uint8_t* data, size_t len, uint64_t off) {
  while (len > 0) {
    ssize_t n = pwrite(fd, data, len, static_cast<off_t>(off));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) p.ioError("write", n < 0 ? errno : ENOSPC, true);
    data += n;
    len -= static_cast<size_t>(n);
    off += static_cast<uint64_t>(n);
  }
}

}  // namespace detail

using detail::downgradeOpenLock;
using detail::openFile;

Index::Index(std::unique_ptr<Impl> p) : p_(std::move(p)) {}
Index::Index(Index&&) noexcept = default;
Index& Index::operator=(Index&&) noexcept = default;
Index::~Index() = default;

Index Index::create(const std::string& hostPath, const IndexSpec& spec, OpenMode mode,
                    std::string displayName) {
  return build(hostPath, spec, {}, mode, std::move(displayName));
}

Index Index::build(const std::string& hostPath, const IndexSpec& spec, std::vector<Entry> entries,
                   OpenMode mode, std::string displayName) {
  IndexBuilder b(hostPath, spec, mode, std::move(displayName));
  for (const Entry& e : entries) b.add(e.key, e.recno);
  std::vector<Entry>().swap(entries);
  return b.finish();
}

namespace {

// Reads the header and walks the left edge of the tree down to a leaf, so that a root or first
// pages pointing outside the file or into a cycle are refused at open already.
void readAndProbe(Index::Impl& p) {
  p.readHeader();
  uint32_t off = p.root;
  for (int depth = 1;; ++depth) {
    if (depth > detail::kMaxDepth) p.damaged("tree too deep");
    Page& pg = p.treePage(off);
    if (pg.leaf) {
      p.noteDepth(depth);
      return;
    }
    off = rd32(p.item(pg, 0));
  }
}

}  // namespace

Index Index::open(const std::string& hostPath, OpenMode mode, std::string displayName) {
  auto p = openFile(hostPath, mode, std::move(displayName), false, false);
  if (mode == OpenMode::Exclusive) {
    readAndProbe(*p);
  } else {
    p->lockIndex(false);
    try {
      readAndProbe(*p);
    } catch (...) {
      p->unlockIndex();
      throw;
    }
    p->unlockIndex();
  }
  return Index(std::move(p));
}

const IndexInfo& Index::info() const { return p_->info; }
OpenMode Index::mode() const { return p_->mode; }
const std::string& Index::displayName() const { return p_->display; }
uint64_t Index::changeCounter() const { return p_->counter; }

Index::LockScope::LockScope(LockScope&& o) noexcept : ix_(o.ix_) { o.ix_ = nullptr; }
Index::LockScope::~LockScope() {
  if (!ix_) return;
  Impl& p = *ix_;
  if (--p.lockDepth == 0 && p.mode != OpenMode::Exclusive) {
    if (!p.optimistic) p.unlockIndex();
    p.optimistic = false;
    p.scopeOnCache = false;
  }
}

bool Index::LockScope::overtaken() const {
  if (!ix_) return false;
  Impl& p = *ix_;
  if (!p.scopeOnCache) return false;
  if (p.optimistic) return !p.cacheCurrent();
  return !p.headerValid || p.counter != p.scopeCounter;
}

namespace {

// Opens a lock scope; `onCache`: a read scope that may run on a current cache without the lock.
void enterScope(Index::Impl& p, bool write, bool onCache) {
  if (write) p.ensureWritable();
  if (p.lockDepth > 0) {
    if (write && !p.lockIsWrite) {
      ErrorInfo e = baseInfo(EG_ARG, p.display);
      e.description = "index write lock inside a read lock";
      throw Error(std::move(e));
    }
    if (p.optimistic && !onCache) {
      // A held read lock asked for inside a scope that ran on the cache: take it now.
      p.lockIndex(false);
      p.optimistic = false;
      try {
        p.refresh();
      } catch (...) {
        p.discardChanges();
        throw;
      }
    }
    ++p.lockDepth;
    return;
  }
  p.scopeOnCache = false;
  if (p.mode != OpenMode::Exclusive && !write && onCache && p.cacheCurrent()) {
    p.optimistic = true;
    p.scopeOnCache = true;
    p.scopeCounter = p.counter;
  } else if (p.mode != OpenMode::Exclusive) {
    p.lockIndex(write);
    try {
      p.refresh();
      if (write) p.announceWrite();
    } catch (...) {
      p.discardChanges();
      p.unlockIndex();
      throw;
    }
  }
  p.lockIsWrite = write;
  p.lockDepth = 1;
}

}  // namespace

Index::LockScope Index::lockRead() {
  enterScope(*p_, false, false);
  return LockScope(p_.get());
}

Index::LockScope Index::readScope() {
  enterScope(*p_, false, true);
  return LockScope(p_.get());
}

Index::LockScope Index::lockWrite() {
  enterScope(*p_, true, false);
  return LockScope(p_.get());
}

// ---- insert and remove ---------------------------------------------------------------------------

namespace {

// First item of the page not below (key, recno).
int lowerBoundEntry(Index::Impl& p, const Page& pg, std::string_view key, uint32_t recno, bool* equal) {
  int lo = 0, hi = p.count(pg);
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    const uint8_t* it = p.item(pg, mid);
    if (cmpEntry(it + 8, rd32(it + 4), p.k, key, recno) < 0) lo = mid + 1;
    else hi = mid;
  }
  *equal = false;
  if (lo < p.count(pg)) {
    const uint8_t* it = p.item(pg, lo);
    *equal = cmpEntry(it + 8, rd32(it + 4), p.k, key, recno) == 0;
  }
  return lo;
}

bool insertEntry(Index::Impl& p, std::string_view key, uint32_t recno) {
  std::vector<std::pair<uint32_t, int>> path;
  uint32_t off = p.root;
  int j = 0;
  for (int depth = 1;; ++depth) {
    if (depth > detail::kMaxDepth) p.damaged("tree too deep");
    Page& pg = p.treePage(off);
    bool eq;
    j = lowerBoundEntry(p, pg, key, recno, &eq);
    if (eq) return false;
    if (pg.leaf) {
      p.noteDepth(depth);
      break;
    }
    path.emplace_back(off, j);
    off = rd32(p.item(pg, j));
  }
  Node n = p.decode(off);
  n.items.insert(n.items.begin() + j, Item{0, recno, std::string(key)});
  while (static_cast<int>(n.items.size()) > p.m) {
    const int h = p.m / 2;
    Node right;
    right.off = p.allocPage();
    Item median = n.items[h];
    right.items.assign(n.items.begin() + h + 1, n.items.end());
    right.right = n.right;
    n.items.resize(h);
    n.right = median.child;
    median.child = n.off;
    p.encode(n);
    p.encode(right);
    if (path.empty()) {
      Node r;
      r.off = p.allocPage();
      r.items.push_back(std::move(median));
      r.right = right.off;
      p.encode(r);
      p.root = r.off;
      p.headerDirty = true;
      p.leafDepth = -1;
      return true;
    }
    auto [poff, pj] = path.back();
    path.pop_back();
    Node parent = p.decode(poff);
    parent.items.insert(parent.items.begin() + pj, std::move(median));
    parent.setChild(static_cast<size_t>(pj) + 1, right.off);
    n = std::move(parent);
  }
  p.encode(n);
  return true;
}

bool removeEntry(Index::Impl& p, std::string_view key, uint32_t recno) {
  std::vector<std::pair<uint32_t, int>> path;
  uint32_t off = p.root;
  int j = 0;
  bool found = false;
  int depth = 1;
  for (;; ++depth) {
    if (depth > detail::kMaxDepth) p.damaged("tree too deep");
    Page& pg = p.treePage(off);
    bool eq;
    j = lowerBoundEntry(p, pg, key, recno, &eq);
    if (eq) {
      found = true;
      break;
    }
    if (pg.leaf) {
      p.noteDepth(depth);
      return false;
    }
    path.emplace_back(off, j);
    off = rd32(p.item(pg, j));
  }
  (void)found;
  Node n;
  if (!p.treePage(off).leaf) {
    // An interior entry is replaced by its predecessor, the last entry of its left subtree.
    uint32_t hostOff = off;
    int hostJ = j;
    path.emplace_back(off, j);
    uint32_t c = rd32(p.item(p.treePage(off), j));
    for (;;) {
      if (++depth > detail::kMaxDepth) p.damaged("tree too deep");
      Page& cp = p.treePage(c);
      if (cp.leaf) break;
      int cnt = p.count(cp);
      path.emplace_back(c, cnt);
      c = rd32(p.item(cp, cnt));
    }
    p.noteDepth(depth);
    n = p.decode(c);
    if (n.items.empty()) p.damaged("empty page " + std::to_string(c));
    Item pred = std::move(n.items.back());
    n.items.pop_back();
    Node hostNode = p.decode(hostOff);
    hostNode.items[hostJ].key = std::move(pred.key);
    hostNode.items[hostJ].recno = pred.recno;
    p.encode(hostNode);
  } else {
    p.noteDepth(depth);
    n = p.decode(off);
    n.items.erase(n.items.begin() + j);
  }
  const size_t half = static_cast<size_t>(p.half);
  while (!path.empty() && n.items.size() < half) {
    auto [poff, pj] = path.back();
    path.pop_back();
    Node parent = p.decode(poff);
    if (pj > static_cast<int>(parent.items.size())) p.damaged("path");
    Node left, right;
    bool hasLeft = pj > 0, hasRight = pj < static_cast<int>(parent.items.size());
    if (hasLeft) left = p.decode(parent.childAt(pj - 1));
    if (hasLeft && left.items.size() > half) {
      Item& sep = parent.items[pj - 1];
      n.items.insert(n.items.begin(), Item{left.right, sep.recno, sep.key});
      Item last = std::move(left.items.back());
      left.items.pop_back();
      left.right = last.child;
      sep.key = std::move(last.key);
      sep.recno = last.recno;
      p.encode(left);
      p.encode(n);
      n = std::move(parent);
      break;
    }
    if (hasRight) right = p.decode(parent.childAt(pj + 1));
    if (hasRight && right.items.size() > half) {
      Item& sep = parent.items[pj];
      n.items.push_back(Item{n.right, sep.recno, sep.key});
      Item first = std::move(right.items.front());
      right.items.erase(right.items.begin());
      n.right = first.child;
      sep.key = std::move(first.key);
      sep.recno = first.recno;
      p.encode(right);
      p.encode(n);
      n = std::move(parent);
      break;
    }
    if (hasLeft) {
      Item& sep = parent.items[pj - 1];
      left.items.push_back(Item{left.right, sep.recno, sep.key});
      for (Item& it : n.items) left.items.push_back(std::move(it));
      left.right = n.right;
      if (static_cast<int>(left.items.size()) > p.m) p.damaged("page sizes");
      p.encode(left);
      p.freePage(n.off);
      parent.items.erase(parent.items.begin() + (pj - 1));
      parent.setChild(static_cast<size_t>(pj - 1), left.off);
    } else if (hasRight) {
      Item& sep = parent.items[pj];
      n.items.push_back(Item{n.right, sep.recno, sep.key});
      for (Item& it : right.items) n.items.push_back(std::move(it));
      n.right = right.right;
      if (static_cast<int>(n.items.size()) > p.m) p.damaged("page sizes");
      p.encode(n);
      p.freePage(right.off);
      parent.items.erase(parent.items.begin() + pj);
      parent.setChild(static_cast<size_t>(pj), n.off);
    } else {
      p.damaged("branch page without children");
    }
    n = std::move(parent);
  }
  if (n.off == p.root && !n.leaf() && n.items.empty()) {
    uint32_t newRoot = n.right;
    p.freePage(n.off);
    p.root = newRoot;
    p.headerDirty = true;
    p.leafDepth = -1;
  } else {
    p.encode(n);
  }
  return true;
}

}  // namespace

void Index::insert(std::string_view key, uint32_t recno) {
  Impl& p = *p_;
  p.checkKey(key);
  p.withLock(true, [&] { insertEntry(p, key, recno); }, NoUndo{});
}

bool Index::remove(std::string_view key, uint32_t recno) {
  Impl& p = *p_;
  p.checkKey(key);
  return p.withLock(true, [&] { return removeEntry(p, key, recno); }, NoUndo{});
}

bool Index::replace(std::string_view oldKey, std::string_view newKey, uint32_t recno) {
  Impl& p = *p_;
  p.checkKey(oldKey);
  p.checkKey(newKey);
  if (oldKey == newKey) return p.withLock(true, [&] { return !insertEntry(p, newKey, recno); }, NoUndo{});
  return p.withLock(true, [&] {
    bool had = removeEntry(p, oldKey, recno);
    insertEntry(p, newKey, recno);
    return had;
  }, NoUndo{});
}

std::vector<Entry> Index::entries() {
  std::vector<Entry> out;
  auto scope = lockRead();
  Cursor c(*this);
  for (bool ok = c.first(); ok; ok = c.next()) out.push_back(Entry{c.key(), c.recno()});
  return out;
}

// ---- cursors -------------------------------------------------------------------------------------

struct Cursor::Impl {
  Index::Impl* ix = nullptr;
  // Path from the root: (page, index). Inner frames name the child taken; the last frame names the
  // current item of its page.
  std::vector<std::pair<uint32_t, int>> path;
  uint64_t epoch = 0;
  bool on = false;
  bool bofFlag = false;
  std::string key;
  uint32_t recno = 0;

  // The position an operation started from, kept while it runs on the cache without the lock: a
  // page miss that finds the cache stale puts it back and runs the operation again under the lock
  // (the epoch then differs, so a step re-seeks (key, recno) first). Assigned in place, so keeping
  // it allocates nothing once the cursor has moved.
  struct {
    std::vector<std::pair<uint32_t, int>> path;
    std::string key;
    uint32_t recno = 0;
    uint64_t epoch = 0;
    bool on = false;
    bool bofFlag = false;
  } saved;
  void save() {
    saved.path = path;
    saved.key = key;
    saved.recno = recno;
    saved.epoch = epoch;
    saved.on = on;
    saved.bofFlag = bofFlag;
  }
  void restore() {
    path = saved.path;
    key = saved.key;
    recno = saved.recno;
    epoch = saved.epoch;
    on = saved.on;
    bofFlag = saved.bofFlag;
  }

  void setEof() {
    on = false;
    path.clear();
    key.clear();
    recno = 0;
  }
  void load() {
    auto [off, i] = path.back();
    Page& pg = ix->treePage(off);
    const uint8_t* it = ix->item(pg, i);
    key.assign(reinterpret_cast<const char*>(it + 8), static_cast<size_t>(ix->k));
    recno = rd32(it + 4);
    on = true;
  }

  // Moves up from the top frame (a leaf fully consumed forward) to the next pending entry.
  bool ascendForward() {
    path.pop_back();
    while (!path.empty()) {
      auto [off, i] = path.back();
      if (i < ix->count(ix->treePage(off))) {
        load();
        return true;
      }
      path.pop_back();
    }
    setEof();
    return false;
  }

  // Descends from the child `c` at the given depth to its left-most (or right-most) leaf entry.
  // Returns false when that leaf is empty (only an empty root is).
  bool descend(uint32_t c, int depth, bool rightMost) {
    for (;; ++depth) {
      if (depth > detail::kMaxDepth) ix->damaged("tree too deep");
      Page& pg = ix->treePage(c);
      int cnt = ix->count(pg);
      if (pg.leaf) {
        ix->noteDepth(depth);
        if (cnt == 0) {
          if (depth != 1) ix->damaged("empty page " + std::to_string(c));
          setEof();
          return false;
        }
        path.emplace_back(c, rightMost ? cnt - 1 : 0);
        load();
        return true;
      }
      int i = rightMost ? cnt : 0;
      path.emplace_back(c, i);
      c = rd32(ix->item(pg, i));
    }
  }

  // Lower (or upper) bound by a comparison of an item with the target: the first entry with
  // cmp >= 0 (or > 0). Leaves the cursor there or at EOF.
  template <class Cmp>
  bool bound(Cmp cmp, bool upper) {
    path.clear();
    on = false;
    uint32_t off = ix->root;
    for (int depth = 1;; ++depth) {
      if (depth > detail::kMaxDepth) ix->damaged("tree too deep");
      Page& pg = ix->treePage(off);
      // The binary search touches lines all over the page: asking for them all at once lets
      // their fetches from memory overlap instead of following one another.
      for (int b = 0; b < kPageSize; b += 64) __builtin_prefetch(pg.b + b);
      int lo = 0, hi = ix->count(pg);
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = cmp(ix->item(pg, mid));
        if (upper ? c <= 0 : c < 0) lo = mid + 1;
        else hi = mid;
      }
      path.emplace_back(off, lo);
      if (pg.leaf) {
        ix->noteDepth(depth);
        if (lo < ix->count(pg)) {
          load();
          return true;
        }
        return ascendForward();
      }
      off = rd32(ix->item(pg, lo));
    }
  }

  bool toEntry(std::string_view k, uint32_t r) {
    bool ok = bound([&](const uint8_t* it) { return cmpEntry(it + 8, rd32(it + 4), ix->k, k, r); }, false);
    return ok && key == k && recno == r;
  }

  bool stepForward() {
    auto [off, i] = path.back();
    Page& pg = ix->treePage(off);
    if (pg.leaf) {
      if (i + 1 < ix->count(pg)) {
        path.back().second = i + 1;
        load();
        return true;
      }
      return ascendForward();
    }
    path.back().second = i + 1;
    return descend(rd32(ix->item(pg, i + 1)), static_cast<int>(path.size()) + 1, false);
  }

  bool stepBack() {
    auto [off, i] = path.back();
    Page& pg = ix->treePage(off);
    if (!pg.leaf) return descend(rd32(ix->item(pg, i)), static_cast<int>(path.size()) + 1, true);
    if (i > 0) {
      path.back().second = i - 1;
      load();
      return true;
    }
    // Up to the first frame that has an entry before the child taken.
    size_t d = path.size() - 1;
    while (d > 0) {
      --d;
      if (path[d].second > 0) {
        path.resize(d + 1);
        path.back().second -= 1;
        load();
        return true;
      }
    }
    return false;  // on the first entry; the path is left as it was
  }

  // Brings the path up to date with the index; returns whether the remembered entry still exists.
  bool revalidate() {
    if (epoch == ix->epoch) return true;
    epoch = ix->epoch;
    if (!on) {
      path.clear();
      return true;
    }
    std::string k = key;
    uint32_t r = recno;
    return toEntry(k, r);
  }
};

Cursor::Cursor(Index& ix) : p_(std::make_unique<Impl>()) {
  p_->ix = ix.p_.get();
}
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;

bool Cursor::seek(std::string_view sought, bool soft, bool last) {
  Impl& c = *p_;
  return c.ix->withLock(false, [&] {
    c.epoch = c.ix->epoch;
    c.bofFlag = false;
    const int k = c.ix->k;
    auto cmp = [&](const uint8_t* it) { return cmpPrefix(it + 8, k, sought); };
    bool found;
    if (!last) {
      c.bound(cmp, false);
      found = c.on && cmpPrefix(reinterpret_cast<const uint8_t*>(c.key.data()), k, sought) == 0;
    } else {
      c.bound(cmp, true);
      // Upper bound found; the entry before it is the last one not above the sought bytes.
      bool before;
      if (c.on) {
        std::vector<std::pair<uint32_t, int>> save = c.path;
        std::string sk = c.key;
        uint32_t sr = c.recno;
        before = c.stepBack();
        found = before && cmpPrefix(reinterpret_cast<const uint8_t*>(c.key.data()), k, sought) == 0;
        if (!found) {  // back to the upper bound: the first entry above
          c.path = std::move(save);
          c.key = std::move(sk);
          c.recno = sr;
          c.on = true;
        }
      } else {
        before = c.descend(c.ix->root, 1, true) ;
        found = before && cmpPrefix(reinterpret_cast<const uint8_t*>(c.key.data()), k, sought) == 0;
        if (!found) c.setEof();
      }
    }
    if (!found && !soft) c.setEof();
    return found;
  }, c);
}

bool Cursor::seekEntry(std::string_view key, uint32_t recno) {
  Impl& c = *p_;
  return c.ix->withLock(false, [&] {
    c.epoch = c.ix->epoch;
    c.bofFlag = false;
    return c.toEntry(key, recno);
  }, c);
}

bool Cursor::first() {
  Impl& c = *p_;
  return c.ix->withLock(false, [&] {
    c.epoch = c.ix->epoch;
    c.bofFlag = false;
    c.path.clear();
    return c.descend(c.ix->root, 1, false);
  }, c);
}

bool Cursor::last() {
  Impl& c = *p_;
  return c.ix->withLock(false, [&] {
    c.epoch = c.ix->epoch;
    c.bofFlag = false;
    c.path.clear();
    return c.descend(c.ix->root, 1, true);
  }, c);
}

bool Cursor::next() {
  Impl& c = *p_;
  return c.ix->withLock(false, [&] {
    c.bofFlag = false;
    bool exact = c.revalidate();
    if (!c.on) return false;
    if (!exact) return true;  // its entry went away; the cursor now stands on the one after it
    return c.stepForward();
  }, c);
}

bool Cursor::prev() {
  Impl& c = *p_;
  return c.ix->withLock(false, [&] {
    c.revalidate();
    if (!c.on) {
      c.path.clear();
      bool ok = c.descend(c.ix->root, 1, true);
      c.bofFlag = !ok;
      return ok;
    }
    c.bofFlag = false;
    if (c.stepBack()) return true;
    c.bofFlag = true;
    return false;
  }, c);
}

bool Cursor::onEntry() const { return p_->on; }
bool Cursor::eof() const { return !p_->on; }
bool Cursor::bof() const { return p_->bofFlag; }
const std::string& Cursor::key() const { return p_->key; }
uint32_t Cursor::recno() const { return p_->recno; }
void Cursor::reset() {
  p_->setEof();
  p_->bofFlag = false;
}

}  // namespace plat::ntx
