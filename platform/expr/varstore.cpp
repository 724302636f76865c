// platform/expr/varstore.cpp: the memory variables with PUBLIC and PRIVATE scopes.
#include "platform/expr/varstore.hpp"

#include "platform/core/error.hpp"
#include "platform/text/cp866.hpp"

namespace plat::expr {

namespace {
// Keeps, for each upper-cased name, a stack of bindings whose last element is the visible
// variable, so hiding and uncovering are a push and a pop. PRIVATE declarations are also logged by
// key in privates_. A ScopeGuard notes the log's length when it opens and unwinds the log to that
// length when it ends, so guards on one store must end in the reverse order of their creation.
std::string keyOf(std::string_view name) { return text::upper(name); }
}  // namespace

std::vector<VarStore::Binding>* VarStore::stackOf(std::string_view name) {
  auto it = vars_.find(keyOf(name));
  return it == vars_.end() || it->second.empty() ? nullptr : &it->second;
}

const std::vector<VarStore::Binding>* VarStore::stackOf(std::string_view name) const {
  auto it = vars_.find(keyOf(name));
  return it == vars_.end() || it->second.empty() ? nullptr : &it->second;
}

bool VarStore::exists(std::string_view name) const { return stackOf(name) != nullptr; }

const Value* VarStore::find(std::string_view name) const {
  const auto* s = stackOf(name);
  return s ? &s->back().value : nullptr;
}

Value VarStore::getByName(std::string_view name) const {
  if (const Value* v = find(name)) return *v;
  ErrorInfo info;
  info.genCode = EG_NOVAR;
  info.subsystem = "BASE";
  info.description = "Variable does not exist: " + keyOf(name);
  info.operation = keyOf(name);
  throw Error(std::move(info));
}

void VarStore::setByName(std::string_view name, Value v) {
  if (auto* s = stackOf(name)) {
    s->back().value = std::move(v);
    return;
  }
  declarePrivate(name, std::move(v));
}

void VarStore::declarePublic(std::string_view name) {
  if (exists(name)) return;
  // Depth -1 can't equal depth_, which starts at 0, so the end of a scope leaves this binding
  // alone.
  vars_[keyOf(name)].push_back(Binding{Value(false), -1});
}

void VarStore::declarePublic(std::string_view name, Value v) {
  if (auto* s = stackOf(name)) {
    s->back().value = std::move(v);
    return;
  }
  vars_[keyOf(name)].push_back(Binding{std::move(v), -1});
}

// Redeclaring in the same scope overwrites the value without a second push or log entry. At depth
// 1, a name already bound at depth 0 gets a second binding, and its end uncovers the first.
void VarStore::declarePrivate(std::string_view name, Value v) {
  std::string key = keyOf(name);
  auto& stack = vars_[key];
  if (!stack.empty() && stack.back().depth == depth_) {
    stack.back().value = std::move(v);  // declared again in the same scope
    return;
  }
  stack.push_back(Binding{std::move(v), depth_});
  privates_.push_back(std::move(key));
}

// The name stays in privates_ after a release; popPrivate copes by comparing depths before it
// pops.
void VarStore::release(std::string_view name) {
  auto it = vars_.find(keyOf(name));
  if (it == vars_.end() || it->second.empty()) return;
  it->second.pop_back();
  if (it->second.empty()) vars_.erase(it);
}

void VarStore::clear() {
  vars_.clear();
  privates_.clear();
}

void VarStore::popPrivate(const std::string& key) {
  auto it = vars_.find(key);
  if (it == vars_.end()) return;
  // Only a binding of the scope that ends: one released early is gone already.
  if (!it->second.empty() && it->second.back().depth == depth_) it->second.pop_back();
  if (it->second.empty()) vars_.erase(it);
}

VarStore::ScopeGuard::ScopeGuard(VarStore& store) : store_(store), mark_(store.privates_.size()) {
  ++store_.depth_;
}

// depth_ is lowered after the loop because popPrivate recognises this scope's bindings by the
// current depth_.
VarStore::ScopeGuard::~ScopeGuard() {
  while (store_.privates_.size() > mark_) {
    std::string key = std::move(store_.privates_.back());
    store_.privates_.pop_back();
    store_.popPrivate(key);
  }
  --store_.depth_;
}

VarStore& vars() {
  static VarStore store;
  return store;
}

}  // namespace plat::expr
