// platform/db/workarea.cpp: a work area: record buffer, orders and their keys, moves and seeks
// over visible rows, lazy relations, writes with index upkeep, locks, the position guard.
#include "platform/db/workarea.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "platform/db/internal.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/fields.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"

namespace plat::db {

using detail::fail;
using namespace plat::text::literals;

namespace detail {
Value RecordView::fieldGet(int pos) const {
  return dbf::getValue(layout_.field(pos), rec_, layout_.displayName());
}

// Gives the raw bytes of a character field, padding included, as a view into the record without a
// copy, so the result lives no longer than the record bytes do. Any other field type, or a field
// that would reach past the end of the record, returns false and leaves `out` untouched.
bool RecordView::fieldText(int pos, std::string_view& out) const {
  const dbf::Field& f = layout_.field(pos);
  if (f.type != 'C' || f.offset < 0 || size_t(f.offset) + size_t(f.width) > rec_.size()) return false;
  out = rec_.substr(size_t(f.offset), size_t(f.width));
  return true;
}
}  // namespace detail

namespace {

// An index is opened in the mode of its table, so both follow the same sharing; a mode not named
// here falls to Shared.
ntx::OpenMode indexMode(dbf::OpenMode m) {
  switch (m) {
    case dbf::OpenMode::Exclusive: return ntx::OpenMode::Exclusive;
    case dbf::OpenMode::ReadOnly: return ntx::OpenMode::ReadOnly;
    default: return ntx::OpenMode::Shared;
  }
}

// The temporary name an index is built under: its host path with the extension "$nt".
std::string indexTempName(const std::string& hostPath) {
  // A dot counts only after the last slash: "/a.b/cust.ntx" and "/a.b/cust" both give
  // "/a.b/cust.$nt", the dot in the directory name being left alone.
  const size_t slash = hostPath.rfind('/');
  const size_t dot = hostPath.rfind('.');
  const size_t cut = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                         ? dot
                         : hostPath.size();
  return hostPath.substr(0, cut) + ".$nt";
}

// Runs `body`, a read of an order's index and of the records its entries name, in a read scope of
// the index, which takes no lock while the index's cached pages are current. When a writer got in
// meanwhile (the scope is overtaken), a record read may be newer than the entry that named it: the
// body runs once more, from the state `undo` puts back, under the index read lock, where a writer
// holds its index write lock over the record it writes.
template <class Body, class Undo>
auto readIndexed(ntx::Index& ix, Body&& body, Undo&& undo) -> decltype(body()) {
  {
    auto scope = ix.readScope();
    auto r = body();
    if (!scope.overtaken()) return r;
  }
  // The first scope has ended with its block, so the lock below is taken with no read scope still
  // open. The first result is dropped; the body must be able to reach its result again from the
  // restored state.
  undo();
  auto scope = ix.lockRead();
  return body();
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Flushes the data of a file to disk through a descriptor of its own (the data live in the
// file's pages, whichever descriptor wrote them).
void syncFile(const std::string& hostPath, std::string_view display) {
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(EG_WRITE, display, "Commit error", "commit", dosCodeFromErrno(errno, true));
  int rc = ::fdatasync(fd);
  // errno is kept before close, which may overwrite it.
  int err = errno;
  ::close(fd);
  if (rc != 0) fail(EG_WRITE, display, "Commit error", "commit", dosCodeFromErrno(err, true));
}

}  // namespace

// The key of order `o` for the record buffer `rec` of `layout`, into `out` (its storage reused),
// padded or cut to the order's key size.
void orderKeyInto(const WorkArea& layout, expr::AliasResolver* aliases, const Order& o,
              std::string_view rec, uint32_t recno, std::string& out) {
  // The view covers the bytes passed in, not the area's own buffer, so the same code makes keys
  // for the record as it was, as it is now, and for rows read during a build.
  detail::RecordView view(layout, rec, long(recno));
  expr::keyInto(*o.key, view, aliases, out);
  if (int(out.size()) != o.keySize) out = ntx::encodeChar(out, o.keySize);
}

// Notes in the order which bytes of the record its key depends on, when those are all.
void findKeyBytes(const WorkArea& layout, Order& o) {
  std::vector<int> fields;
  // A key that reads more than the record's own fields can change while the record stays the same.
  // For such a key keyBytes stays empty, and keyFor neither uses nor fills the remembered key.
  o.ownKey = expr::ownFields(*o.key, fields);
  o.keyBytes.clear();
  if (!o.ownKey) return;
  for (int pos : fields) {  // ascending positions: ascending offsets
    const dbf::Field& f = layout.field(pos);
    const auto at = uint32_t(f.offset), len = uint32_t(f.width);
    // A field that starts where the last range ends extends that range: fields at offset 1 (width
    // 5) and offset 6 (width 3) become the one range (1, 8).
    if (!o.keyBytes.empty() && o.keyBytes.back().first + o.keyBytes.back().second == at)
      o.keyBytes.back().second += len;
    else
      o.keyBytes.emplace_back(at, len);
  }
}

// ---- construction ------------------------------------------------------------------------------

WorkArea::WorkArea(Workspace& ws, std::string alias)
    : ws_(ws), alias_(std::move(alias)), p_(std::make_unique<Impl>()) {}

// Defined here, where Impl is a complete type, as unique_ptr needs for deleting it. Writing a
// changed record and reporting errors on close is the work of closeNow.
WorkArea::~WorkArea() = default;

// Positions in the map are 1-based, which leaves 0 free to mean "no such field". The area starts
// at EOF on the blank record: with 10 records in the table, recno is 11.
void WorkArea::init() {
  p_->fieldMap.clear();
  for (int i = 0; i < table_.fieldCount(); ++i)
    p_->fieldMap.add(text::upper(table_.field(i).name), i + 1);
  p_->rec = table_.blankRecord();
  p_->orig = p_->rec;
  p_->recno = table_.lastRec() + 1;
  p_->eof = true;
}

// A failed flush does not keep the indexes and the table from being closed; the first error is
// held and thrown again at the end. The flush has to come before the orders are cleared, because
// it updates their keys.
void WorkArea::closeNow() {
  std::exception_ptr err;
  try {
    flush();
  } catch (...) {
    err = std::current_exception();
  }
  p_->orders.clear();
  try {
    table_.close();
  } catch (...) {
    if (!err) err = std::current_exception();
  }
  if (err) std::rethrow_exception(err);
}

OpenMode WorkArea::mode() const {
  switch (table_.mode()) {
    case dbf::OpenMode::Exclusive: return OpenMode::Exclusive;
    case dbf::OpenMode::ReadOnly: return OpenMode::ReadOnly;
    default: return OpenMode::Shared;
  }
}

// ---- fields ------------------------------------------------------------------------------------

int WorkArea::fieldPos(std::string_view name) const {
  // Most callers pass the name as the table spells it (upper case, no blanks): its key is built
  // while the spelling is checked, in one pass; any other spelling is brought to that form first.
  FieldNames::Key k;
  const size_t n = name.size();
  bool canonical = n > 0 && n <= FieldNames::kInline && name.front() != ' ' && name.back() != ' ';
  if (canonical) {
    // Slot 0 holds the length and the characters follow from slot 1: "NAME" gives 4, N, A, M, E. A
    // lower-case letter on the way drops the half-built key and takes the slower path below.
    k.set(0, static_cast<unsigned char>(n));
    for (size_t i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(name[i]);
      if (c < 0x80 ? (c >= 'a' && c <= 'z') : text::isLower(c)) {
        canonical = false;
        break;
      }
      k.set(i + 1, c);
    }
    if (canonical) return p_->fieldMap.find(k);
  }
  // The slow path raises the case and strips blanks at both ends, so " name " finds NAME.
  std::string key = text::upper(name);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  size_t i = 0;
  while (i < key.size() && key[i] == ' ') ++i;
  if (i) key.erase(0, i);
  return p_->fieldMap.find(key);
}

// Positions are 1-based here and 0-based in the table. Position 0, which fieldPos gives for an
// unknown name, is refused like one past the last field.
const dbf::Field& WorkArea::field(int pos) const {
  if (pos < 1 || pos > table_.fieldCount())
    fail(EG_BOUND, displayName(), "Field number out of range: " + std::to_string(pos));
  return table_.field(pos - 1);
}

const std::string& WorkArea::fieldName(int pos) const { return field(pos).name; }

expr::FieldInfo WorkArea::fieldInfo(int pos) const {
  const dbf::Field& f = field(pos);
  return expr::FieldInfo{f.type, f.width, f.dec};
}

// A related area moves only when it is read: syncIfPending first carries out the move its parent
// has left owing. At EOF the buffer is the blank record, so a read gives that record's values
// instead of failing.
Value WorkArea::get(int pos) const {
  syncIfPending();
  return dbf::getValue(field(pos), p_->rec, displayName());
}

Value WorkArea::get(std::string_view name) const {
  int pos = fieldPos(name);
  if (!pos) fail(EG_NOVAR, displayName(), "Variable does not exist: " + std::string(name));
  return get(pos);
}

const std::string& WorkArea::record() const {
  syncIfPending();
  return p_->rec;
}

bool WorkArea::deleted() const {
  syncIfPending();
  return !p_->eof && dbf::isDeleted(p_->rec);
}

long WorkArea::recNo() const {
  syncIfPending();
  return long(p_->recno);
}

// Called before the buffer is touched, so a refused write changes nothing. It asks for a current
// record, then a table not opened read-only, then, for a shared table only, a lock that covers the
// record.
void WorkArea::checkWritable(std::string_view what) {
  if (p_->eof)
    fail(EG_BOUND, displayName(), "No current record to write", std::string(what));
  if (table_.mode() == dbf::OpenMode::ReadOnly)
    fail(EG_READONLY, displayName(), "Write to a read-only table", std::string(what));
  if (table_.shared() && !table_.canWrite(p_->recno)) {
    ErrorInfo e;
    e.genCode = EG_UNLOCKED;
    e.subsystem = "DBFNTX";
    e.description = "lock required";
    e.operation = std::string(what) + " record " + std::to_string(p_->recno);
    e.fileName = displayName();
    throw Error(std::move(e));
  }
}

void WorkArea::put(int pos, const Value& v) {
  // The owed relation move comes first, or the value would land in the record the area is about to
  // leave. The change then waits in the buffer, marked dirty, until flush writes it to the table
  // and the indexes.
  syncIfPending();
  const dbf::Field& f = field(pos);
  checkWritable(f.name);
  dbf::putValue(f, p_->rec, v, displayName());  // on overflow the buffer keeps its bytes
  p_->dirty = true;
}

void WorkArea::put(std::string_view name, const Value& v) {
  int pos = fieldPos(name);
  if (!pos) fail(EG_NOVAR, displayName(), "Variable does not exist: " + std::string(name));
  put(pos, v);
}

// Only the mark in the buffer changes. The record keeps its number and its place in the table, and
// visible() passes over it while the workspace hides deleted records.
void WorkArea::deleteRecord() {
  syncIfPending();
  checkWritable("DELETE");
  dbf::setDeleted(p_->rec, true);
  p_->dirty = true;
}

void WorkArea::recall() {
  syncIfPending();
  checkWritable("RECALL");
  dbf::setDeleted(p_->rec, false);
  p_->dirty = true;
}

// ---- keys and orders ---------------------------------------------------------------------------

std::string WorkArea::keyFor(const Order& o, std::string_view rec, uint32_t recno) const {
  // A key made from the record's own fields alone can be given again without evaluating the
  // expression, as long as the remembered key holds for these bytes.
  if (o.ownKey && o.memoHolds(rec)) return o.memoKey;
  std::string k;
  orderKeyInto(*this, &ws_, o, rec, recno, k);
  if (o.ownKey) o.remember(rec, k);
  return k;
}

std::unique_ptr<Order> WorkArea::openOrder(const std::string& hostPath, const std::string& display) {
  auto o = std::make_unique<Order>();
  o->hostPath = hostPath;
  o->display = display;
  o->index = std::make_unique<ntx::Index>(
      ntx::Index::open(hostPath, indexMode(table_.mode()), display));
  // Expression, key size, decimals and type are taken from the index file itself. The expression
  // is compiled against this area, so its field names are looked up in this table.
  const ntx::IndexInfo& info = o->index->info();
  o->text = info.expression;
  o->keySize = info.keySize;
  o->keyDec = info.keyDecimals;
  o->type = info.keyType;
  o->key = expr::compile(o->text, this);
  findKeyBytes(*this, *o);
  o->cursor = std::make_unique<ntx::Cursor>(*o->index);
  return o;
}

std::unique_ptr<Order> WorkArea::buildOrder(std::string_view keyExpr, const std::string& hostPath,
                                            const std::string& display, const Progress& progress) {
  auto o = std::make_unique<Order>();
  o->hostPath = hostPath;
  o->display = display;
  o->text = std::string(keyExpr);
  o->key = expr::compile(keyExpr, this);
  findKeyBytes(*this, *o);
  // The key's type and decimals come from evaluating the expression on a blank record, so an index
  // can be built over an empty table too. A text result leaves the type at the order's default.
  expr::BlankRecord blank(*this);
  Value v = expr::eval(*o->key, ws_.context(&blank));
  o->keySize = expr::keySize(*o->key, *this, &ws_);
  ntx::checkKeySize(o->keySize);
  if (v.isNumber()) {
    o->type = ntx::KeyType::Numeric;
    o->keyDec = std::max(0, v.numberInfo().dec);
  } else if (v.isDate()) {
    o->type = ntx::KeyType::Date;
  } else if (v.isLogical()) {
    o->type = ntx::KeyType::Logical;
  }
  ntx::IndexSpec spec{o->text, o->keySize, o->keyDec, o->type};
  // The index is built under a temporary name beside it and renamed into place when complete, so
  // that a run ended at any moment leaves the old index or the new one, never a part of one. An
  // index that another open holds is refused as the build over it would be. The builder keeps a
  // bounded part of the keys in memory, whatever the size of the table.
  if (fs::hostFileInUse(hostPath)) {
    ErrorInfo e;
    e.genCode = EG_CREATE;
    e.osCode = 32;
    e.description = "Невозможен коллективный доступ к файлу"_cp;
    e.fileName = display;
    e.canRetry = true;
    e.canDefault = true;
    throw Error(std::move(e));
  }
  const std::string temp = indexTempName(hostPath);
  try {
    ntx::IndexBuilder builder(temp, spec, indexMode(table_.mode()), display);
    // The count is read once, just before the loop. createIndex and reindex have already refused a
    // shared table without the file lock.
    const uint32_t n = table_.refreshLastRec();
    std::string buf, key;
    for (uint32_t r = 1; r <= n; ++r) {
      table_.readRecord(r, buf);
      orderKeyInto(*this, &ws_, *o, buf, r, key);
      builder.add(key, r);
      // Progress is reported at each thousandth record and at the last: 2500 records give calls at
      // 1000, 2000 and 2500. An empty table gets the single call (0, 0) below.
      if (progress && (r % 1000 == 0 || r == n)) progress(r, n);
    }
    if (progress && n == 0) progress(0, 0);
    o->index = std::make_unique<ntx::Index>(builder.finish());
  } catch (...) {
    std::remove(temp.c_str());
    throw;
  }
  // The index is already open when its file is renamed. On POSIX systems a rename changes the name
  // only, and descriptors open on the file stay valid.
  if (std::rename(temp.c_str(), hostPath.c_str()) != 0) {
    // errno is kept before the clean-up, whose calls may change it.
    const int err = errno;
    o->index.reset();
    std::remove(temp.c_str());
    ErrorInfo e;
    e.genCode = EG_CREATE;
    e.osCode = dosCodeFromErrno(err, true);
    e.description = "Ошибка создания файла"_cp;
    e.fileName = display;
    throw Error(std::move(e));
  }
  o->cursor = std::make_unique<ntx::Cursor>(*o->index);
  return o;
}

// The new order goes to the end of the list, so its number is the new orderCount(). The active
// order does not change; setOrder selects the new one.
void WorkArea::attachIndex(std::string_view path) {
  std::string host = Workspace::resolve(path, "NTX");
  p_->orders.push_back(openOrder(host, std::string(path)));
}

void WorkArea::detachIndexes() {
  // The flush needs the orders still attached, so that a changed record updates its keys before
  // the indexes go.
  flush();
  p_->orders.clear();
  order_ = 0;
  p_->cursorValid = false;
}

int WorkArea::orderCount() const { return int(p_->orders.size()); }

void WorkArea::setOrder(int n) {
  if (n < 0 || n > orderCount())
    fail(EG_NOORDER, displayName(), "Order does not exist: " + std::to_string(n));
  // A change of order keeps the current record. Only the cursor becomes invalid, and the next skip
  // seeks the record's entry in the new index.
  if (n == order_) return;
  flush();
  order_ = n;
  p_->cursorValid = false;
}

const std::string& WorkArea::orderKey(int n) const {
  if (n < 1 || n > orderCount())
    fail(EG_NOORDER, displayName(), "Order does not exist: " + std::to_string(n));
  return p_->orders[n - 1]->text;
}

int WorkArea::orderKeySize(int n) const {
  if (n < 1 || n > orderCount())
    fail(EG_NOORDER, displayName(), "Order does not exist: " + std::to_string(n));
  return p_->orders[n - 1]->keySize;
}

const std::string& WorkArea::orderFile(int n) const {
  if (n < 1 || n > orderCount())
    fail(EG_NOORDER, displayName(), "Order does not exist: " + std::to_string(n));
  return p_->orders[n - 1]->hostPath;
}

// The key is computed from the buffer, unsaved changes included, and not read from the index. At
// EOF it is the key of the blank record.
std::string WorkArea::currentKey(int n) const {
  syncIfPending();
  if (n < 1 || n > orderCount())
    fail(EG_NOORDER, displayName(), "Order does not exist: " + std::to_string(n));
  return keyFor(*p_->orders[n - 1], p_->rec, p_->recno);
}

void WorkArea::createIndex(std::string_view keyExpr, std::string_view path,
                           const Progress& progress) {
  if (table_.shared() && !table_.holdsFileLock())
    fail(EG_SHARED, displayName(), "Exclusive use or the file lock required", "INDEX ON");
  flush();
  std::string host = Workspace::resolve(path, "NTX");
  std::unique_ptr<Order> o = buildOrder(keyExpr, host, std::string(path), progress);
  // The old orders are dropped only once the build has succeeded, so a failed build leaves the
  // area with the orders it had. The new index then stands alone as order 1.
  p_->orders.clear();
  p_->orders.push_back(std::move(o));
  order_ = 1;
  p_->cursorValid = false;
  goTop();
}

void WorkArea::reindex(const Progress& progress) {
  if (table_.shared() && !table_.holdsFileLock())
    fail(EG_SHARED, displayName(), "Exclusive use or the file lock required", "REINDEX");
  flush();
  struct Spec {
    std::string text, host, display;
  };
  // Text and paths are copied out because the orders must be closed before the build: buildOrder
  // refuses an index file that is still in use.
  std::vector<Spec> specs;
  for (const auto& o : p_->orders) specs.push_back({o->text, o->hostPath, o->display});
  const int active = order_;
  p_->orders.clear();
  // Order 0 holds while the list is being refilled, so that order_ does not point past its end. If
  // a build throws, the area stays in record order with the indexes built so far.
  order_ = 0;
  for (const auto& s : specs)
    p_->orders.push_back(buildOrder(s.text, s.host, s.display, progress));
  order_ = active;
  p_->cursorValid = false;
  goTop();
}

// ---- record buffer -----------------------------------------------------------------------------

void WorkArea::loadEntry(const Order& o) {
  const uint32_t r = o.cursor->recno();
  // The known record count is tried first and read again from the table only when the entry lies
  // past it, since another workstation may have appended. With 100 known and an entry for 101, the
  // count is refreshed, and only if it is still 100 is the index reported as damaged.
  if (r == 0 || (r > table_.lastRec() && r > table_.refreshLastRec()))
    fail(EG_CORRUPTION, o.display, std::string("Индекс поврежден"_cp),
         "entry names record " + std::to_string(r) + " past the end of the table");
  load(r);
}

// Replaces the buffer without writing it, so a changed record must be flushed beforehand. orig
// keeps the record as it is on file, for flush to compare with. cursorValid is left to the caller,
// which knows whether the record came from the cursor.
void WorkArea::load(uint32_t recno) {
  table_.readRecord(recno, p_->rec);
  p_->orig = p_->rec;
  p_->recno = recno;
  p_->eof = false;
  p_->dirty = false;
  markChildren();
}

// recNo() at EOF is one past the last record: 11 in a table of 10. The active cursor is taken off
// its entry, so that a step back from here starts at the end of the index. bof is not touched;
// callers that need it set it afterwards.
void WorkArea::setEof() {
  p_->rec = table_.blankRecord();
  p_->orig = p_->rec;
  p_->recno = table_.lastRec() + 1;
  p_->eof = true;
  p_->dirty = false;
  p_->cursorValid = false;
  if (order_ > 0) p_->orders[order_ - 1]->cursor->reset();
  markChildren();
}

// Moves, order changes and lock calls start with this, because they replace the buffer or change
// the locks it is written under. All keys are computed before the first lock or write, so an
// expression that fails leaves the files untouched and the buffer still dirty.
void WorkArea::flush() {
  Impl& p = *p_;
  if (!p.dirty) return;
  // Keys of the record as the indexes hold it, and as it is now.
  std::vector<std::pair<std::string, std::string>> keys(p.orders.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < p.orders.size(); ++i) {
    const Order& o = *p.orders[i];
    // A key of the record's own fields whose bytes are as they were has not changed.
    if (!o.keyMayDiffer(p.orig, p.rec)) continue;
    // The old key is needed to find the entry to replace: when record 7 changes from ADAMS to
    // BAKER, the entry (ADAMS, 7) gives way to (BAKER, 7).
    orderKeyInto(*this, &ws_, o, p.orig, p.recno, keys[i].first);
    orderKeyInto(*this, &ws_, o, p.rec, p.recno, keys[i].second);
    if (keys[i].first != keys[i].second) changed.push_back(i);
  }
  {
    // Index write locks in ascending order, then the record, then the keys: a reader that found a
    // key under its index lock reads the record the key belongs to.
    std::vector<ntx::Index::LockScope> scopes;
    // The scopes last until the end of the block, past the last replace. A change that touches no
    // key takes no index lock and writes the record alone.
    scopes.reserve(changed.size());
    if (table_.shared())
      for (size_t i : changed) scopes.push_back(p.orders[i]->index->lockWrite());
    table_.writeRecord(p.recno, p.rec);
    p.orig = p.rec;
    p.dirty = false;
    for (size_t i : changed) p.orders[i]->index->replace(keys[i].first, keys[i].second, p.recno);
  }
  // The current record's entry has moved in the active index, so the cursor must be sought again.
  // `changed` holds 0-based places, order_ is 1-based.
  if (order_ > 0 && std::find(changed.begin(), changed.end(), size_t(order_ - 1)) != changed.end())
    p.cursorValid = false;
}

void WorkArea::reread() {
  // There is nothing to read at EOF, and a dirty buffer holds changes that a read would lose.
  // After the read the record may have another key, so the cursor no longer counts.
  if (p_->eof || p_->dirty) return;
  load(p_->recno);
  p_->cursorValid = false;
}

// ---- relations ---------------------------------------------------------------------------------

void WorkArea::setRelation(WorkArea& child, std::string_view keyExpr) {
  if (&child == this) fail(EG_ARG, displayName(), "A table cannot be related to itself", "SET RELATION");
  expr::CompiledPtr key = expr::compile(keyExpr, this);
  // A child has one relation from this area at most: setting a second one replaces the first.
  auto it = std::find_if(relations_.begin(), relations_.end(),
                         [&](const Relation& r) { return r.child == &child; });
  if (it != relations_.end()) relations_.erase(it);
  relations_.push_back(Relation{&child, std::string(keyExpr), key});
  child.p_->parent = this;
  child.p_->parentKey = key;
  // The child is only marked here and moves on its first read. However often the parent moves in
  // between, the child is sought once, for the parent's last position.
  child.p_->pending = true;
}

void WorkArea::clearRelations() {
  for (auto& r : relations_) {
    // A child that has since come under another parent keeps that link. One still under this area
    // is released and stays where it is, without the owed move.
    if (r.child->p_->parent == this) {
      r.child->p_->parent = nullptr;
      r.child->p_->pending = false;
      r.child->p_->parentKey.reset();
    }
  }
  relations_.clear();
}

// When two areas relate to the same child, the one that moved last directs it, because parent and
// key are set anew here. Only direct children are marked; theirs follow when the child itself
// loads a record.
void WorkArea::markChildren() {
  for (auto& r : relations_) {
    r.child->p_->parent = this;
    r.child->p_->parentKey = r.key;
    r.child->p_->pending = true;
  }
}

void WorkArea::syncIfPending() const {
  // The owed move is a late part of the parent's move, so const methods that read the buffer may
  // trigger it.
  if (p_->pending) const_cast<WorkArea*>(this)->syncNow();
}

void WorkArea::syncNow() {
  Impl& p = *p_;
  // Cleared before any work, since visible() and other calls made during the move come back to
  // syncIfPending and would start it again.
  p.pending = false;
  WorkArea* parent = p.parent;
  if (!parent || !p.parentKey) return;
  flush();
  found_ = false;
  p.bof = false;
  // eof() first brings the parent itself up to date, so a chain of relations settles from the top
  // down. A parent at EOF puts its child at EOF.
  if (parent->eof()) {
    setEof();
    return;
  }
  Value v = expr::eval(*p.parentKey, ws_.context(parent));
  // Without an order the key is a record number: 12 loads record 12, even one that is deleted or
  // filtered out. A value below 1 or past the last record gives EOF. With an order it is an exact
  // seek, and no match gives EOF.
  if (order_ == 0) {
    double n = v.number();
    if (!v.isNumber() || n < 1 || n > double(table_.refreshLastRec())) {
      setEof();
    } else {
      load(uint32_t(n));
      p.cursorValid = false;
    }
    return;
  }
  seekText(seekKeyOf(v), false, false);
}

// ---- visibility and moves ----------------------------------------------------------------------

void WorkArea::setFilter(expr::CompiledPtr condition) { filter_ = std::move(condition); }

// An empty or all-blank text removes the filter. Setting one does not move the area, so the
// current record may be one it hides until the next move.
void WorkArea::setFilter(std::string_view conditionText) {
  bool blank = std::all_of(conditionText.begin(), conditionText.end(),
                           [](char c) { return c == ' '; });
  filter_ = blank ? expr::CompiledPtr() : expr::compile(conditionText, this);
}

// Judges the record now in the buffer, so the moves load each candidate before asking. EOF is
// never visible.
bool WorkArea::visible() {
  syncIfPending();
  if (p_->eof) return false;
  if (ws_.deletedHidden() && dbf::isDeleted(p_->rec)) return false;
  if (filter_ && !expr::evalLogical(*filter_, ws_.context(this))) return false;
  return true;
}

void WorkArea::beginMove() {
  flush();
  // A move asked for directly takes the place of one still owed to the parent.
  p_->pending = false;
  found_ = false;
  p_->bof = false;
}

// Makes the cursor stand on the current record's entry. The key comes from orig, the record as on
// file, because that is what the index holds. False means the exact entry was not found.
bool WorkArea::ensureCursor() {
  Order& o = *p_->orders[order_ - 1];
  if (p_->cursorValid) return true;
  bool exact = true;
  if (p_->eof)
    o.cursor->reset();
  else
    exact = o.cursor->seekEntry(keyFor(o, p_->orig, p_->recno), p_->recno);
  p_->cursorValid = true;
  return exact;
}

bool WorkArea::bof() {
  syncIfPending();
  return p_->bof;
}

bool WorkArea::eof() {
  syncIfPending();
  return p_->eof;
}

uint32_t WorkArea::lastRec() { return table_.refreshLastRec(); }

void WorkArea::goTop() {
  beginMove();
  if (order_ == 0) {
    const uint32_t n = table_.refreshLastRec();
    for (uint32_t r = 1; r <= n; ++r) {
      load(r);
      if (visible()) return;
    }
  } else {
    Order& o = *p_->orders[order_ - 1];
    // Nothing has to be undone for a second run, because each run starts from first().
    const bool found = readIndexed(*o.index, [&] {
      for (bool on = o.cursor->first(); on; on = o.cursor->next()) {
        loadEntry(o);
        p_->cursorValid = true;
        if (visible()) return true;
      }
      return false;
    }, [] {});
    if (found) return;
  }
  // With no visible row the area is at BOF and EOF at once, which is how an empty result shows.
  // setEof leaves bof alone, so it is set after.
  setEof();
  p_->bof = true;
}

void WorkArea::goBottom() {
  beginMove();
  if (order_ == 0) {
    const uint32_t n = table_.refreshLastRec();
    // r is unsigned: the loop ends when it reaches 0, and an empty table does not enter it.
    for (uint32_t r = n; r >= 1; --r) {
      load(r);
      if (visible()) return;
    }
  } else {
    Order& o = *p_->orders[order_ - 1];
    const bool found = readIndexed(*o.index, [&] {
      for (bool on = o.cursor->last(); on; on = o.cursor->prev()) {
        loadEntry(o);
        p_->cursorValid = true;
        if (visible()) return true;
      }
      return false;
    }, [] {});
    if (found) return;
  }
  setEof();
  p_->bof = true;
}

void WorkArea::goTo(uint32_t recno) {
  beginMove();
  // Any existing record can be reached by number, hidden ones included. Zero or a number past the
  // refreshed end gives EOF.
  if (recno == 0 || (recno > table_.lastRec() && recno > table_.refreshLastRec())) {
    setEof();
    return;
  }
  load(recno);
  p_->cursorValid = false;
}

// Returns the visible rows passed, with the sign of the direction: skip(-5) with only three
// visible rows before the current one gives -3 and sets BOF. skip(0) reads the current record
// again from the file.
long WorkArea::skip(long n) {
  beginMove();
  Impl& p = *p_;
  if (n == 0) {
    if (!p.eof) {
      load(p.recno);
      p.cursorValid = false;
    }
    return 0;
  }
  long moved = 0;
  if (order_ == 0) {
    if (n > 0) {
      if (p.eof) return 0;
      uint32_t r = p.recno;
      while (moved < n) {
        ++r;
        // The count is refreshed at the known end, so rows appended by others in the meantime are
        // still reached.
        if (r > table_.lastRec() && r > table_.refreshLastRec()) {
          setEof();
          return moved;
        }
        load(r);
        if (visible()) ++moved;
      }
      return moved;
    }
    // Backwards.
    const bool fromEof = p.eof;
    // `good` is the last visible row reached, or the starting record. From record 4 with 1 and 3
    // hidden, skip(-3) passes 3, counts 2, passes 1 and runs out: record 2 is loaded again, BOF is
    // set and -1 returned.
    uint32_t good = fromEof ? 0 : p.recno;
    uint32_t r = fromEof ? table_.refreshLastRec() + 1 : p.recno;
    while (moved < -n) {
      if (r <= 1) break;
      --r;
      load(r);
      if (visible()) {
        ++moved;
        good = r;
      }
    }
    if (moved == -n) return -moved;
    // Ran past the first row: BOF, on the first visible row reached (or EOF when none).
    if (good)
      load(good);
    else
      setEof();
    p.bof = true;
    return -moved;
  }

  Order& o = *p.orders[order_ - 1];
  // The position the steps start from, put back for a second run; the cursor is then sought again
  // from the record (its entry may have moved).
  std::string rec = p.rec, orig = p.orig;
  const uint32_t recno = p.recno;
  const bool eof = p.eof;
  // The dirty flag needs no saving, as beginMove has already written the record.
  return readIndexed(*o.index, [&] { return skipIndexed(o, n); }, [&] {
    p.rec = rec;
    p.orig = orig;
    p.recno = recno;
    p.eof = eof;
    p.bof = false;
    p.cursorValid = false;
  });
}

long WorkArea::skipIndexed(Order& o, long n) {
  Impl& p = *p_;
  long moved = 0;
  if (n > 0) {
    if (p.eof) return 0;
    // When the record's entry is gone (another workstation changed its key), the cursor already
    // stands on the entry after it, which is the first step.
    bool stepped = !ensureCursor();
    while (moved < n) {
      if (stepped ? !o.cursor->onEntry() : !o.cursor->next()) {
        setEof();
        return moved;
      }
      stepped = false;
      loadEntry(o);
      if (visible()) ++moved;
    }
    return moved;
  }
  const bool fromEof = p.eof;
  uint32_t good = fromEof ? 0 : p.recno;
  // After a reset, prev() gives the last entry. Otherwise the result of ensureCursor does not
  // matter here: from the record's own entry, or from the one after a missing entry, prev() gives
  // the row before.
  if (fromEof)
    o.cursor->reset();
  else
    ensureCursor();
  while (moved < -n) {
    if (!o.cursor->prev()) break;
    loadEntry(o);
    if (visible()) {
      ++moved;
      good = p.recno;
    }
  }
  p.cursorValid = true;
  if (moved == -n) return -moved;
  // The cursor has run off the start of the index while the record goes back to the last visible
  // row, so the two no longer agree and the cursor must be sought again.
  if (good) {
    load(good);
    p.cursorValid = false;
  } else {
    setEof();
  }
  p.bof = true;
  return -moved;
}

// ---- seek --------------------------------------------------------------------------------------

std::string WorkArea::seekKeyOf(const Value& v) const {
  if (order_ == 0) fail(EG_NOORDER, displayName(), "No active order to seek on", "SEEK");
  const Order& o = *p_->orders[order_ - 1];
  switch (v.type()) {
    // Text is taken as it stands, without padding, so the beginning of a key is enough: "AB" finds
    // "ABEL". Number, date and logical values must match the order's key type, or the error below
    // is thrown.
    case Value::Type::Text: return v.text();
    case Value::Type::Number:
      if (o.type == ntx::KeyType::Numeric) return ntx::encodeNumber(v.number(), o.keySize - 1, o.keyDec);
      break;
    case Value::Type::Date:
      if (o.type == ntx::KeyType::Date) return ntx::encodeDate(v.date());
      break;
    case Value::Type::Logical:
      if (o.type == ntx::KeyType::Logical) return ntx::encodeLogical(v.logical());
      break;
    default: break;
  }
  fail(EG_DATATYPE, displayName(), "Seek value does not match the key type", "SEEK " + o.text);
}

bool WorkArea::seek(const Value& value, bool soft, bool last) {
  // The key is made before anything moves, so a value of the wrong type throws with the position
  // and the found flag as they were.
  std::string sought = seekKeyOf(value);
  return seekKey(sought, soft, last);
}

bool WorkArea::seekKey(std::string_view key, bool soft, bool last) {
  if (order_ == 0) fail(EG_NOORDER, displayName(), "No active order to seek on", "SEEK");
  beginMove();
  return seekText(key, soft, last);
}

// Callers have flushed the buffer and dropped any owed move. syncNow comes straight here, having
// done both itself.
bool WorkArea::seekText(std::string_view sought, bool soft, bool last) {
  Order& o = *p_->orders[order_ - 1];
  return readIndexed(*o.index, [&] { return seekIndexed(o, sought, soft, last); }, [] {});
}

bool WorkArea::seekIndexed(Order& o, std::string_view sought, bool soft, bool last) {
  Impl& p = *p_;
  found_ = false;
  p.bof = false;
  if (last && o.cursor->seek(sought, false, true)) {
    // From the last entry of the key backwards to a visible one.
    do {
      loadEntry(o);
      p.cursorValid = true;
      // The steps back have left the entries that begin with the sought key, so none of them is
      // visible.
      if (!startsWith(o.cursor->key(), sought)) break;
      if (visible()) {
        found_ = true;
        return true;
      }
    } while (o.cursor->prev());
  }
  // Also reached when the search from the last entry found no visible row. It starts at the first
  // entry not below the sought key and goes forward to a visible one, which may lie beyond that
  // key.
  o.cursor->seek(sought, true, false);
  while (o.cursor->onEntry()) {
    loadEntry(o);
    p.cursorValid = true;
    if (visible()) break;
    o.cursor->next();
  }
  if (!o.cursor->onEntry()) {
    setEof();
    return false;
  }
  // Sought "AB" with keys ABEL and ACER: landing on ABEL is a find. If ABEL is hidden, the cursor
  // lands on ACER, which is not; a soft seek stays there and still returns false, any other goes
  // to EOF.
  if (startsWith(o.cursor->key(), sought)) {
    found_ = true;
    return true;
  }
  if (!soft) setEof();
  return false;
}

// ---- append, locks, commit ---------------------------------------------------------------------

bool WorkArea::append(bool keepOthers) {
  flush();
  p_->pending = false;
  found_ = false;
  p_->bof = false;
  uint32_t recno = 0;
  std::string key;
  // Puts an entry for the new record into each attached index, not just the active one, using the
  // number and bytes that tryAppend passes in.
  auto hook = [&](uint32_t r, std::string_view rec) {
    for (auto& o : p_->orders) {
      orderKeyInto(*this, &ws_, *o, rec, r, key);
      o->index->insert(key, r);
    }
  };
  bool ok = detail::runNetOp(ws_, [&] {
    recno = table_.tryAppend({}, hook, keepOthers);
    // Record number 0 means the append failed; it is thrown as an Error for runNetOp to handle.
    // When that gives up, append returns false without loading another record.
    if (recno == 0) throw Error(table_.lastError());
  });
  if (!ok) return false;
  load(recno);
  p_->cursorValid = false;
  return true;
}

bool WorkArea::lockRecord(bool keepOthers) {
  syncIfPending();
  if (p_->eof) return false;
  return lockRecord(p_->recno, keepOthers);
}

bool WorkArea::lockRecord(uint32_t recno, bool keepOthers) {
  // A pending change is written under the locks held now, before the call below may alter them.
  flush();
  if (!table_.lockRecord(recno, keepOthers)) return false;
  // The buffer may have been read before the lock: read what is on file now, so that a write
  // under this lock never puts back another workstation's older data.
  if (!p_->eof && p_->recno == recno) reread();
  return true;
}

bool WorkArea::lockFile() {
  flush();
  if (!table_.lockFile()) return false;
  // As with a record lock, the buffer may be older than the lock, so the record is read again.
  reread();
  return true;
}

void WorkArea::unlock() {
  // The pending change must reach the file while its lock is still held.
  flush();
  table_.unlockAll();
}

void WorkArea::unlockRecord(uint32_t recno) {
  flush();
  table_.unlockRecord(recno);
}

bool WorkArea::holdsLock() const {
  return !p_->eof && table_.holdsRecordLock(p_->recno);
}

void WorkArea::commit() {
  // The record and its keys are first written to their files; then the table and each attached
  // index, active or not, are forced to disk.
  flush();
  table_.commit();
  for (const auto& o : p_->orders) syncFile(o->hostPath, o->display);
}

// ---- position ----------------------------------------------------------------------------------

WorkArea::Position WorkArea::position() {
  syncIfPending();
  // EOF is saved as record 0, not as its number: lastRec + 1 may belong to a newly appended record
  // by the time of restore.
  return Position{order_, p_->eof ? 0u : p_->recno};
}

void WorkArea::restore(const Position& pos) {
  // Orders may have been closed since the position was taken: a saved order 3 with one left
  // becomes order 1. The order is set before the record, so that an EOF restore resets the right
  // cursor.
  setOrder(std::min(pos.order, orderCount()));
  if (pos.recno == 0) {
    beginMove();
    setEof();
  } else {
    goTo(pos.recno);
  }
}

// The number of exceptions in flight is noted so that the destructor can tell a new one from one
// already under way when the guard was made.
PositionGuard::PositionGuard(WorkArea& area)
    : area_(area), saved_(area.position()), uncaught_(std::uncaught_exceptions()) {}

void PositionGuard::restore() {
  if (done_) return;
  // Set before the move, so that if restore throws, the destructor does not try again.
  done_ = true;
  area_.restore(saved_);
}

// Restoring can write and read records, so on a normal exit its errors go on to the caller. While
// another exception unwinds the stack they are swallowed, because a second one leaving the
// destructor would end the program.
PositionGuard::~PositionGuard() noexcept(false) {
  if (done_) return;
  if (std::uncaught_exceptions() > uncaught_) {
    try {
      restore();
    } catch (...) {
    }
    return;
  }
  restore();
}

}  // namespace plat::db
