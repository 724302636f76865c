// tests/payment/fixture.hpp: a work copy of the receive with the 2025 template and the computed
// fields the tariff and sum rules read, beside reference tables of the shipped dictionary.
//
// `PayTables::work(records)` makes the work copy `SRC` afresh (the template NATIV15 and the
// computed fields the file preparation adds: percent, stay and case numbers, payment flag, level,
// sums, dialysis sums, size id...), appends the records (fields by name) and stands on record 1.
// Reference tables come from `RcTables::open` (dictionary fields, CSV rows in field order).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/recvcore/fixture.hpp"

namespace paytest {

using plat::Date;
using plat::Value;
using Fields = std::vector<std::pair<std::string, Value>>;

inline plat::dbf::Structure workCopyFields() {
  plat::dbf::Structure s = rctest::entry("NATIV15").fields;
  const plat::dbf::Structure extra = {
      {"PR", 'N', 3, 0},         {"ID_GOSPIT", 'N', 6, 0},  {"MUT_FD", 'N', 1, 0},
      {"CATEGORY", 'N', 1, 0},   {"DETAIL", 'N', 1, 0},     {"BED_STAT", 'N', 4, 0},
      {"MYKSG", 'N', 3, 0},      {"ID_SLUCH", 'N', 2, 0},   {"KSG_OPLAT", 'N', 1, 0},
      {"KOEFF", 'N', 6, 3},      {"KOEF_IDS", 'C', 20, 0},  {"DIAL", 'N', 1, 0},
      {"LPU_FROM", 'N', 4, 0},   {"LVL", 'C', 3, 0},        {"DATE_TAR", 'D', 8, 0},
      {"DATE_TAR_D", 'D', 8, 0}, {"SIZETAR_ID", 'N', 2, 0}, {"SUMD1_T", 'N', 1, 0},
      {"SUMD2_T", 'N', 1, 0},    {"SUMD1_V", 'N', 11, 2},   {"SUMD1_P", 'N', 11, 2},
      {"SUMD2_V", 'N', 11, 2},   {"SUMD2_P", 'N', 11, 2},   {"DZP", 'N', 6, 4},
  };
  for (const auto& f : extra) {
    bool have = false;
    for (const auto& g : s) have = have || g.name == f.name;
    if (!have) s.push_back(f);
  }
  return s;
}

class PayTables : public rctest::RcTables {
 public:
  plat::db::WorkArea& work(const std::vector<Fields>& records) {
    su::workspace().close("SRC");
    plat::db::WorkArea& src = openWork("SRC", workCopyFields(), {});
    for (const Fields& r : records) {
      EXPECT_TRUE(src.append());
      src.put("KOEFF", Value(1.0));
      for (const auto& [name, v] : r) src.put(name, v);
    }
    src.flush();
    src.goTo(1);
    return src;
  }
};

inline Date d(int y, int m, int dd) { return Date::fromYmd(y, m, dd); }

// The record's fields with more appended.
inline Fields with(Fields base, const Fields& more) {
  for (const auto& f : more) base.push_back(f);
  return base;
}

// The codes of the record's error list, in order.
inline std::vector<int> codes() {
  std::vector<int> c;
  for (const auto& e : rc::AERR) c.push_back(e.code);
  return c;
}

}  // namespace paytest
