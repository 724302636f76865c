// tests/platform/proc/printargs.cpp: a child program that reports its arguments.
//
// Writes each argument after argv[0] followed by a NUL byte to the file named by the environment
// variable RVMO_ARGS_OUT (else to standard output), and its working directory after them, and
// exits with the number of arguments.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    out += argv[i];
    out += '\0';
  }
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd)) out += std::string("cwd=") + cwd;
  const char* path = std::getenv("RVMO_ARGS_OUT");
  FILE* f = path ? std::fopen(path, "wb") : stdout;
  if (!f) return 255;
  std::fwrite(out.data(), 1, out.size(), f);
  if (path) std::fclose(f);
  return argc - 1;
}
