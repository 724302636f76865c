// platform/core/value.hpp: the run-time value of expressions, fields, memory variables and arrays.
//
// A Value is nil, text (CP866 bytes), number (a double with the display width and decimals it came
// with), date, logical, or an array of values. Arrays are shared by reference, as the program's
// arrays are: copying a Value that holds an array copies the reference. `typeLetter` gives the xBase
// VALTYPE letter: "U", "C", "N", "D", "L", "A".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/text/date.hpp"

namespace plat {

class Value;
using Array = std::vector<Value>;
using ArrayRef = std::shared_ptr<Array>;

struct Number {
  double v = 0;
  int width = -1;  // -1: not known (computed); STR() then uses 10 + decimals
  int dec = -1;    // -1: not known
};

class Value {
 public:
  enum class Type { Nil, Text, Number, Date, Logical, Array };

  Value() = default;
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(double d) : v_(Number{d, -1, -1}) {}
  Value(int i) : v_(Number{double(i), -1, 0}) {}
  Value(long i) : v_(Number{double(i), -1, 0}) {}
  Value(Number n) : v_(n) {}
  Value(Date d) : v_(d) {}
  Value(bool b) : v_(b) {}
  Value(ArrayRef a) : v_(std::move(a)) {}
  // Copies and moves are compiled out of line: inlined, the variant's copy and move make g++ 12
  // report strings "may be used uninitialized" at every push_back of a Value.
  Value(const Value& o);
  Value(Value&& o) noexcept;
  Value& operator=(const Value& o);
  Value& operator=(Value&& o) noexcept;
  ~Value();
  static Value num(double d, int width, int dec) { return Value(Number{d, width, dec}); }
  static Value array(Array items = {}) { return Value(std::make_shared<Array>(std::move(items))); }

  Type type() const { return Type(v_.index()); }
  char typeLetter() const { return "UCNDLA"[v_.index()]; }
  bool isNil() const { return type() == Type::Nil; }
  bool isText() const { return type() == Type::Text; }
  bool isNumber() const { return type() == Type::Number; }
  bool isDate() const { return type() == Type::Date; }
  bool isLogical() const { return type() == Type::Logical; }
  bool isArray() const { return type() == Type::Array; }

  // Accessors; a value of another type gives the empty value of the asked type.
  const std::string& text() const;
  double number() const { return isNumber() ? std::get<Number>(v_).v : 0.0; }
  const Number& numberInfo() const;
  Date date() const { return isDate() ? std::get<Date>(v_) : Date(); }
  bool logical() const { return isLogical() && std::get<bool>(v_); }
  const ArrayRef& arrayRef() const;  // null when not an array
  Array& items() const;              // the array's elements; throws when not an array

  // xBase EMPTY(): nil, blank text, 0, empty date, .F., empty array.
  bool empty() const;
  // Same type and value (texts exactly, arrays by identity).
  bool operator==(const Value& o) const;

 private:
  std::variant<std::monostate, std::string, Number, Date, bool, ArrayRef> v_;
};

}  // namespace plat
