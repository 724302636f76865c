// platform/fs/internal.hpp: helpers shared by the files of the fs layer (not a public interface).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::fs {

// Components of a DOS path between separators ("\" or "/"), empty ones dropped.
std::vector<std::string> splitComponents(std::string_view s);

// Where an absolute DOS path lies when it is inside the program directory: the installation
// directory and the components below the program directory.
struct Mount {
  std::string hostBase;
  std::vector<std::string> rest;
};
std::optional<Mount> mountOf(const std::string& absDos);

// Host name of the entry of `hostDir` whose CP866-upper-cased name equals that of `dosComponent`
// (first in byte order of several), or "" when none.
std::string findEntry(const std::string& hostDir, const std::string& dosComponent);

}  // namespace plat::fs
