// checks/recfields.cpp: field access by name, STR, parameter items, range lists and the
// exception-list test.
#include "checks/recfields.hpp"

#include "platform/db/lookup.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"

namespace chk {

plat::db::WorkArea* refArea(std::string_view alias) { return su::workspace().find(alias); }

std::string str(double v, int width, int dec) { return plat::formatNumber(v, width, dec); }

std::string fstr(const plat::db::WorkArea& a, std::string_view name) {
  const int pos = a.fieldPos(name);
  if (pos <= 0) return str(0, 10);
  const plat::dbf::Field& f = a.field(pos);
  return str(a.get(pos).number(), f.width, f.dec);
}

std::string num2str(double v) {
  if (v == 0) return "0";
  std::string s = plat::alltrim(plat::formatNumber(v, 20, 5));
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    while (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

std::string paramItem(std::string_view text, std::string_view key, bool* found) {
  if (found) *found = false;
  const std::string t = plat::rtrim(text);
  size_t start = 0;
  while (start <= t.size()) {
    size_t end = t.find('}', start);
    if (end == std::string::npos) end = t.size();
    std::string piece = plat::ltrim(std::string_view(t).substr(start, end - start));
    if (piece.find(key) != std::string::npos) {
      const size_t eq = piece.find('=');
      if (eq != std::string::npos) {
        if (piece.substr(0, eq) == key) {
          if (found) *found = true;
          return piece.substr(eq + 1);
        }
      } else if (piece == key) {
        if (found) *found = true;
        return "";
      }
    }
    if (end == t.size()) break;
    start = end + 1;
  }
  return "";
}

bool inRanges(std::string_view ranges, double v) {
  for (const std::string& item : plat::tokens(ranges, ",")) {
    const std::string it = plat::alltrim(item);
    if (it.empty()) continue;
    const size_t dash = it.find('-', 1);
    double lo, hi;
    if (dash == std::string::npos) {
      lo = hi = plat::parseNumber(it);
    } else {
      lo = plat::parseNumber(it.substr(0, dash));
      hi = plat::parseNumber(it.substr(dash + 1));
    }
    if (v >= lo && v <= hi) return true;
  }
  return false;
}

bool inExceptionList(std::string_view list, int code, const plat::Date& date) {
  plat::db::WorkArea* a = refArea("EXCLIST");
  if (!a || a->orderCount() < 1) return false;
  const std::string key = plat::padr(list, 10) + str(code, 6);
  return bool(plat::db::lookupValidAt(*a, 1, key, date, {"DATE_BEG", "DATE_END"}));
}

}  // namespace chk
