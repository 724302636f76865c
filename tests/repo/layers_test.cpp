// Repository check: every source folder includes only its own layer and the layers below it, so
// the folders read in the order the layers build on each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowest layer first; a folder may include from any folder at or before its own position.
const std::vector<std::string> kLayers = {"platform", "framework", "startup",  "recvcore", "checks",
                                          "payment",  "reception", "reports", "app"};

int layerOf(const std::string& folder) {
  for (size_t i = 0; i < kLayers.size(); ++i)
    if (kLayers[i] == folder) return static_cast<int>(i);
  return -1;
}

struct Violation {
  std::string file;
  int line;
  std::string included;
};

std::vector<Violation> upwardIncludes() {
  const fs::path root = RVMO_SOURCE_DIR;
  const std::regex inc(R"re(^\s*#\s*include\s*"([a-z_]+)/)re");
  std::vector<Violation> out;
  for (const auto& layer : kLayers) {
    const fs::path dir = root / layer;
    if (!fs::exists(dir)) continue;
    const int own = layerOf(layer);
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
      const auto ext = it->path().extension();
      if (ext != ".cpp" && ext != ".hpp" && ext != ".h") continue;
      std::ifstream in(it->path());
      std::string text;
      int n = 0;
      while (std::getline(in, text)) {
        ++n;
        std::smatch m;
        if (!std::regex_search(text, m, inc)) continue;
        const int target = layerOf(m[1].str());
        if (target > own) out.push_back({fs::relative(it->path(), root).string(), n, m[1].str()});
      }
    }
  }
  return out;
}

}  // namespace

TEST(Layers, NoFolderIncludesALaterLayer) {
  for (const auto& v : upwardIncludes())
    ADD_FAILURE() << v.file << ":" << v.line << " includes from " << v.included << "/";
}

TEST(Layers, TheReceivesCoreHasAFolderOfItsOwn) {
  const fs::path root = RVMO_SOURCE_DIR;
  EXPECT_TRUE(fs::exists(root / "recvcore" / "state.hpp"));
  EXPECT_FALSE(fs::exists(root / "reception" / "state.hpp"));
}
