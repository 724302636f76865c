// platform/db/workspace.hpp: the work areas of one process, by alias, with the current area, the
// network-error flag and the per-process settings every table access shares.
//
// A Workspace owns the open work areas (platform/db/workarea.hpp). Each area is known by its alias,
// compared case-insensitively ("ved" and "VED" are one area); one area is current (`select`).
// `use` opens a table under an alias with its index files attached in order, shared, exclusive or
// shared read-only:
//
//   - a path that begins with "/" is a host path; any other is a DOS path resolved by platform/fs;
//     a name without an extension gets ".DBF" (tables) or ".NTX" (indexes);
//   - an alias already open is closed first; the new area becomes current;
//   - `netErr()` is cleared at the start of every open and append, and set when the operation failed
//     because of another process (sharing conflict of the open, DOS code 32; append lock, code 33);
//   - a failure is a plat::Error. With a run-time error handler installed (platform/core/error.hpp)
//     the handler is asked: Retry repeats the open, Default makes `use` return false (netErr set when
//     the failure was a sharing conflict), Fail rethrows. With no handler installed a sharing
//     conflict returns false with netErr set, and any other failure throws.
//
// Per-process settings: whether deleted rows are hidden (the default) or shown, and the memory
// variables that expressions evaluated in the areas read (the program-wide store unless another is
// given). The workspace is the expr::AliasResolver of every expression evaluated in its areas, so
// "DOC->PARAM_EX" finds the area open under DOC at evaluation time.
//
// Closing an area flushes its record buffer, releases its locks and removes the relations that
// lead into it. Not thread-safe: the program uses its tables from one thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/dbf/fields.hpp"
#include "platform/expr/expr.hpp"
#include "platform/expr/varstore.hpp"

namespace plat::db {

class WorkArea;

enum class OpenMode {
  Shared,     // others may open it shared too; writes need record or file locks
  Exclusive,  // no other open at all
  ReadOnly,   // shared, writes refused
};

class Workspace : public expr::AliasResolver {
 public:
  // `vars`: the memory variables expressions read; the program-wide store when null.
  explicit Workspace(expr::VarStore* vars = nullptr);
  ~Workspace() override;  // closes every area (errors swallowed; call closeAll() to see them)
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // ---- opening and closing -----------------------------------------------------------------------

  // Opens `path` under `alias` with `indexes` attached as orders 1, 2, ... (order 1 active when any
  // are given, else file order). Returns true on success (the area is then current); false as
  // described above. A missing index file, a damaged one or a key expression that does not compile
  // is a plat::Error like any other failure (the table is not left open).
  bool use(std::string_view alias, std::string_view path, OpenMode mode,
           const std::vector<std::string>& indexes = {});
  // Closes the area of that alias (nothing when there is none). The current area becomes none when
  // it was the one closed.
  void close(std::string_view alias);
  void closeAll();

  // The network-error flag (see above).
  bool netErr() const { return netErr_; }
  void setNetErr(bool v) { netErr_ = v; }

  // ---- areas ---------------------------------------------------------------------------------------

  // The area of that alias, or nullptr.
  WorkArea* find(std::string_view alias);
  // The area of that alias; plat::Error EG_NOALIAS when none is open.
  WorkArea& at(std::string_view alias);
  bool isOpen(std::string_view alias) const;
  // Makes the area current; plat::Error EG_NOALIAS when none is open under that alias.
  WorkArea& select(std::string_view alias);
  // Makes no area current.
  void selectNone() { current_ = nullptr; }
  // The current area, or nullptr.
  WorkArea* current() { return current_; }
  // The current area; plat::Error EG_NOTABLE when there is none.
  WorkArea& cur();
  // Aliases of the open areas (upper case), in the order they were opened.
  std::vector<std::string> aliases() const;

  // Restores the current area on destruction (the area itself, or none; an area closed meanwhile
  // leaves none current).
  class SelectGuard {
   public:
    explicit SelectGuard(Workspace& ws);
    ~SelectGuard();
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

   private:
    Workspace& ws_;
    std::string alias_;
  };

  // ---- per-process settings -------------------------------------------------------------------------

  // True (the default): deleted rows are skipped by every move, seek and look-up.
  bool deletedHidden() const { return deletedHidden_; }
  void setDeletedHidden(bool hidden) { deletedHidden_ = hidden; }
  // Shows deleted rows while it lives (one copy loop), then restores the previous setting.
  class ShowDeletedGuard {
   public:
    explicit ShowDeletedGuard(Workspace& ws) : ws_(ws), was_(ws.deletedHidden()) {
      ws.setDeletedHidden(false);
    }
    ~ShowDeletedGuard() { ws_.setDeletedHidden(was_); }
    ShowDeletedGuard(const ShowDeletedGuard&) = delete;
    ShowDeletedGuard& operator=(const ShowDeletedGuard&) = delete;

   private:
    Workspace& ws_;
    bool was_;
  };

  expr::VarStore& vars() { return *vars_; }
  // The evaluation context of an expression with `area` (may be null) as the current area.
  expr::EvalContext context(const expr::FieldSource* area);

  // ---- tables ---------------------------------------------------------------------------------------

  // The host path of a DOS or host path (see above); `ext` is added when the name has none.
  // plat::Error EG_OPEN with the DOS code (21 drive not ready) when it cannot be resolved.
  static std::string resolve(std::string_view path, std::string_view ext);
  // Creates (or replaces, when no other open holds it) an empty table with these fields.
  static void createTable(std::string_view path, dbf::Structure fields);

  // expr::AliasResolver: the area open under that alias, or nullptr.
  const expr::FieldSource* area(std::string_view alias) override;

 private:
  friend class WorkArea;
  std::vector<std::unique_ptr<WorkArea>> areas_;
  WorkArea* current_ = nullptr;
  expr::VarStore* vars_;
  bool netErr_ = false;
  bool deletedHidden_ = true;
};

}  // namespace plat::db
