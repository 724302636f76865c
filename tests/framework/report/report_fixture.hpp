// tests/framework/report/report_fixture.hpp: a scratch installation (drive C: in a temporary
// directory), a headless 25 x 80 desktop and the report context pointing at C:\TMP\ and C:\DOC\.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/msgbox.hpp"
#include "framework/report.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "platform/console/headless.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/install.hpp"

namespace fw::testing {

using namespace plat::text::literals;
namespace stdfs = std::filesystem;

inline std::string S(std::string_view v) { return std::string(v); }

// A column description: heading, width, decimals, show zeros, total, drop when empty.
inline ReportColumn col(std::string heading, int width, int dec = 0, bool zeros = false,
                        bool total = false, bool drop = false) {
  ReportColumn c;
  c.heading = std::move(heading);
  c.width = width;
  c.decimals = dec;
  c.showZeros = zeros;
  c.total = total;
  c.dropWhenEmpty = drop;
  return c;
}

class ReportFixture : public ::testing::Test {
 protected:
  plat::con::HeadlessConsole con;
  plat::con::ConsoleScope scope{con};
  plat::db::Workspace ws;
  std::string root;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testsupport::makeScratchInstall(root, "rvmo_report"));
    stdfs::create_directories(root + "/c/TMP");
    stdfs::create_directories(root + "/c/DOC");

    resetState();
    PNDISPCLASS = 1;
    PNROWS = 25;
    PNCOLS = 80;
    PWINIT();
    setBatchMode(false);
    con.windows().setBoard(0, 0, 23, 79);

    auto& ctx = reportContext();
    ctx = ReportContext{};
    ctx.workspace = &ws;
    ctx.tempDir = "C:\\TMP\\";
    ctx.docDir = "C:\\DOC\\";
  }
  void TearDown() override {
    ws.closeAll();
    reportContext() = ReportContext{};
    setBatchMode(false);
    testsupport::removeScratchInstall(root);
  }

  std::string host(const std::string& rel) const { return root + "/c/" + rel; }
  static std::string readHost(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void writeHost(const std::string& path, const std::string& data) {
    stdfs::create_directories(stdfs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
  }
  // The lines of a text, split at CR LF (the last, empty piece after the final CR LF dropped).
  static std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p < text.size()) {
      size_t q = text.find("\r\n", p);
      if (q == std::string::npos) {
        out.push_back(text.substr(p));
        break;
      }
      out.push_back(text.substr(p, q - p));
      p = q + 2;
    }
    return out;
  }
};

}  // namespace fw::testing
