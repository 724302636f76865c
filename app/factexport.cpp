// app/factexport.cpp: a stand-in for the exporter of actual withheld sums ("ora2dbf.exe"), for
// tests and the demo installation.
//
//   factexport SETTINGS QUERY hide
//
// SETTINGS (a file in the working directory, "name = value" lines) names the fixture table
// (`fixture`, default "FACTFIX.DBF", with the fields of the result) and may ask for `answer` =
// "match" (default: the fixture rows whose YEAR, MONTH, COD_SMO and, when the query gives them,
// COD_LPU, STAC, TYP_STAC equal the query's), "all" (every fixture row, whatever the query) or
// "none" (no result at all); `log` names a file that receives the argument vector (each argument
// followed by a NUL byte), `delay` a number of seconds to wait before answering. The result
// "ORA2DBF.DBF" (YEAR, MONTH, COD_SMO, COD_LPU, STAC, TYP_STAC, S_FACT) is written in the working
// directory under a temporary name and renamed into place. Exit status 0, or 1 on a failure.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"

namespace {

std::map<std::string, std::string> readSettings(const std::string& file) {
  std::map<std::string, std::string> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == ';' || line[0] == '#' || eq == std::string::npos) continue;
    out[plat::alltrim(line.substr(0, eq))] = plat::alltrim(line.substr(eq + 1));
  }
  return out;
}

std::map<std::string, std::string> parseQuery(const std::string& q) {
  std::map<std::string, std::string> out;
  for (const std::string& pair : plat::tokens(q, "&")) {
    const size_t eq = pair.find('=');
    if (eq != std::string::npos) out[pair.substr(0, eq)] = plat::alltrim(pair.substr(eq + 1));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: factexport SETTINGS QUERY hide\n");
    return 1;
  }
  const auto settings = readSettings(argv[1]);
  auto get = [&](const char* k, const char* d) {
    auto it = settings.find(k);
    return it == settings.end() || it->second.empty() ? std::string(d) : it->second;
  };
  if (auto log = get("log", ""); !log.empty()) {
    std::ofstream out(log, std::ios::binary | std::ios::app);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
  }
  if (double d = plat::parseNumber(get("delay", "0")); d > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(long(d * 1000)));
  const std::string answer = get("answer", "match");
  if (answer == "none") return 0;
  try {
    namespace db = plat::db;
    const std::string cwd = std::filesystem::current_path().string();
    const std::string fixture = cwd + "/" + get("fixture", "FACTFIX.DBF");
    const auto query = parseQuery(argv[2]);
    db::Workspace ws;
    if (!ws.use("FIX", fixture, db::OpenMode::ReadOnly)) return 1;
    const std::string tmp = cwd + "/ORA2DBF." + std::to_string(::getpid()) + ".tmp.dbf";
    db::Workspace::createTable(tmp, {{"YEAR", 'N', 4, 0},
                                     {"MONTH", 'N', 2, 0},
                                     {"COD_SMO", 'N', 2, 0},
                                     {"COD_LPU", 'N', 4, 0},
                                     {"STAC", 'N', 1, 0},
                                     {"TYP_STAC", 'N', 1, 0},
                                     {"S_FACT", 'N', 15, 2}});
    if (!ws.use("OUT", tmp, db::OpenMode::Exclusive)) return 1;
    db::WorkArea& fix = ws.at("FIX");
    db::WorkArea& out = ws.at("OUT");
    const char* keys[][2] = {{"year", "YEAR"},      {"month", "MONTH"}, {"cod_smo", "COD_SMO"},
                             {"cod_lpu", "COD_LPU"}, {"stac", "STAC"},   {"typ_stac", "TYP_STAC"}};
    for (fix.goTop(); !fix.eof(); fix.skip(1)) {
      bool take = true;
      if (answer == "match")
        for (auto& k : keys) {
          auto it = query.find(k[0]);
          if (it != query.end() && plat::parseNumber(it->second) != fix.get(k[1]).number()) take = false;
        }
      if (!take) continue;
      out.append();
      for (auto& k : keys) out.put(k[1], fix.get(k[1]));
      out.put("S_FACT", fix.get("S_FACT"));
    }
    ws.closeAll();
    std::filesystem::rename(tmp, cwd + "/ORA2DBF.DBF");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "factexport: %s\n", e.what());
    return 1;
  }
  return 0;
}
