// platform/expr/varstore.hpp: memory variables by name, with PUBLIC and PRIVATE scopes.
//
// A VarStore holds the program's memory variables under their upper-cased names (the source may
// write them in any case: "nSmoFin" and "NSMOFIN" are one variable). A PUBLIC variable lives until
// it is released. A PRIVATE variable belongs to the scope that declares it: while a `ScopeGuard`
// lives, the PRIVATE variables declared (or created by assignment) in it hide outer variables of the
// same name, and they are released, uncovering the outer ones, when the guard ends. Assigning a name
// that exists changes the innermost visible variable; assigning a new name creates a PRIVATE
// variable of the current scope, as the xBase macro assignment does ("nKoef" + place := ...).
//
// There is one program-wide store, `vars()`. Not thread-safe: the program evaluates on one thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/value.hpp"

namespace plat::expr {

class VarStore;
// The program-wide store of memory variables.
VarStore& vars();

class VarStore {
 public:
  VarStore() = default;
  VarStore(const VarStore&) = delete;
  VarStore& operator=(const VarStore&) = delete;

  // True when a variable of that name is visible.
  bool exists(std::string_view name) const;
  // The visible variable, or nullptr. The pointer stays valid until the variable is released.
  const Value* find(std::string_view name) const;
  // The visible variable's value; a missing one is plat::Error EG_NOVAR naming it.
  Value getByName(std::string_view name) const;
  // Assigns the visible variable, or creates a PRIVATE one of the current scope.
  void setByName(std::string_view name, Value v);

  // PUBLIC: creates the variable (value .F. unless given) when no variable of that name exists;
  // an existing one keeps its value unless `v` is given.
  void declarePublic(std::string_view name);
  void declarePublic(std::string_view name, Value v);
  // PRIVATE: a new variable of the current scope (nil unless given), hiding any outer one.
  void declarePrivate(std::string_view name, Value v = Value());
  // Releases the visible variable of that name (an outer one becomes visible again).
  void release(std::string_view name);
  // Removes every variable (tests, program end).
  void clear();

  // The current scope depth (0 outside every ScopeGuard).
  int depth() const { return depth_; }

  // Opens a scope; releases on destruction every PRIVATE variable declared in it.
  class ScopeGuard {
   public:
    explicit ScopeGuard(VarStore& store = vars());
    ~ScopeGuard();
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

   private:
    VarStore& store_;
    std::size_t mark_;
  };

 private:
  struct Binding {
    Value value;
    int depth;  // -1 PUBLIC, else the scope depth of the PRIVATE declaration
  };
  std::vector<Binding>* stackOf(std::string_view name);
  const std::vector<Binding>* stackOf(std::string_view name) const;
  void popPrivate(const std::string& key);

  std::unordered_map<std::string, std::vector<Binding>> vars_;  // innermost binding last
  std::vector<std::string> privates_;  // names of PRIVATE declarations, in order of declaration
  int depth_ = 0;
};

// A scope of PRIVATE variables in the program-wide store.
using ScopeGuard = VarStore::ScopeGuard;

}  // namespace plat::expr
