// platform/core/value.cpp: accessors, EMPTY() and equality of run-time values.
#include "platform/core/value.hpp"

#include "platform/core/error.hpp"
#include "platform/text/strtool.hpp"

namespace plat {

Value::Value(const Value& o) = default;
// noexcept lets a growing std::vector<Value> move its elements; otherwise it would copy them.
Value::Value(Value&& o) noexcept = default;
Value& Value::operator=(const Value& o) = default;
Value& Value::operator=(Value&& o) noexcept = default;
Value::~Value() = default;

// Returns a reference, so the fallback for other types is a static that outlives the call; the
// same holds for the two accessors below.
const std::string& Value::text() const {
  static const std::string kEmpty;
  return isText() ? std::get<std::string>(v_) : kEmpty;
}

const Number& Value::numberInfo() const {
  static const Number kZero{};
  return isNumber() ? std::get<Number>(v_) : kZero;
}

const ArrayRef& Value::arrayRef() const {
  static const ArrayRef kNone;
  return isArray() ? std::get<ArrayRef>(v_) : kNone;
}

// Const, yet the elements may be changed: they belong to the shared array, and every Value holding
// the same reference sees the change.
Array& Value::items() const {
  const ArrayRef& a = arrayRef();
  // Also true for a Value of array type whose reference is null; the message then names type A.
  if (!a) {
    ErrorInfo info;
    info.genCode = EG_ARG;
    info.subsystem = "BASE";
    info.description = "argument error";
    info.operation = std::string("array access on a value of type ") + typeLetter();
    throw Error(std::move(info));
  }
  return *a;
}

bool Value::empty() const {
  switch (type()) {
    case Type::Nil: return true;
    case Type::Text: return isBlank(std::get<std::string>(v_));
    // Tests the stored double, not its displayed form: 0.001 shown with two decimals is not empty.
    case Type::Number: return std::get<Number>(v_).v == 0;
    case Type::Date: return std::get<Date>(v_).empty();
    case Type::Logical: return !std::get<bool>(v_);
    case Type::Array: {
      const ArrayRef& a = std::get<ArrayRef>(v_);
      return !a || a->empty();
    }
  }
  return true;
}

bool Value::operator==(const Value& o) const {
  // Must come first: std::get below throws when `o` holds another alternative.
  if (type() != o.type()) return false;
  switch (type()) {
    case Type::Nil: return true;
    case Type::Text: return std::get<std::string>(v_) == std::get<std::string>(o.v_);
    // Width and decimals are ignored, so a computed 5 equals a field's 5.
    case Type::Number: return std::get<Number>(v_).v == std::get<Number>(o.v_).v;
    case Type::Date: return std::get<Date>(v_) == std::get<Date>(o.v_);
    case Type::Logical: return std::get<bool>(v_) == std::get<bool>(o.v_);
    // Compares the pointers: two separate arrays with equal elements differ, while two null
    // references are equal.
    case Type::Array: return std::get<ArrayRef>(v_) == std::get<ArrayRef>(o.v_);
  }
  return false;
}

}  // namespace plat
