// checks/services.cpp: the set comparison of two service lists.
#include "checks/services.hpp"

#include "platform/text/strtool.hpp"

namespace chk {

namespace {
bool holds(const std::vector<rc::CodeCount>& list, const std::string& code) {
  for (const auto& c : list)
    if (plat::padr(c.code, 16) == code) return true;
  return false;
}
}  // namespace

bool FDIFFMEDUS(const std::vector<rc::CodeCount>& a, const std::vector<rc::CodeCount>& b) {
  if (a.empty() != b.empty()) return true;
  for (const auto& c : a)
    if (!holds(b, plat::padr(c.code, 16))) return true;
  for (const auto& c : b)
    if (!holds(a, plat::padr(c.code, 16))) return true;
  return false;
}

}  // namespace chk
