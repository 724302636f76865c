// app/mkinst.cpp: the installation tool: mkinst TARGET SOURCE... (see startup/install.hpp).
#include <string>
#include <vector>

#include "startup/install.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return su::install::mkinstMain(args);
}
