// checks/identifiers.cpp: the identifier check, the case link and the bed link, and their
// registration.
#include "checks/identifiers.hpp"

#include <optional>
#include <string>
#include <vector>

#include "checks/recfields.hpp"
#include "checks/stayslots.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Value;
using plat::db::WorkArea;

// Without this symbol in the link the static registrars below may never run, and the three GUID
// steps would then count as not built and pass every record.
RVMO_CHECK_FAMILY(identifiers)

namespace {

bool holds(std::string_view text, std::string_view item) { return plat::at(item, text) != 0; }

// What the checks read of the record a link names.
struct Partner {
  long recno = 0;
  int place = 0, spec = 0, obrVis = 0;
};

// The order of the work copy keyed by GUID1 alone, 0 when it has none.
int guid1Order(const WorkArea& a) {
  // Orders count from 1, so 0 is free to mean "none". Only a key that is GUID1 and nothing else
  // fits; a compound key that merely starts with it is passed over.
  for (int n = 1; n <= a.orderCount(); ++n)
    if (plat::text::upper(plat::alltrim(a.orderKey(n))) == "GUID1") return n;
  return 0;
}

// The record of the work copy whose GUID1 is `guid` (right-trimmed, not empty).
std::optional<Partner> recordOf(CheckEnv& e, const std::string& guid) {
  // The fields are copied into a Partner while SRC stands on the found record; once withOthers
  // returns, SRC is back on the current one and the partner can no longer be read.
  return e.rec.withOthers([&](WorkArea& a) -> std::optional<Partner> {
    auto take = [&]() -> std::optional<Partner> {
      return Partner{long(a.recNo()), fint(a, "PLACE"), fint(a, "COD_SPEC"), fint(a, "OBR_VIS")};
    };
    auto same = [&] { return plat::rtrim(ftext(a, "GUID1")) == guid; };
    if (const int order = guid1Order(a); order > 0) {
      a.setOrder(order);
      // Walks the neighbouring keys while GUID1 still starts with `guid`, and takes only an exact
      // match. For "AB", a record "AB1" keeps the loop going but is not taken; the first key
      // without the prefix ends it.
      for (a.seek(Value(guid), true); !a.eof() && plat::rtrim(ftext(a, "GUID1")).rfind(guid, 0) == 0;
           a.skip())
        if (same()) return take();
      return std::nullopt;
    }
    // With no fitting order the whole work copy is read from the top, once for each record that
    // has a link.
    a.setOrder(0);
    for (a.goTop(); !a.eof(); a.skip())
      if (same()) return take();
    return std::nullopt;
  });
}

// The rows of an array value (none when it is not one).
std::vector<Value> rowsOf(const Value& v) { return v.isArray() ? v.items() : std::vector<Value>{}; }
// Slots count from 1, as in the arrays' own numbering, so n must not be 0. A short row or a
// non-array gives the static nil, which keeps the returned reference valid; otherwise it points
// into `row`, which must outlive it.
const Value& slot(const Value& row, int n) {
  static const Value nil;
  return row.isArray() && int(row.items().size()) >= n ? row.items()[size_t(n - 1)] : nil;
}
std::string slotText(const Value& row, int n) { return plat::rtrim(slot(row, n).text()); }
int slotInt(const Value& row, int n) { return int(slot(row, n).number()); }

// The bed rows of the record's stay.
std::vector<Value> bedRows(const CheckEnv& e) {
  const std::vector<Value> hist = rowsOf(e.rx.AHISTORY);
  // A history too short to hold the bed rows counts as a stay without beds, so the look-ups below
  // find nothing and their callers report the bed as missing.
  if (int(hist.size()) < stay::kHistBedRows) return {};
  return rowsOf(hist[size_t(stay::kHistBedRows - 1)]);
}
std::optional<Value> bedByGuid(const CheckEnv& e, const std::string& guid) {
  // The rows are a temporary copy, hence a bed is returned by value. `guid` must not be empty, or
  // a bed with a blank slot 8 would match; both callers test that first.
  for (const Value& b : bedRows(e))
    if (slotText(b, 8) == guid) return b;
  return std::nullopt;
}
std::optional<Value> bedByRecno(const CheckEnv& e, long recno) {
  for (const Value& b : bedRows(e))
    if (long(slot(b, stay::kBedRecno).number()) == recno) return b;
  return std::nullopt;
}
// Whether a dialysis service of the case has this GUID1 (the third element of its row).
bool dialysisService(const CheckEnv& e, const std::string& guid) {
  for (const Value& s : rowsOf(e.rx.AUSLDIAL))
    if (slotText(s, 3) == guid) return true;
  return false;
}
// The group of a bed of the stay (0 none).
int groupOf(const CheckEnv& e, long recno) {
  for (const Value& g : rowsOf(e.rx.AGRPBED))
    if (long(slot(g, 1).number()) == recno) return slotInt(g, 2);
  return 0;
}
// The code of a bed group: of the record's own bed, or of the bed it points to; 0 none.
int groupCode(const CheckEnv& e, int group, bool own) {
  // YYYYMM texts compare in date order. For an own bed of group 11, receive month "202212" gives
  // 1831 and "202301" gives 1938. Groups not listed, such as 4 and 9, give 0, which callers take
  // as no finding.
  const bool from2301 = e.rcx.CYEARMONTH >= "202301";
  switch (group) {
    case 1: return own ? 1194 : 1201;
    case 2: return own ? 1196 : 1203;
    case 3: return own ? 1195 : 1202;
    case 5: return own ? 1413 : 1417;
    case 6: return own ? 1414 : 1418;
    case 7: return own ? 1415 : 1419;
    case 8: return own ? 1416 : 1420;
    case 10: return own ? 1552 : 1553;
    case 11: return own ? (from2301 ? 1938 : 1831) : (from2301 ? 1939 : 1832);
    case 12: return own ? 1837 : 1838;
    case 13: return own ? 1840 : 1841;
    default: return 0;
  }
}

// The right-trimmed parameters of a speciality in DOC ("" when it has no row).
std::string specialityParams(CheckEnv& e, int spec) {
  // Stays "" when DOC is not open or lacks the key, so the dialysis comparison in PCHGUID2 then
  // fails and an error is added.
  std::string param;
  withRow(e, "DOC", str(spec, 4), [&](WorkArea& doc) { param = plat::rtrim(ftext(doc, "PARAM_EX")); });
  return param;
}

std::string num(long v) { return std::to_string(v); }
std::string S(std::string_view v) { return std::string(v); }

}  // namespace

// Adds at most one error, because each test returns before the next. Only the right side is
// trimmed: a leading blank plus 31 digits passes the length test and fails on the characters, as
// do lower-case a to f.
void PCHGUID1(CheckEnv& e) {
  const std::string g = e.rec.trim("GUID1");
  if (g.empty()) {
    e.add(738);
    return;
  }
  const std::string tail = " (GUID1=" + g + ")";
  if (g.size() != 32) {
    e.add(734, std::string("GUID1 должен состоять из 32 символов"_cp) + tail);
    return;
  }
  if (g.find_first_not_of("0123456789ABCDEF") != std::string::npos)
    e.add(734, std::string("GUID1 должен состоять из следующих символов '0123456789ABCDEF'"_cp) + tail);
}

// Looks up the linked record first, then splits: a component of a case must point to a suitable
// other record, while a closing record must carry its own GUID1 in GUID2.
void PCHGUID2(CheckEnv& e) {
  auto& r = e.rec;
  const int nvid = e.rcx.NVID;
  const std::string g1 = r.trim("GUID1"), g2 = r.trim("GUID2");
  const std::string L = "(Guid2='" + g2 + "')";
  const int detail = r.inum("DETAIL"), obrVis = r.inum("OBR_VIS"), uslOk = r.inum("USL_OK");
  const int place = r.inum("PLACE"), dispTyp = r.inum("DISP_TYP");
  const bool bedFile = nvid == 1 || nvid == 2;
  std::optional<Partner> partner;
  if (!g2.empty()) {
    partner = recordOf(e, g2);
    if (!partner) e.add(1444, L);
  }
  // A bed with RSLT 0 is a component; once RSLT is set, the same bed is judged below as the
  // closing record.
  const bool component = detail != 0 || obrVis == 2 ||
                         (bedFile && (uslOk == 1 || uslOk == 2) && r.inum("RSLT") == 0);
  if (component) {
    if (detail == 3 && place == 1) {
      // a dialysis service: linked to a dialysis record of the same kind at place 1
      if (g2.empty()) {
        e.add(875);
      } else if (partner) {
        const std::string param = specialityParams(e, partner->spec);
        const std::string& own = e.rx.CPARAM_EX;
        // Both specialities must carry the same DIAL mark: 1 with 1 or 2 with 2. A partner whose
        // speciality has no parameters matches neither.
        const bool sameKind = (holds(own, "{DIAL=1}") && holds(param, "{DIAL=1}")) ||
                              (holds(own, "{DIAL=2}") && holds(param, "{DIAL=2}"));
        if (partner->place != 1 || holds(param, "{DETAIL=3}") || !sameKind)
          e.add(holds(own, "{DIAL=2}") ? 889 : 879, L);
      }
    } else if (obrVis == 2) {
      // a visit of an appeal: linked to the appeal's final record, both or neither dental
      if (g2.empty()) {
        e.add(924);
      } else if (partner && (partner->obrVis != 1 || (partner->place == 7) != (place == 7))) {
        // The inequality holds when just one side has place 7: 7 with 7 passes, 7 with 1 gives
        // this error.
        e.add(892, L);
      }
    }
    // Other components, such as a bed with RSLT 0, get no rule beyond 1444, even when GUID2 is
    // empty.
    return;
  }
  const bool dispensary = dispTyp != 0;
  // LDIAL comes from the record context, so it has to be set before this check runs.
  const bool dialysis = place == 1 && e.rx.LDIAL;
  if (!g2.empty()) {
    if (!bedFile) {
      e.add(874, L);
      return;
    }
    const bool final = dispensary || dialysis || obrVis == 1 ||
                       ((uslOk == 1 || uslOk == 2) && r.inum("RSLT") != 0);
    if (!final) {
      e.add(873, L);
    } else if (g2 != g1) {
      // The first matching kind picks the code: an examination record that also has OBR_VIS 1
      // gives 887, not 886. A GUID2 found nowhere has already added 1444, so such a record gets
      // two errors.
      const int code = dialysis ? 878 : dispensary ? 887 : obrVis == 1 ? 886 : 1205;
      e.add(code, "(GUID1=" + g1 + ", GUID2=" + g2 + ")");
    }
    return;
  }
  // OBR_VIS 2 has returned above as a component, and so has a bed with RSLT 0; what is left here
  // are closing records without a link.
  if (nvid == 1 && (dispensary || dialysis || obrVis != 0))
    e.add(876, L);
  else if (bedFile && (uslOk == 1 || uslOk == 2))
    e.add(1206, L);
}

namespace {

// A dialysis service's link to the bed it was given during.
void dialysisLink(CheckEnv& e, const std::string& g1, const std::string& g3, const std::string& L) {
  auto& r = e.rec;
  const int uslOk = r.inum("USL_OK");
  if (g3.empty()) {
    e.add(r.inum("PLACE") == 1 ? 1235 : 1188);
    return;
  }
  const bool bedFile = e.rcx.NVID == 1 || e.rcx.NVID == 2;
  if (!(bedFile && (uslOk == 1 || uslOk == 2))) {
    // Outside a stay there is no bed to look up, so GUID3 only has to repeat the case link GUID2.
    if (g3 != r.trim("GUID2")) e.add(1236, L);
    return;
  }
  if (g3 == g1) {
    e.add(1189, L + " (GUID1=" + g1 + ")");
    return;
  }
  // Tested before the bed search, since a service's GUID1 would otherwise be reported as a missing
  // bed.
  if (dialysisService(e, g3)) {
    e.add(1190, L);
    return;
  }
  const std::optional<Value> bed = bedByGuid(e, g3);
  if (!bed) {
    e.add(1191, L);
    return;
  }
  const Value& b = *bed;
  // Starts with case month "202406". An empty CYM2 sorts before it and skips the rule, so the
  // month must be set earlier.
  auto periodRule = [&] {
    if (e.rx.CYM2 >= "202406" && r.inum("P_PER") != slotInt(b, stay::kBedPPer))
      e.add(2130, S("(на записи по услуге диализа P_Per='"_cp) + fstr(r.area(), "P_PER") +
                      S("', на записи койки P_Per='"_cp) + str(slotInt(b, stay::kBedPPer), 1) + "') " + L);
  };
  if (uslOk == 1) {
    const std::string mkb = slotText(b, 4), mkb1 = slotText(b, 20);
    // The chain reports only the first mismatch. At place 14, N18.5 must be the whole of slot 4 or
    // occur anywhere in slot 20: "N18.4" with "N18.5" in slot 20 passes. The period is compared
    // only when all else fits.
    if (slotInt(b, 7) == 0 && slotInt(b, 2) == 0) {
      e.add(1680, L);
    } else if (slotInt(b, stay::kBedPlace) == 14 && mkb != "N18.5" &&
               mkb1.find("N18.5") == std::string::npos) {
      e.add(1422, L + S(". На записи койки COD_MKB=\""_cp) + mkb + "\", COD_MKB1=\"" + mkb1 + "\"");
    } else if (r.inum("PODR") != slotInt(b, 12)) {
      e.add(1163, S("(на записи по услуге диализа PODR='"_cp) + plat::alltrim(fstr(r.area(), "PODR")) +
                      S("', на записи койки PODR='"_cp) + std::to_string(slotInt(b, 12)) + "') " + L);
    } else if (r.inum("PLACE") != slotInt(b, stay::kBedPlace)) {
      e.add(1559, S("(на записи по услуге диализа PLACE='"_cp) + fstr(r.area(), "PLACE") +
                      S("', на записи койки PLACE='"_cp) + str(slotInt(b, stay::kBedPlace), 2) + "') " +
                      L);
    } else {
      periodRule();
    }
  } else if (slotInt(b, 10) != 0) {
    // Here USL_OK is 2; PODR and PLACE are not compared for such beds.
    e.add(2044, L);
  } else {
    periodRule();
  }
}

}  // namespace

// Dialysis services go to dialysisLink whatever the file kind. For other records an empty GUID3 is
// fine, and a filled one is accepted only in a hospital file.
void PCHGUID3(CheckEnv& e) {
  auto& r = e.rec;
  const std::string g1 = r.trim("GUID1"), g3 = r.trim("GUID3");
  const std::string L = "(Guid3='" + g3 + "')";
  if (r.inum("DETAIL") == 3) {
    dialysisLink(e, g1, g3, L);
    return;
  }
  if (g3.empty()) return;
  if (e.rcx.NVID != 2) {
    e.add(1204, L);
    return;
  }
  if (g3 == g1) {
    e.add(1189, L + " (GUID1=" + g1 + ")");
    return;
  }
  const long self = r.recno();
  // Findings about the record's own bed do not return, so the link is still checked and can add a
  // second error: own bed and main bed both in group 1 give 1194 and 1201.
  if (r.inum("KSG") == 0) {
    e.add(1193, L);
  } else if (int code = groupCode(e, groupOf(e, self), true)) {
    e.add(code, L);
  }
  if (dialysisService(e, g3)) {
    e.add(1197, L);
    return;
  }
  const std::optional<Value> main = bedByGuid(e, g3);
  if (!main) {
    e.add(1198, L);
    return;
  }
  const Value& m = *main;
  const std::optional<Value> own = bedByRecno(e, self);
  // A record without a bed row counts as number 0, so any main bed with a positive number then
  // gives 796. Equal numbers pass.
  const int ownNumber = own ? slotInt(*own, stay::kBedNumber) : 0;
  const int mainNumber = slotInt(m, stay::kBedNumber);
  if (slotInt(m, 7) == 0) {
    e.add(1199, L);
  } else if (mainNumber > ownNumber) {
    e.add(796, L + S(": № койки \"основного\" заболевания - "_cp) + num(mainNumber) +
                   S(", № койки,которая на нее ссылается, - "_cp) + num(ownNumber));
  } else if (!slotText(m, 9).empty()) {
    // Links are one level deep: a main bed may not itself point to another bed.
    e.add(1200, L + S(" На койке \"основного\" заболевания Guid3="_cp) + slotText(m, 9));
  } else if (int code = groupCode(e, groupOf(e, long(slot(m, stay::kBedRecno).number())), false)) {
    e.add(code, L);
  }
}

// The macro builds the variable's name from the line number, so each registration needs its own
// line. Findings go out through e.add; the returned nil carries nothing.
RVMO_REGISTER_CHECK(PCHGUID1, [](CheckEnv& e, const Args&) {
  PCHGUID1(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHGUID2, [](CheckEnv& e, const Args&) {
  PCHGUID2(e);
  return Value();
});
// Steps that fill AHISTORY, AUSLDIAL and AGRPBED must run earlier; with these empty, a correct
// link to a bed would be reported as missing.
RVMO_REGISTER_CHECK(PCHGUID3, [](CheckEnv& e, const Args&) {
  PCHGUID3(e);
  return Value();
});

}  // namespace chk
