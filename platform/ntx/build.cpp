// platform/ntx/build.cpp: the bulk build of an index in bounded memory: entries sorted in runs
// spilled to unlinked temporary files and merged k ways, pages laid out bottom-up with each
// level's separators streamed through a temporary spool.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/error.hpp"
#include "platform/ntx/internal.hpp"

namespace plat::ntx {

using detail::wr16;
using detail::wr32;

namespace {

// The temporary streams hold fixed-size records in native byte order (they live only as long as
// the build): a sorted entry is the key then the record number; an item of an upper level adds
// the page left of it.
inline uint32_t ld32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void st32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// (key, record) order of two sorted-entry records; keys compare as unsigned bytes.
inline int cmpRecords(const uint8_t* a, const uint8_t* b, size_t k) {
  int c = std::memcmp(a, b, k);
  if (c) return c;
  const uint32_t ra = ld32(a + k), rb = ld32(b + k);
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

// A temporary file in the index's directory, unlinked from the moment it exists, so that it goes
// away with its descriptor however the build ends (a killed process included). Made on the first
// write.
class TempFile {
 public:
  explicit TempFile(const Index::Impl& ix) : ix_(&ix) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  uint64_t size() const { return size_; }

  void append(const uint8_t* data, size_t len) {
    if (len == 0) return;
    if (fd_ < 0) make();
    detail::writeAll(*ix_, fd_, data, len, size_);
    size_ += len;
  }

  // Reads up to `len` bytes at `off`; fewer only at the end of the file.
  size_t read(uint8_t* data, size_t len, uint64_t off) const {
    size_t got = 0;
    while (got < len) {
      const ssize_t n = pread(fd_, data + got, len - got, static_cast<off_t>(off + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ix_->ioError("read temporary file", errno, false);
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }

  // Empties the file for reuse.
  void clear() {
    if (fd_ >= 0 && ftruncate(fd_, 0) != 0) ix_->ioError("truncate temporary file", errno, true);
    size_ = 0;
  }

 private:
  void make() {
    const size_t slash = ix_->host.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : ix_->host.substr(0, slash ? slash : 1);
    int fd;
    do fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      // A file system without anonymous files: a unique name, removed at once.
      std::string name = dir + "/ntxsort.XXXXXX";
      fd = mkostemp(name.data(), O_CLOEXEC);
      if (fd < 0) ix_->ioError("create temporary file", errno, true);
      ::unlink(name.c_str());
    }
    fd_ = fd;
  }

  const Index::Impl* ix_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Records appended to a temporary file a buffer at a time.
class ChunkWriter {
 public:
  ChunkWriter(TempFile& f, size_t bytes) : f_(&f), cap_(bytes) { buf_.reserve(bytes); }
  void put(const uint8_t* r, size_t len) {
    if (buf_.size() + len > cap_) flush();
    buf_.insert(buf_.end(), r, r + len);
  }
  void flush() {
    f_->append(buf_.data(), buf_.size());
    buf_.clear();
  }

 private:
  TempFile* f_;
  size_t cap_;
  std::vector<uint8_t> buf_;
};

// Records in order, each valid until the next call.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual const uint8_t* next() = 0;  // nullptr at the end
};

// The records of one byte range of a temporary file, read a buffer at a time.
class RangeSource : public RecordSource {
 public:
  RangeSource(const TempFile& f, uint64_t begin, uint64_t end, size_t rec, size_t bufRecords)
      : f_(&f), at_(begin), end_(end), rec_(rec), buf_(rec * std::max<size_t>(bufRecords, 1)) {}
  const uint8_t* next() override {
    if (pos_ >= len_) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(buf_.size(), end_ - at_));
      len_ = want ? f_->read(buf_.data(), want, at_) / rec_ * rec_ : 0;
      at_ += len_;
      pos_ = 0;
      if (len_ == 0) return nullptr;
    }
    const uint8_t* r = buf_.data() + pos_;
    pos_ += rec_;
    return r;
  }

 private:
  const TempFile* f_;
  uint64_t at_, end_;
  size_t rec_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0, len_ = 0;
};

// The records of a buffer in the order of a permutation.
class MemorySource : public RecordSource {
 public:
  MemorySource(const uint8_t* base, const std::vector<uint32_t>& order, size_t rec)
      : base_(base), order_(&order), rec_(rec) {}
  const uint8_t* next() override {
    return i_ < order_->size() ? base_ + size_t((*order_)[i_++]) * rec_ : nullptr;
  }

 private:
  const uint8_t* base_;
  const std::vector<uint32_t>* order_;
  size_t rec_;
  size_t i_ = 0;
};

// The k-way merge of sorted sources of sorted entries, an entry found more than once given once.
class MergeSource : public RecordSource {
 public:
  MergeSource(std::vector<std::unique_ptr<RecordSource>> inputs, size_t k)
      : in_(std::move(inputs)), heads_(in_.size()), k_(k), last_(k + 4) {
    for (size_t i = 0; i < in_.size(); ++i)
      if ((heads_[i] = in_[i]->next())) heap_.push_back(i);
    std::make_heap(heap_.begin(), heap_.end(), after());
  }
  const uint8_t* next() override {
    while (!heap_.empty()) {
      std::pop_heap(heap_.begin(), heap_.end(), after());
      const size_t i = heap_.back();
      const bool repeat = have_ && cmpRecords(heads_[i], last_.data(), k_) == 0;
      if (!repeat) std::memcpy(last_.data(), heads_[i], k_ + 4);
      if ((heads_[i] = in_[i]->next())) std::push_heap(heap_.begin(), heap_.end(), after());
      else heap_.pop_back();
      if (!repeat) {
        have_ = true;
        return last_.data();
      }
    }
    return nullptr;
  }

 private:
  // Heap order: the source with the smallest head on top.
  struct After {
    const MergeSource* m;
    bool operator()(size_t a, size_t b) const { return cmpRecords(m->heads_[a], m->heads_[b], m->k_) > 0; }
  };
  After after() const { return After{this}; }
  std::vector<std::unique_ptr<RecordSource>> in_;
  std::vector<const uint8_t*> heads_;
  std::vector<size_t> heap_;
  size_t k_;
  std::vector<uint8_t> last_;
  bool have_ = false;
};

// Fixed-size records written, then read back once from the first: held in one buffer while they
// fit, else spilled to a temporary file through that buffer.
class Spool : public RecordSource {
 public:
  Spool(const Index::Impl& ix, size_t rec, size_t bufRecords)
      : file_(ix), rec_(rec), cap_(rec * std::max<size_t>(bufRecords, 1)) {}
  void append(const uint8_t* r) {
    if (buf_.size() + rec_ > cap_) {
      file_.append(buf_.data(), buf_.size());
      buf_.clear();
    }
    buf_.insert(buf_.end(), r, r + rec_);
  }
  // Ends writing; next() then reads the records from the first.
  void rewind() {
    if (file_.size() == 0) return;
    file_.append(buf_.data(), buf_.size());
    std::vector<uint8_t>().swap(buf_);
    reader_ = std::make_unique<RangeSource>(file_, 0, file_.size(), rec_, cap_ / rec_);
  }
  const uint8_t* next() override {
    if (reader_) return reader_->next();
    if (pos_ + rec_ > buf_.size()) return nullptr;
    const uint8_t* r = buf_.data() + pos_;
    pos_ += rec_;
    return r;
  }

 private:
  TempFile file_;
  size_t rec_, cap_;
  std::vector<uint8_t> buf_;
  std::unique_ptr<RangeSource> reader_;
  size_t pos_ = 0;
};

// Writes the pages of the tree bottom-up from the n sorted entries of `leaves`; returns the root.
// A level of n items (above the leaves each with a child page left of it, and one right-most
// child) is cut into the fewest pages that hold it, P = ceil((n+1)/(m+1)), the items shared out
// evenly (the first pages one more), with one item between neighbouring pages going up a level,
// so every page gets at least m/2 items. The items going up are spooled and read back as the next
// level. Pages go to the file in chunks in the order they are laid out, the root last.
uint32_t layOut(Index::Impl& p, uint64_t n, RecordSource& leaves, size_t spoolRecords) {
  const int m = p.m, itemSize = p.itemSize;
  const size_t k = static_cast<size_t>(p.k);
  const int base = 2 + 2 * (m + 1);
  constexpr size_t kChunk = 256 * kPageSize;
  std::vector<uint8_t> out;
  out.reserve(kChunk);
  uint64_t outAt = kPageSize;  // the file offset of the first byte in `out`
  auto flushOut = [&] {
    if (!out.empty()) detail::writeAll(p, p.fd, out.data(), out.size(), outAt);
    outAt += out.size();
    out.clear();
  };
  uint32_t nextOff = kPageSize;
  RecordSource* level = &leaves;
  bool leafLevel = true;
  auto take = [&] {
    const uint8_t* r = level->next();
    if (!r) {
      ErrorInfo e = detail::errorInfo(EG_ARG, p.display);
      e.description = "index build: fewer entries than counted";
      throw Error(std::move(e));
    }
    return r;
  };
  // Lays out the next page with `cnt` items from `level`; its right-most child is set after (for
  // a page followed by a separator, that is the separator's left child).
  auto emitPage = [&](size_t cnt) {
    if (nextOff > 0xFFFFF800u) {
      ErrorInfo e = detail::errorInfo(EG_LIMIT, p.display);
      e.description = "index file too large";
      throw Error(std::move(e));
    }
    if (out.size() >= kChunk) flushOut();
    const size_t at = out.size();
    out.resize(at + kPageSize, 0);
    uint8_t* pg = out.data() + at;
    wr16(pg, static_cast<uint16_t>(cnt));
    for (int i = 0; i <= m; ++i) wr16(pg + 2 + 2 * i, static_cast<uint16_t>(base + i * itemSize));
    for (size_t i = 0; i < cnt; ++i) {
      const uint8_t* r = take();
      uint8_t* it = pg + base + i * itemSize;
      wr32(it, leafLevel ? 0 : ld32(r + k + 4));
      wr32(it + 4, ld32(r + k));
      std::memcpy(it + 8, r, k);
    }
    nextOff += kPageSize;
    return at;  // where the page sits in `out` until the next call
  };
  auto setRight = [&](size_t at, size_t cnt, uint32_t right) {
    wr32(out.data() + at + base + cnt * itemSize, right);
  };

  std::unique_ptr<Spool> held;  // the spool `level` reads, once above the leaves
  uint32_t rightMost = 0;
  std::vector<uint8_t> up(k + 8);
  for (;;) {
    const uint64_t pages = (n + 1 + uint64_t(m)) / uint64_t(m + 1);
    if (pages <= 1) {
      setRight(emitPage(static_cast<size_t>(n)), static_cast<size_t>(n), rightMost);
      flushOut();
      return nextOff - kPageSize;
    }
    const uint64_t items = n - (pages - 1);
    const uint64_t each = items / pages, extra = items % pages;
    auto upper = std::make_unique<Spool>(p, k + 8, spoolRecords);
    for (uint64_t page = 0; page < pages; ++page) {
      const size_t cnt = static_cast<size_t>(each + (page < extra ? 1 : 0));
      const size_t at = emitPage(cnt);
      const uint32_t off = nextOff - kPageSize;
      if (page + 1 < pages) {
        const uint8_t* s = take();
        setRight(at, cnt, leafLevel ? 0 : ld32(s + k + 4));
        std::memcpy(up.data(), s, k + 4);
        st32(up.data() + k + 4, off);
        upper->append(up.data());
      } else {
        setRight(at, cnt, rightMost);
        rightMost = off;
      }
    }
    upper->rewind();
    held = std::move(upper);  // drops the level just read
    level = held.get();
    n = pages - 1;
    leafLevel = false;
  }
}

}  // namespace

// ---- the builder ----------------------------------------------------------------------------------

struct IndexBuilder::Impl {
  std::unique_ptr<Index::Impl> ix;
  size_t k = 0;
  size_t rec = 0;            // bytes of a sorted entry: key, record
  size_t runLimit = 0;       // entries of a run held in memory
  size_t readerRecords = 0;  // records a run reader or writer buffers
  size_t fanIn = 0;          // runs merged at once
  size_t spoolRecords = 0;   // records a level spool buffers
  std::vector<uint8_t> run;  // the current run, unsorted
  size_t runCount = 0;
  std::vector<uint32_t> order;  // the current run's sorted permutation
  std::unique_ptr<TempFile> runs[2];  // spilled runs in runs[0]; runs[1] takes a merge pass
  std::vector<std::pair<uint64_t, uint64_t>> ranges;  // byte ranges of the runs in runs[0]
  bool spent = false;

  void sortRun() {
    order.resize(runCount);
    for (size_t i = 0; i < runCount; ++i) order[i] = static_cast<uint32_t>(i);
    const uint8_t* b = run.data();
    const size_t r = rec, kk = k;
    std::sort(order.begin(), order.end(),
              [b, r, kk](uint32_t x, uint32_t y) { return cmpRecords(b + x * r, b + y * r, kk) < 0; });
  }

  // Sorts the current run and appends it to the run file, each entry once.
  void spill() {
    if (runCount == 0) return;
    sortRun();
    if (!runs[0]) runs[0] = std::make_unique<TempFile>(*ix);
    const uint64_t begin = runs[0]->size();
    ChunkWriter w(*runs[0], readerRecords * rec);
    const uint8_t* prev = nullptr;
    for (uint32_t i : order) {
      const uint8_t* e = run.data() + size_t(i) * rec;
      if (prev && cmpRecords(prev, e, k) == 0) continue;
      prev = e;
      w.put(e, rec);
    }
    w.flush();
    ranges.emplace_back(begin, runs[0]->size());
    run.clear();
    runCount = 0;
  }

  std::unique_ptr<RecordSource> readRuns(size_t from, size_t to) {
    std::vector<std::unique_ptr<RecordSource>> in;
    for (size_t i = from; i < to; ++i)
      in.push_back(std::make_unique<RangeSource>(*runs[0], ranges[i].first, ranges[i].second, rec, readerRecords));
    return std::make_unique<MergeSource>(std::move(in), k);
  }

  // Merges groups of fanIn runs into one until at most fanIn are left.
  void mergePasses() {
    while (ranges.size() > fanIn) {
      if (!runs[1]) runs[1] = std::make_unique<TempFile>(*ix);
      runs[1]->clear();
      std::vector<std::pair<uint64_t, uint64_t>> merged;
      for (size_t g = 0; g < ranges.size(); g += fanIn) {
        auto src = readRuns(g, std::min(ranges.size(), g + fanIn));
        const uint64_t begin = runs[1]->size();
        ChunkWriter w(*runs[1], readerRecords * rec);
        while (const uint8_t* e = src->next()) w.put(e, rec);
        w.flush();
        merged.emplace_back(begin, runs[1]->size());
      }
      std::swap(runs[0], runs[1]);
      ranges = std::move(merged);
    }
  }

  // Every entry once, in order: from the run in memory, or merged from the spilled runs.
  std::unique_ptr<RecordSource> sorted() {
    if (!ranges.empty()) return readRuns(0, ranges.size());
    std::vector<std::unique_ptr<RecordSource>> in;
    in.push_back(std::make_unique<MemorySource>(run.data(), order, rec));
    return std::make_unique<MergeSource>(std::move(in), k);
  }
};

IndexBuilder::IndexBuilder(const std::string& hostPath, const IndexSpec& spec, OpenMode mode,
                           std::string displayName, size_t memoryBytes)
    : p_(std::make_unique<Impl>()) {
  checkKeySize(spec.keySize);
  Impl& b = *p_;
  b.ix = detail::openFile(hostPath, mode, std::move(displayName), true, true);
  detail::makeHeader(*b.ix, spec);
  b.k = static_cast<size_t>(spec.keySize);
  b.rec = b.k + 4;
  // The budget goes to the run in memory (entry and sort slot), later to the merge's readers.
  b.runLimit = std::max<size_t>(1, memoryBytes / (b.rec + 4));
  const size_t readerBytes = std::clamp<size_t>(memoryBytes / 64, b.rec, 64 * 1024);
  b.readerRecords = readerBytes / b.rec;
  b.fanIn = std::max<size_t>(2, memoryBytes / (b.readerRecords * b.rec));
  b.spoolRecords = std::clamp<size_t>(memoryBytes / 8, b.k + 8, 256 * 1024) / (b.k + 8);
}

IndexBuilder::IndexBuilder(IndexBuilder&&) noexcept = default;
IndexBuilder& IndexBuilder::operator=(IndexBuilder&&) noexcept = default;
IndexBuilder::~IndexBuilder() = default;

void IndexBuilder::add(std::string_view key, uint32_t recno) {
  Impl& b = *p_;
  if (b.spent) {
    ErrorInfo e = detail::errorInfo(EG_ARG, b.ix ? b.ix->display : std::string());
    e.description = "index build already finished";
    throw Error(std::move(e));
  }
  b.ix->checkKey(key);
  if (b.runCount == b.runLimit) b.spill();
  if (b.run.size() + b.rec > b.run.capacity())
    b.run.reserve(std::min(std::max(2 * b.run.capacity(), 64 * b.rec), b.runLimit * b.rec));
  const size_t at = b.run.size();
  b.run.resize(at + b.rec);
  std::memcpy(b.run.data() + at, key.data(), b.k);
  st32(b.run.data() + at + b.k, recno);
  ++b.runCount;
}

Index IndexBuilder::finish() {
  Impl& b = *p_;
  if (b.spent) {
    ErrorInfo e = detail::errorInfo(EG_ARG, b.ix ? b.ix->display : std::string());
    e.description = "index build already finished";
    throw Error(std::move(e));
  }
  b.spent = true;
  if (b.ranges.empty()) {
    b.sortRun();
  } else {
    b.spill();
    std::vector<uint8_t>().swap(b.run);
    std::vector<uint32_t>().swap(b.order);
    b.mergePasses();
  }
  uint64_t n = 0;
  for (auto src = b.sorted(); src->next();) ++n;

  Index::Impl& p = *b.ix;
  if (ftruncate(p.fd, 0) != 0) p.ioError("truncate", errno, true);
  auto src = b.sorted();
  const uint32_t root = layOut(p, n, *src, b.spoolRecords);
  src.reset();
  b.runs[0].reset();
  b.runs[1].reset();
  p.root = root;
  p.freeHead = 0;
  p.counter = 1;
  p.storeHeaderFields();
  detail::writeAll(p, p.fd, p.hdr, kPageSize, 0);
  p.readHeader();
  detail::downgradeOpenLock(p);
  return Index(std::move(b.ix));
}

}  // namespace plat::ntx
