// startup/lookups.cpp: the reference look-ups, the data tests of the sums tables and the
// tariff-exception membership.
#include "startup/lookups.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string_view>

#include "platform/db/lookup.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"
#include "startup/reftables.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;

namespace {

std::string gHomeRegion;
std::string gRegionName;

std::string S(std::string_view v) { return std::string(v); }
std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }
std::string trimmed(const db::WorkArea& a, std::string_view field) {
  return plat::alltrim(a.get(field).text());
}

// Runs `fn` on the area of `alias` moved to its order `order`, and puts the area back to its order
// and record afterwards. `fallback` when the table is not open or lacks that order.
template <class T, class F>
T onTable(std::string_view alias, int order, T fallback, F fn) {
  db::WorkArea* a = workspace().find(alias);
  if (!a || a->orderCount() < order) return fallback;
  db::PositionGuard keep(*a);
  a->setOrder(order);
  return fn(*a);
}

// Seeks `key` on the area's active order: true on a visible row whose key begins with it.
bool seekExact(db::WorkArea& a, const std::string& key) { return a.seekKey(key); }

// The month-valid row of `key` (the code part of the active order's keys, which end with the begin
// date): soft seek key + YYYYMM, one row back unless the seek hit, and the row is taken when its
// code part equals `key`, its begin month is not after the month and its end is empty or its month
// not before. The area stands on the row when true.
bool seekValidMonth(db::WorkArea& a, const std::string& key, const std::string& yearMonth) {
  const bool hit = a.seekKey(key + yearMonth, true);
  if (!hit) a.skip(-1);
  if (a.bof() || a.eof()) return false;
  if (a.currentKey(a.order()).compare(0, key.size(), key) != 0) return false;
  const plat::Date b = a.get("DATEBEG").date(), e = a.get("DATEEND").date();
  const std::string bm = b.dtos().substr(0, 6);
  return bm <= yearMonth && (e.empty() || e.dtos().substr(0, 6) >= yearMonth);
}

// The row of `mo` in `LPU` (order 1), or false.
bool seekMo(db::WorkArea& lpu, int mo) { return seekExact(lpu, str(mo, 4)); }

// Climbs from the MO to its top territory; the area stands on it when true.
bool climbToTop(db::WorkArea& lpu, int mo) {
  std::set<int> seen;
  int code = mo;
  for (;;) {
    if (!seen.insert(code).second) return false;  // a parent chain that loops
    if (!seekMo(lpu, code)) return false;
    const int parent = int(lpu.get("NPPPREV").number());
    if (parent == 0) return true;
    code = parent;
  }
}

// The parent of an MO (−1 when the MO is missing); `LPU` is restored.
int parentOf(int mo) {
  return onTable<int>("LPU", 1, -1, [&](db::WorkArea& lpu) {
    return seekMo(lpu, mo) ? int(lpu.get("NPPPREV").number()) : -1;
  });
}

// Any of the named fields of the current row is not empty (fields the table lacks are skipped).
bool anyFilled(std::string_view alias, std::initializer_list<std::string_view> fields) {
  db::WorkArea* a = workspace().find(alias);
  if (!a || a->eof()) return false;
  for (std::string_view f : fields)
    if (a->fieldPos(f) && !a->get(f).empty()) return true;
  return false;
}

// Walks the `TAREX` rows of `type` from months up to `yearMonth`; true at the first whose MO
// (`COD_LPU` read as a code) satisfies `belongs`.
bool anyException(int type, const std::string& yearMonth, const std::function<bool(int)>& belongs) {
  return onTable<bool>("TAREX", 1, false, [&](db::WorkArea& t) {
    const std::string key = str(type, 2);
    for (bool ok = seekExact(t, key); ok && !t.eof(); t.skip()) {
      if (t.currentKey(1).compare(0, key.size(), key) != 0) break;
      if (t.get("DATE_TAR").date().dtos().substr(0, 6) > yearMonth) continue;
      const int mo = int(plat::parseNumber(t.get("COD_LPU").text()));
      if (belongs(mo)) return true;
    }
    return false;
  });
}

}  // namespace

const std::string& homeRegion() { return gHomeRegion; }
void setHomeRegion(std::string code) { gHomeRegion = plat::alltrim(code); }
const std::string& regionName() { return gRegionName; }
void setRegionName(std::string name) { gRegionName = plat::rtrim(name); }

std::string SEEKLPU(int mo) {
  return onTable<std::string>("LPU", 1, str(mo, 4), [&](db::WorkArea& lpu) {
    return seekMo(lpu, mo) ? trimmed(lpu, "NAME") : str(mo, 4);
  });
}

NamedCode SEEKTER(int mo, bool) {
  return onTable<NamedCode>("LPU", 1, {}, [&](db::WorkArea& lpu) {
    if (!climbToTop(lpu, mo)) return NamedCode{};
    return NamedCode{trimmed(lpu, "NAME"), int(lpu.get("NPP").number())};
  });
}

std::string SEEKTER(int mo) { return SEEKTER(mo, true).name; }

std::string SEEKTERLPU(int mo) {
  const NamedCode top = SEEKTER(mo, true);
  if (top.code == 0 && top.name.empty()) return "";
  return top.name + ", " + SEEKLPU(mo);
}

CityCode SEEKCITY1(const std::string& code) {
  const std::string kod = plat::alltrim(code);
  std::optional<int> mo = onTable<std::optional<int>>(
      "SPIMNS", 1, std::nullopt, [&](db::WorkArea& s) -> std::optional<int> {
        if (kod.empty() || !seekExact(s, kod)) return std::nullopt;
        db::WorkArea* lpu = workspace().find("LPU");
        const bool large = lpu && lpu->lastRec() > 500;
        return int(s.get(large ? "NPPLPU" : "GRP_ID").number());
      });
  if (mo) {
    if (*mo == 0) return {S(" Безадресные"_cp), 0};
    return {SEEKLPU(*mo), *mo};
  }
  if (!gHomeRegion.empty() && kod.compare(0, gHomeRegion.size(), gHomeRegion) == 0)
    return {kod, (long long)plat::parseNumber(kod)};
  return {S(" Др.регионы"_cp), -1};
}

std::string SEEKRSRCH(const std::string& id, int condition) {
  const std::string key = plat::padr(plat::alltrim(id), 10);
  std::string name = onTable<std::string>("RSRCH", 1, plat::alltrim(id), [&](db::WorkArea& r) {
    return seekExact(r, key) ? trimmed(r, "NAME") : plat::alltrim(id);
  });
  if (condition != 0)
    name += onTable<std::string>("CNDPTAR", 1, "", [&](db::WorkArea& c) {
      return seekExact(c, key + str(condition, 3)) ? "(" + trimmed(c, "SHORTNAME") + ")"
                                                   : std::string();
    });
  return name;
}

std::string FSEEKPURP(int place, const std::string& purpose) {
  return onTable<std::string>("PURP", 1, purpose, [&](db::WorkArea& p) {
    return seekExact(p, str(place, 2) + plat::padr(purpose, 2)) ? p.get("COMMENT").text()
                                                                 : purpose;
  });
}

std::string SEEKMES(int code, int model) {
  std::string name = onTable<std::string>("MES", 1, str(code, 2), [&](db::WorkArea& m) {
    return seekExact(m, str(code, 2)) ? trimmed(m, "NAME") : str(code, 2);
  });
  if (model != 0)
    name += S(" (модель "_cp) +
            onTable<std::string>("MES_MOD", 1, str(model, 2),
                                 [&](db::WorkArea& m) {
                                   return seekExact(m, str(code, 2) + str(model, 2))
                                              ? trimmed(m, "MODEL_NAME")
                                              : str(model, 2);
                                 }) +
            ")";
  return name;
}

std::string SEEKVID_HMP(const std::string& id, const std::string& yearMonth) {
  return onTable<std::string>("V018", 1, id, [&](db::WorkArea& v) {
    const int width = v.field(v.fieldPos("IDHVID")).width;
    return seekValidMonth(v, plat::padr(id, width), yearMonth) ? trimmed(v, "HVIDNAME") : id;
  });
}

std::string SEEKMOD_HMP(int id, const std::string& yearMonth) {
  const bool older = yearMonth < "202001";
  return onTable<std::string>(older ? "HMP_MOD" : "V022", 1, str(id, 5), [&](db::WorkArea& t) {
    if (!seekExact(t, str(id, 5))) return str(id, 5);
    return trimmed(t, older ? "NAME" : "MPACNAME");
  });
}

std::string SEEKMET_HMP(int id, const std::string& kind, const std::string& yearMonth) {
  const std::string plain = plat::alltrim(str(id, 10));
  const plat::Date first = plat::Date::stod(yearMonth + "01");
  return onTable<std::string>("V019", 1, plain, [&](db::WorkArea& v) {
    v.seekKey(str(id, 4) + kind, true);
    for (; !v.eof(); v.skip()) {
      if (int(v.get("IDHM").number()) != id || plat::rtrim(v.get("HVID").text()) != plat::rtrim(kind))
        break;
      if (validOn(v.get("DATEBEG").date(), v.get("DATEEND").date(), first)) return plain + " " + trimmed(v, "HMNAME");
    }
    return plain;
  });
}

std::string SEEKLECH_HMP(int kind, const std::string&) {
  switch (kind) {
    case 1: return S("тер."_cp);
    case 2: return S("хир."_cp);
    case 3: return S("комб."_cp);
    case 4: return S("хир. и(или) луч."_cp);
    case 5: return S("хир. или тер."_cp);
  }
  return plat::alltrim(str(kind, 10));
}

std::string SEEKHMP_P17(int id, const plat::Date& date) {
  std::string name;
  db::WorkArea* a = workspace().find("HMP_P17");
  if (a && a->orderCount() >= 1)
    db::lookupValidAt(*a, 1, str(id, 2), date, {},
                      [&](db::WorkArea& row) { name = trimmed(row, "NAME"); });
  return name.empty() ? str(id, 2) : str(id, 2) + " " + name;
}

bool FSUMSMO() {
  return anyFilled("SUMSMO", {"DOLGPREPAR", "MEE", "NOPURP", "FSS", "FONDODER", "NOLICEN",
                              "DOPFIN", "DELDOLGFD", "S_FACT"});
}

bool FSUMSMOM() {
  return anyFilled("SUMSMOM", {"NOPURP14", "NOPURPFF", "NOPURPTF", "MEE14", "NOPURPCKB", "MEECKB",
                               "MEEFF", "MEETF", "NOLICENFF", "NOLICENTF", "FSSFF", "FSSTF"});
}

// Area 0: the MO's parent is the territory (for territory 27, whose sub-territories are districts,
// the parent's parent is 27). Area 27: with the MO flag 0 the MO's parent is the territory (a
// district), otherwise the parent's parent is 27. Any other area: with the MO flag 0 the MO is the
// territory, otherwise its parent is the area.
bool SEEKTAREX1(int type, const std::string& yearMonth, int area, int territory, int moFlag) {
  return anyException(type, yearMonth, [&](int mo) {
    const int parent = parentOf(mo);
    if (area == 0) return territory == 27 ? parentOf(parent) == 27 : parent == territory;
    if (area == 27) return moFlag == 0 ? parent == territory : parentOf(parent) == 27;
    return moFlag == 0 ? mo == territory : parent == area;
  });
}

// With the MO flag 0 the MO is the territory; otherwise its parent is the area, or, while a
// territory's districts are browsed, the parent's parent is 27.
bool SEEKTAREX2(int type, const std::string& yearMonth, int area, int territory, int moFlag) {
  return anyException(type, yearMonth, [&](int mo) {
    if (moFlag == 0) return mo == territory;
    const int parent = parentOf(mo);
    return LRAION ? parentOf(parent) == 27 : parent == area;
  });
}

}  // namespace su
