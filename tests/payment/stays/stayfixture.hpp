// tests/payment/stays/stayfixture.hpp: a work copy with the stay and case fields and its chain
// order, beside the reference tables of a hospital of March 2025, for the stay, case and grouper
// tests.
#pragma once

#include <string>
#include <vector>

#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "tests/payment/fixture.hpp"
#include "tests/support/checkcase.hpp"

namespace staytest {

using namespace plat::text::literals;

using paytest::d;
using paytest::Fields;
using plat::Value;

inline plat::dbf::Structure fields() {
  plat::dbf::Structure s = paytest::workCopyFields();
  for (auto f : {plat::dbf::Field{"N_REC", 'N', 6, 0}, plat::dbf::Field{"KSG_SLUCH", 'N', 3, 0},
                 plat::dbf::Field{"KPG_SLUCH", 'N', 3, 0}, plat::dbf::Field{"IDC", 'N', 3, 0},
                 plat::dbf::Field{"MYKPG", 'N', 3, 0}, plat::dbf::Field{"SPEC1_T", 'N', 1, 0},
                 plat::dbf::Field{"SPEC1_V", 'N', 4, 0}, plat::dbf::Field{"DATE_RUL", 'D', 8, 0},
                 plat::dbf::Field{"BED_PATHOL", 'N', 5, 0}})
    s.push_back(f);
  return s;
}

// The work copy's orders as the file preparation builds them: GUID1 and the patient chain.
inline void chainOrders(plat::db::WorkArea& src, testsupport::TempDir& dir) {
  const std::string keys[2] = {
      "GUID1",
      "STR(PR_NOV)+PURPOSE+NUMBER+UPPER(SPOLIC)+STR(VPOLIC)+"
      "IF(LEFT(NOVOR,2)==\"0 \",UPPER(FAMILY+NAME+FATHER)+DTOS(DATE),FAM_P+IM_P+OT_P+DTOS(DATE_P))+"
      "NOVOR+LEFT(NHISTORY,23)+OKATO_OMS+STR(ISHOD)+DTOS(DATE_END)+DTOS(DATE_BEG)"};
  std::vector<std::string> paths;
  for (int i = 0; i < 2; ++i) {
    paths.push_back(dir.path("src_o" + std::to_string(i + 1) + ".ntx"));
    src.createIndex(keys[i], paths.back());
  }
  src.detachIndexes();
  for (const auto& p : paths) src.attachIndex(p);
  src.setOrder(0);
  src.goTo(1);
}

// A patient's bed of a 24-hour stay of March 2025 at MO 2.
inline Fields bed(const std::string& guid, plat::Date beg, plat::Date end, Fields more = {}) {
  Fields f = {{"COD_LPU", 2},       {"USL_OK", 1},          {"PLACE", 5},
              {"PURPOSE", "К "_utf8},    {"NUMBER", "1234567890123456"},
              {"VPOLIC", 3},        {"FAMILY", "ИВАНОВ"_utf8},   {"NAME", "ИВАН"_utf8},
              {"FATHER", "ИВАНОВИЧ"_utf8}, {"DATE", d(1975, 5, 5)}, {"NOVOR", "0 "},
              {"NHISTORY", "H-1"},  {"SEX", 1},             {"GUID1", guid},
              {"DATE_BEG", beg},    {"DATE_END", end},      {"DATE_VIPIS", end},
              {"DATE_POST", beg},   {"COD_SPEC", 1130},     {"MODEL_ID", 13},
              {"COD_MKB", "K35.8"}, {"BED_STAT", int(end - beg)}};
  for (auto& [n, v] : f)
    if (v.isText()) v = Value(plat::text::fromUtf8(v.text()));
  for (const auto& m : more) {
    bool set = false;
    for (auto& [n, v] : f)
      if (n == m.first) {
        v = m.second;
        set = true;
      }
    if (!set) f.push_back(m);
  }
  return f;
}

}  // namespace staytest
