// platform/db/internal.hpp: what the work-area sources share and nobody else sees: the error
// helper, the record view that evaluates keys on a record buffer, and an area's inner state.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/expr/expr.hpp"
#include "platform/ntx/ntx.hpp"

namespace plat::db::detail {

[[noreturn]] void fail(int genCode, std::string_view file, std::string description,
                       std::string operation = {}, int osCode = 0);

// The fields of one record buffer, laid out as the area's table (for keys of a record other than
// the one in the area's buffer: the old keys of a changed record, a record appended or built).
class RecordView : public expr::FieldSource {
 public:
  RecordView(const WorkArea& layout, std::string_view rec, long recno)
      : layout_(layout), rec_(rec), recno_(recno) {}
  int fieldPos(std::string_view name) const override { return layout_.fieldPos(name); }
  Value fieldGet(int pos) const override;
  expr::FieldInfo fieldInfo(int pos) const override { return layout_.fieldInfo(pos); }
  bool deleted() const override { return !rec_.empty() && rec_[0] == '*'; }
  long recNo() const override { return recno_; }
  bool fieldText(int pos, std::string_view& out) const override;

 private:
  const WorkArea& layout_;
  std::string_view rec_;
  long recno_;
};

// Runs `op`, which throws plat::Error on failure, under the installed error handler: true when it
// completed; false when the handler answered Default, or (no handler) when the failure was a sharing
// or lock conflict; then the workspace's network-error flag says whether it was such a conflict.
// Clears the flag first.
bool runNetOp(Workspace& ws, const std::function<void()>& op);

}  // namespace plat::db::detail

namespace plat::db {

struct Order {
  std::string hostPath;
  std::string display;
  std::string text;  // key expression
  expr::CompiledPtr key;
  int keySize = 0;
  int keyDec = 0;
  ntx::KeyType type = ntx::KeyType::Char;
  std::unique_ptr<ntx::Index> index;
  std::unique_ptr<ntx::Cursor> cursor;
  // When the key depends on the record's own fields alone: the byte ranges (offset, length) of
  // those fields in the record buffer, adjacent fields joined. A record whose bytes there did not
  // change keeps its key. Else (`ownKey` false) the key is worked out at every write.
  bool ownKey = false;
  std::vector<std::pair<uint32_t, uint32_t>> keyBytes;
  // The last key worked out by keyFor for an own-fields key, and the record's bytes under its
  // fields then (the ranges one after another): a record with those bytes has that key. Lookups
  // come back to the same rows of a classifier again and again.
  mutable std::string memoBytes, memoKey;
  mutable bool memo = false;
  bool memoHolds(std::string_view rec) const {
    if (!memo) return false;
    size_t k = 0;
    for (const auto& [at, len] : keyBytes) {
      if (size_t(at) + len > rec.size() || std::memcmp(rec.data() + at, memoBytes.data() + k, len) != 0)
        return false;
      k += len;
    }
    return true;
  }
  void remember(std::string_view rec, const std::string& key) const {
    memo = false;
    memoBytes.clear();
    for (const auto& [at, len] : keyBytes) {
      if (size_t(at) + len > rec.size()) return;
      memoBytes.append(rec.data() + at, len);
    }
    memoKey = key;
    memo = true;
  }
  // Whether the key can differ between two buffers of the record.
  bool keyMayDiffer(std::string_view a, std::string_view b) const {
    if (!ownKey) return true;
    for (const auto& [at, len] : keyBytes) {
      if (size_t(at) + len > a.size() || size_t(at) + len > b.size()) return true;
      if (std::memcmp(a.data() + at, b.data() + at, len) != 0) return true;
    }
    return false;
  }
};

// Upper-case field name -> 1-based position, the look-up a check makes for nearly every field it
// reads: an open-addressed table of a power-of-two number of slots, at most a quarter full, hashed
// with FNV-1a (names are a few bytes), so a look-up is one short hash, a probe or two and a compare.
// Of equal names the first added is kept, as the first field of that name is the one found.
class FieldNames {
 public:
  void clear() {
    names_.clear();
    pos_.clear();
    slots_.clear();
    mask_ = 0;
  }
  void add(std::string name, int pos) {
    if (find(name) != 0) return;
    names_.push_back(std::move(name));
    pos_.push_back(pos);
    if (names_.size() * 4 > slots_.size()) rehash(slots_.empty() ? 32 : slots_.size() * 2);
    else place(names_.size() - 1);
  }
  // 0 when no field has that name.
  int find(std::string_view name) const {
    if (slots_.empty()) return 0;
    for (size_t h = hash(name) & mask_;; h = (h + 1) & mask_) {
      const int s = slots_[h];
      if (s == 0) return 0;
      if (names_[size_t(s - 1)] == name) return pos_[size_t(s - 1)];
    }
  }

 private:
  static size_t hash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
  }
  void place(size_t i) {
    size_t h = hash(names_[i]) & mask_;
    while (slots_[h] != 0) h = (h + 1) & mask_;
    slots_[h] = int(i + 1);
  }
  void rehash(size_t n) {
    slots_.assign(n, 0);
    mask_ = n - 1;
    for (size_t i = 0; i < names_.size(); ++i) place(i);
  }
  std::vector<std::string> names_;
  std::vector<int> pos_;
  std::vector<int> slots_;  // 0 empty, else 1 + the index into names_ and pos_
  size_t mask_ = 0;
};

struct WorkArea::Impl {
  std::vector<std::unique_ptr<Order>> orders;
  std::string rec;   // the record buffer
  std::string orig;  // the record as last read or written (its keys are the ones in the indexes)
  uint32_t recno = 0;
  bool eof = true;
  bool bof = false;
  bool dirty = false;
  bool cursorValid = false;  // the active order's cursor stands on (key of orig, recno)
  // Relation into this area from a parent, waiting to be sought.
  bool pending = false;
  WorkArea* parent = nullptr;
  expr::CompiledPtr parentKey;
  // upper-case name -> 1-based position; looked up by a string_view without a copy
  FieldNames fieldMap;
};

}  // namespace plat::db
