// tools/mkreg/mkreg.cpp: the tool mkreg (see tools/mkreg/generator.hpp).
#include <string>
#include <vector>

#include "tools/mkreg/generator.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return mkreg::mkregMain(args);
}
