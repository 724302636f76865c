// tests/platform/expr/test_record.hpp: an in-memory record with named, typed fields for the
// evaluator's tests, and the summary work table record the receive builds its keys on.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/expr/expr.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

namespace exprtest {

using plat::Date;
using plat::Value;
using plat::expr::FieldInfo;

// The value is stored as given. Width, decimals and padding are applied when it is read through
// TestRecord, not here.
struct FieldDef {
  std::string name;
  FieldInfo info;
  Value value;
};

// Fields by position; N values are returned with the field's width and decimals unless
// `plainNumbers` is set (then as bare doubles, as a careless source might).
class TestRecord : public plat::expr::FieldSource {
 public:
  explicit TestRecord(std::vector<FieldDef> fields) : f_(std::move(fields)) {
    // Positions count from 1, which leaves 0 free to mean "no such field". Names are stored in
    // upper case, and if a name were repeated, the last one would be found.
    for (std::size_t i = 0; i < f_.size(); ++i) pos_[upper(f_[i].name)] = int(i) + 1;
  }

  int fieldPos(std::string_view name) const override {
    auto it = pos_.find(upper(name));
    return it == pos_.end() ? 0 : it->second;
  }
  // Reading shapes the value by the field's definition, as a table with fixed widths would:
  // "Ivanov" in a field of width 10 comes back with four blanks. Dates and logicals are returned
  // as stored.
  Value fieldGet(int pos) const override {
    // Position 0 wraps to a huge index here, so at() throws instead of reading outside the vector.
    const FieldDef& d = f_.at(std::size_t(pos - 1));
    if (d.info.type == 'N') {
      // The width and decimals are dropped from the value only; fieldInfo() still reports them.
      if (plainNumbers) return Value(d.value.number());
      return Value::num(d.value.number(), d.info.width, d.info.dec);
    }
    if (d.info.type == 'C') return Value(plat::padr(d.value.text(), d.info.width));
    return d.value;
  }
  FieldInfo fieldInfo(int pos) const override { return f_.at(std::size_t(pos - 1)).info; }
  bool deleted() const override { return isDeleted; }
  long recNo() const override { return rec; }

  // An unknown name gives position 0 and so throws from at(). The type of the new value is not
  // checked against the field's.
  void set(std::string_view name, Value v) { f_.at(std::size_t(fieldPos(name) - 1)).value = std::move(v); }

  bool plainNumbers = false;
  bool isDeleted = false;
  long rec = 1;

 private:
  // Only the Latin letters a to z are changed, so the result does not depend on the locale and
  // bytes of other letters stay as they are.
  static std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
  }
  std::vector<FieldDef> f_;
  std::unordered_map<std::string, int> pos_;
};

// The decimals come last because they are optional: N("SUMMA", 14, 1234.5, 2) is 14 wide with two
// decimals.
inline FieldDef N(const char* name, int w, double v, int d = 0) {
  return {name, {'N', w, d}, Value::num(v, w, d)};
}
inline FieldDef C(const char* name, int w, std::string_view v) { return {name, {'C', w, 0}, Value(v)}; }
// The width of 8 is the length of a date written as year, month and day, as in 20250501.
inline FieldDef D(const char* name, Date v) { return {name, {'D', 8, 0}, Value(v)}; }
inline FieldDef L(const char* name, bool v) { return {name, {'L', 1, 0}, Value(v)}; }

// One summary work table row (the year register's fields the keys use, then SMO_NAME and P_OTK).
inline TestRecord ldatRecord() {
  // Many numbers are shorter than their fields, so missing padding would show in a key, and the
  // two dates differ, so a mix-up would show too. ATTACH equals NPPLPU, DETAIL is 3, MUT_FD is 1
  // and PLACE is not 7, which together give the "3000" that starts the polyclinic protocol key.
  return TestRecord({
      N("NPPLPU", 4, 1234),       N("MONTH", 2, 5),         N("PLACE", 2, 3),
      N("NPPSMO", 2, 57),         N("NPPDOCTOR", 4, 12),    C("PURPOSE", 2, "Д"_cp),
      N("CATEGORY", 1, 1),        N("PR", 3, 100),          D("DATE_TAR", Date::fromYmd(2025, 5, 1)),
      D("DATE_LECH", Date::fromYmd(2025, 4, 1)),            C("PENS", 1, " "),
      N("ATTACH", 4, 1234),       N("PRIZN_ZS", 1, 1),      N("OVER_MZ", 1, 0),
      N("MUT_FD", 1, 1),          N("DISP_TYP", 2, 3),      N("DISP_LEVEL", 1, 1),
      N("DISP_OPLAT", 1, 0),      N("DISP_PRE", 1, 1),      N("DETAIL", 1, 3),
      N("LPU_FROM", 4, 890),      N("LPU_TO", 4, 0),        N("SP_SPEC", 3, 5),
      N("KPG", 3, 12),            N("KSG", 3, 345),         N("KPG_SLUCH", 3, 0),
      N("KSG_SLUCH", 3, 7),       N("HMP_ID", 4, 0),        N("MODEL_ID", 6, 4567),
      N("OVER_BASE", 2, 1),       N("PR_NOV", 2, 1),        N("STACIONAR", 1, 2),
      N("SPEC1_V", 4, 76),        C("SPEC1_FLD", 50, "A01.001"),
      N("OBR_VIS", 1, 2),         N("CNT_VIS", 1, 3),       C("KVAL", 1, "Ф"_cp),
      C("PURP7", 1, "1"),         N("SUMMA", 14, 1234.5, 2), C("SMO_NAME", 30, "SMO"),
      N("P_OTK", 1, 0),
  });
}

}  // namespace exprtest
