// platform/expr/expr.cpp: tokenizer, parser, the nodes of the compiled tree, evaluation, key texts
// and the registry of application functions.
#include "platform/expr/expr.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/expr/internal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace plat::expr {

using detail::Ctx;
using detail::fail;

namespace detail {

namespace {
// How much of the source an error description quotes.
constexpr std::size_t kQuoteMax = 200;
}  // namespace

void fail(int genCode, std::string description, std::string_view text) {
  ErrorInfo info;
  info.genCode = genCode;
  info.subsystem = "BASE";
  description += " in expression \"";
  if (text.size() > kQuoteMax) {
    description.append(text.substr(0, kQuoteMax));
    description += "...";
  } else {
    description.append(text);
  }
  description += '"';
  info.description = std::move(description);
  info.operation = std::string(text);
  info.severity = ES_ERROR;
  throw Error(std::move(info));
}

void argError(const Ctx& c, std::string_view what) {
  fail(EG_ARG, "Argument error: " + std::string(what), c.text);
}

void tooLong(const Ctx& c, std::string_view what) {
  fail(EG_STROVERFLOW, "String overflow: " + std::string(what), c.text);
}

int effDec(const Number& n) {
  if (n.dec >= 0) return n.dec;
  return n.v == std::trunc(n.v) ? 0 : 2;
}

void appendNum(std::string& out, double v, int w, int d) {
  if (w <= 0) return;
  if (d < 0) d = 0;
  if (d > 0 && d + 2 > w) {
    out.append(std::size_t(w), '*');
    return;
  }
  if (w <= 40 && std::fabs(v) < 1e15 && v == std::trunc(v)) {
    // Whole number in a small width: the digits right-aligned in a blank buffer, one append.
    char buf[40];
    char* const end = buf + w;
    char* p = end;
    for (int i = 0; i < d && p > buf; ++i) *--p = '0';
    if (d > 0 && p > buf) *--p = '.';
    unsigned long long n = (unsigned long long)std::fabs(v);
    do {
      if (p == buf) {
        out.append(std::size_t(w), '*');
        return;
      }
      *--p = char('0' + n % 10);
      n /= 10;
    } while (n);
    if (v < 0) {
      if (p == buf) {
        out.append(std::size_t(w), '*');
        return;
      }
      *--p = '-';
    }
    while (p > buf) *--p = ' ';
    out.append(buf, std::size_t(w));
    return;
  }
  out += formatNumber(v, w, d);
}

std::string fmtNum(double v, int w, int d) {
  std::string out;
  appendNum(out, v, w, d);
  return out;
}

void appendStrDefault(std::string& out, const Number& n) {
  if (n.width >= 0) return appendNum(out, n.v, n.width, n.dec < 0 ? 0 : n.dec);
  const int d = effDec(n);
  appendNum(out, n.v, 10 + (d > 0 ? d + 1 : 0), d);
}

std::string strDefault(const Number& n) {
  std::string out;
  appendStrDefault(out, n);
  return out;
}

std::string upperName(std::string_view s) {
  std::string r(s);
  for (char& ch : r)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  return r;
}

}  // namespace detail

void Node::appendText(Ctx& c, std::string& out, const char* op) const {
  Value v = eval(c);
  if (!v.isText()) detail::argError(c, op);
  out += v.text();
}

Value Node::evalKey(Ctx& c, std::string& out, bool& isText) const {
  Value v = eval(c);
  isText = v.isText();
  if (!isText) return v;
  out = v.text();
  return Value();
}

bool Node::ownFields(std::vector<int>&) const { return false; }

// ---------------------------------------------------------------------------------------------
// Registry of application functions.

namespace {

struct AppFunction {
  int minArgs;
  int maxArgs;
  std::shared_ptr<const Function> fn;
};

std::unordered_map<std::string, AppFunction>& registry() {
  static std::unordered_map<std::string, AppFunction> r;
  return r;
}

bool isIfName(std::string_view u) { return u == "IF" || u == "IIF"; }

}  // namespace

void registerFunction(std::string_view name, int minArgs, int maxArgs, Function fn) {
  const std::string u = detail::upperName(name);
  if (u.empty() || isIfName(u) || detail::findBuiltin(u) || !fn || minArgs < 0 ||
      maxArgs < minArgs) {
    ErrorInfo info;
    info.genCode = EG_ARG;
    info.subsystem = "BASE";
    info.description = "Function cannot be registered: " + u;
    info.operation = u;
    throw Error(std::move(info));
  }
  registry()[u] = AppFunction{minArgs, maxArgs, std::make_shared<const Function>(std::move(fn))};
}

bool isFunction(std::string_view name) {
  const std::string u = detail::upperName(name);
  return isIfName(u) || detail::findBuiltin(u) || registry().count(u) > 0;
}

// ---------------------------------------------------------------------------------------------
// Nodes.

namespace {

using NodePtr = std::unique_ptr<Node>;

// ownFields of every node of a list.
template <class List, class Get>
bool allOwn(const List& items, std::vector<int>& out, Get node) {
  for (const auto& i : items)
    if (!node(i)->ownFields(out)) return false;
  return true;
}

// A number read from a field, carrying the field's width and decimals when the source left them out.
Value withFieldWidth(Value v, const FieldInfo& fi) {
  if (v.isNumber() && v.numberInfo().width < 0)
    return Value::num(v.number(), fi.width, fi.dec);
  return v;
}

[[noreturn]] void noVar(const Ctx& c, std::string_view name) {
  fail(EG_NOVAR, "Variable does not exist: " + std::string(name), c.text);
}

struct ConstNode : Node {
  Value v;
  explicit ConstNode(Value x) : v(std::move(x)) {}
  Value eval(Ctx&) const override { return v; }
  bool ownFields(std::vector<int>&) const override { return true; }
};

// A field of the compile-time layout, by position.
struct FieldNode : Node {
  int pos;
  FieldInfo info;
  std::string name;
  Value eval(Ctx& c) const override {
    const FieldSource* s = c.ec.current;
    if (!s) noVar(c, name);
    Value v = s->fieldGet(pos);
    if (v.isNumber() && v.numberInfo().width < 0) return withFieldWidth(v, info);
    return v;
  }
  // A text field the source lends is copied straight into the text being built.
  void appendText(Ctx& c, std::string& out, const char* op) const override {
    std::string_view t;
    if (c.ec.current && c.ec.current->fieldText(pos, t)) {
      out.append(t);
      return;
    }
    Node::appendText(c, out, op);
  }
  Value evalKey(Ctx& c, std::string& out, bool& isText) const override {
    std::string_view t;
    if (c.ec.current && c.ec.current->fieldText(pos, t)) {
      out.assign(t);
      isText = true;
      return Value();
    }
    return Node::evalKey(c, out, isText);
  }
  bool ownFields(std::vector<int>& out) const override {
    out.push_back(pos);
    return true;
  }
};

Value currentField(const FieldSource& s, int pos) {
  Value v = s.fieldGet(pos);
  if (v.isNumber() && v.numberInfo().width < 0) return withFieldWidth(v, s.fieldInfo(pos));
  return v;
}

// A bare name resolved at evaluation time: a field of the current area, else a memory variable.
struct NameNode : Node {
  std::string name;  // upper-cased
  Value eval(Ctx& c) const override {
    if (const FieldSource* s = c.ec.current) {
      if (int pos = s->fieldPos(name); pos > 0) return currentField(*s, pos);
    }
    if (const Value* v = c.vars.find(name)) return *v;
    noVar(c, name);
  }
};

struct MemvarNode : Node {
  std::string name;
  Value eval(Ctx& c) const override {
    if (const Value* v = c.vars.find(name)) return *v;
    noVar(c, "M->" + name);
  }
};

struct CurrentFieldNode : Node {  // FIELD->name
  std::string name;
  Value eval(Ctx& c) const override {
    if (const FieldSource* s = c.ec.current) {
      if (int pos = s->fieldPos(name); pos > 0) return currentField(*s, pos);
    }
    noVar(c, "FIELD->" + name);
  }
};

struct AliasFieldNode : Node {
  std::string alias;
  std::string name;
  Value eval(Ctx& c) const override {
    const FieldSource* s = c.ec.aliases ? c.ec.aliases->area(alias) : nullptr;
    if (!s) fail(EG_NOALIAS, "Alias does not exist: " + alias, c.text);
    const int pos = s->fieldPos(name);
    if (pos <= 0) noVar(c, alias + "->" + name);
    return currentField(*s, pos);
  }
};

bool needLogical(const Ctx& c, const Value& v, const char* op) {
  if (!v.isLogical()) detail::argError(c, op);
  return v.logical();
}

struct NotNode : Node {
  NodePtr a;
  Value eval(Ctx& c) const override { return !needLogical(c, a->eval(c), ".NOT."); }
  bool ownFields(std::vector<int>& out) const override { return a->ownFields(out); }
};

struct AndNode : Node {
  std::vector<NodePtr> items;
  Value eval(Ctx& c) const override {
    for (const auto& n : items)
      if (!needLogical(c, n->eval(c), ".AND.")) return false;
    return true;
  }
  bool ownFields(std::vector<int>& out) const override {
    return allOwn(items, out, [](const NodePtr& n) { return n.get(); });
  }
};

struct OrNode : Node {
  std::vector<NodePtr> items;
  Value eval(Ctx& c) const override {
    for (const auto& n : items)
      if (needLogical(c, n->eval(c), ".OR.")) return true;
    return false;
  }
  bool ownFields(std::vector<int>& out) const override {
    return allOwn(items, out, [](const NodePtr& n) { return n.get(); });
  }
};

struct IfNode : Node {
  NodePtr cond, yes, no;
  Value eval(Ctx& c) const override {
    return needLogical(c, cond->eval(c), "IIF") ? yes->eval(c) : no->eval(c);
  }
  void appendText(Ctx& c, std::string& out, const char* op) const override {
    (needLogical(c, cond->eval(c), "IIF") ? yes : no)->appendText(c, out, op);
  }
  bool ownFields(std::vector<int>& out) const override {
    return cond->ownFields(out) && yes->ownFields(out) && no->ownFields(out);
  }
};

struct NegNode : Node {
  NodePtr a;
  bool minus;
  Value eval(Ctx& c) const override {
    Value v = a->eval(c);
    if (!v.isNumber()) detail::argError(c, minus ? "-" : "+");
    if (!minus) return v;
    const Number& n = v.numberInfo();
    return Value::num(-n.v, -1, n.dec);
  }
  bool ownFields(std::vector<int>& out) const override { return a->ownFields(out); }
};

// A number of days added to a date: whole days; more than any calendar holds is an argument error.
long dayCount(const Ctx& c, double v, bool minus) {
  if (!(std::fabs(v) < 1e8)) detail::argError(c, minus ? "-" : "+");
  return long(std::llround(v));
}

// A left-to-right chain of + and -: texts join, numbers add, dates move by days.
struct AddNode : Node {
  NodePtr first;
  std::vector<std::pair<bool, NodePtr>> rest;  // (minus, operand)

  // Joins the operands after the first into `s`, which holds the first.
  void joinTexts(Ctx& c, std::string& s) const {
    for (const auto& [minus, node] : rest) {
      const char* op = minus ? "-" : "+";
      if (!minus) {
        node->appendText(c, s, op);
      } else {
        // The left text's trailing blanks move to the end of the result.
        const std::size_t keep = s.find_last_not_of(' ') + 1;  // npos + 1 == 0
        const std::size_t blanks = s.size() - keep;
        s.resize(keep);
        node->appendText(c, s, op);
        s.append(blanks, ' ');
      }
      if (s.size() > detail::kMaxText) detail::tooLong(c, op);
    }
  }

  // Numbers add, dates move by days.
  Value fold(Ctx& c, Value acc) const {
    for (const auto& [minus, node] : rest) {
      Value v = node->eval(c);
      if (acc.isNumber() && v.isNumber()) {
        const Number& a = acc.numberInfo();
        const Number& b = v.numberInfo();
        const int d = std::max(detail::effDec(a), detail::effDec(b));
        acc = Value::num(minus ? a.v - b.v : a.v + b.v, -1, d);
      } else if (acc.isDate() && v.isNumber()) {
        const long days = dayCount(c, v.number(), minus);
        acc = minus ? acc.date() - days : acc.date() + days;
      } else if (acc.isNumber() && v.isDate() && !minus) {
        acc = v.date() + dayCount(c, acc.number(), false);
      } else if (acc.isDate() && v.isDate() && minus) {
        acc = Value::num(double(acc.date() - v.date()), -1, 0);
      } else {
        detail::argError(c, minus ? "-" : "+");
      }
    }
    return acc;
  }

  Value eval(Ctx& c) const override {
    Value acc = first->eval(c);
    if (!acc.isText()) return fold(c, std::move(acc));
    std::string s;
    s.reserve(128);
    s = acc.text();
    joinTexts(c, s);
    return Value(std::move(s));
  }

  Value evalKey(Ctx& c, std::string& out, bool& isText) const override {
    out.reserve(128);
    Value acc = first->evalKey(c, out, isText);
    if (!isText) return fold(c, std::move(acc));
    joinTexts(c, out);
    return Value();
  }

  bool ownFields(std::vector<int>& out) const override {
    return first->ownFields(out) &&
           allOwn(rest, out, [](const std::pair<bool, NodePtr>& r) { return r.second.get(); });
  }
};

enum class MulOp { Mul, Div, Mod };

struct MulNode : Node {
  NodePtr first;
  std::vector<std::pair<MulOp, NodePtr>> rest;
  Value eval(Ctx& c) const override {
    Value acc = first->eval(c);
    for (const auto& [op, node] : rest) {
      Value v = node->eval(c);
      const char* name = op == MulOp::Mul ? "*" : op == MulOp::Div ? "/" : "%";
      if (!acc.isNumber() || !v.isNumber()) detail::argError(c, name);
      const Number& a = acc.numberInfo();
      const Number& b = v.numberInfo();
      const int da = detail::effDec(a), db = detail::effDec(b);
      switch (op) {
        case MulOp::Mul:
          acc = Value::num(a.v * b.v, -1, std::min(da + db, 15));
          break;
        case MulOp::Div:  // division by zero gives 0, no error
          acc = Value::num(b.v == 0 ? 0.0 : a.v / b.v, -1, 2);
          break;
        case MulOp::Mod:
          acc = Value::num(b.v == 0 ? 0.0 : std::fmod(a.v, b.v), -1, std::max(da, db));
          break;
      }
    }
    return acc;
  }
  bool ownFields(std::vector<int>& out) const override {
    return first->ownFields(out) &&
           allOwn(rest, out, [](const std::pair<MulOp, NodePtr>& r) { return r.second.get(); });
  }
};

struct PowNode : Node {
  NodePtr a, b;
  Value eval(Ctx& c) const override {
    Value x = a->eval(c);
    Value y = b->eval(c);
    if (!x.isNumber() || !y.isNumber()) detail::argError(c, "^");
    double r = std::pow(x.number(), y.number());
    if (std::isnan(r)) r = 0;
    return Value::num(r, -1, 2);
  }
  bool ownFields(std::vector<int>& out) const override { return a->ownFields(out) && b->ownFields(out); }
};

enum class Rel { Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains };

const char* relName(Rel r) {
  switch (r) {
    case Rel::Eq: return "=";
    case Rel::ExactEq: return "==";
    case Rel::Ne: return "!=";
    case Rel::Lt: return "<";
    case Rel::Le: return "<=";
    case Rel::Gt: return ">";
    case Rel::Ge: return ">=";
    case Rel::Contains: return "$";
  }
  return "?";
}

struct RelNode : Node {
  Rel op;
  NodePtr a, b;

  Value eval(Ctx& c) const override {
    Value x = a->eval(c);
    Value y = b->eval(c);
    if (op == Rel::Contains) {
      if (!x.isText() || !y.isText()) detail::argError(c, "$");
      return at(x.text(), y.text()) > 0;
    }
    if (x.isNil() || y.isNil()) {
      // nil equals only nil; ordering a nil is an error.
      const bool both = x.isNil() && y.isNil();
      switch (op) {
        case Rel::Eq:
        case Rel::ExactEq: return both;
        case Rel::Ne: return !both;
        default: detail::argError(c, relName(op));
      }
    }
    if (x.type() != y.type()) detail::argError(c, relName(op));
    int cmp = 0;    // order
    bool eq = false;  // the = of the type (texts: prefix rule)
    switch (x.type()) {
      case Value::Type::Text: {
        const std::string& s = x.text();
        const std::string& t = y.text();
        if (op == Rel::ExactEq) return textExact(s, t);
        eq = textEq(s, t);
        if (op != Rel::Eq && op != Rel::Ne) cmp = textCompare(s, t);
        break;
      }
      case Value::Type::Number: {
        const double p = x.number(), q = y.number();
        cmp = p < q ? -1 : p > q ? 1 : 0;
        eq = cmp == 0;
        break;
      }
      case Value::Type::Date: {
        const long p = x.date().serial(), q = y.date().serial();
        cmp = p < q ? -1 : p > q ? 1 : 0;
        eq = cmp == 0;
        break;
      }
      case Value::Type::Logical: {
        cmp = int(x.logical()) - int(y.logical());
        eq = cmp == 0;
        break;
      }
      default: detail::argError(c, relName(op));
    }
    switch (op) {
      case Rel::Eq:
      case Rel::ExactEq: return eq;
      case Rel::Ne: return !eq;
      case Rel::Lt: return cmp < 0;
      case Rel::Le: return cmp < 0 || eq;
      case Rel::Gt: return cmp > 0;
      case Rel::Ge: return cmp > 0 || eq;
      case Rel::Contains: break;
    }
    return false;
  }
  bool ownFields(std::vector<int>& out) const override { return a->ownFields(out) && b->ownFields(out); }
};

struct BuiltinCall : Node {
  const detail::Builtin* fn;
  std::vector<NodePtr> args;
  Value eval(Ctx& c) const override {
    switch (args.size()) {
      case 0: return fn->fn(detail::Args{c, {}, fn->name});
      case 1: {
        const Value a = args[0]->eval(c);
        return fn->fn(detail::Args{c, std::span<const Value>(&a, 1), fn->name});
      }
      case 2: {
        const Value a[2] = {args[0]->eval(c), args[1]->eval(c)};
        return fn->fn(detail::Args{c, std::span<const Value>(a, 2), fn->name});
      }
      default: {
        const Value a[3] = {args[0]->eval(c), args[1]->eval(c), args[2]->eval(c)};
        return fn->fn(detail::Args{c, std::span<const Value>(a, 3), fn->name});
      }
    }
  }
  bool ownFields(std::vector<int>& out) const override {
    return detail::readsOnlyArgs(*fn) && allOwn(args, out, [](const NodePtr& n) { return n.get(); });
  }
};

// STR(n) without a width, the usual term of a key: formats straight into the key being built.
struct Str1Node : Node {
  NodePtr arg;
  const Number& number(Ctx& c, const Value& v) const {
    if (!v.isNumber()) detail::argError(c, "STR");
    return v.numberInfo();
  }
  Value eval(Ctx& c) const override {
    const Value v = arg->eval(c);
    return Value(detail::strDefault(number(c, v)));
  }
  void appendText(Ctx& c, std::string& out, const char*) const override {
    const Value v = arg->eval(c);
    detail::appendStrDefault(out, number(c, v));
  }
  bool ownFields(std::vector<int>& out) const override { return arg->ownFields(out); }
};

struct AppCall : Node {
  std::shared_ptr<const Function> fn;
  std::vector<NodePtr> args;
  Value eval(Ctx& c) const override {
    std::vector<Value> a;
    a.reserve(args.size());
    for (const auto& n : args) a.push_back(n->eval(c));
    return (*fn)(std::span<const Value>(a));
  }
};

// ---------------------------------------------------------------------------------------------
// Tokenizer.

enum class T {
  End, Num, Str, Name, LParen, RParen, Comma, Arrow,
  Plus, Minus, Star, Slash, Percent, Pow,
  Eq, EqEq, Ne, Lt, Le, Gt, Ge, Dollar,
  Not, And, Or, True, False,
};

struct Tok {
  T t = T::End;
  std::size_t pos = 0;  // 1-based column in the source
  std::string text;     // name (upper-cased) or string contents
  double num = 0;
  int dec = 0;
};

bool isNameStart(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
}
bool isNameChar(char ch) { return isNameStart(ch) || (ch >= '0' && ch <= '9'); }
bool isDigitChar(char ch) { return ch >= '0' && ch <= '9'; }

class Lexer {
 public:
  explicit Lexer(std::string_view src) : s_(src) {}

  std::vector<Tok> run() {
    std::vector<Tok> out;
    for (;;) {
      Tok t = next();
      const bool end = t.t == T::End;
      out.push_back(std::move(t));
      if (end) return out;
    }
  }

 private:
  [[noreturn]] void error(std::size_t at, const std::string& what) {
    fail(EG_SYNTAX, "Syntax error at position " + std::to_string(at + 1) + ": " + what, s_);
  }

  Tok make(T t, std::size_t at) {
    Tok k;
    k.t = t;
    k.pos = at + 1;
    return k;
  }

  Tok number(std::size_t at) {
    std::size_t j = at;
    while (j < s_.size() && isDigitChar(s_[j])) ++j;
    int dec = 0;
    // A '.' belongs to the number only when a digit follows or no letter does ("1.5", "1."),
    // so that "1.AND." reads as 1 .AND.
    if (j < s_.size() && s_[j] == '.' &&
        !(j + 1 < s_.size() && isNameStart(s_[j + 1]))) {
      ++j;
      while (j < s_.size() && isDigitChar(s_[j])) ++j, ++dec;
    }
    Tok k = make(T::Num, at);
    k.num = parseNumber(s_.substr(at, j - at));
    k.dec = dec;
    i_ = j;
    return k;
  }

  Tok next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
      ++i_;
    if (i_ >= s_.size()) return make(T::End, i_);
    const std::size_t at = i_;
    const char ch = s_[i_];
    auto peek = [&](std::size_t k) { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; };
    if (isDigitChar(ch) || (ch == '.' && isDigitChar(peek(1)))) return number(at);
    if (isNameStart(ch)) {
      std::size_t j = i_;
      while (j < s_.size() && isNameChar(s_[j])) ++j;
      Tok k = make(T::Name, at);
      k.text = detail::upperName(s_.substr(i_, j - i_));
      i_ = j;
      return k;
    }
    if (ch == '"' || ch == '\'' || ch == '[') {
      const char close = ch == '[' ? ']' : ch;
      const std::size_t end = s_.find(close, i_ + 1);
      if (end == std::string_view::npos) error(at, "unterminated string");
      Tok k = make(T::Str, at);
      k.text = std::string(s_.substr(i_ + 1, end - i_ - 1));
      i_ = end + 1;
      return k;
    }
    if (ch == '.') {
      std::size_t j = i_ + 1;
      while (j < s_.size() && isNameStart(s_[j])) ++j;
      if (j < s_.size() && s_[j] == '.' && j > i_ + 1) {
        const std::string w = detail::upperName(s_.substr(i_ + 1, j - i_ - 1));
        T t = T::End;
        if (w == "AND") t = T::And;
        else if (w == "OR") t = T::Or;
        else if (w == "NOT") t = T::Not;
        else if (w == "T" || w == "Y") t = T::True;
        else if (w == "F" || w == "N") t = T::False;
        if (t != T::End) {
          i_ = j + 1;
          return make(t, at);
        }
      }
      error(at, "unexpected '.'");
    }
    i_ += 1;
    switch (ch) {
      case '(': return make(T::LParen, at);
      case ')': return make(T::RParen, at);
      case ',': return make(T::Comma, at);
      case '+': return make(T::Plus, at);
      case '-':
        if (peek(0) == '>') { ++i_; return make(T::Arrow, at); }
        return make(T::Minus, at);
      case '*':
        if (peek(0) == '*') { ++i_; return make(T::Pow, at); }
        return make(T::Star, at);
      case '/': return make(T::Slash, at);
      case '%': return make(T::Percent, at);
      case '^': return make(T::Pow, at);
      case '=':
        if (peek(0) == '=') { ++i_; return make(T::EqEq, at); }
        return make(T::Eq, at);
      case '!':
        if (peek(0) == '=') { ++i_; return make(T::Ne, at); }
        return make(T::Not, at);
      case '#': return make(T::Ne, at);
      case '<':
        if (peek(0) == '=') { ++i_; return make(T::Le, at); }
        if (peek(0) == '>') { ++i_; return make(T::Ne, at); }
        return make(T::Lt, at);
      case '>':
        if (peek(0) == '=') { ++i_; return make(T::Ge, at); }
        return make(T::Gt, at);
      case '$': return make(T::Dollar, at);
      default: break;
    }
    const unsigned char u = (unsigned char)ch;
    if (u < 0x20 || u >= 0x7F) error(at, "unexpected character code " + std::to_string(int(u)));
    error(at, std::string("unexpected character '") + ch + "'");
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Parser: recursive descent over the grammar of the header, with a nesting limit.

constexpr int kMaxDepth = 200;

class Parser {
 public:
  Parser(std::string_view src, std::vector<Tok> toks, const FieldSource* layout)
      : src_(src), t_(std::move(toks)), layout_(layout) {}

  NodePtr parseAll() {
    NodePtr n = expr();
    if (cur().t != T::End) unexpected();
    return n;
  }

 private:
  const Tok& cur() const { return t_[k_]; }
  bool accept(T t) {
    if (cur().t != t) return false;
    ++k_;
    return true;
  }

  [[noreturn]] void errorAt(const Tok& t, const std::string& what) {
    fail(EG_SYNTAX, "Syntax error at position " + std::to_string(t.pos) + ": " + what, src_);
  }
  [[noreturn]] void unexpected() {
    if (cur().t == T::End) errorAt(cur(), "unexpected end of expression");
    errorAt(cur(), "unexpected symbol");
  }
  void expect(T t, const char* what) {
    if (!accept(t)) {
      if (cur().t == T::End) errorAt(cur(), std::string("unexpected end of expression, ") + what + " expected");
      errorAt(cur(), std::string(what) + " expected");
    }
  }

  struct Depth {
    Parser& p;
    explicit Depth(Parser& pp) : p(pp) {
      if (++p.depth_ > kMaxDepth)
        fail(EG_COMPLEXITY,
             "Expression too complex: more than " + std::to_string(kMaxDepth) + " nested levels",
             p.src_);
    }
    ~Depth() { --p.depth_; }
  };

  NodePtr expr() {
    Depth d(*this);
    return orExpr();
  }

  NodePtr orExpr() {
    NodePtr first = andExpr();
    if (cur().t != T::Or) return first;
    auto n = std::make_unique<OrNode>();
    n->items.push_back(std::move(first));
    while (accept(T::Or)) n->items.push_back(andExpr());
    return n;
  }

  NodePtr andExpr() {
    NodePtr first = notExpr();
    if (cur().t != T::And) return first;
    auto n = std::make_unique<AndNode>();
    n->items.push_back(std::move(first));
    while (accept(T::And)) n->items.push_back(notExpr());
    return n;
  }

  NodePtr notExpr() {
    long nots = 0;
    while (accept(T::Not)) ++nots;
    NodePtr n = relExpr();
    // An even run still checks that the operand is logical.
    for (long i = 0; i < (nots == 0 ? 0 : nots % 2 ? 1 : 2); ++i) {
      auto x = std::make_unique<NotNode>();
      x->a = std::move(n);
      n = std::move(x);
    }
    return n;
  }

  NodePtr relExpr() {
    NodePtr a = addExpr();
    Rel op;
    switch (cur().t) {
      case T::Eq: op = Rel::Eq; break;
      case T::EqEq: op = Rel::ExactEq; break;
      case T::Ne: op = Rel::Ne; break;
      case T::Lt: op = Rel::Lt; break;
      case T::Le: op = Rel::Le; break;
      case T::Gt: op = Rel::Gt; break;
      case T::Ge: op = Rel::Ge; break;
      case T::Dollar: op = Rel::Contains; break;
      default: return a;
    }
    ++k_;
    auto n = std::make_unique<RelNode>();
    n->op = op;
    n->a = std::move(a);
    n->b = addExpr();
    return n;
  }

  NodePtr addExpr() {
    NodePtr first = mulExpr();
    if (cur().t != T::Plus && cur().t != T::Minus) return first;
    auto n = std::make_unique<AddNode>();
    n->first = std::move(first);
    while (cur().t == T::Plus || cur().t == T::Minus) {
      const bool minus = cur().t == T::Minus;
      ++k_;
      n->rest.emplace_back(minus, mulExpr());
    }
    return n;
  }

  NodePtr mulExpr() {
    NodePtr first = unary();
    auto opOf = [&](T t, MulOp& op) {
      if (t == T::Star) op = MulOp::Mul;
      else if (t == T::Slash) op = MulOp::Div;
      else if (t == T::Percent) op = MulOp::Mod;
      else return false;
      return true;
    };
    MulOp op;
    if (!opOf(cur().t, op)) return first;
    auto n = std::make_unique<MulNode>();
    n->first = std::move(first);
    while (opOf(cur().t, op)) {
      ++k_;
      n->rest.emplace_back(op, unary());
    }
    return n;
  }

  NodePtr unary() {
    if (cur().t == T::Minus || cur().t == T::Plus) {
      const bool minus = cur().t == T::Minus;
      ++k_;
      NodePtr p = power();
      // A literal keeps being a literal: -1 is the number -1.
      if (auto* c = dynamic_cast<ConstNode*>(p.get()); c && c->v.isNumber()) {
        if (minus) {
          const Number& nn = c->v.numberInfo();
          c->v = Value::num(-nn.v, nn.width, nn.dec);
        }
        return p;
      }
      auto n = std::make_unique<NegNode>();
      n->a = std::move(p);
      n->minus = minus;
      return n;
    }
    return power();
  }

  NodePtr power() {
    NodePtr a = primary();
    if (!accept(T::Pow)) return a;
    Depth d(*this);
    auto n = std::make_unique<PowNode>();
    n->a = std::move(a);
    n->b = unary();
    return n;
  }

  std::vector<NodePtr> callArgs() {
    std::vector<NodePtr> args;
    if (accept(T::RParen)) return args;
    for (;;) {
      args.push_back(expr());
      if (accept(T::RParen)) return args;
      expect(T::Comma, "',' or ')'");
    }
  }

  NodePtr call(const Tok& nameTok) {
    const std::string& name = nameTok.text;
    std::vector<NodePtr> args = callArgs();
    const int n = int(args.size());
    auto arity = [&](int lo, int hi) {
      if (n < lo || n > hi)
        fail(EG_ARG, "Wrong number of arguments to " + name + " (" + std::to_string(n) + ")", src_);
    };
    if (isIfName(name)) {
      arity(3, 3);
      auto x = std::make_unique<IfNode>();
      x->cond = std::move(args[0]);
      x->yes = std::move(args[1]);
      x->no = std::move(args[2]);
      return x;
    }
    if (const detail::Builtin* b = detail::findBuiltin(name)) {
      arity(b->minArgs, b->maxArgs);
      if (name == "STR" && n == 1) {
        auto x = std::make_unique<Str1Node>();
        x->arg = std::move(args[0]);
        return x;
      }
      auto x = std::make_unique<BuiltinCall>();
      x->fn = b;
      x->args = std::move(args);
      return x;
    }
    auto it = registry().find(name);
    if (it == registry().end()) fail(EG_NOFUNC, "Undefined function: " + name, src_);
    arity(it->second.minArgs, it->second.maxArgs);
    auto x = std::make_unique<AppCall>();
    x->fn = it->second.fn;
    x->args = std::move(args);
    return x;
  }

  NodePtr primary() {
    const Tok& t = cur();
    switch (t.t) {
      case T::Num: {
        ++k_;
        return std::make_unique<ConstNode>(Value::num(t.num, -1, t.dec));
      }
      case T::Str: {
        ++k_;
        return std::make_unique<ConstNode>(Value(t.text));
      }
      case T::True: ++k_; return std::make_unique<ConstNode>(Value(true));
      case T::False: ++k_; return std::make_unique<ConstNode>(Value(false));
      case T::LParen: {
        ++k_;
        NodePtr n = expr();
        expect(T::RParen, "')'");
        return n;
      }
      case T::Name: {
        const Tok& nameTok = t;
        ++k_;
        if (accept(T::LParen)) return call(nameTok);
        if (accept(T::Arrow)) {
          if (cur().t != T::Name) errorAt(cur(), "field name expected after '->'");
          const std::string& field = cur().text;
          ++k_;
          return aliased(nameTok.text, field);
        }
        return bareName(nameTok.text);
      }
      default: unexpected();
    }
  }

  NodePtr aliased(const std::string& alias, const std::string& field) {
    if (alias == "M") {
      auto n = std::make_unique<MemvarNode>();
      n->name = field;
      return n;
    }
    if (alias == "FIELD") {
      if (NodePtr f = layoutField(field)) return f;
      auto n = std::make_unique<CurrentFieldNode>();
      n->name = field;
      return n;
    }
    auto n = std::make_unique<AliasFieldNode>();
    n->alias = alias;
    n->name = field;
    return n;
  }

  NodePtr layoutField(const std::string& name) {
    if (!layout_) return nullptr;
    const int pos = layout_->fieldPos(name);
    if (pos <= 0) return nullptr;
    auto n = std::make_unique<FieldNode>();
    n->pos = pos;
    n->info = layout_->fieldInfo(pos);
    n->name = name;
    return n;
  }

  NodePtr bareName(const std::string& name) {
    if (NodePtr f = layoutField(name)) return f;
    auto n = std::make_unique<NameNode>();
    n->name = name;
    return n;
  }

  std::string_view src_;
  std::vector<Tok> t_;
  const FieldSource* layout_;
  std::size_t k_ = 0;
  int depth_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Compiled, compile, eval.

Compiled::Compiled(std::string text, const FieldSource* layout, std::unique_ptr<Node> root)
    : text_(std::move(text)), layout_(layout), root_(std::move(root)) {}

Compiled::~Compiled() = default;

CompiledPtr compile(std::string_view text, const FieldSource* layout) {
  Lexer lx(text);
  std::vector<Tok> toks = lx.run();
  if (toks.size() == 1) fail(EG_SYNTAX, "Syntax error: empty expression", text);
  Parser p(text, std::move(toks), layout);
  NodePtr root = p.parseAll();
  return CompiledPtr(new Compiled(std::string(text), layout, std::move(root)));
}

Value eval(const Compiled& e, const EvalContext& ctx) {
  Ctx c{ctx, ctx.vars ? *ctx.vars : vars(), e.text_};
  return e.root_->eval(c);
}

namespace {
[[noreturn]] void wrongType(const Compiled& e, const Value& v, const char* want) {
  fail(EG_DATATYPE,
       std::string("Data type error: ") + want + " expected, result is of type " + v.typeLetter(),
       e.text());
}
}  // namespace

std::string evalText(const Compiled& e, const EvalContext& ctx) {
  Value v = eval(e, ctx);
  if (!v.isText()) wrongType(e, v, "text");
  return v.text();
}

bool evalLogical(const Compiled& e, const EvalContext& ctx) {
  Value v = eval(e, ctx);
  if (!v.isLogical()) wrongType(e, v, "logical");
  return v.logical();
}

// ---------------------------------------------------------------------------------------------
// Keys.

std::string numberKey(double v, int width, int dec) {
  if (std::isnan(v)) {
    ErrorInfo info;
    info.genCode = EG_ARG;
    info.subsystem = "BASE";
    info.description = "Argument error: a key of a number that is not a number";
    throw Error(std::move(info));
  }
  if (width < 0) {
    dec = detail::effDec(Number{v, -1, dec});
    width = 10 + (dec > 0 ? dec + 1 : 0);
  } else if (dec < 0) {
    dec = 0;
  }
  if (width < 1) width = 1;
  if (dec > 0 && dec + 2 > width) dec = std::max(0, width - 2);
  const double r = std::isfinite(v) ? roundHalfAway(v, dec) : v;
  const bool neg = r < 0;
  std::optional<std::string> t;
  if (std::isfinite(r)) t = tryFormatNumber(std::fabs(r), width, dec);
  if (!t) {
    // Too long for the width: above every positive key, or below every negative one.
    return neg ? "," + std::string(std::size_t(width), ' ') : "." + std::string(std::size_t(width), ':');
  }
  std::string s = std::move(*t);
  for (char& ch : s) {
    if (ch == ' ') ch = '0';
    if (neg && ch >= '0' && ch <= '9') ch = char('9' - (ch - '0'));
  }
  return (neg ? "," : ".") + s;
}

std::string keyText(const Value& v) {
  switch (v.type()) {
    case Value::Type::Nil: return {};
    case Value::Type::Text: return v.text();
    case Value::Type::Date: return v.date().dtos();
    case Value::Type::Logical: return v.logical() ? "T" : "F";
    case Value::Type::Number: {
      const Number& n = v.numberInfo();
      return numberKey(n.v, n.width, n.dec);
    }
    case Value::Type::Array: break;
  }
  ErrorInfo info;
  info.genCode = EG_DATATYPE;
  info.subsystem = "BASE";
  info.description = "Data type error: an array cannot be a key";
  throw Error(std::move(info));
}

void keyInto(const Compiled& e, const FieldSource& source, AliasResolver* aliases, std::string& out) {
  const EvalContext ctx{&source, aliases, nullptr};
  Ctx c{ctx, vars(), e.text_};
  bool isText = false;
  Value v = e.root_->evalKey(c, out, isText);
  if (isText) return;
  if (v.isArray()) wrongType(e, v, "key value");
  out = keyText(v);
}

std::string keyOf(const Compiled& e, const FieldSource& source, AliasResolver* aliases) {
  std::string out;
  keyInto(e, source, aliases, out);
  return out;
}

bool ownFields(const Compiled& e, std::vector<int>& positions) {
  std::vector<int> found;
  if (!e.root_->ownFields(found)) return false;
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  positions = std::move(found);
  return true;
}

int keySize(const Compiled& e, const FieldSource& layout, AliasResolver* aliases) {
  BlankRecord blank(layout);
  return int(keyOf(e, blank, aliases).size());
}

Value BlankRecord::fieldGet(int pos) const {
  const FieldInfo fi = layout_.fieldInfo(pos);
  switch (fi.type) {
    case 'N':
    case 'F': return Value::num(0, fi.width, fi.dec);
    case 'D': return Value(Date());
    case 'L': return Value(false);
    case 'M': return Value(std::string());
    default: return Value(std::string(std::size_t(std::max(fi.width, 0)), ' '));
  }
}

}  // namespace plat::expr
