// checks/natadd.cpp: the eight tags of `NAT_ADD`, each a named step of PCHNAT_ADD.
#include "checks/natadd.hpp"

#include <set>

#include "checks/services.hpp"
#include "checks/tags.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Value;

namespace {

std::string quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }
std::string num(long n) { return std::to_string(n); }

// A record counts as single when GUID2 is blank and as final when GUID2 equals its own GUID1. A
// record whose GUID2 names another GUID1 fails. crime and svocat both depend on this test.
bool singleOrFinal(const Record& r) {
  const std::string g2 = r.trim("GUID2");
  return g2.empty() || g2 == r.trim("GUID1");
}

// The fields are filled by position in readValues. They are all strings, so the compiler would not
// notice two of them changing places; keep this order and the initialiser's order the same.
struct Values {
  std::string groupCovid, shrm, crime, pscat, drugMode, dispSogl, cntSl, svocat;
};

Values readValues(std::string_view t) {
  return {tagValue(t, "GROUP_COVID"), tagValue(t, "SHRM_ID"), tagValue(t, "CRIME"),
          tagValue(t, "PSCAT"),       tagValue(t, "DRUG_MODE2"), tagValue(t, "DISP_SOGL"),
          tagValue(t, "CNT_SL"),      tagValue(t, "SVOCAT")};
}

// 1. The COVID-19 group: final records of dispensary type 9 only.
void groupCovid(CheckEnv& e, const std::string& v) {
  const bool there = e.rec.inum("DETAIL") == 0 && e.rec.inum("DISP_TYP") == 9;
  const std::string d = "(Group_Covid=" + v + ")";
  if (!there) {
    // Outside these records a missing group is normal, so only a written value is reported.
    if (!v.empty()) e.add(1713, d);
  } else if (v.empty()) {
    e.add(1712);
  } else if (v != "1" && v != "2" && v != "3" && v != "4") {
    e.add(1714, d);
  }
}

// 2. The rehabilitation routing scale: rehabilitation-stage-2 records, a value of group 22 of
// IROKSO.
bool inIrokso22(CheckEnv& e, const std::string& v) {
  // Both tests must come before std::stol, which throws on text without a leading number. Five
  // characters is also the width of the second half of the key.
  if (v.size() > 5 || !rc::DIGNAME(v)) return false;
  // Going through a number drops leading zeros, so "03" and "3" both look up "   22    3": group
  // and value, each padded on the left to five places.
  const std::string key = plat::padl("22", 5) + plat::padl(std::to_string(std::stol(v)), 5);
  // Only the existence of the row matters, so the callback is empty and withRow's result is the
  // answer.
  return withRow(e, "IROKSO", key, [](plat::db::WorkArea&) {});
}

void shrm(CheckEnv& e, const std::string& v) {
  const std::string d = "(SHRM_Id=" + v + ")";
  if (!e.rx.LREABIL2) {
    if (!v.empty()) e.add(1893, d);
  } else if (v.empty()) {
    // On a rehabilitation-stage-2 record the scale is required, so an empty value is a fault of
    // its own. It is also caught here before inIrokso22, whose std::stol needs digits.
    e.add(1892);
  } else if (!inIrokso22(e, v)) {
    e.add(1894, d);
  }
}

// 3. The crime flag: "1" on non-dispensary single or final records only.
void crime(CheckEnv& e, const std::string& v) {
  if (v.empty()) return;
  const std::string d = "(Crime=" + v + ")";
  if (e.rec.inum("DISP_TYP") == 0 && singleOrFinal(e.rec)) {
    if (v != "1") e.add(2038, d);
  } else {
    e.add(2037, d);
  }
}

// 4. The psychological category: files "H", a psychologist's speciality and single visits.
void pscat(CheckEnv& e, const std::string& v) {
  const std::string xfile = e.rec.trim("XFILE");
  // The emptiness test must stay first because xfile[0] is read next. All three conditions are
  // needed: one failing is enough to make a written category a fault and an empty one correct.
  const bool flag = !xfile.empty() && xfile[0] == 'H' &&
                    plat::at("{PSYCHOLOG=1}", e.rx.CPARAM_EX) > 0 && e.rec.inum("OBR_VIS") == 0;
  if (!flag) {
    if (!v.empty())
      e.add(2045, std::string("(имя файла "_cp) + xfile + ", PsCat=" + v + ")");
    return;
  }
  if (v.empty()) {
    e.add(2050, std::string("(имя файла "_cp) + xfile + ")");
    return;
  }
  const std::string d = "(PsCat=" + v + ")";
  // Age is taken at DATE_BEG here, while svocat takes it at DATE_POST.
  const int age = rc::FCALAGE(e.rec.date("DATE"), e.rec.date("DATE_BEG"));
  // The chain gives at most one report. With "1.3", SEX 1 and age 8, only 2049 is given, because
  // the sex test stands before the age test. "1.2" has no limit of age or sex.
  if (v != "1.1" && v != "1.2" && v != "1.3")
    e.add(2046, d);
  else if (v == "1.1" && age < 18)
    e.add(2047, d);
  else if (v == "1.3" && e.rec.inum("SEX") == 1)
    e.add(2049, d);
  else if (v == "1.3" && age < 10)
    e.add(2048, d);
}

// 5. The drug-therapy modes: items of a service or a criterion with their mode.
bool inServiceList(const std::string& list, const std::string& code) {
  // The list is divided by "_", and an item is either a bare code or a code followed by "~" and
  // more text. Testing for the "~" keeps a code from matching a longer one: "A1" matches "A1" and
  // "A1~2" but not "A10".
  for (const std::string& item : plat::tokens(list, "_")) {
    const std::string it = plat::alltrim(item);
    if (it == code || it.rfind(code + "~", 0) == 0) return true;
  }
  return false;
}

void drugModes(CheckEnv& e, const std::string& v) {
  if (v.empty()) return;
  const std::string m = "Drug_Mode2=" + quoted(v);
  // Months are year-month texts of equal length, so comparing them as text gives calendar order.
  // Before 202404 a written value is itself the fault and its items are not read.
  if (e.rx.CYM2 < "202404") {
    e.add(2108, "(" + m + ")");
    return;
  }
  if (!e.rx.LKSG) {
    e.add(2081, "(" + m + ")");
    return;
  }
  TagBlocks items = readBlocks(v, "ITEM");
  if (!items.wellFormed()) {
    e.add(2082, "(" + m + ")");
    return;
  }
  const plat::Date date = e.rx.DDATE_END;
  const std::string services = e.rx.CMEDUS_IDSRC;
  const std::string critList = e.rec.trim("CRIT_EX");
  const std::vector<std::string> crits = rc::FSTR2MAS2(critList);
  const int uslOk = e.rec.inum("USL_OK");
  // These sets hold the codes accepted so far, which is how a repeated service or criterion is
  // found.
  std::set<std::string> servicesSeen, critsSeen;
  plat::Array medusModes, critModes;
  // The number n counts from 1 and includes empty items, so after an empty item 2 the next one is
  // still 3. It is shown in the reports and stored as the third element of each published row.
  for (size_t n = 1; n <= items.values.size(); ++n) {
    const std::string& item = items.values[n - 1];
    if (item.empty()) {
      e.add(2082, "(" + m + ")");
      continue;
    }
    const std::string i = std::string("Запись о соблюдении режима введения лекарственных препаратов № "_cp) +
                          num(long(n)) + ": '" + item;
    const std::string s = tagValue(item, "VID_VME"), c = tagValue(item, "CRIT");
    // These flags say that the code passed its whole chain of tests. The mode is judged only for
    // such a code.
    bool sNoted = false, cNoted = false;
    if (!s.empty()) {
      const std::string d = "(Vid_Vme=" + s + "; " + i;
      // The tests go from general to particular: the service exists at the case end, its
      // parameters contain {DRUG_MODE}, the record contains it, and no earlier item was accepted
      // with it. The first failure is the only one reported for the service.
      const Value params = FSEEKUSLUGI(s, date, 1);
      if (params.isNil())
        e.add(2083, d + ")");
      else if (plat::at("{DRUG_MODE}", params.text()) == 0)
        e.add(2084, d + ")");
      else if (!inServiceList(services, s))
        e.add(2085, d + "; Medus_Id=" + services + ")");
      else if (servicesSeen.count(s))
        e.add(2086, d + "'; " + m + ")");
      else
        sNoted = true;
      if (sNoted) servicesSeen.insert(s);
    }
    if (!c.empty()) {
      const std::string d = "(Crit=" + c + "; " + i;
      // The criterion goes through the same four tests as the service, looked up by USL_OK and
      // date and compared with the codes in CRIT_EX.
      const auto row = FSEEKKSG_CRI(uslOk, c, date);
      if (!row)
        e.add(2087, d + ")");
      else if (plat::at("{DRUG_MODE}", row->PARAM_EX) == 0)
        e.add(2088, d + ")");
      else if (std::find(crits.begin(), crits.end(), c) == crits.end())
        e.add(2089, d + "; Crit_Ex=" + critList + ")");
      else if (critsSeen.count(c))
        e.add(2090, d + ")");
      else
        cNoted = true;
      if (cNoted) critsSeen.insert(c);
    }
    // The two are equal when both are empty or both are filled. An item must name exactly one, so
    // from here on a noted service means that there is no criterion.
    if (s.empty() == c.empty()) {
      e.add(2091, "(" + i + ")");
      continue;
    }
    // The code was already reported above, so a report on its mode would add nothing.
    if (!sNoted && !cNoted) continue;
    const std::string mode = tagValue(item, "MODE");
    if (mode.empty()) {
      e.add(2092, "(" + i + ")");
      continue;
    }
    const std::string dm = "(Mode=" + mode + "; " + i + ")";
    if (mode != "1" && mode != "2" && mode != "3") {
      e.add(2093, dm);
      continue;
    }
    // The value is known to be one of three single digits here, so subtracting '0' gives the
    // number: "2" becomes 2.0.
    const double md = double(mode[0] - '0');
    // The permitted modes depend on the code. A service takes 1 or 2, criterion sh9003 only 1,
    // other criteria starting with "sh" 1 to 3, and the remaining criteria 1 or 2. Only items that
    // pass add a row.
    if (sNoted) {
      if (mode == "3")
        e.add(2094, dm);
      else
        medusModes.push_back(Value::array({Value(s), Value(md), Value(double(n))}));
    } else if (c == "sh9003") {
      if (mode != "1")
        e.add(2095, dm);
      else
        critModes.push_back(Value::array({Value(c), Value(md), Value(double(n))}));
    } else if (c.rfind("sh", 0) != 0 && mode == "3") {
      e.add(2097, dm);
    } else {
      critModes.push_back(Value::array({Value(c), Value(md), Value(double(n))}));
    }
  }
  // The rows are gathered locally and published together after the last item. Either list may be
  // empty, for example when the items name only services.
  e.rx.AMEDUS_MODE = Value::array(std::move(medusModes));
  e.rx.ACRIT_MODE = Value::array(std::move(critModes));
}

// 6. The dispensary consent: final records of dispensary types 1 to 8.
void dispSogl(CheckEnv& e, const std::string& v) {
  if (v.empty()) return;
  const int typ = e.rec.inum("DISP_TYP");
  const std::string d = "(Disp_Sogl=" + v + ")";
  // Consent "1" is refused for types 2, 4 and 7, while "2" passes for types 1 to 8. With type 4,
  // "1" gives 2159 and "2" gives nothing.
  if (!(e.rec.inum("DETAIL") == 0 && typ >= 1 && typ <= 8))
    e.add(2157, d);
  else if (v != "1" && v != "2")
    e.add(2158, d);
  else if (v == "1" && (typ == 2 || typ == 7 || typ == 4))
    e.add(2159, d);
}

// 7. The number of cases of a hospitalisation with high-tech care.
struct Group {
  long count = 0;
  bool mixed = false;  // some record of a kind of care other than 32
};

Group guid2Group(CheckEnv& e) {
  Group g;
  // The text is kept at full field width because it serves as the search key and is compared
  // exactly with the rows' GUID2. It is trimmed only to test for blank.
  const std::string guid2 = e.rec.text("GUID2");
  if (plat::rtrim(guid2).empty()) {
    // A record without GUID2 is a group of its own, so its own VIDPOM alone decides whether the
    // group is mixed.
    g.count = 1;
    g.mixed = e.rec.inum("VIDPOM") != 32;
    return g;
  }
  e.rec.withOthers([&](plat::db::WorkArea& s) {
    s.setOrder(3);
    for (s.seekKey(guid2, true); !s.eof(); s.skip()) {
      // The count stops at the first different GUID2, so it relies on order 3 keeping the rows of
      // one GUID2 next to each other.
      if (s.get("GUID2").text() != guid2) break;
      ++g.count;
      if (int(s.get("VIDPOM").number()) != 32) g.mixed = true;
    }
  });
  return g;
}

void cntSl(CheckEnv& e, const std::string& v) {
  if (e.rcx.CYEARMONTH < "202411") return;
  const bool hospitalKind = e.rcx.NVID <= 2 && e.rec.inum("USL_OK") <= 2;
  bool highTech = false;
  if (hospitalKind) {
    // A filled HMP_ID settles the question without calling FVIDPOM32.
    highTech = e.rec.num("HMP_ID") != 0;
    if (!highTech) {
      // Without FVIDPOM32 the kind of care is unknown, so the step is noted as skipped and ends
      // before it could report a wrong count.
      if (!isBuilt("FVIDPOM32")) {
        e.skipNotBuilt("FVIDPOM32");
        return;
      }
      highTech = int(e.call("FVIDPOM32").number()) == 32;
    }
  }
  if (highTech) {
    const Group g = guid2Group(e);
    // The number is required only when the group mixes kinds of care. Records with VIDPOM 32, 32
    // and 1 need "3"; with 32 in all three the value must be empty. The comparison is of texts, so
    // "03" does not pass for 3.
    if (g.mixed) {
      if (v.empty())
        e.add(2176, std::string("(д.б. Cnt_Sl="_cp) + num(g.count) + ")");
      else if (v != num(g.count))
        e.add(2177, "(Cnt_Sl=" + v + std::string(", д.б. Cnt_Sl="_cp) + num(g.count) + ")");
    } else if (!v.empty()) {
      e.add(2175, "(Cnt_Sl=" + v +
                      std::string(", в госпитализации отсутствуют случаи оказания МП, неотносящихся к ВМП)"_cp));
    }
  } else if (!v.empty()) {
    // The code is the same in both cases; only the explanation differs, since it makes sense only
    // for hospital records.
    if (hospitalKind)
      e.add(2175, "(Cnt_Sl=" + v + std::string(", в госпитализации отсутствуют случаи оказания ВМП)"_cp));
    else
      e.add(2175, "(Cnt_Sl=" + v + ")");
  }
}

// 8. The special-operation category: single or final records.
void svocat(CheckEnv& e, const std::string& v) {
  if (v.empty()) return;
  const std::string d = "(SVOCAT=" + v + ")";
  if (!singleOrFinal(e.rec)) {
    e.add(2184, d + "(GUID1=" + e.rec.trim("GUID1") + ",GUID2=" + e.rec.trim("GUID2") + ")");
  } else if (v != "1" && v != "2" && v != "3") {
    e.add(2182, d);
  } else if (v != "3" && rc::FCALAGE(e.rec.date("DATE"), e.rec.date("DATE_POST")) < 18) {
    // Only categories "1" and "2" get this far, and they require an age of 18 at DATE_POST.
    // Category "3" has no age limit.
    e.add(2183, d);
  }
}

}  // namespace

// Each step takes its own value, so a fault in one does not stop the next. The order of the calls
// is the order in which the reports appear.
void PCHNAT_ADD(CheckEnv& e) {
  const Values v = readValues(e.rec.trim("NAT_ADD"));
  groupCovid(e, v.groupCovid);
  shrm(e, v.shrm);
  crime(e, v.crime);
  pscat(e, v.pscat);
  drugModes(e, v.drugMode);
  dispSogl(e, v.dispSogl);
  cntSl(e, v.cntSl);
  svocat(e, v.svocat);
}

RVMO_CHECK_FAMILY(natadd)
RVMO_REGISTER_CHECK(PCHNAT_ADD, [](CheckEnv& e, const Args&) {
  // The outcome is what the steps add to the environment, so the registered check returns an empty
  // value.
  PCHNAT_ADD(e);
  return Value();
});

}  // namespace chk
