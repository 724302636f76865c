// platform/expr/internal.hpp: what the parts of the evaluator share: the evaluation context, the
// node of the compiled tree, the built-in function table and the number helpers.
//
// Not part of the public interface; only the evaluator's own sources include it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/expr/expr.hpp"
#include "platform/expr/varstore.hpp"

namespace plat::expr {

namespace detail {

// Longest text an expression may build (concatenation, REPLICATE, SPACE, PADx, STR widths).
inline constexpr std::size_t kMaxText = 65535;

struct Ctx {
  const EvalContext& ec;
  VarStore& vars;
  const std::string& text;  // the expression's source, for error messages
};

// Throws plat::Error with the general code, a description ending in the quoted expression text
// and the text as the operation.
[[noreturn]] void fail(int genCode, std::string description, std::string_view text);
// Argument error of function or operator `what`.
[[noreturn]] void argError(const Ctx& c, std::string_view what);
// Text longer than kMaxText built by `what`.
[[noreturn]] void tooLong(const Ctx& c, std::string_view what);

// The evaluated arguments of a built-in call.
struct Args {
  const Ctx& c;
  std::span<const Value> a;
  const char* name;

  std::size_t size() const { return a.size(); }
  // Present: given and not nil.
  bool has(std::size_t i) const { return i < a.size() && !a[i].isNil(); }
  const Value& operator[](std::size_t i) const { return a[i]; }
  // Typed access; another type is an argument error of the function.
  const std::string& text(std::size_t i) const;
  double num(std::size_t i) const;
  const Number& numInfo(std::size_t i) const;
  Date date(std::size_t i) const;
  bool logical(std::size_t i) const;
  // A number argument as an int (truncated toward zero, clamped to +-2^30; NaN gives 0).
  int integer(std::size_t i) const;
  [[noreturn]] void bad() const { argError(c, name); }
};

using BuiltinFn = Value (*)(const Args&);
struct Builtin {
  const char* name;
  int minArgs;
  int maxArgs;
  BuiltinFn fn;
};
// The built-in function of that upper-cased name (IF and IIF are not in the table: the parser
// builds their lazy node itself), or nullptr.
const Builtin* findBuiltin(std::string_view upperName);
// True when the built-in's value depends on its arguments alone (not on the clock, the current
// record's number or its deletion flag).
bool readsOnlyArgs(const Builtin& b);

// Decimals of a number: its own, or for unknown decimals 0 when whole, else 2.
int effDec(const Number& n);
// The number right-aligned in w places with d decimals, asterisks when it does not fit; "" for
// w <= 0. Whole numbers take a fast path with the same result as plat::formatNumber.
std::string fmtNum(double v, int w, int d);
// fmtNum appended to `out`.
void appendNum(std::string& out, double v, int w, int d);
// strDefault appended to `out`.
void appendStrDefault(std::string& out, const Number& n);
// STR(n) without a width: the field's width and decimals, or 10 places plus the decimals.
std::string strDefault(const Number& n);
// Upper-cases ASCII letters of a name.
std::string upperName(std::string_view s);

}  // namespace detail

// A node of the compiled tree.
struct Node {
  virtual ~Node() = default;
  virtual Value eval(detail::Ctx& c) const = 0;
  // Appends the node's value, which must be a text (else an argument error of operator `op`), to
  // `out`. Nodes that build texts override it to skip the intermediate value.
  virtual void appendText(detail::Ctx& c, std::string& out, const char* op) const;
  // Evaluates for a key: a text result is left in `out` (`isText` set, nil returned), any other
  // result is returned. Text joins override it to build the key in place.
  virtual Value evalKey(detail::Ctx& c, std::string& out, bool& isText) const;
  // Adds the positions of the compile-time layout's fields the node reads to `out`; true when its
  // value depends on nothing else. A node that does not override it depends on something else.
  virtual bool ownFields(std::vector<int>& out) const;
};

}  // namespace plat::expr
