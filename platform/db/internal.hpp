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
// reads. A name of a dBASE header has at most 11 bytes, so each slot holds its name inline as a
// 12-byte key (the length, then the name padded with zero bytes) beside its position: a look-up is
// a multiply hash of the key, a probe or two in one cache line and two word compares, with no
// pointer to follow. The slots are open-addressed, a power of two of them, at most half full.
// Of equal names the first added is kept, as the first field of that name is the one found. A
// longer name (no table of this program has one) goes to a short list searched in turn.
class FieldNames {
 public:
  static constexpr size_t kInline = 11;
  // Byte 0 the length, bytes 1..11 the name, zero-padded: bytes 0..7 in `a`, 8..11 in `b`, built
  // in registers (a key built in memory byte by byte and read back as words stalls the load).
  struct Key {
    uint64_t a = 0;
    uint32_t b = 0;
    void set(size_t i, unsigned char c) {
      if (i < 8) a |= uint64_t(c) << (8 * i);
      else b |= uint32_t(c) << (8 * (i - 8));
    }
  };
  // The key of `name` when it fits inline (1 to 11 bytes); false otherwise.
  static bool makeKey(std::string_view name, Key& k) {
    if (name.empty() || name.size() > kInline) return false;
    k = Key{};
    k.set(0, static_cast<unsigned char>(name.size()));
    for (size_t i = 0; i < name.size(); ++i) k.set(i + 1, static_cast<unsigned char>(name[i]));
    return true;
  }

  void clear() {
    slots_.clear();
    long_.clear();
    mask_ = 0;
    count_ = 0;
  }
  void add(std::string_view name, int pos) {
    Key k;
    if (!makeKey(name, k)) {
      if (!name.empty() && find(name) == 0) long_.emplace_back(std::string(name), pos);
      return;
    }
    if (find(k) != 0) return;
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place(k, pos);
    ++count_;
  }
  // 0 when no field has that name.
  int find(const Key& k) const {
    if (slots_.empty()) return 0;
    for (size_t h = hash(k) & mask_;; h = (h + 1) & mask_) {
      const Slot& s = slots_[h];
      if (s.pos == 0) return 0;
      if (s.a == k.a && s.b == k.b) return s.pos;
    }
  }
  int find(std::string_view name) const {
    Key k;
    if (makeKey(name, k)) return find(k);
    for (const auto& [n, pos] : long_)
      if (n == name) return pos;
    return 0;
  }

 private:
  struct Slot {
    uint64_t a = 0;
    uint32_t b = 0;
    int32_t pos = 0;  // 0: empty
  };
  // Every byte of the key moves the low bits the slot index is taken from.
  static size_t hash(const Key& k) {
    uint64_t h = k.a * 0x9E3779B97F4A7C15ull ^ uint64_t(k.b) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    return size_t(h ^ (h >> 32));
  }
  void place(const Key& k, int pos) {
    size_t h = hash(k) & mask_;
    while (slots_[h].pos != 0) h = (h + 1) & mask_;
    slots_[h] = Slot{k.a, k.b, int32_t(pos)};
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const size_t n = old.empty() ? 32 : old.size() * 2;
    slots_.assign(n, Slot{});
    mask_ = n - 1;
    for (const Slot& s : old) {
      if (s.pos == 0) continue;
      Key k;
      k.a = s.a;
      k.b = s.b;
      place(k, s.pos);
    }
  }
  std::vector<Slot> slots_;
  std::vector<std::pair<std::string, int>> long_;
  size_t mask_ = 0;
  size_t count_ = 0;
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
