// tests/support/register.hpp: register files for receive tests: a table written with the table
// engine, an ordinary polyclinic visit of MO 1 in January 2025 that passes the built checks, and
// a program started as a child process on an installation.
//
// Link: plat_db plat_dbf plat_ntx plat_expr plat_fs plat_core plat_text.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/dbf/header.hpp"
#include "platform/text/date.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/process.hpp"

namespace testsupport {

using FieldRow = std::vector<std::pair<std::string, plat::Value>>;

// Creates the table at the host path with these fields and rows.
inline void writeTable(const std::string& hostPath, plat::dbf::Structure fields,
                       const std::vector<FieldRow>& rows) {
  plat::dbf::create(hostPath, std::move(fields));
  plat::db::Workspace ws;
  ws.use("T", hostPath, plat::db::OpenMode::Exclusive);
  auto& t = ws.at("T");
  for (const auto& r : rows) {
    t.append();
    for (const auto& [f, v] : r) t.put(f, v);
  }
  ws.closeAll();
}

// The identifier of the n-th sample record: 32 hexadecimal digits.
inline std::string sampleGuid(int n) {
  std::string g = std::to_string(n);
  return std::string(32 - std::min<size_t>(32, g.size()), '0') + g;
}

// Visit n of MO 1 on 10.01.2025 with insurer `smo` and a unified policy number that matches the
// patient's birth data.

inline FieldRow polyclinicVisit(int n, const char* smo = "57") {
  using namespace plat::text::literals;
  using plat::Date;
  const Date day = Date::fromYmd(2025, 1, 10);
  return {{"COD_LPU", 1}, {"PLACE", 1}, {"PURPOSE", std::string("Л "_cp)}, {"COD_SPEC", 1001},
          {"USL_OK", 3}, {"VIDPOM", 13}, {"FOR_POM", 3}, {"IDSP", 25}, {"GUID1", sampleGuid(n)},
          {"COD_SMO", smo}, {"VPOLIC", 3}, {"NUMBER", "5076940844123450"},
          {"FAMILY", std::string("ИВАНОВ"_cp)}, {"NAME", std::string("ИВАН"_cp)},
          {"FATHER", std::string("ИВАНОВИЧ"_cp)}, {"SEX", 1},
          {"DATE", Date::fromYmd(1950, 3, 5)}, {"NOVOR", "0 "}, {"DATE_BEG", day},
          {"DATE_END", day}, {"DATE_POST", day}, {"DATE_VIPIS", day}, {"COD_MKB", "J06.9"}, {"C_ZAB", 1}, {"P_CEL", "1.0"},
          {"ISHOD", 4}, {"RSLT", 1}, {"IDDOCT", "s12345678964"},
          {"NHISTORY", "A-" + std::to_string(n)}};
}

// Marks a sample record removed for over-volume (3) or by an earlier control (5), with the
// sanction of that removal, of type 1, by the act "12-1" of 15 June 2025.
inline void removedBy(FieldRow& r, int deleted) {
  r.push_back({"DELETED", deleted});
  r.push_back({"SANK", deleted == 3 ? 273 : 511});
  r.push_back({"S_TIP", 1});
  r.push_back({"DATE_ACT", plat::Date::fromYmd(2025, 6, 15)});
  r.push_back({"NUM_ACT", std::string("12-1")});
}

// Starts `argv` (argv[0] a path) on the installation `home` with HOME `user`, its output into
// `out`; returns the child's pid (collect it with waitFor).
inline pid_t startInInstallation(const std::vector<std::string>& argv, const std::string& user,
                                 const std::string& home, const std::string& out = "/dev/null") {
  return startProgram(argv, {{"HOME", user}, {"RVMO_HOME", home}, {"LANG", "C.UTF-8"}}, out);
}

}  // namespace testsupport
