// platform/db/workspace.cpp: work areas by alias, opening with the error handler and the
// network-error flag, path resolution, the shared error helper.
#include "platform/db/workspace.hpp"

#include <algorithm>

#include "platform/db/internal.hpp"
#include "platform/db/workarea.hpp"
#include "platform/dbf/header.hpp"
#include "platform/fs/dospath.hpp"
#include "platform/text/cp866.hpp"

namespace plat::db {

namespace detail {

// Owns the open work areas and finds them by normalised alias, so every look-up and close goes
// through the same key. Opening builds a complete area first and enters it in the list once the
// table and its indexes are attached; a failed attempt leaves nothing behind. The open runs
// through a wrapper that sorts sharing conflicts from other failures and records them in the
// network-error flag. Closing first cuts the raw pointers that related areas hold to each other,
// then takes the area off the list and closes it. Errors raised here are built in one helper, so
// they share the same subsystem name.
void fail(int genCode, std::string_view file, std::string description, std::string operation,
          int osCode) {
  ErrorInfo e;
  e.genCode = genCode;
  e.osCode = osCode;
  e.subsystem = "DBFNTX";
  e.description = std::move(description);
  e.operation = std::move(operation);
  e.fileName = std::string(file);
  throw Error(std::move(e));
}

namespace {
// An open failure counts as a conflict with DOS code 32 alone: EG_OPEN with code 21 is an ordinary
// error. EG_APPENDLOCK counts whatever its code.
bool isConflict(const ErrorInfo& e) {
  return (e.genCode == EG_OPEN && e.osCode == 32) || e.genCode == EG_APPENDLOCK;
}
}  // namespace

// Runs `op` and returns whether it succeeded. `op` may run several times when the handler answers
// Retry, so it must be able to start again from nothing.
bool runNetOp(Workspace& ws, const std::function<void()>& op) {
  ws.setNetErr(false);
  if (!errorHandler()) {
    try {
      op();
      return true;
    } catch (Error& e) {
      if (!isConflict(e.info())) throw;
      ws.setNetErr(true);
      return false;
    }
  }
  bool conflict = false;
  bool ok = runWithHandler([&] {
    try {
      op();
    } catch (Error& e) {
      // Overwritten at each failed attempt, so the flag set below reflects the last failure. After
      // a retry that succeeds it is not used, and netErr stays false.
      conflict = isConflict(e.info());
      throw;
    }
  });
  if (!ok) ws.setNetErr(conflict);
  return ok;
}

}  // namespace detail

namespace {
// Upper-cases and trims blanks at both ends: " ved " gives "VED", and an all-blank alias gives an
// empty key, which `use` refuses.
std::string aliasKey(std::string_view alias) {
  std::string a = text::upper(alias);
  while (!a.empty() && a.back() == ' ') a.pop_back();
  size_t i = 0;
  while (i < a.size() && a[i] == ' ') ++i;
  return a.substr(i);
}
}  // namespace

Workspace::Workspace(expr::VarStore* vars) : vars_(vars ? vars : &expr::vars()) {}

Workspace::~Workspace() {
  for (auto& a : areas_) {
    try {
      // Each flush has its own try, so an area that fails does not keep the later ones from being
      // written.
      a->flush();
    } catch (...) {
    }
  }
  areas_.clear();
}

std::string Workspace::resolve(std::string_view path, std::string_view ext) {
  std::string p(path);
  while (!p.empty() && p.back() == ' ') p.pop_back();
  // The name part has no extension: add the default one.
  size_t slash = p.find_last_of("\\/:");
  // The dot is looked for after the last separator, so one in a directory name does not count:
  // "DATA.95\VED" becomes "DATA.95\VED.DBF".
  std::string_view name = std::string_view(p).substr(slash == std::string::npos ? 0 : slash + 1);
  if (!ext.empty() && name.find('.') == std::string_view::npos) {
    p += '.';
    p += ext;
  }
  if (!p.empty() && p[0] == '/') return p;
  auto host = fs::hostPath(p);
  if (!host) detail::fail(EG_OPEN, p, "Open error", "resolve", fs::lastError() ? fs::lastError() : 3);
  return *host;
}

void Workspace::createTable(std::string_view path, dbf::Structure fields) {
  std::string host = resolve(path, "DBF");
  dbf::create(host, std::move(fields), std::string(path));
}

bool Workspace::use(std::string_view alias, std::string_view path, OpenMode mode,
                    const std::vector<std::string>& indexes) {
  const std::string key = aliasKey(alias);
  if (key.empty()) detail::fail(EG_NOALIAS, path, "Alias missing", "USE");
  // Runs outside the wrapper: an error while closing the old area goes straight to the caller, and
  // the old area stays closed even if the open then fails.
  close(key);
  std::unique_ptr<WorkArea> area;
  bool ok = detail::runNetOp(*this, [&] {
    area.reset();
    std::string host = resolve(path, "DBF");
    // Built in a local and handed over as the last step, so a throw from any step below destroys
    // the half-open area before a retry opens the table again.
    auto a = std::unique_ptr<WorkArea>(new WorkArea(*this, key));
    dbf::OpenMode m = mode == OpenMode::Exclusive ? dbf::OpenMode::Exclusive
                      : mode == OpenMode::ReadOnly ? dbf::OpenMode::ReadOnly
                                                   : dbf::OpenMode::Shared;
    a->table_.openOrThrow(host, m, std::string(path));
    a->init();
    for (const auto& ix : indexes) a->attachIndex(ix);
    if (!indexes.empty()) a->order_ = 1;
    area = std::move(a);
  });
  if (!ok) return false;
  areas_.push_back(std::move(area));
  current_ = areas_.back().get();
  current_->goTop();
  return true;
}

void Workspace::close(std::string_view alias) {
  const std::string key = aliasKey(alias);
  auto it = std::find_if(areas_.begin(), areas_.end(),
                         [&](const auto& a) { return a->alias() == key; });
  if (it == areas_.end()) return;
  WorkArea* a = it->get();
  // Relations into and out of the area end with it.
  for (auto& other : areas_) {
    if (other.get() == a) continue;
    auto& rels = other->relations_;
    rels.erase(std::remove_if(rels.begin(), rels.end(), [&](const auto& r) { return r.child == a; }),
               rels.end());
    // The child side keeps its own pointer back to the parent. Clearing `pending` with it stops a
    // later field read from synchronising against a destroyed area.
    if (other->p_->parent == a) {
      other->p_->parent = nullptr;
      other->p_->pending = false;
      other->p_->parentKey.reset();
    }
  }
  if (current_ == a) current_ = nullptr;
  // Ownership leaves the list before closeNow, so if that throws the alias is already free and the
  // area is still destroyed.
  std::unique_ptr<WorkArea> owned = std::move(*it);
  areas_.erase(it);
  owned->closeNow();
}

void Workspace::closeAll() {
  // The aliases are copied because close erases from areas_. The first error is kept and rethrown
  // after every area has been tried; later ones are dropped.
  std::vector<std::string> names = aliases();
  std::exception_ptr first;
  for (const auto& n : names) {
    try {
      close(n);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  current_ = nullptr;
  if (first) std::rethrow_exception(first);
}

WorkArea* Workspace::find(std::string_view alias) {
  const std::string key = aliasKey(alias);
  for (auto& a : areas_)
    if (a->alias() == key) return a.get();
  return nullptr;
}

bool Workspace::isOpen(std::string_view alias) const {
  return const_cast<Workspace*>(this)->find(alias) != nullptr;
}

WorkArea& Workspace::at(std::string_view alias) {
  WorkArea* a = find(alias);
  if (!a) detail::fail(EG_NOALIAS, {}, "Alias does not exist: " + std::string(alias));
  return *a;
}

WorkArea& Workspace::select(std::string_view alias) {
  WorkArea& a = at(alias);
  current_ = &a;
  return a;
}

WorkArea& Workspace::cur() {
  if (!current_) detail::fail(EG_NOTABLE, {}, "Workarea not in use");
  return *current_;
}

std::vector<std::string> Workspace::aliases() const {
  std::vector<std::string> r;
  for (const auto& a : areas_) r.push_back(a->alias());
  return r;
}

// Keeps the alias, not a pointer, so an area closed meanwhile cannot leave a dangling one. An
// empty text can stand for "none" because `use` refuses empty aliases.
Workspace::SelectGuard::SelectGuard(Workspace& ws)
    : ws_(ws), alias_(ws.current_ ? ws.current_->alias() : std::string()) {}

Workspace::SelectGuard::~SelectGuard() {
  ws_.current_ = alias_.empty() ? nullptr : ws_.find(alias_);
}

expr::EvalContext Workspace::context(const expr::FieldSource* area) {
  return expr::EvalContext{area, this, vars_};
}

const expr::FieldSource* Workspace::area(std::string_view alias) { return find(alias); }

}  // namespace plat::db
