// platform/db/internal.hpp: what the work-area sources share and nobody else sees: the error
// helper, the record view that evaluates keys on a record buffer, and an area's inner state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
};

// Hash of a field name that takes a string_view as well as a string (heterogeneous look-up).
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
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
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> fieldMap;
};

}  // namespace plat::db
