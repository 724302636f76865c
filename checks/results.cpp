// checks/results.cpp: the result and outcome checks, the result rules of polyclinic visits and
// the health group, and their registration.
#include "checks/results.hpp"

#include <vector>

#include "checks/recfields.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/classifiers.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;

namespace {

std::string S(std::string_view v) { return std::string(v); }
std::string fs(const CheckEnv& e, std::string_view field) { return fstr(e.rec.area(), field); }

// The row of a stored result or outcome in its classifier (V009 / V012), sought by the whole code
// USL_OK x 100 + value; its name (right-trimmed) when found.
bool seekCoded(CheckEnv& e, const char* alias, const char* nameField, int uslOk, int value,
               std::string& name) {
  // The name is read from the row this seek leaves current, so nothing may move the classifier's
  // area between the two steps. When the seek fails, `name` keeps what it held.
  if (!rc::seekResultClassifier(alias, uslOk, value)) return false;
  if (auto* t = e.ws.find(alias)) name = plat::rtrim(ftext(*t, nameField));
  return true;
}

bool among(int v, std::initializer_list<int> set) {
  for (int s : set)
    if (s == v) return true;
  return false;
}

// The items of a comma-separated list, without blanks around them.
std::vector<std::string> items(std::string_view list) {
  // Empty items are kept: "1,,3" gives "1", "" and "3", and an empty list gives one empty item,
  // not zero items. Callers have to allow for that, as `resultRules` does.
  std::vector<std::string> out;
  std::string cur;
  for (char c : list) {
    if (c == ',') {
      out.push_back(plat::alltrim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(plat::alltrim(cur));
  return out;
}

// The KSG number text of the record: the one step 6 noted, or, while that note is not built, the
// group's second number at the look-up date.
std::string ksgNumber(CheckEnv& e) {
  if (isBuilt("RULE_KSG_NOTE")) return e.rx.CKSG_NUM2;
  const Value v = rc::FSEEKKSG2(e.rec.text("PURPOSE"), e.rec.inum("KSG"), e.rx.DDATE_END, 7);
  return plat::rtrim(v.text());
}

// ---- the result rules of polyclinic visits ----------------------------------------------------------

struct Criteria {
  std::string lpu, funicum, cntVis, paramEx, prDN;
};

// The visit type of the record: 1 preventive, 2 neonatal audiology, 3 other single visit, 4 appeal;
// 0 at other places.
int visitType(const CheckEnv& e) {
  // At either kind of place the appeal test comes first, so an appeal is 4 whatever its purpose,
  // diagnosis or parameters.
  auto& r = e.rec;
  const int place = r.inum("PLACE");
  const bool appeal = r.inum("OBR_VIS") != 0;
  const bool neo = plat::at("{NEOTLOG=1}", e.rx.CPARAM_EX) != 0;
  if (place == 1 || place == 2) {
    if (appeal) return 4;
    // The purpose is compared at two characters, "П" and a blank, so a longer purpose that merely
    // begins with "П" does not count as preventive.
    if (plat::padr(r.text("PURPOSE"), 2) == "П "_cp) return 1;
    return neo ? 2 : 3;
  }
  if (place == 7) {
    if (appeal) return 4;
    // At place 7 the diagnosis decides, not the purpose: with `OBR_VIS` 0 a code beginning with
    // "Z" gives type 1.
    if (plat::left(r.text("COD_MKB"), 1) == "Z") return 1;
    return neo ? 2 : 3;
  }
  return 0;
}

// Each value is built as text in the form the COND cells of `RSLTVLD` use, because
// `conditionsHold` compares text. Left blanks of numbers are therefore cut off.
Criteria criteria(const CheckEnv& e) {
  auto& r = e.rec;
  Criteria c;
  const bool appeal = r.inum("OBR_VIS") != 0;
  c.lpu = plat::ltrim(fs(e, "COD_LPU"));
  const int place = r.inum("PLACE");
  c.funicum = place == 1 || place == 2 ? "1" : place == 7 ? "3" : "0";
  // "0" stands for no appeal, "1" for an appeal of one visit and "2" for an appeal with another
  // count, a count of 0 included.
  c.cntVis = !appeal ? "0" : r.inum("CNT_VISIT") == 1 ? "1" : "2";
  const std::string& p = e.rx.CPARAM_EX;
  // The order of the tokens is their priority, since the first one found ends the loop: parameters
  // with both {KDC=1} and {EKO=1} give {KDC=1}.
  for (const char* token : {"{KDC=1}", "{TRAUMP=1}", "{PRIEMP=1}", "{EKO=1}"}) {
    const std::string t(token);
    // An appeal passes over {TRAUMP=1} and {PRIEMP=1}, so an appeal with {TRAUMP=1}{EKO=1} gets
    // {EKO=1}, while a single visit with the same parameters gets {TRAUMP=1}.
    if (appeal && t != "{KDC=1}" && t != "{EKO=1}") continue;
    if (plat::at(t, p)) {
      c.paramEx = t;
      break;
    }
  }
  c.prDN = plat::ltrim(fs(e, "PR_D_N"));
  return c;
}

// Whether the row's five conditions hold; an unknown criterion name adds 1040 and fails.
bool conditionsHold(CheckEnv& e, plat::db::WorkArea& t, const Criteria& c) {
  const bool appeal = e.rec.inum("OBR_VIS") != 0;
  for (int i = 1; i <= 5; ++i) {
    const std::string cond = plat::alltrim(ftext(t, "COND" + std::to_string(i)));
    // The first blank cell ends the conditions. A row whose COND1 is blank applies without
    // conditions, and cells after a gap are not read.
    if (cond.empty()) return true;
    // The split is at the first "=", so "PARAM_EX={KDC=1}" gives the name PARAM_EX and the value
    // "{KDC=1}" with its own "=" intact. Without "=" the whole cell is the name.
    const size_t eq = cond.find('=');
    const std::string name = plat::alltrim(cond.substr(0, eq));
    const std::string values = eq == std::string::npos ? "" : plat::alltrim(cond.substr(eq + 1));
    std::string value;
    if (name == "COD_LPU") value = c.lpu;
    else if (name == "FUNICUM") value = c.funicum;
    else if (name == "CNT_VIS") value = c.cntVis;
    else if (name == "PARAM_EX") value = c.paramEx;
    else if (name == "PR_D_N") value = c.prDN;
    else {
      e.add(1040, S("неучтенное \"Имя_критерия\" <"_cp) + name + "> " +
                      (appeal ? "(CNT_VISIT=" + fs(e, "CNT_VISIT") + ", " : std::string("(")) +
                      "PR_D_N=" + fs(e, "PR_D_N") + ")");
      value = "#";
    }
    // A name without values sets no limit. The whole text is compared first, then the items of a
    // comma-separated list, one of which is enough.
    if (values.empty() || values == value) continue;
    bool listed = false;
    for (const std::string& v : items(values))
      if (v == value) listed = true;
    if (!listed) return false;
  }
  return true;
}

void resultRules(CheckEnv& e, const std::string& r) {
  auto& rec = e.rec;
  const bool appeal = rec.inum("OBR_VIS") != 0;
  const int type = visitType(e);
  const Criteria c = criteria(e);
  const Date date = e.rx.DDATE_END;
  std::string allowed;
  bool accepted = false;
  if (auto* t = e.ws.find("RSLTVLD")) {
    plat::db::PositionGuard g(*t);
    t->setOrder(1);
    // The key is the type right-aligned in two places, so type 4 is sought as " 4". The loop stops
    // at the first row of another type and thus relies on order 1 keeping a type's rows together.
    const std::string key = str(type, 2);
    for (t->seekKey(key, true); !t->eof() && fint(*t, "TYP") == type; t->skip()) {
      const Date beg = fdate(*t, "DATE_BEG"), end = fdate(*t, "DATE_END");
      // Both bounds are inclusive and a blank bound is open. With an empty look-up date each row
      // is passed over, and the record ends with 1040.
      if (date.empty() || (!beg.empty() && date < beg) || (!end.empty() && date > end)) continue;
      if (!conditionsHold(e, *t, c)) continue;
      accepted = true;
      allowed = ftext(*t, "RSLT");
      break;
    }
  }
  const int rslt = rec.inum("RSLT");
  if (!accepted) {
    e.add(1040, (appeal ? "CNT_VISIT=" + fs(e, "CNT_VISIT") + ", " : std::string()) +
                    "PR_D_N=" + fs(e, "PR_D_N"));
    return;
  }
  // Results are compared as numbers. Blank items, such as one left by a trailing comma, are
  // skipped before they are parsed.
  for (const std::string& v : items(allowed))
    if (!v.empty() && plat::parseNumber(v) == rslt) return;
  e.add(921, r + (appeal ? ", (CNT_VISIT=" + fs(e, "CNT_VISIT") + ")" : std::string()) +
                 (rslt == 14 ? ", (PR_D_N=" + fs(e, "PR_D_N") + ")" : std::string()));
}

// ---- the health group ---------------------------------------------------------------------------------

void putGroup(CheckEnv& e, const std::string& gz) {
  if (e.rec.has("GZ")) e.rec.put("GZ", Value(gz));
}

// The health group of a final examination record from its result; false when the result is not
// one its examination type may have.
void healthGroup(CheckEnv& e, const std::string& r) {
  auto& rec = e.rec;
  const int typ = rec.inum("DISP_TYP"), rslt = rec.inum("RSLT"), level = rec.inum("DISP_LEVEL");
  const std::string& rm = e.rcx.CYEARMONTH;
  // Months are "YYYYMM" text, so comparing text also compares time. From 202405 type 10 leaves the
  // result table it shares with types 1, 8 and 9 and is graded by `DISP_LEVEL` below.
  const bool type10New = typ == 10 && rm >= "202405";
  const std::string a = S("3а"_cp), b = S("3б"_cp);
  auto digit = [](int v) { return std::to_string(v); };
  if (typ == 1 || typ == 8 || typ == 9 || (typ == 10 && !type10New)) {
    switch (rslt) {
      case 17: putGroup(e, "1"); return;
      case 18: putGroup(e, "2"); return;
      case 55: putGroup(e, a); return;
      case 56: putGroup(e, b); return;
      case 53: case 57: case 58:
        // These three results belong to level 1. The group is written first, so at another level
        // the record gets both its group and entry 586.
        putGroup(e, rslt == 53 ? "2" : rslt == 57 ? a : b);
        if (level != 1) e.add(586, r);
        return;
      default: e.add(1179, r); return;
    }
  }
  if (typ == 2) {
    // The five results map to groups by offset: 21 gives "1" and 25 gives "5". Types 4 and 7 do
    // the same from 32 and 47.
    if (rslt >= 21 && rslt <= 25) putGroup(e, digit(rslt - 20));
    else e.add(452, r);
  } else if (typ == 3) {
    if (rslt == 43) putGroup(e, "1");
    else if (rslt == 44) putGroup(e, "2");
    else if (rslt == 73) putGroup(e, a);
    else if (rslt == 74) putGroup(e, b);
    else e.add(574, r);
  } else if (typ == 4) {
    if (rslt >= 32 && rslt <= 36) putGroup(e, digit(rslt - 31));
    else e.add(575, r);
  } else if (typ == 7) {
    if (rslt >= 47 && rslt <= 51) putGroup(e, digit(rslt - 46));
    else e.add(477, r);
  } else if (type10New && level == 1) {
    // From June, 76 and 77 are accepted next to 78 and 79: 76 or 78 gives "2", 77 or 79 gives "3".
    // In May, 76 is still reported as 2121.
    const bool june = rm >= "202406";
    if (rslt == 75) putGroup(e, "1");
    else if (rslt == 78 || (june && rslt == 76)) putGroup(e, "2");
    else if (rslt == 79 || (june && rslt == 77)) putGroup(e, "3");
    else e.add(june ? 2132 : 2121, r);
  } else if (type10New && level == 2) {
    if (rslt >= 75 && rslt <= 77) putGroup(e, digit(rslt - 74));
    else e.add(2122, r);
  }
}

// Step 3 of the result check: the rule of the record's kind of care, the first that applies.
void kindRules(CheckEnv& e, const std::string& month, int dispRole, const std::string& r) {
  auto& rec = e.rec;
  const auto& x = e.rx;
  const int nvid = e.rcx.NVID, usl = rec.inum("USL_OK"), rslt = rec.inum("RSLT");
  if (rec.inum("DETAIL") == 3) {
    e.add(813, r);
  } else if (rec.inum("OBR_VIS") == 2) {
    e.add(893, r);
  } else if ((nvid == 2 && x.LHMP) || ((nvid == 1 || nvid == 2) && usl == 2 && x.LDIALSLUCH)) {
    // Results 1, 2, 3 and 5 pass. The caller has already turned away 0, so no lower bound is
    // tested.
    if (rslt == 4 || rslt >= 6) e.add(nvid == 2 && x.LHMP ? 670 : 1362, r);
  } else if (nvid == 2 && usl == 1 && x.LKSG && rslt == 9 && month >= "202211") {
    const std::string n = ksgNumber(e);
    // The numbers are compared as text, which orders them rightly because they share the prefix
    // "st19." and three digits. An empty number lies below the range and is reported.
    if (!(n >= "st19.090" && n <= "st19.102" && rec.inum("BED_STAT") == 30)) e.add(1917, r);
  } else if ((nvid == 1 || nvid == 2) && usl == 2 && x.LKSG && rslt == 9 && month >= "202504") {
    const std::string n = ksgNumber(e);
    if (!(n >= "ds19.063" && n <= "ds19.078" && rec.inum("BED_STAT") == 30)) e.add(2261, r);
  } else if (nvid == 3) {
    if (usl == 3 && rslt != 4) e.add(1539, r);
    else if (usl == 1 && rslt != 9) e.add(1590, r);
  } else if (nvid == 4) {
    // Result 16 is tested before the two flags, so it gives 772 whichever of them is set. With
    // `LTLT` the results 3 to 6 and 17 pass.
    if (rslt == 16) e.add(772, r);
    else if (x.LTLT && (rslt < 3 || rslt > 6) && rslt != 17) e.add(773, r);
    else if (x.LEVAC && !among(rslt, {1, 3, 5, 6, 11, 12})) e.add(863, r);
  } else if (nvid == 1 && usl == 3 && dispRole == 0 && rec.inum("DISP_TYP") == 0 && !x.LDIAL) {
    resultRules(e, r);
  }
}

}  // namespace

void PCHRSLT(CheckEnv& e, const std::string& month, int dispRole) {
  auto& rec = e.rec;
  const int rslt = rec.inum("RSLT"), usl = rec.inum("USL_OK");
  if (rslt == 0) {
    // Dispensary roles 1 and 2 are left out here. For role 2 a filled outcome beside an empty
    // result is reported by `PCHISHOD` as 977.
    if (e.rcx.NVID != 2 && dispRole == 0 && rec.inum("DETAIL") != 3 && rec.inum("OBR_VIS") != 2)
      e.add(296);
    return;
  }
  // Without `USL_OK` the whole code cannot be formed: result 1 is 301 in the classifier when
  // `USL_OK` is 3.
  if (usl == 0) return;
  std::string name;
  if (!seekCoded(e, "V009", "RMPNAME", usl, rslt, name)) {
    e.add(297, " \"" + fs(e, "USL_OK") + "\" (Rslt=" + fs(e, "RSLT") + ")");
    return;
  }
  const std::string r = " (Rslt=" + fs(e, "RSLT") + " \"" + name + "\")";
  // This does not end the check: the role tests below still run, so one record can get an entry
  // from both.
  kindRules(e, month, dispRole, r);
  if (dispRole == 1) {
    e.add(421, r);
  } else if (dispRole == 2) {
    // A set `P_OTK` comes before everything else. The listed results of the next test are those
    // `healthGroup` would grade "1", which `DS_ONK` = 1 excludes from 202405. In both cases
    // `healthGroup` is not called and `GZ` stays as it was.
    if (rec.inum("P_OTK") == 1) e.add(976, r);
    else if (e.rcx.CYEARMONTH >= "202405" && rec.inum("DS_ONK") == 1 &&
             among(rslt, {17, 21, 32, 43, 47, 75}))
      e.add(2123, r);
    else healthGroup(e, r);
  } else if (e.rcx.NVID == 1 && usl == 3 && rec.inum("DISP_TYP") == 0) {
    // Results from 16 up are reported here first. The outcome test of the next branch quotes whole
    // codes, so outcome 6 appears as 306.
    if (rslt >= 16) e.add(474, r);
    else if (rec.inum("ISHOD") == 6 && !among(rslt, {1, 5, 8, 14, 15}))
      e.add(1762, "(Ishod=" + str(300 + rec.num("ISHOD"), 3) + ", Rslt=" + str(300 + rslt, 3) + ")");
  }
}

void PCHISHOD(CheckEnv& e, const std::string& month, int dispRole, int childExam) {
  auto& rec = e.rec;
  const int nvid = e.rcx.NVID, usl = rec.inum("USL_OK");
  const int ishod = rec.inum("ISHOD"), rslt = rec.inum("RSLT");
  const std::string& rm = e.rcx.CYEARMONTH;
  if (ishod == 0) {
    // A final examination with `P_OTK` set, or without a result, may lack an outcome; it is then
    // not reported as 301.
    const bool finalNoResult = dispRole == 2 && (rec.inum("P_OTK") == 1 || rslt == 0);
    if (nvid != 2 && dispRole != 1 && rec.inum("DETAIL") != 3 && rec.inum("OBR_VIS") != 2 &&
        !finalNoResult)
      e.add(301);
    return;
  }
  if (usl == 0) return;
  std::string name;
  if (!seekCoded(e, "V012", "IZNAME", usl, ishod, name)) {
    e.add(302, " " + fs(e, "USL_OK") + " (Ishod=" + fs(e, "ISHOD") + ")");
    return;
  }
  const std::string o = "(Ishod=" + fs(e, "ISHOD") + " \"" + name + "\")";
  // Both values are quoted with their hundreds: `h` 100, outcome 1 and result 2 read "Ishod=101,
  // Rslt=102".
  auto pair = [&](int h) {
    return "(Ishod=" + str(h + ishod, 3) + ", Rslt=" + str(h + rslt, 3) + ")";
  };
  const bool inpatient = nvid == 2 && usl == 1;
  const bool dayStay = (nvid == 1 || nvid == 2) && usl == 2;
  // At most one entry comes from this chain, so its order decides the code: an inpatient record
  // with result 5 and outcome 1 gets 1612, although it would also meet the test for 1634.
  if (inpatient && rslt >= 2 && rslt <= 10 && ishod == 1) e.add(1612, pair(100));
  else if (inpatient && (rslt == 5 || rslt == 6) && ishod != 4) e.add(1634, pair(100));
  else if (dayStay && ((rslt >= 2 && rslt <= 8) || (rslt == 9 && month >= "202504")) && ishod == 1)
    e.add(1613, pair(200));
  else if (dayStay && (rslt == 5 || rslt == 6) && ishod != 4 && rm >= "202205")
    e.add(1882, pair(200));
  else if (nvid == 3 && usl == 3 && ishod != 4) e.add(1538, o);
  else if (nvid == 3 && usl == 1 && ishod != 3) e.add(1591, o);
  else if (nvid == 4 && (rslt == 5 || rslt == 6) && ishod != 3) e.add(1631, pair(400));
  else if (nvid == 4 && rslt >= 7 && rslt <= 14 && ishod != 2 && rm >= "202205")
    e.add(1881, pair(400));
  else if (nvid == 1 && usl == 3 && rslt == 13 && ishod != 5 && rm >= "202205")
    e.add(1883, pair(300));
  else if (dispRole == 1) e.add(422, o);
  else if (dispRole == 2 && rec.inum("P_OTK") == 1) e.add(976, o);
  else if (dispRole == 2 && rslt == 0) e.add(977, o);
  else if (dispRole == 2 && ishod != 6) e.add(childExam == 1 ? 424 : 578, o);
  else if (rec.inum("DETAIL") == 3) e.add(814, o);
  else if (rec.inum("OBR_VIS") == 2) e.add(894, o);
}

RVMO_CHECK_FAMILY(results)
RVMO_REGISTER_CHECK(PCHRSLT, [](CheckEnv& e, const Args& a) {
  // Missing arguments read as an empty month and role 0. An empty month sorts before any "YYYYMM",
  // so the branches that start at a given month do not apply.
  PCHRSLT(e, a.size() > 0 ? a[0].text() : std::string(), a.size() > 1 ? int(a[1].number()) : 0);
  return Value();
});
RVMO_REGISTER_CHECK(PCHISHOD, [](CheckEnv& e, const Args& a) {
  // Without its third argument the child flag is 1, so a wrong outcome of a final examination is
  // reported as 424, not 578.
  PCHISHOD(e, a.size() > 0 ? a[0].text() : std::string(), a.size() > 1 ? int(a[1].number()) : 0,
           a.size() > 2 ? int(a[2].number()) : 1);
  return Value();
});

}  // namespace chk
