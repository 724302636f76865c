// tests/reception/protocol/protocol_fixture.hpp: a receive with a fixture summary table `LDAT`
// and the reference tables the protocol builders read, and the comparison of a written protocol
// with its golden file.
//
// Golden files lie in tests/reception/protocol/golden/ as the program writes them (CP866, CR LF,
// batch mode: no printer codes). A difference fails with both texts line by line in UTF-8. With
// RVMO_WRITE_GOLDEN=1 in the environment a missing or different golden file is written instead
// (for a reviewed change only).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/report.hpp"
#include "framework/viewer.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/strtool.hpp"
#include "reception/prepare.hpp"
#include "reception/protocol.hpp"
#include "reception/transfer.hpp"
#include "tests/recvcore/fixture.hpp"
#include "tests/reception/receive_fixture.hpp"

namespace prtest {

using plat::Date;
using plat::Value;
namespace db = plat::db;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> crlfLines(const std::string& s) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < s.size()) {
    size_t e = s.find("\r\n", p);
    if (e == std::string::npos) e = s.size();
    out.push_back(s.substr(p, e - p));
    p = e + 2;
  }
  return out;
}

// The difference of two CP866 texts as UTF-8 lines ("-" expected, "+" written).
inline std::string utf8Diff(const std::string& expected, const std::string& actual) {
  const auto a = crlfLines(expected), b = crlfLines(actual);
  std::string out;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "<none>";
    const std::string y = i < b.size() ? b[i] : "<none>";
    if (x == y) continue;
    out += "line " + std::to_string(i + 1) + "\n- " + plat::text::toUtf8(x) + "\n+ " +
           plat::text::toUtf8(y) + "\n";
  }
  if (out.empty() && expected != actual) out = "line ends differ (CR LF expected)\n";
  return out;
}

// Compares the bytes of `actual` with the golden file `name`.
inline void expectGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(RVMO_SOURCE_DIR) + "/tests/reception/protocol/golden/" + name;
  const std::string expected = readFile(path);
  if (expected != actual && std::getenv("RVMO_WRITE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  EXPECT_TRUE(expected == actual) << name << " differs from its golden file:\n" << utf8Diff(expected, actual);
}

// One summary row: field = value pairs (UTF-8 texts; dates as yyyymmdd).
using LdatRowSpec = std::vector<std::pair<std::string, std::string>>;

class Protocol : public rctest::Receive {
 protected:
  Protocol() {
    std::filesystem::create_directories(at("TMP/TABL3"));
    fw::setBatchMode(true);
    fw::reportContext() = fw::ReportContext{};
    fw::reportContext().workspace = &su::workspace();
    fw::reportContext().tempDir = su::CPATHTMP;
  }
  ~Protocol() override { fw::reportContext() = fw::ReportContext{}; }

  // The receive of kind `nvid` in month `ym` with the register of the kind and an empty `LDAT`.
  void receive(const std::string& ym, int nvid) {
    month(ym, nvid);
    const std::string reg = nvid == 3 ? "PAR" : "VED";
    const std::string rel = "DAT/" + reg + ym.substr(0, 4) + ".DBF";
    makeTable(rel, rc::readTemplate(reg), {});
    ASSERT_TRUE(su::workspace().use(reg, "C:\\RVMO\\" + rel.substr(0, 3) + "\\" + rel.substr(4),
                                    db::OpenMode::Shared));
    ASSERT_TRUE(rc::PCRLDAT());
  }

  // Reference tables of the shipped dictionary with fixture rows (CSV in field order, UTF-8).
  void reference(const std::string& alias, const std::vector<std::string>& rows) {
    std::vector<std::string> cp;
    for (const auto& r : rows) cp.push_back(r);
    tables_.open(alias, cp);
  }

  // Appends summary rows to `LDAT`.
  void rows(const std::vector<LdatRowSpec>& specs) {
    auto& l = su::workspace().at("LDAT");
    for (const auto& spec : specs) {
      ASSERT_TRUE(l.append());
      for (const auto& [field, value] : spec) {
        const int p = l.fieldPos(field);
        ASSERT_GT(p, 0) << field;
        const char type = l.field(p).type;
        if (type == 'N') l.put(p, Value(plat::parseNumber(value)));
        else if (type == 'D') l.put(p, Value(Date::stod(value)));
        else l.put(p, Value(plat::text::fromUtf8(value)));
      }
      l.flush();
    }
    l.setOrder(1);
  }

  std::string protocolFile(const std::string& name) { return readFile(at("TMP/" + name).string()); }

  static std::vector<std::string> cp(const std::vector<std::string>& utf8) {
    std::vector<std::string> out;
    for (const auto& s : utf8) out.push_back(plat::text::fromUtf8(s));
    return out;
  }

  rctest::RcTables tables_;
};

}  // namespace prtest
