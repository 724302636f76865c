// payment/passes.cpp: the policy text of a record.
#include "payment/passes.hpp"

#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

namespace pay {

using namespace plat::text::literals;

std::string FSNPOLIC(const plat::db::WorkArea& src) {
  std::string number = plat::alltrim(src.get("NUMBER").text());
  bool digits = !number.empty();
  for (char c : number) digits = digits && c >= '0' && c <= '9';
  if (digits) return "'" + number + "'";
  std::string kind;
  switch (int(src.get("VPOLIC").number())) {
    case 0: kind = "БП"_cp; break;
    case 1: kind = "СП"_cp; break;
    case 2: kind = "ВС"_cp; break;
    case 3: kind = "НП"_cp; break;
    case 4: kind = "б/ДПФС"_cp; break;
    default: break;
  }
  std::string series = plat::alltrim(src.get("SPOLIC").text());
  return kind + " '" + series + (series.empty() ? "" : " ") + number + "'";
}

}  // namespace pay
