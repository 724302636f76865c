// platform/console/tools/keyecho.cpp: shows the key codes the terminal console decodes.
//
//   keyecho
//
// Draws "╔═╗║" (to check the box characters), then prints the INKEY code and the name of every key
// pressed, until Esc. After the terminal is restored the codes are printed once more on standard
// output ("keys: -1 301 ... 27"), so that a script can read them. Used to check a terminal (TERM,
// locale, tmux settings) before operators work on it.
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/console/curses.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"

namespace {

std::string decimal(int v) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

int main() {
  using namespace plat::con;
  std::string codes;
  try {
    CursesConsole con;
    ConsoleScope scope(con);
    Windows& w = con.windows();
    w.fill(0, 0, con.rows() - 1, con.cols() - 1, ' ', kDefaultAttr);
    w.write(0, 0, "╔═╗║"_cp, parseColor("+W/B"));
    w.write(1, 0, "Press keys to see their codes; Esc ends.", kDefaultAttr);
    w.write(2, 0, "Keys:", kDefaultAttr);
    for (;;) {
      int k = con.keyboard().inkey(0);
      if (!codes.empty()) codes += ' ';
      codes += decimal(k);
      std::string shown = codes.size() > size_t(con.cols()) ? codes.substr(codes.size() - size_t(con.cols())) : codes;
      shown.resize(size_t(con.cols()), ' ');
      w.write(3, 0, shown, parseColor("GR+/N"));
      std::string name = "Last key: " + keyName(k);
      name.resize(size_t(con.cols()), ' ');
      w.write(4, 0, name, kDefaultAttr);
      if (k == K_ESC) break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "keyecho: %s\n", plat::text::toUtf8(e.what()).c_str());
    return 1;
  }
  std::printf("keys: %s\n", codes.c_str());
  return 0;
}
