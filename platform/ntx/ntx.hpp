// platform/ntx/ntx.hpp: NTX B-tree index files of fixed-size byte keys, safe under several writers.
//
// An index maps (key bytes, record number) entries, ordered by the key bytes compared as unsigned
// bytes (memcmp) and then by record number, so equal keys keep record order. Every key has the
// index's key size (1 to 256 bytes). The file follows the public NTX layout: a 1024-byte header page
// (signature, root, free list, sizes, the key expression text) and 1024-byte B-tree pages whose
// interior entries are real entries; our marker "XNTXv1" and a 64-bit change counter sit in the
// header. Every page but the root stays at least half full; freed pages go onto the free list.
//
// This layer knows nothing of tables or expressions: callers compute key bytes (the encodings
// below turn C, D, L and N values into keys) and pass them in. Deleted records keep their keys;
// hiding them is the caller's business, so cursors step entry by entry.
//
// Sharing. An index opened Shared or ReadOnly holds a read lock on the file's open-mode byte; one
// opened Exclusive holds a write lock on it, so it cannot be opened while another open exists.
// On a shared index inserts and removals run under a write lock of the index lock byte, and seeks
// and steps under a read lock of it, taken with a bounded wait (backoff 50 us to 10 ms, 10 s at
// most, then the error "index locked" with retry offered). Under the lock the 64-bit change
// counter is read; when another process changed the index the page cache is dropped, and a cursor
// re-seeks its remembered (key, record) position before it moves. Writers increment the counter,
// last, before they unlock. A seek or step first reads the counter without the lock (through a
// shared map of the file): while it is the one the cached pages belong to, the operation answers
// from the cache and takes no lock; the lock is taken when it needs a page from the file (and the
// operation starts again under it when the counter moved meanwhile), or when the counter moved.
// An exclusive open takes no index locks and caches freely. Descriptors are close-on-exec.
// An index caches every page it reads, up to 65536 pages, then empties its cache and starts again;
// the environment variable RVMO_NTX_CACHE_PAGES sets a lower limit (64 at least), for measuring
// memory apart from the caches.
//
// Damage. A file without our marker, with impossible sizes, or with pages that point outside the
// file, into the header, into a cycle or to leaves at unequal depths raises plat::Error with general
// code EG_CORRUPTION naming the file ("damaged index"); nothing crashes or hangs on such a file.
// The open checks the header and the left edge of the tree; every other page is checked when it is
// first read, and a reused free page must carry the free-page mark.
// `check` (also the CLI tool ntxcheck) verifies a whole index, optionally against the expected key
// of every record.
//
// Errors are plat::Error with subsystem "DBFNTX". Objects are not thread-safe; one process may open
// the same file several times, and the opens then exclude each other like different processes. A
// child process made by fork must open the index itself: an inherited open shares its locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/date.hpp"

namespace plat::ntx {

inline constexpr int kPageSize = 1024;
inline constexpr int kMaxKeySize = 256;

// The largest even m with 2 + 2(m+1) + (m+1)(k+8) <= 1024 (k = 12 gives 44, k = 256 gives 2).
// Throws plat::Error "Некорректное выражение" (EG_DATAWIDTH) for a key size outside 1..256.
int maxItemsFor(int keySize);
// Throws the same error when keySize is outside 1..256; does nothing otherwise.
void checkKeySize(int keySize);

// How long a shared operation waits for the index lock before "index locked" (10 s unless changed;
// tests shorten it). Returns the previous value.
int setLockTimeoutMs(int ms);

// ---- key encodings (pure functions) ----------------------------------------------------------

enum class KeyType : char { Char = 'C', Date = 'D', Logical = 'L', Numeric = 'N' };

// C: the text padded with blanks or cut to keySize bytes.
std::string encodeChar(std::string_view text, int keySize);
// D: DTOS, eight digits "yyyymmdd", or eight blanks for the empty date (below every date).
std::string encodeDate(const plat::Date& d);
// L: "T" or "F".
std::string encodeLogical(bool v);
// N: key of a number of an N(width, dec) field; the key size is width + 1. One prefix byte (','
// negative, '.' zero or positive), then |x| rounded to dec decimals, right-aligned in width with
// the leading blanks written as '0' and the '.' kept; for a negative value every digit d becomes
// '9' - d. A value that rounds to zero is zero. A magnitude too large for the width encodes above
// every positive key ('.' + ':'s) or below every negative key (',' + blanks), so soft seeks on it
// still land where they should (infinities too). Throws plat::Error (EG_ARG) for a width outside
// 1..255, decimals outside 0..width-1, or a NaN.
std::string encodeNumber(double v, int width, int dec);

// ---- index files ------------------------------------------------------------------------------

enum class OpenMode {
  Shared,     // others may open it too; every operation under the index lock
  ReadOnly,   // as Shared, but writes raise EG_READONLY
  Exclusive,  // no other open; no index locks; free caching
};

struct Entry {
  std::string key;  // exactly keySize bytes
  uint32_t recno = 0;
  bool operator==(const Entry&) const = default;
};

// What a new index file is made with.
struct IndexSpec {
  std::string expression;           // key expression text, CP866, at most 255 bytes (stored at 22)
  int keySize = 0;                  // 1..256
  int keyDecimals = 0;              // numeric keys; else 0
  KeyType keyType = KeyType::Char;  // kept in our marker
};

// What the header of an open index says.
struct IndexInfo {
  std::string expression;
  int keySize = 0;
  int keyDecimals = 0;
  KeyType keyType = KeyType::Char;
  int maxItems = 0;
  int halfPage = 0;
};

class Cursor;
class Index;
struct CheckOptions;
struct CheckReport;
CheckReport check(Index& ix, const CheckOptions& options);

class Index {
 public:
  // `hostPath` is the file on the host; `displayName` (CP866, the program's DOS form) is the name
  // errors carry, and defaults to the host path.
  //
  // Creates (or truncates) an empty index and opens it in `mode`. Truncating an existing file needs
  // the write lock on its open-mode byte, as an exclusive open.
  static Index create(const std::string& hostPath, const IndexSpec& spec,
                      OpenMode mode = OpenMode::Exclusive, std::string displayName = {});
  // Creates an index holding `entries` (any order; sorted here) written bottom-up, and opens it in
  // `mode`. The build itself holds the file's open-mode byte write-locked. The in-order sequence is
  // the one that inserting the entries one by one gives. Every key must have the index's key size.
  // The same as an IndexBuilder given the entries one by one.
  static Index build(const std::string& hostPath, const IndexSpec& spec, std::vector<Entry> entries,
                     OpenMode mode = OpenMode::Exclusive, std::string displayName = {});
  // Opens an existing index, validating the header (marker, sizes, root and free-list offsets
  // inside the file). Open-mode conflicts raise EG_OPEN with OS code 32 (sharing violation) and
  // retry offered; a missing file EG_OPEN with OS code 2.
  static Index open(const std::string& hostPath, OpenMode mode, std::string displayName = {});

  Index(Index&&) noexcept;
  Index& operator=(Index&&) noexcept;
  ~Index();

  const IndexInfo& info() const;
  OpenMode mode() const;
  const std::string& displayName() const;

  // Adds the entry. A key of another size raises EG_ARG. Inserting an entry that is already there
  // (same key and record) adds nothing.
  void insert(std::string_view key, uint32_t recno);
  // Removes the entry; false when it was not there.
  bool remove(std::string_view key, uint32_t recno);
  // Moves a record's key from oldKey to newKey in one locked step (readers see either the old or the
  // new entry, never both or none). Returns false when the old entry was not there (the new one is
  // inserted all the same). Equal keys change nothing.
  bool replace(std::string_view oldKey, std::string_view newKey, uint32_t recno);

  // The 64-bit change counter as last read (refreshed by every operation).
  uint64_t changeCounter() const;

  // Holds the index lock (read or write) over several operations, for instance a seek and the
  // steps that follow it; operations inside the scope take no lock of their own. Scopes nest; a
  // write scope cannot be opened inside a read scope (EG_ARG). On an exclusive index it does nothing.
  struct Impl;
  class LockScope {
   public:
    LockScope(LockScope&&) noexcept;
    LockScope& operator=(LockScope&&) = delete;
    ~LockScope();
    // For a readScope that began on the cache: true when the counter moved since (another open
    // committed, or began a write scope: see lockWrite). What the caller read beside the index
    // in the scope, such as the records its entries name, may then be newer than those entries,
    // so it reads again under lockRead(). False for every other scope.
    bool overtaken() const;

   private:
    friend class Index;
    explicit LockScope(Impl* ix) : ix_(ix) {}
    Impl* ix_;
  };
  [[nodiscard]] LockScope lockRead();
  // A read scope that holds the lock only from the first operation in it that needs it (a page
  // not cached, or another open committed since): until then its operations answer from the
  // cache, and writers are not held up. Each operation answers from one committed state, the
  // latest when it began or after; two operations of the scope may see two states, as two
  // operations outside a scope may. For a seek and the steps that follow it.
  [[nodiscard]] LockScope readScope();
  // A write scope of a shared index moves the counter at once, before anything is written, so
  // that a readScope that read what the caller writes in the scope (a record whose keys it then
  // moves) is overtaken().
  [[nodiscard]] LockScope lockWrite();

  // Every entry in order (one read-locked walk); for tests and the checker.
  std::vector<Entry> entries();

 private:
  friend class Cursor;
  friend class IndexBuilder;
  friend class LockScope;
  friend CheckReport check(Index& ix, const CheckOptions& options);
  explicit Index(std::unique_ptr<Impl> p);
  std::unique_ptr<Impl> p_;
};

// The bulk build of an index from entries given one at a time in any order, in bounded memory.
// The entries are kept in memory up to a budget; beyond it they are sorted in runs of that size,
// spilled to temporary files in the index's directory and merged (several passes when there are
// many runs). The pages are laid out from the sorted entries level by level from the leaves up,
// each level's separators streamed through a temporary file too, so the build holds about the
// budget (plus a few hundred KB of buffers) whatever the number or size of the entries. The file
// does not depend on the budget: the same entries give the same bytes, in memory or spilled. The
// temporary files are unlinked as soon as they are made, so they go away however the build ends.
//
// The constructor creates (or opens) the file and holds its open-mode byte write-locked, as
// Index::build; the file's old content stays until finish() truncates and writes it. An abandoned
// builder leaves the file as it was, or partly written when finish() failed: callers that must
// never leave a part build under a temporary name and rename.
class IndexBuilder {
 public:
  static constexpr size_t kDefaultMemory = size_t(1) << 20;  // the budget, bytes

  IndexBuilder(const std::string& hostPath, const IndexSpec& spec, OpenMode mode = OpenMode::Exclusive,
               std::string displayName = {}, size_t memoryBytes = kDefaultMemory);
  IndexBuilder(IndexBuilder&&) noexcept;
  IndexBuilder& operator=(IndexBuilder&&) noexcept;
  ~IndexBuilder();

  // Adds an entry (a key of another size raises EG_ARG). An entry given twice is kept once.
  void add(std::string_view key, uint32_t recno);
  // Writes the index and opens it in the builder's mode. Once; the builder is spent afterwards.
  Index finish();

  struct Impl;

 private:
  std::unique_ptr<Impl> p_;
};

// A position in an index: on an entry, at EOF (past the last entry, no current entry), with BOF
// set after a step back from the first entry (the cursor then stays on the first entry). The
// position is remembered as (key, record); when the index changed under another process the
// cursor re-seeks that pair before it moves (landing on the next entry when its own was removed).
// A cursor must not outlive its index.
class Cursor {
 public:
  explicit Cursor(Index& ix);
  ~Cursor();
  Cursor(Cursor&&) noexcept;
  Cursor& operator=(Cursor&&) noexcept;

  // Seeks `sought` (any length; a text shorter than the key size is a prefix search, one longer
  // never matches). Found: an entry whose key begins with the sought bytes; the cursor is put on
  // the first such entry in (key, record) order, or on the last with `last`. Returns found.
  // Not found: EOF, or with `soft` the first entry whose key is greater than the sought bytes
  // (EOF when there is none).
  bool seek(std::string_view sought, bool soft = false, bool last = false);
  // Puts the cursor on the entry (key, recno) when it exists (returns true), else on the first entry
  // after it in order, or EOF (returns false).
  bool seekEntry(std::string_view key, uint32_t recno);

  // First / last entry; false (and EOF) on an empty index.
  bool first();
  bool last();
  // One entry forward; false at the end (the cursor is then at EOF). From EOF stays at EOF.
  bool next();
  // One entry back; from EOF goes to the last entry. On the first entry returns false, sets BOF and
  // stays on it; on an empty index returns false at EOF with BOF set.
  bool prev();

  bool onEntry() const;  // the cursor is on an entry (key() and recno() are valid)
  bool eof() const;
  bool bof() const;      // set by a failed prev(); cleared by every other movement
  const std::string& key() const;  // the current entry's key (empty at EOF)
  uint32_t recno() const;          // the current entry's record (0 at EOF)
  // Drops the position: EOF.
  void reset();

  struct Impl;

 private:
  std::unique_ptr<Impl> p_;
};

// ---- checker ------------------------------------------------------------------------------------

struct CheckOptions {
  // When set, the index must hold one entry for each record 1..recordCount whose expected key is
  // given, with that key, and none for a record whose expected key is nullopt (nor for records
  // outside 1..recordCount).
  std::function<std::optional<std::string>(uint32_t recno)> expectedKey;
  uint32_t recordCount = 0;
  size_t maxProblems = 50;  // stop listing after this many
};

struct CheckReport {
  bool ok = true;
  std::vector<std::string> problems;  // one line each, CP866/ASCII
  uint64_t entries = 0;
  uint32_t pages = 0;      // tree pages reached from the root
  uint32_t freePages = 0;  // pages on the free list
  int depth = 0;           // levels, 1 for a root leaf
};

// Verifies the page structure (counts, item offsets, child offsets inside the file, no page reached
// twice, every leaf at one depth, every page but the root at least half full, the free list
// disjoint from the tree and acyclic, every page of the file accounted for), the (key, record)
// order across the whole tree, and, with options.expectedKey, one entry per record with the
// expected key. Runs under the index read lock on a shared index. A damaged header or a page that
// cannot be read is reported, not thrown.
CheckReport check(Index& ix, const CheckOptions& options = {});
// Opens the file ReadOnly (or reports why it cannot) and checks it.
CheckReport checkFile(const std::string& hostPath, const CheckOptions& options = {});

}  // namespace plat::ntx
