// platform/expr/expr.hpp: the expression evaluator for index keys, directory expressions and
// conditions held as text in the data dictionary and the program's settings.
//
// A text is compiled once (`compile`) into an immutable tree and then evaluated as often as needed
// (`eval`). Compilation checks the syntax, resolves every function name (built-in or registered
// with `registerFunction`) and, when the table layout is given, resolves the bare names that are
// fields of that table to field positions. Any other bare name is resolved at evaluation time: a
// field of the current area, else a memory variable; `alias->name` looks the alias up through the
// AliasResolver at every evaluation (the table behind an alias can change), `FIELD->name` is a field
// of the current area only and `M->name` a memory variable only.
//
// Evaluation never writes a field or a variable, opens, runs or deletes anything; the built-in
// functions only read. Registered application functions are the application's responsibility.
//
// Semantics (xBase with the program's conventions):
//   - `=` on texts is true when the left text begins with the right one (an empty right text is
//     always equal); `!=`, `<>` and `#` negate it; `==` compares whole texts. `<`, `>` compare bytes,
//     a text that is a prefix of another sorting first; `<=` is `<` or `=`, `>=` is `>` or `=`.
//     Numbers compare by value, dates by day number, .T. above .F.; nil equals only nil. `a $ b` is
//     true when b contains the text a (never for an empty a).
//   - `+` joins texts, `-` joins them moving the left text's trailing blanks to the end; date plus
//     or minus a number of days gives a date, date minus date the days between them.
//   - Division and `%` by zero give 0, no error.
//   - A number carries its display width and decimals: a field value its field's; a computed one
//     has no width, and decimals max(a, b) for + and -, a + b for *, 2 for /. STR(n) without a width
//     uses the field's width and decimals, or for a computed value 10 places plus its decimals; a
//     value that does not fit its width gives that many asterisks. A number whose decimals are not
//     known (a variable set from a plain double) counts 0 decimals when whole, else 2.
//   - .AND. and .OR. evaluate their right side only when needed; IF/IIF evaluate only one branch.
//   - Texts an expression builds are limited to 65535 bytes (plat::Error EG_STROVERFLOW).
//
// Errors are plat::Error with the expression text as the operation and quoted in the description:
// EG_SYNTAX for a syntax error (position given), EG_COMPLEXITY when parentheses and calls nest more
// than 200 deep, EG_NOFUNC for an unknown function, EG_ARG for a wrong number of arguments (compile
// time) or a wrong argument type (evaluation time), EG_NOVAR for a name that is neither a field nor
// a variable at evaluation time, EG_NOALIAS for an alias with no open table.
//
// Keys: `keyOf` gives the key text of a value: a text as it is, a date as DTOS (8 blanks when
// empty), a logical as 'T' or 'F', a number in the order-preserving form of `numberKey`. The key
// size of an index is the length of the key on the blank record (`keySize`).
//
// Not thread-safe: compiled trees are immutable and may be shared, but evaluation reads the
// program-wide variables and the function registry, which belong to the program's one thread.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/expr/varstore.hpp"

namespace plat::expr {

// Type, width and decimals of one field; type is the DBF letter 'C', 'N', 'D', 'L' or 'M'.
struct FieldInfo {
  char type = 'C';
  int width = 0;
  int dec = 0;
};

// The fields of a table at its current record. A work area implements it.
class FieldSource {
 public:
  virtual ~FieldSource() = default;
  // Position (1-based) of the field of that name, case-insensitive; 0 when there is none.
  virtual int fieldPos(std::string_view name) const = 0;
  // The field's value at the current record: C as its padded text, N as a Number carrying the
  // field's width and decimals, D as a Date, L as a logical. On the phantom record past the end
  // every field is blank.
  virtual Value fieldGet(int pos) const = 0;
  virtual FieldInfo fieldInfo(int pos) const = 0;
  virtual bool deleted() const = 0;
  virtual long recNo() const = 0;
  // A C field's bytes at the current record as stored (the text fieldGet gives), without a copy;
  // valid until the record changes. False when the source does not lend them: then fieldGet.
  virtual bool fieldText(int pos, std::string_view& out) const {
    (void)pos;
    (void)out;
    return false;
  }
};

// Work areas by alias, as the workspace holds them.
class AliasResolver {
 public:
  virtual ~AliasResolver() = default;
  // The table open under that alias (case-insensitive), or nullptr when there is none.
  virtual const FieldSource* area(std::string_view alias) = 0;
};

// A layout's blank record: every field blank (C blanks of its width, N 0 with its width and
// decimals, D empty, L .F., M empty), deleted() false, recNo() 0.
class BlankRecord : public FieldSource {
 public:
  explicit BlankRecord(const FieldSource& layout) : layout_(layout) {}
  int fieldPos(std::string_view name) const override { return layout_.fieldPos(name); }
  Value fieldGet(int pos) const override;
  FieldInfo fieldInfo(int pos) const override { return layout_.fieldInfo(pos); }
  bool deleted() const override { return false; }
  long recNo() const override { return 0; }

 private:
  const FieldSource& layout_;
};

// What an evaluation reads: the current area (may be null), the aliases (may be null: then an
// alias reference is EG_NOALIAS) and the variables (null: the program-wide `vars()`).
struct EvalContext {
  const FieldSource* current = nullptr;
  AliasResolver* aliases = nullptr;
  VarStore* vars = nullptr;
};

struct Node;  // the compiled tree, private to the evaluator

// A compiled expression: immutable, shareable.
class Compiled {
 public:
  ~Compiled();
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  // The source text as given to compile().
  const std::string& text() const { return text_; }
  // The layout the field names were resolved against (null when none was given). Evaluate with a
  // current area of that layout.
  const FieldSource* layout() const { return layout_; }

 private:
  friend std::shared_ptr<const Compiled> compile(std::string_view, const FieldSource*);
  friend Value eval(const Compiled&, const EvalContext&);
  friend std::string keyOf(const Compiled&, const FieldSource&, AliasResolver*);
  friend void keyInto(const Compiled&, const FieldSource&, AliasResolver*, std::string&);
  friend bool ownFields(const Compiled&, std::vector<int>&);
  Compiled(std::string text, const FieldSource* layout, std::unique_ptr<Node> root);
  std::string text_;
  const FieldSource* layout_;
  std::unique_ptr<Node> root_;
};
using CompiledPtr = std::shared_ptr<const Compiled>;

// Compiles the text. `layout`, when given, is the table whose fields bare names refer to first
// (for an index key: its own table); it must outlive the compiled expression. Throws plat::Error
// (see above) on a syntax error, an unknown function or a wrong number of arguments.
CompiledPtr compile(std::string_view text, const FieldSource* layout = nullptr);

// Evaluates. Throws plat::Error for a type mismatch, an unknown name or alias, a text too long.
Value eval(const Compiled& e, const EvalContext& ctx);
// eval() whose result must be a text / a logical (else plat::Error EG_DATATYPE).
std::string evalText(const Compiled& e, const EvalContext& ctx);
bool evalLogical(const Compiled& e, const EvalContext& ctx);

// The key text of a value (see above); nil gives "". An array is plat::Error EG_DATATYPE.
std::string keyText(const Value& v);
// The key text of the expression evaluated with `source` as the current area.
std::string keyOf(const Compiled& e, const FieldSource& source, AliasResolver* aliases = nullptr);
// keyOf into `out`, whose storage is reused: the form for keys worked out record after record.
void keyInto(const Compiled& e, const FieldSource& source, AliasResolver* aliases, std::string& out);
// The key size: the length of the key on the blank record of `layout`.
int keySize(const Compiled& e, const FieldSource& layout, AliasResolver* aliases = nullptr);

// The positions of the fields of the compile-time layout that the expression reads (ascending,
// each once), when its value depends on those fields alone: constants, operators and built-in
// functions of their arguments. Then two records with the same bytes in those fields give the same
// value (or the same error). False when it reads anything else: a variable, an alias, a name
// resolved at evaluation time, RECNO(), DELETED(), DATE() or an application function.
bool ownFields(const Compiled& e, std::vector<int>& positions);

// Order-preserving key of a number in `width` and `dec` (width + 1 bytes): a prefix byte ',' for a
// negative value and '.' for zero or positive, then |v| rounded and formatted in width and dec with
// the leading blanks as '0' (the '.' kept), each digit of a negative value replaced by '9' - digit.
// So byte order is numeric order. A value too long for the width keys above every positive key
// ('.' and ':'s) or below every negative one (',' and blanks), as the index layer encodes it. A
// width below 0 (a computed value) counts as 10 places plus the decimals; decimals below 0 with a
// width count as 0. NaN is plat::Error EG_ARG.
std::string numberKey(double v, int width, int dec);

// Application functions. Names are case-insensitive; a call with fewer than `minArgs` or more than
// `maxArgs` arguments fails to compile. Registering a name again replaces the function; a built-in
// name cannot be registered (plat::Error EG_ARG). A compiled expression keeps the function it was
// compiled with.
using Function = std::function<Value(std::span<const Value> args)>;
void registerFunction(std::string_view name, int minArgs, int maxArgs, Function fn);
// True when the name is a built-in or registered function.
bool isFunction(std::string_view name);

}  // namespace plat::expr
