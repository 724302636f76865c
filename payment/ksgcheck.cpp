// payment/ksgcheck.cpp: PCHMODEL_ID, PCHKPG_KSG with its rules for KSG beds, dialysis services and
// other hospital records, FDEFPLT and FDIALBED.
#include "payment/ksgcheck.hpp"

#include <set>
#include <string>
#include <vector>

#include "checks/recfields.hpp"
#include "checks/stayslots.hpp"
#include "payment/grouper.hpp"
#include "payment/ksgref.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"

using namespace plat::text::literals;
using chk::fstr;
using chk::str;
using plat::Date;
using plat::Value;

namespace pay {

namespace {

using S = std::string;

// Plain substring test. Tokens given with their closing brace match one exact value, so "{EKO=1}"
// is not found in "{EKO=10}", while "{IVF=" matches whatever value follows.
bool holds(std::string_view text, std::string_view token) {
  return text.find(token) != std::string_view::npos;
}
Date ymd(int y, int m, int d = 1) { return Date::fromYmd(y, m, d); }
// The date of care the record set-up fixed.
Date dateOfCare(const chk::CheckEnv& e) { return e.rx.DDATE_END; }
// Both end days belong to the period: 2022-07-01 and 2022-12-31 are inside.
bool dialysisServicesRule(const Date& d) { return d >= ymd(2022, 7, 1) && d <= ymd(2022, 12, 31); }

// A field's value as its trimmed text at the field's width and decimals.
S fieldText(chk::CheckEnv& e, const char* field) { return plat::alltrim(fstr(e.rec.area(), field)); }
// A number as the field would hold it, as trimmed text.
S asField(chk::CheckEnv& e, const char* field, double v) {
  const plat::db::WorkArea& a = e.rec.area();
  const int pos = a.fieldPos(field);
  const int width = pos > 0 ? a.field(pos).width : 10, dec = pos > 0 ? a.field(pos).dec : 0;
  return plat::alltrim(str(v, width, dec));
}

// The caption of a group as the record's header shows it; "" for none.
S caption(chk::CheckEnv& e, int ksg) {
  if (ksg <= 0) return {};
  return rc::FSEEKKSG2(e.rec.text("PURPOSE"), ksg, dateOfCare(e), 3).text();
}

// ": KPG=" + KPG + ", KSG=" + KSG.
S statedDetail(chk::CheckEnv& e) { return ": KPG=" + fstr(e.rec.area(), "KPG") + ", KSG=" + fstr(e.rec.area(), "KSG"); }

// Rules a to c of a KSG bed: the speciality's in-vitro stage, voice and geriatric groups. True when
// one of them gave its code.
bool specialityGroupRules(chk::CheckEnv& e, const S& groupParam) {
  const S& spec = e.rx.CPARAM_EX;
  const Date date = dateOfCare(e);
  if (holds(spec, "{EKO=1}") && holds(spec, "{IVF=")) {
    const Value n = rc::FVALPARAM(spec, "{IVF", "}");
    // A stage that does not come back as text counts as 0 and is still tested against the group's
    // ranges.
    const double stage = n.isText() ? std::atof(n.text().c_str()) : 0;
    bool inGroup = false;
    if (holds(groupParam, "{EKO=1}") && holds(groupParam, "{IVF=")) {
      const Value ranges = rc::FVALPARAM(groupParam, "{IVF", "}");
      // The group's value is a list of stages or ranges, so it is expanded and searched rather
      // than compared as one number.
      inGroup = ranges.isText() && rc::fillHolds(rc::FFILLMAS(ranges.text(), "N"), Value(stage));
    }
    if (!inGroup) {
      e.add(1656, "(" + caption(e, rc::FSEEKKSG4(2, "{IVF", "}", Value(stage), "N", date)) + ")");
      return true;
    }
  }
  if (holds(spec, "{VOICE=1}") && !holds(groupParam, "{VOICE=1}")) {
    e.add(824, "(" + caption(e, rc::FSEEKKSG3(20, "{VOICE=1}", date)) + ")");
    return true;
  }
  if (holds(spec, "{GERIATR=1}") && !holds(groupParam, "{GERIATR=1}")) {
    e.add(1072, "(" + caption(e, rc::FSEEKKSG3(38, "{GERIATR=1}", date)) + ")");
    return true;
  }
  return false;
}

// The KSG-bed rows of the stay summary.
std::vector<Value> ksgBeds(const chk::CheckEnv& e) {
  const Value& h = e.rx.AHISTORY;
  if (!h.isArray() || h.items().size() < size_t(chk::stay::kHistKsgBeds)) return {};
  const Value& rows = h.items()[chk::stay::kHistKsgBeds - 1];
  return rows.isArray() ? rows.items() : std::vector<Value>{};
}
// Slots count from 1. The result refers into the row, or to one static empty value when the row is
// too short, so it must not outlive the row.
const Value& slot(const Value& row, int n) {
  static const Value nil;
  return row.isArray() && row.items().size() >= size_t(n) ? row.items()[size_t(n) - 1] : nil;
}

// A stay of several KSG beds whose record states "ds25.001": every bed of another group is named.
void singleGroupStay(chk::CheckEnv& e) {
  const std::vector<Value> beds = ksgBeds(e);
  if (beds.size() < 2) return;
  S number = e.rx.CKSG_NUM2;
  // The number fixed earlier in the record's context is preferred; the classifier is asked only
  // when that is empty.
  if (number.empty())
    number = plat::rtrim(rc::FSEEKKSG2(e.rec.text("PURPOSE"), e.rec.inum("KSG"), dateOfCare(e), 7).text());
  if (number != "ds25.001") return;
  const int own = e.rec.inum("KSG");
  for (const Value& b : beds) {
    const int group = int(slot(b, chk::stay::kKsgGroup).number());
    // Beds of the record's own group are fine. If the record states 300 and the beds hold 300, 310
    // and 310, two entries with code 859 are added, one for each differing bed.
    if (group == own) continue;
    e.add(859, S("на записи # "_cp) + std::to_string(long(slot(b, chk::stay::kKsgRecno).number())) + " " +
                   plat::rtrim(slot(b, chk::stay::kKsgGuid1).text()) + S(" КСГ"_cp) + caption(e, group));
  }
}

// A dialysis service of 2022-07 to 2022-12: its group must be one of the speciality's services.
void dialysisServiceGroup(chk::CheckEnv& e, const S& groupParam) {
  const Value list = rc::FVALPARAM(e.rx.CPARAM_EX, "{MEDUS", "}");
  std::vector<S> items;
  if (list.isText()) {
    S cur;
    // The added comma closes the last item, and blank items are dropped: "A, B,," gives "A" and
    // "B".
    for (char c : list.text() + ",") {
      if (c == ',') {
        if (!plat::alltrim(cur).empty()) items.push_back(plat::alltrim(cur));
        cur.clear();
      } else {
        cur += c;
      }
    }
  }
  const Value own = rc::FVALPARAM(groupParam, "{MEDUS", "}");
  bool listed = false;
  if (own.isText())
    for (const S& i : items) listed = listed || i == plat::alltrim(own.text());
  if (!listed) {
    S names;
    for (const S& i : items) {
      const int g = rc::FSEEKKSG4(99, "{MEDUS", "}", Value(i), "C", dateOfCare(e));
      // Services without a group are left out before the separator is added, so the message has no
      // empty alternatives.
      if (g <= 0) continue;
      if (!names.empty()) names += S(" или "_cp);
      names += caption(e, g);
    }
    e.add(1908, S("(д.б. КСГ"_cp) + names + ")");
    return;
  }
  e.rec.put("MYKSG", Value(e.rec.inum("KSG")));
  e.rec.put("MYKPG", Value(e.rec.inum("KPG")));
}

// What a record whose stated group is the grouper's states of the group's coefficients.
void statedCoefficients(chk::CheckEnv& e) {
  chk::Record& r = e.rec;
  const Date date = dateOfCare(e);
  const int mo = e.rcx.mo;
  const KsgGroup g = seekKsgGroup(r.text("PURPOSE"), r.inum("KSG"), date, closedTown(mo), mo);
  const S kz = fieldText(e, "KZ"), kzWant = asField(e, "KZ", g.kz);
  if (kz != kzWant) e.add(1223, "(KZ='" + kz + S("', д.б. '"_cp) + kzWant + "')");
  const S up = fieldText(e, "KOEF_UP"), upWant = asField(e, "KOEF_UP", g.koefUp);
  if (up != upWant) {
    // For receive month 202504, or care ending in April 2025 with USL_OK 1, a differing
    // coefficient is overwritten with the table's value instead of being reported.
    const bool april2025 = e.rcx.CYEARMONTH == "202504" ||
                           (date.year() == 2025 && date.month() == 4 && r.inum("USL_OK") == 1);
    if (april2025)
      r.put("KOEF_UP", Value(g.koefUp));
    else
      e.add(1229, "(Koef_Up='" + up + S("', д.б. '"_cp) + upWant + "')");
  }
  // Model 12 is the one expected from January 2024, so records of earlier models are not held to
  // K_ZP 1.
  if (r.inum("MODEL_ID") >= 12 && r.inum("K_ZP") != 1)
    e.add(2039, "(K_ZP='" + fieldText(e, "K_ZP") + S("', д.б. '1')"_cp));
  // The wage share is taken from the table without comparing it, and only where the record has the
  // field.
  if (r.has("DZP")) r.put("DZP", Value(g.dzp));
  if (holds(g.param, "{BED_REAN=1}") && r.inum("BED_REAN") == 0) e.add(1082, "(Bed_Rean=0)");
}

// Any other hospital record states no group and no group coefficients.
void noGroupStated(chk::CheckEnv& e) {
  chk::Record& r = e.rec;
  const bool nineMonths = dialysisServicesRule(dateOfCare(e));
  if (r.inum("KPG") != 0 || r.inum("KSG") != 0) {
    // The first condition that fits picks the code, so a record with HMP_ID filled gets 552 even
    // if OVER_BASE is filled too.
    const int code = r.inum("HMP_ID") != 0 || e.rx.LHMP ? 552
                     : r.inum("OVER_BASE") != 0          ? 565
                     : e.rx.LDIALSLUCH                   ? 1365
                                                         : 496;
    e.add(code, statedDetail(e));
  }
  // The code depends on the date of care: 1906 and 1907 from July to December 2022, 1224 and 1396
  // otherwise.
  if (r.num("KZ") != 0) e.add(nineMonths ? 1906 : 1224, "(KZ='" + fieldText(e, "KZ") + "')");
  if (r.num("KOEF_UP") != 0)
    e.add(nineMonths ? 1907 : 1396, "(Koef_Up='" + fieldText(e, "KOEF_UP") + "')");
}

}  // namespace

// The table runs from newest to oldest and the first start not after the date wins, so a new model
// must be added at the top. 2016-10-15 gives 4; 2016-09-30 and an empty date give 3.
int expectedKsgModel(const Date& d) {
  struct From {
    int y, m, model;
  };
  static const From table[] = {{2025, 1, 13}, {2024, 1, 12}, {2023, 1, 11}, {2022, 1, 10},
                               {2021, 1, 9},  {2020, 1, 8},  {2019, 1, 7},  {2018, 1, 6},
                               {2017, 1, 5},  {2016, 10, 4}};
  for (const From& f : table)
    if (!d.empty() && d >= ymd(f.y, f.m)) return f.model;
  return 3;
}

void PCHMODEL_ID(chk::CheckEnv& e) {
  if (!e.rx.LKSG && !e.rx.LDIALKSG) return;
  const int model = e.rec.inum("MODEL_ID");
  if (model == expectedKsgModel(dateOfCare(e))) return;
  const S detail = "(MODEL_ID=" + fstr(e.rec.area(), "MODEL_ID") + ")";
  e.add(1168, detail);
  // An outdated model gets a second code: for care in March 2025, where 13 is expected, model 12
  // gives 1168 alone and model 9 gives 1168 and 1921.
  if (model >= 1 && model <= 9) e.add(1921, detail);
}

void PCHKPG_KSG(chk::CheckEnv& e, int stayType) {
  chk::Record& r = e.rec;
  const int model = r.inum("MODEL_ID");
  // Models 1 to 9 leave before any group check, so none of the codes below can appear for them.
  if (model >= 1 && model <= 9) return;
  if (!e.rx.LKSG && !e.rx.LDIALKSG) {
    noGroupStated(e);
    return;
  }
  const int kpg = r.inum("KPG"), ksg = r.inum("KSG");
  const Date date = dateOfCare(e);
  // The tests go from coarse to fine, and each failure ends the check: both numbers filled, then
  // the pair known for the purpose and date, then the group compared with the expected one.
  if (kpg == 0 || ksg == 0) {
    e.add(564, statedDetail(e));
    return;
  }
  if (rc::FSEEKKSG(r.text("PURPOSE"), kpg, ksg, date).empty()) {
    e.add(497, statedDetail(e));
    return;
  }
  const S groupParam = rc::FSEEKKSG2(r.text("PURPOSE"), ksg, date, 6).text();
  if (e.rx.LKSG) {
    // The grouper is asked only if no speciality rule gave a code, so one wrong group is not
    // reported twice. An answer of -1 adds no error.
    if (!specialityGroupRules(e, groupParam)) {
      const int found = FKSG2020(e, stayType);
      if (found != -1 && found != ksg)
        e.add(629, ": KSG=" + fstr(r.area(), "KSG") + S(", д.б. "_cp) + caption(e, found));
    }
    singleGroupStay(e);
  } else {
    dialysisServiceGroup(e, groupParam);
  }
  // MYKSG was set by the grouper or by the dialysis check above, so this test has to stay after
  // both branches.
  if (r.inum("KSG") == r.inum("MYKSG")) statedCoefficients(e);
}

// Answers false when KSG_AR is not open or has no index. The guard puts the area back where it
// stood, so other users of the table are not disturbed.
bool FDEFPLT(chk::CheckEnv& e) {
  plat::db::WorkArea* a = e.ws.find("KSG_AR");
  if (!a || a->orderCount() < 1) return false;
  plat::db::PositionGuard g(*a);
  a->setOrder(1);
  const Date date = dateOfCare(e);
  auto regionOf = [&](const S& code) -> S {
    // The first region that holds the code on the date wins, so a code found under both T2 and T5
    // counts as T2.
    for (int n = 1; n <= 7; ++n) {
      const S region = "T" + std::to_string(n) + " ";
      if (plat::db::seekValidAt(*a, region + plat::padr(code, 7), date, {"DATE_BEG", "DATE_END"}).valid)
        return region;
    }
    return {};
  };
  std::set<S> regions;
  const S main = regionOf(e.rec.trim("COD_MKB"));
  // Without a region for the main diagnosis the secondary codes are not looked at.
  if (main.empty()) return false;
  regions.insert(main);
  const S more = e.rec.trim("COD_MKB1") + "_" + e.rec.trim("COD_MKB2");
  const std::vector<S> codes = rc::FSTR2MAS2(more);
  if (codes.empty()) return false;
  for (const S& c : codes) {
    const S r = regionOf(c);
    if (!r.empty()) regions.insert(r);
  }
  // The set keeps each region once: T2 with T2 is false, T2 with T5 is true, and T7 is enough even
  // if the secondary code has no region.
  return regions.count("T7 ") > 0 || regions.size() >= 2;
}

Value FDIALBED(chk::CheckEnv& e) {
  const S guid3 = e.rec.trim("GUID3");
  if (guid3.empty() || e.rec.area().orderCount() < 1) return Value();
  return e.rec.withOthers([&](plat::db::WorkArea& src) -> Value {
    src.setOrder(1);
    // The key is padded to 32 characters to match the width of the index.
    if (!src.seekKey(plat::padr(guid3, 32))) return Value();
    return Value::array({Value(chk::fdate(src, "DATE_BEG")), Value(chk::fdate(src, "DATE_END")),
                         Value(chk::fint(src, "COD_SPEC"))});
  });
}

RVMO_CHECK_FAMILY(ksgcheck)
RVMO_REGISTER_CHECK(PCHMODEL_ID, [](chk::CheckEnv& e, const chk::Args&) {
  PCHMODEL_ID(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHKPG_KSG, [](chk::CheckEnv& e, const chk::Args& a) {
  // An explicit argument overrides the stay type held in the record's context.
  PCHKPG_KSG(e, a.empty() ? e.rx.stayType : int(a[0].number()));
  return Value();
});
RVMO_REGISTER_CHECK(FDEFPLT, [](chk::CheckEnv& e, const chk::Args&) { return Value(FDEFPLT(e)); });
RVMO_REGISTER_CHECK(FDIALBED, [](chk::CheckEnv& e, const chk::Args&) { return FDIALBED(e); });

}  // namespace pay
