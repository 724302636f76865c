// platform/db/workarea.hpp: one work area: an open table with its attached index orders, a current
// record, a record buffer, a filter and relations to child areas.
//
// Orders. Index files are attached in order as orders 1, 2, ...; order 0 is file (record-number)
// order. Each index carries its key expression text; the area compiles it against its own table and
// keeps every attached index up to date on every write. Every writer of a shared table must have all
// of the table's production indexes attached (the callers attach what the data dictionary lists).
//
// Keys. A key is the key text of the expression's value (expr::keyText), padded with blanks or cut to
// the index's key size. The key size is the length of the key on the blank record; a size of 0 or
// more than 256, or an expression that fails to compile or to evaluate, is a plat::Error (the
// dictionary code shows "Некорректное выражение").
//
// Moving. goTop, goBottom, goTo, skip and seek move on the active order. Rows that are deleted
// (while the workspace hides deleted rows) or that fail the filter are skipped by every move but
// goTo. Past the last visible row the area stands at EOF on the phantom record: record number
// lastRec() + 1, every field blank, deleted() false. skip(-1) from EOF goes to the last visible row;
// skip(-1) on the first visible row sets BOF and stays there. On an empty range goTop and goBottom
// give EOF and BOF together. In a shared table every move re-reads the record from the file (skip(0)
// re-reads the current one), so other workstations' writes are seen.
//
// Seek (on the active order; an area in file order raises EG_NOORDER):
//   1. the value is encoded as a key: a text keeps its own length, so a shorter text is a prefix
//      search and a text longer than the key size never matches; a number is encoded in the index's
//      width and decimals, a date as eight digits, a logical as "T" or "F";
//   2. found: an entry whose key begins with the sought bytes and whose record is visible; the area
//      stands on the first such entry in (key, record) order, or on the last with `last`;
//   3. not found: EOF; with `soft`, the first visible entry whose key is greater (EOF when none).
//   found() reports the last seek (moves other than seek clear it).
//
// Relations. A child area is sought on its own active order with a key expression evaluated on the
// parent's current row (a child in file order goes to the record number the expression gives). The
// child is synchronised lazily: marked when the parent moves and sought at its first use (a field
// read, eof(), recNo(), a move). A parent row without a matching child leaves the child at EOF, so
// its fields read blank.
//
// Writing. put() changes the record buffer only. It is refused at once, with the buffer unchanged,
// when the area is at EOF (EG_BOUND), read-only (EG_READONLY), a shared table whose record is not
// locked by this area ("lock required", EG_UNLOCKED), or when the value does not fit the field
// (a number too long is "numeric overflow", EG_DATAWIDTH, naming the table and the field). The buffer
// is flushed when the area moves, locks, unlocks, commits, appends or closes: first the record
// bytes, then for every index whose key changed the old key is replaced by the new one. On a shared
// table the index write locks of the changed indexes are taken in ascending order before the record
// is written and released after the keys, so a reader that found a key under the index lock reads
// the record it belongs to. Lock order, so nothing deadlocks: the record or file lock, then the
// append lock, then the index write locks in ascending order.
//
// Locks never wait: lockRecord and lockFile answer false on conflict; retry policies live above.
// lockRecord releases the area's other locks unless asked to keep them. A lock that covers the
// current record re-reads it, so a write under the lock never puts back data that another
// workstation changed after this area read the row.
//
// The area is an expr::FieldSource: fields by 1-based position, names case-insensitive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/dbf/table.hpp"
#include "platform/expr/expr.hpp"
#include "platform/ntx/ntx.hpp"

namespace plat::db {

class Workspace;
class WorkArea;
enum class OpenMode;
ntx::CheckReport verifyOrder(WorkArea& area, int n);
struct Order;  // an attached index with its compiled key (private to the implementation)

// Progress of a long pass (index build): records done, records in all.
using Progress = std::function<void(uint32_t done, uint32_t total)>;

class WorkArea : public expr::FieldSource {
 public:
  ~WorkArea() override;
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  const std::string& alias() const { return alias_; }  // upper case
  Workspace& workspace() { return ws_; }
  dbf::Table& table() { return table_; }
  const dbf::Table& table() const { return table_; }
  OpenMode mode() const;
  bool shared() const { return table_.shared(); }
  const std::string& displayName() const { return table_.displayName(); }

  // ---- orders ----------------------------------------------------------------------------------------

  // Attaches an index file (DOS or host path, ".NTX" added when the name has none) as the next order.
  // The active order does not change. plat::Error when it cannot be opened or its key does not
  // compile against this table.
  void attachIndex(std::string_view path);
  // Detaches every index: file order.
  void detachIndexes();
  int orderCount() const;
  int order() const { return order_; }
  // Makes order n active (0 = file order); the current record stays. EG_NOORDER when n is out of range.
  void setOrder(int n);
  // Key expression text and key size of order n (1-based).
  const std::string& orderKey(int n) const;
  int orderKeySize(int n) const;
  // The host path of the index file of order n (1-based), as attached.
  const std::string& orderFile(int n) const;
  // The key of order n on the current record (the record buffer).
  std::string currentKey(int n) const;

  // INDEX ON `keyExpr` TO `path`: builds the index from every record (deleted ones included) under
  // an exclusive open or the file lock (else EG_SHARED), detaches the other indexes and attaches the
  // new one as order 1, active, positioned at the top. An expression that fails to compile or
  // evaluate, or gives a key size of 0 or more than 256, is a plat::Error and no file is written.
  void createIndex(std::string_view keyExpr, std::string_view path, const Progress& progress = {});
  // Rebuilds every attached index from its key expression (exclusive open or file lock).
  void reindex(const Progress& progress = {});

  // ---- moving ------------------------------------------------------------------------------------------

  void goTop();
  void goBottom();
  // Goes to record `recno` whatever its deletion flag or the filter; 0 or past lastRec(): EOF.
  void goTo(uint32_t recno);
  // Moves n visible rows (negative: back); 0 re-reads the current record. Returns the rows moved.
  long skip(long n = 1);
  bool bof();
  bool eof();
  bool found() const { return found_; }

  bool seek(const Value& value, bool soft = false, bool last = false);
  bool seekKey(std::string_view key, bool soft = false, bool last = false);
  // The key text seek() looks for when given `value` on the active order (see above).
  std::string seekKeyOf(const Value& value) const;

  // The filter: a condition on this area's row (compiled against this table); hidden rows are
  // skipped like deleted ones. Null or empty text removes it. The position does not change.
  void setFilter(expr::CompiledPtr condition);
  void setFilter(std::string_view conditionText);
  void clearFilter() { setFilter(expr::CompiledPtr()); }
  const expr::CompiledPtr& filter() const { return filter_; }

  // True when the current record is visible (not hidden as deleted, passing the filter).
  bool visible();

  // ---- relations ---------------------------------------------------------------------------------------

  // Relates `child` to this area by `keyExpr` (compiled against this table). A relation into the
  // same child again replaces it.
  void setRelation(WorkArea& child, std::string_view keyExpr);
  void clearRelations();
  int relationCount() const { return int(relations_.size()); }

  // ---- fields -----------------------------------------------------------------------------------------

  int fieldCount() const { return table_.fieldCount(); }
  const std::string& fieldName(int pos) const;  // 1-based
  const dbf::Field& field(int pos) const;       // 1-based
  // Value of field `pos` (1-based) or of the named field (EG_NOVAR when there is none).
  Value get(int pos) const;
  Value get(std::string_view name) const;
  // Writes into the record buffer (see above). Nil blanks the field.
  void put(int pos, const Value& v);
  void put(std::string_view name, const Value& v);
  // The raw record buffer (deletion flag first).
  const std::string& record() const;

  // expr::FieldSource
  int fieldPos(std::string_view name) const override;
  Value fieldGet(int pos) const override { return get(pos); }
  expr::FieldInfo fieldInfo(int pos) const override;
  bool deleted() const override;
  long recNo() const override;

  // ---- records --------------------------------------------------------------------------------------

  // The record count, re-read from the header (another process may have appended).
  uint32_t lastRec();
  // Appends a blank record by the append protocol, inserting its keys into every attached index, and
  // goes to it (locked; other locks released unless `keepOthers`). False when the append lock or the
  // new record's lock could not be taken (netErr set; the failure goes to the installed error handler
  // as in Workspace::use).
  bool append(bool keepOthers = false);
  // The deletion flag of the current record (written like a field).
  void deleteRecord();
  void recall();

  // ---- locks and durability ------------------------------------------------------------------------

  // Locks the current record (see above). At EOF false.
  bool lockRecord(bool keepOthers = false);
  bool lockRecord(uint32_t recno, bool keepOthers);
  bool lockFile();
  // Flushes, then releases every record and file lock.
  void unlock();
  void unlockRecord(uint32_t recno);
  bool holdsLock() const;  // the current record's lock or the file lock
  // Writes the record buffer if it changed (see above).
  void flush();
  // Flushes and calls fdatasync on the table and its index files.
  void commit();

  dbf::FileInfo fileInfo() const { return table_.fileInfo(); }

  // ---- position ------------------------------------------------------------------------------------

  struct Position {
    int order = 0;
    uint32_t recno = 0;  // 0 at EOF
  };
  Position position();
  // Back to the order and record (EOF when the record was at EOF).
  void restore(const Position& p);

  struct Impl;

 private:
  friend class Workspace;
  friend ntx::CheckReport verifyOrder(WorkArea& area, int n);
  WorkArea(Workspace& ws, std::string alias);

  void init();
  void closeNow();
  void beginMove();
  void load(uint32_t recno);
  // Loads the record the order's cursor stands on; an entry naming a record past the table's end
  // is a damaged index (EG_CORRUPTION naming the index file), never a read of the table.
  void loadEntry(const Order& o);
  void setEof();
  void markChildren();
  void syncIfPending() const;
  void syncNow();
  bool ensureCursor();
  void checkWritable(std::string_view what);
  void reread();
  bool seekText(std::string_view sought, bool soft, bool last);
  // The steps of skip and the seek of seekText on the order's index (run again under the index
  // read lock when a writer got in).
  long skipIndexed(Order& o, long n);
  bool seekIndexed(Order& o, std::string_view sought, bool soft, bool last);
  std::string keyFor(const Order& o, std::string_view rec, uint32_t recno) const;
  std::unique_ptr<Order> openOrder(const std::string& hostPath, const std::string& display);
  std::unique_ptr<Order> buildOrder(std::string_view keyExpr, const std::string& hostPath,
                                           const std::string& display, const Progress& progress);

  Workspace& ws_;
  std::string alias_;
  dbf::Table table_;
  int order_ = 0;
  bool found_ = false;
  expr::CompiledPtr filter_;
  struct Relation {
    WorkArea* child;
    std::string text;
    expr::CompiledPtr key;
  };
  std::vector<Relation> relations_;
  std::unique_ptr<Impl> p_;
};

// Saves an area's order and record position and restores them when it ends (the order first, then
// the record). A failure while restoring is thrown unless an exception is already on its way.
class PositionGuard {
 public:
  explicit PositionGuard(WorkArea& area);
  ~PositionGuard() noexcept(false);
  PositionGuard(const PositionGuard&) = delete;
  PositionGuard& operator=(const PositionGuard&) = delete;
  // Restores now (the destructor then does nothing).
  void restore();

 private:
  WorkArea& area_;
  WorkArea::Position saved_;
  int uncaught_;
  bool done_ = false;
};

}  // namespace plat::db
