// checks/services.cpp: the service look-up, the count test, the criteria look-up and the set
// comparison of two service lists.
#include "checks/services.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/db/lookup.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/classifiers.hpp"
#include "startup/globals.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Value;
using plat::db::WorkArea;

namespace {

constexpr plat::db::ValidityFields kDateBeg{"DATE_BEG", "DATE_END"};

bool holds(const std::vector<rc::CodeCount>& list, const std::string& code) {
  for (const auto& c : list)
    if (plat::padr(c.code, 16) == code) return true;
  return false;
}

// The width of a text field of the table (0 when it has none).
int widthOf(WorkArea& a, std::string_view field) {
  const int pos = a.fieldPos(field);
  return pos > 0 ? a.field(pos).width : 0;
}

// Runs onRow on the row of `alias` (first order) valid at the date for the code part `key`; the
// table's order and record are put back. False when the table is not open or no row applies.
template <class F>
bool validRow(std::string_view alias, const std::string& key, const plat::Date& date, F&& onRow) {
  WorkArea* a = su::workspace().find(alias);
  if (!a || date.empty()) return false;
  bool found = false;
  plat::db::lookupValidAt(*a, 1, key, date, kDateBeg, [&](WorkArea& t) {
    found = true;
    onRow(t);
  });
  return found;
}

}  // namespace

Value FSEEKUSLUGI(std::string_view code, const plat::Date& date, int mode) {
  const std::string c = plat::rtrim(code);
  std::string param, name;
  bool found = false;
  if (WorkArea* a = su::workspace().find("USLUGI")) {
    const int w = widthOf(*a, "MEDUS_ID");
    if (int(c.size()) <= w)
      found = validRow("USLUGI", plat::padr(c, w), date, [&](WorkArea& t) {
        param = plat::rtrim(t.get("PARAM_EX").text());
        name = plat::rtrim(t.get("MEDUS_NAME").text());
      });
  }
  if (mode == 1) return found ? Value(param) : Value();
  if (found) return Value(name);
  return Value(mode == 2 ? c : std::string());
}

bool FCHCNT_USL(CheckEnv& e, std::string_view count, std::string_view params,
                std::string_view detail, int code) {
  const std::string n(count);
  if (n.empty() || !rc::DIGNAME(n) || n[0] == '0') {
    e.add(code, std::string("некорректно указана кратность услуги "_cp) + std::string(detail));
    return false;
  }
  if (n.size() > 2) {
    e.add(code, std::string("кратность услуги не должна превышать '99' "_cp) + std::string(detail));
    return false;
  }
  const Value max = rc::FVALPARAM(params, "{MAX_CNT", "}");
  if (max.isText()) {
    const std::string m = plat::alltrim(max.text());
    if (std::atol(n.c_str()) > std::atol(m.c_str())) {
      e.add(230, std::string("кратность услуги не должна превышать '"_cp) + m +
                     std::string("' (значение параметра MAX_CNT в поле PARAM_EX справочника "
                                 "USLUGI.DBF) "_cp) +
                     std::string(detail));
      return false;
    }
  }
  return true;
}

std::optional<KsgCriRow> FSEEKKSG_CRI(int uslOk, std::string_view code, const plat::Date& date) {
  WorkArea* a = su::workspace().find("KSG_CRI");
  if (!a) return std::nullopt;
  const std::string c = plat::rtrim(code);
  const int w = widthOf(*a, "CODE");
  if (int(c.size()) > w) return std::nullopt;
  KsgCriRow row;
  const std::string key = plat::formatNumber(uslOk, 1, 0) + plat::padr(c, w);
  if (!validRow("KSG_CRI", key, date, [&](WorkArea& t) {
        row.TYP = int(t.get("TYP").number());
        row.PARAM_EX = plat::rtrim(t.get("PARAM_EX").text());
        row.DATE_END = t.get("DATE_END").date();
      }))
    return std::nullopt;
  return row;
}

bool FDIFFMEDUS(const std::vector<rc::CodeCount>& a, const std::vector<rc::CodeCount>& b) {
  if (a.empty() != b.empty()) return true;
  for (const auto& c : a)
    if (!holds(b, plat::padr(c.code, 16))) return true;
  for (const auto& c : b)
    if (!holds(a, plat::padr(c.code, 16))) return true;
  return false;
}

RVMO_CHECK_FAMILY(services)

}  // namespace chk
