// checks/oncousl.cpp: the services blocks of a record's oncology services, their drugs and
// injections, and the reports of the test and drug rules, registered for step 38.
#include "checks/oncousl.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "checks/onco.hpp"
#include "checks/services.hpp"
#include "checks/tags.hpp"
#include "platform/db/lookup.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/round.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "startup/insurers.hpp"
#include "startup/lookups.hpp"
#include "startup/reftables.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using plat::db::WorkArea;

namespace {

std::string S(std::string_view v) { return std::string(v); }
std::string quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }
std::string str(double n, int width) { return plat::formatNumber(n, width, 0); }
// A text shorter than the prefix never matches, because `substr` just stops at its end.
bool begins(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool oneOf(const std::string& v, std::initializer_list<const char*> set) {
  for (const char* s : set)
    if (v == s) return true;
  return false;
}
// "202503" gives 1 March 2025. A text shorter than six characters gives an empty date, and
// anything after the sixth character is ignored.
Date monthStart(std::string_view ym) {
  return ym.size() >= 6 ? Date::stod(std::string(ym.substr(0, 6)) + "01") : Date();
}
// The comparison is made in upper case, so any letter case of the word counts as "no scheme". Both
// sides must be in code page 866, hence the `_cp` literal.
bool isNo(std::string_view scheme) { return plat::text::upper(scheme) == S("НЕТ"_cp); }

// ---- N021 and MGI -------------------------------------------------------------------------------

constexpr plat::db::ValidityFields kN021{"DATEBEG", "DATEEND"};

// The N021 keys are joined from fixed-width columns, so each part is padded before joining: 10 for
// the scheme, 6 for the drug, 25 for the additional number. Scheme "sh0012" with drug "123" gives
// "sh0012", four blanks, "123", three blanks; without the padding the drug would start in the
// wrong column and the seek would miss.
std::string sch(std::string_view c) { return plat::padr(c, 10); }
std::string drg(std::string_view r) { return plat::padr(r, 6); }
std::string ext(std::string_view x) { return plat::padr(x, 25); }

// A row of N021 on `order` for the key valid at the date.
bool n021Valid(CheckEnv& e, int order, const std::string& key, const Date& date) {
  WorkArea* t = e.ws.find("N021");
  // Without the table or without a date nothing counts as valid, so callers report the code as not
  // found instead of failing.
  if (!t || date.empty()) return false;
  return plat::db::lookupValidAt(*t, order, key, date, kN021).valid;
}

// Any N021 row of the drug, whatever its dates.
bool n021Listed(CheckEnv& e, const std::string& drug) {
  WorkArea* t = e.ws.find("N021");
  if (!t) return false;
  plat::db::PositionGuard g(*t);
  t->setOrder(2);
  // The field is compared again after the seek, so only a row of exactly this padded drug number
  // counts.
  return t->seekKey(drg(drug)) && t->get("ID_LEKP").text() == drg(drug);
}

// Rows of N021 on `order` whose key begins with `prefix`, valid at the date: f(row) for each.
template <class F>
void n021Rows(CheckEnv& e, int order, const std::string& prefix, const Date& date, F&& f) {
  WorkArea* t = e.ws.find("N021");
  if (!t) return;
  plat::db::PositionGuard g(*t);
  t->setOrder(order);
  for (t->seekKey(prefix, true); !t->eof(); t->skip()) {
    // Keys are in index order, so the first one that no longer begins with the prefix ends the
    // walk. Rows outside their dates are merely skipped, since a valid one may follow.
    if (t->currentKey(order).compare(0, prefix.size(), prefix) != 0) break;
    if (su::validOn(t->get("DATEBEG").date(), t->get("DATEEND").date(), date)) f(*t);
  }
}

// The AMGI rows of the record's schemes (receive months from 202503, CYM2).
plat::Value buildAmgi(CheckEnv& e) {
  // Row layout: {scheme, drug, diagnosis, ID_IGH, ID_R_I, reached, found}. Both flags start false;
  // `molecularTests` sets them while the drug blocks are read, and `PCHONK_USL` reports by them at
  // the end.
  plat::Array rows;
  WorkArea* mgi = e.ws.find("MGI");
  const Date date = e.rx.DDATE_END;
  const std::string mkb = plat::padr(e.rec.text("COD_MKB"), 7);
  // Two diagnosis keys of equal width: for "C50.1" the category key is "C50" with two blanks and
  // the full key is "C50.1". The blanks keep the category key from matching rows of its
  // subcategories.
  const std::string three = plat::padr(mkb.substr(0, 3), 5), five = mkb.substr(0, 5);
  for (const std::string& item : rc::FSTR2MAS2(e.rec.trim("CRIT_EX"))) {
    if (!begins(item, "sh") && !begins(item, "mt") && !begins(item, "gemop")) continue;
    // A longer item cannot be a scheme key, which is ten characters wide.
    if (item.size() > 10) continue;
    n021Rows(e, 1, sch(item), date, [&](WorkArea& n) {
      if (!mgi) return;
      // The drug stays untrimmed here because it forms the leading, fixed-width part of the MGI
      // key.
      const std::string drug = n.get("ID_LEKP").text();
      auto take = [&](const std::string& ds) {
        bool any = false;
        plat::db::PositionGuard g(*mgi);
        mgi->setOrder(1);
        const std::string key = drug + ds;
        for (mgi->seekKey(key, true); !mgi->eof(); mgi->skip()) {
          if (mgi->currentKey(1).compare(0, key.size(), key) != 0) break;
          if (!su::validOn(mgi->get("DATE_BEG").date(), mgi->get("DATE_END").date(), date))
            continue;
          any = true;
          // The drug is trimmed for the row because `SchemePairs::holds` later compares it with
          // REGNUM as written in the tag.
          rows.push_back(Value::array({Value(item), Value(plat::rtrim(drug)),
                                       Value(plat::rtrim(mgi->get("DS").text())),
                                       Value(mgi->get("ID_IGH").number()),
                                       Value(mgi->get("ID_R_I").number()), Value(false),
                                       Value(false)}));
        }
        return any;
      };
      // The full diagnosis is tried only when the category has no MGI row valid at the date, so
      // rows of both levels are not mixed for one drug.
      if (!take(three)) take(five);
    });
  }
  return Value::array(std::move(rows));
}

// ---- dates of a case ----------------------------------------------------------------------------

// On places 1 and 2 from `CYM2` 202205 both bounds are DATE_END (receive months from 202308) or
// VISIT_DATE (before), else DATE_BEG to DATE_END.
std::pair<Date, Date> injectionBounds(const CheckEnv& e) {
  const int place = e.rec.inum("PLACE");
  if (e.rx.CYM2 >= "202205" && (place == 1 || place == 2)) {
    // With both bounds equal, only an injection on that very day passes `PCHDATE_INJ`.
    const Date d = e.rec.date(e.rcx.CYEARMONTH >= "202308" ? "DATE_END" : "VISIT_DATE");
    return {d, d};
  }
  return {e.rec.date("DATE_BEG"), e.rec.date("DATE_END")};
}

std::string injDatePrefix() {
  return S("дата введения лек.препарата  д.б. не больше даты окончания лечения случая (даты "
           "посещения) и не меньше даты начала лечения случая (даты посещения) "_cp);
}

std::string dupDates(std::string_view drug) {
  return S("- дубль дат введения лекарственного препарата (Lek_Pr="_cp) + quoted(drug) + ")";
}

// ---- the scheme of a drug -----------------------------------------------------------------------

struct Age {
  int years = 0;
  // Set when the organisation and the diagnosis allow patients under 21 to be recorded without a
  // scheme.
  bool ruleX = false;
};

// The age at DATE_POST with the profile-18 exemption, and exception rule X.
Age schemeAge(CheckEnv& e, bool thirdMessage) {
  Age a;
  a.years = rc::FCALAGE(e.rec.date("DATE"), e.rec.date("DATE_POST"));
  const auto& rcx = e.rcx;
  const std::string& rm = rcx.CYEARMONTH;
  // In these months an organisation listed under AGEONCOK may treat patients of 18 to 20 as
  // children, provided the doctor's row in DOC has profile 18. The age is then set to 17, so
  // `schemeMessage` demands "НЕТ" just as it does for a real minor.
  if (!rcx.LMTR && a.years >= 18 && a.years <= 20 &&
      (rm == "202312" || (rcx.LFILE_KORR && rm == "202311")) &&
      su::exceptionValue("AGEONCOK", rcx.mo, monthStart(rm))) {
    int profile = 0;
    withRow(e, "DOC", str(e.rec.inum("COD_SPEC"), 4),
            [&](WorkArea& d) { profile = int(d.get("PRMP2").number()); });
    if (profile == 18) a.years = 17;
  }
  const std::string& cym2 = e.rx.CYM2;
  // The starting month depends on the caller. From 202402 the rule merely permits "НЕТ"; from
  // 202406 it also forbids a real scheme. Between the two, a patient of 19 under this rule may
  // have either. The rule also needs the organisation to be listed under AGEONCO and the diagnosis
  // parameter to hold the element {AGE_ONCO=18-20}.
  a.ruleX = cym2 >= (thirdMessage ? "202406" : "202402") && !rcx.LMTR && a.years < 21 &&
            su::exceptionValue("AGEONCO", rcx.mo, monthStart(cym2)) &&
            plat::at("{AGE_ONCO=18-20}", e.rx.CPARAM_EXMKB) > 0;
  return a;
}

std::string ruleXMessage(CheckEnv& e) {
  // Repeated organisation codes are dropped and the order of first appearance is kept, so the list
  // of names and the list of codes in the message run in parallel.
  std::vector<int> mos;
  for (int c : su::exceptionCodes("AGEONCO"))
    if (std::find(mos.begin(), mos.end(), c) == mos.end()) mos.push_back(c);
  std::string names, codes;
  for (int c : mos) {
    std::string name;
    // An organisation without a row in LPU is shown by its code, so the two lists stay equally
    // long.
    if (!withRow(e, "LPU", str(c, 4), [&](WorkArea& l) { name = plat::rtrim(l.get("NAME").text()); }))
      name = std::to_string(c);
    names += (names.empty() ? "" : ", ") + name;
    codes += (codes.empty() ? "" : ", ") + std::to_string(c);
  }
  return S("У пациентов в возрасте до 21 года при отдельных онкологических заболеваниях (в MKB.DBF "
           "в поле PARAM_EX есть элемент {AGE_ONCO=18-20}) в файлах перс.учета оказанной МП "
           "застрахованным в "_cp) +
         su::regionName() +
         S(" в медицинских организациях, оказывающих МП детям по профилю <детская онкология> "_cp) +
         names + " (COD_LPU=" + codes + S("), следует указывать значение \"НЕТ\""_cp);
}

// The first scheme message that applies, "" when none.
std::string schemeMessage(CheckEnv& e, const std::string& c, const std::string& kind) {
  // The tests run from age to table, and the first that fails gives the whole message. "НЕТ" is
  // settled by age and rule X alone and never reaches the KSG_CRI lookup.
  const bool no = isNo(c);
  const Age a = schemeAge(e, false);
  if (no && a.years >= 18 && !a.ruleX)
    return S("в поле можно указывать \"НЕТ\" только тогда, когда возраст пациента на дату начала "
             "лечения менее 18 лет "_cp);
  if (no) return {};
  if (a.years < 18)
    return S("если возраст пациента на дату начала лечения менее 18 лет, то в поле следует "
             "указывать \"НЕТ\""_cp);
  if (schemeAge(e, true).ruleX) return ruleXMessage(e);
  // Only the three-character category matters, compared as text: "C50.1" falls in group 1, "C91.0"
  // and "D45" in group 2. Padding first makes `substr` yield three characters even for a short
  // diagnosis.
  const std::string head = plat::padr(e.rec.text("COD_MKB"), 3).substr(0, 3);
  const int group = ((head >= "C00" && head <= "C80") || (head >= "C97" && head <= "D09")) ? 1 : 2;
  // Group 2 with kind "4" has no table requirement, so its scheme is accepted without a lookup.
  if (!(group == 1 || kind == "2")) return {};
  const int uslOk = e.rec.inum("USL_OK");
  std::optional<KsgCriRow> row;
  // For USL_OK 3 the schemes of conditions 1 and 2 are both tried, in that order, and the first
  // row found decides TYP. Other conditions look only under their own number.
  for (int u : uslOk == 3 ? std::vector<int>{1, 2} : std::vector<int>{uslOk}) {
    row = FSEEKKSG_CRI(u, c, e.rx.DDATE_END);
    if (row) break;
  }
  if (!row)
    return S("код не найден в справочнике KSG_CRI.DBF или является недействующим на дату "
             "оказания МП "_cp);
  const int typ = row->TYP;
  // The allowed TYP depends on kind and group together: C50 with a TYP 5 scheme is refused for
  // USL_TIP 2 but accepted for USL_TIP 4.
  if (kind == "2" && group == 1 && typ != 2)
    return S("при USL_TIP=2 (лек.терапия) и осн.диагнозе из диапазонов {C00-C80, C97, D00-D09} в "
             "поле следует указать код из справочника KSG_CRI.DBF (поле CODE) для TYP=2(sh) и "
             "указанных условий оказания МП (USL_OK) "_cp);
  if (kind == "2" && group == 2 && typ != 13 && typ != 15)
    return S("при USL_TIP=2 (лек.терапия) и осн.диагнозе из диапазонов {C81-C96, D45-D47} в поле "
             "следует указать код из справочника KSG_CRI.DBF (поле CODE) для TYP=13(gemop) или "
             "TYP=15(gem) и указанных условий оказания МП (USL_OK) "_cp);
  if (kind == "4" && group == 1 && typ != 2 && typ != 5)
    return S("при USL_TIP=4 (лек.терапия) и осн.диагнозе из диапазонов {C00-C80, C97, D00-D09} в "
             "поле следует указать код из справочника KSG_CRI.DBF (поле CODE) для TYP=2(sh) или "
             "TYP=5(mt) и указанных условий оказания МП (USL_OK) "_cp);
  return {};
}

// A gem scheme (of the "gem" kind, not "gemop").
bool gemScheme(const std::string& c) { return begins(c, "gem") && !begins(c, "gemop"); }
bool antitumourScheme(const std::string& c) { return begins(c, "sh") && c != "sh9003"; }

// Step 4 of a drug: the scheme and drug in N021; answers the pair flag.
bool schemeDrugTable(CheckEnv& e, const std::string& c, const std::string& r,
                     const std::string& x, const std::string& L) {
  const std::string& cym2 = e.rx.CYM2;
  const Date date = e.rx.DDATE_END;
  // The answer decides whether the drug is kept for its scheme by `Drugs::schemeDrug`. In months
  // before 202501 nothing is looked up here and the pair is kept as given.
  bool pair = true;
  // Tells whether the drug has a "gemop" row valid at the date, which makes a plain "gem" scheme
  // the wrong choice for it. Order 3 has the drug before the scheme, so the scheme's beginning can
  // serve as the end of the prefix.
  auto gemopRow = [&] {
    bool found = false;
    n021Rows(e, 3, drg(r) + "gemop", date, [&](WorkArea&) { found = true; });
    return found;
  };
  if (cym2 == "202501") {
    // In this month both table reports need a drug that N021 lists at all; a drug absent from it
    // passes without 2202 or 2203. From 202502 an absent drug gets 2216.
    const bool listed = n021Listed(e, r);
    if (gemScheme(c) && listed && gemopRow()) {
      e.add(2202, L);
      pair = false;
    }
    if (c != "sh9003" && listed && !n021Valid(e, 4, sch(c) + drg(r), date)) {
      e.add(2203, L);
      pair = false;
    }
    if (antitumourScheme(c)) {
      // Only the first failing step is reported: number missing, number not valid in N021 on its
      // own, then number not valid for this scheme. These codes leave the pair flag alone.
      if (x.empty())
        e.add(2204, L);
      else if (x.size() > 25 || !n021Valid(e, 6, ext(x), date))
        e.add(2206, L);
      else if (!n021Valid(e, 5, sch(c) + ext(x), date))
        e.add(2207, L);
    } else if (!x.empty() && !isNo(c)) {
      e.add(2205, L);
    }
  } else if (cym2 >= "202502") {
    if (gemScheme(c)) {
      pair = gemopRow();
      if (pair) e.add(2202, L);
    }
    if (c != "sh9003") {
      pair = n021Valid(e, 4, sch(c) + drg(r), date);
      if (!pair) e.add(2216, L);
    }
    if (antitumourScheme(c)) {
      // The exemption covers only a missing additional number. One that is given is still checked
      // against the scheme.
      const bool hmpExempt = e.rec.num("HMP_ID") != 0 && cym2 >= "202505";
      if (x.empty()) {
        if (!hmpExempt) e.add(2204, L);
      } else {
        // The length is tested before padding, so that an overlong number is not looked up as a
        // 25-character key.
        pair = x.size() <= 25 && n021Valid(e, 5, sch(c) + ext(x), date);
        if (!pair) e.add(2224, L);
      }
    } else if (!x.empty() && !isNo(c)) {
      e.add(2205, L);
    }
  }
  return pair;
}

// The scheme pairs of a services block: {scheme, drug} from CYM2 202503, schemes with their
// drugs before 202502.
struct SchemePairs {
  // `PCHLEK_PR` starts with both lists empty for each services block, so drugs of one block never
  // complete a scheme of another.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::pair<std::string, std::vector<std::string>>> schemes;
  bool holds(const std::string& c, const std::string& r) const {
    return std::find(pairs.begin(), pairs.end(), std::make_pair(c, r)) != pairs.end();
  }
};

}  // namespace

// ---- the injections ---------------------------------------------------------------------------------

void PCHDATE_INJ(CheckEnv& e, std::string_view drug, std::string_view) {
  const TagBlocks dates = readBlocks(drug, "DATE_INJ");
  const std::string L = "(Lek_Pr=" + quoted(drug) + ")";
  // Blocks that cannot be read as a whole give one report and no date checks. An empty block among
  // readable ones is reported alone and the rest are still checked.
  if (!dates.wellFormed()) {
    e.add(1323, L);
    return;
  }
  const auto [from, to] = injectionBounds(e);
  std::set<Date> seen;
  bool twice = false;
  for (const std::string& v : dates.values) {
    if (v.empty()) {
      e.add(1323, L);
      continue;
    }
    const Date d = xmlDate(v);
    const std::string tail = "(Date_Inj=" + quoted(v) + ")";
    if (d.empty()) {
      e.add(1324, tail);
    } else if (d < from || d > to) {
      e.add(1324, injDatePrefix() + tail);
    }
    // Dates outside the bounds count as duplicates too; unreadable ones do not. The flag defers
    // the report, so a drug gets it once, however many dates repeat.
    if (!d.empty() && !seen.insert(d).second) twice = true;
  }
  if (twice) e.add(1323, dupDates(drug));
}

void PCHINJ(CheckEnv& e, std::string_view drug, std::string_view scheme) {
  const std::string L = "(Lek_Pr=" + quoted(drug) + ")";
  const TagBlocks injections = readBlocks(drug, "INJ");
  if (!injections.wellFormed()) {
    e.add(2190, L);
    return;
  }
  // For these schemes every injection must carry all the amounts. For other schemes they may be
  // left out together, which is decided below once they are counted.
  const bool schemeFlag = antitumourScheme(std::string(scheme));
  const std::string P = schemeFlag ? S("Обязателен к заполнению для схем противоопухолевой "
                                       "лекарственной терапии (sh, кроме sh9003) "_cp)
                                   : std::string();
  // Unlike `PCHDATE_INJ`, the bounds here are the whole case from DATE_BEG to DATE_END, whatever
  // the place.
  const Date from = e.rec.date("DATE_BEG"), to = e.rec.date("DATE_END");
  std::set<Date> seen;
  bool twice = false;
  for (const std::string& j : injections.values) {
    if (j.empty()) {
      e.add(2190, L);
      continue;
    }
    const std::string I = "(Inj=" + quoted(j) + ")";
    const std::string dateText = tagValue(j, "DATE_INJ");
    if (dateText.empty()) {
      e.add(2191, I);
    } else {
      const Date d = xmlDate(dateText);
      const std::string tail = "(Date_Inj=" + quoted(dateText) + ") " + I;
      if (d.empty())
        e.add(2199, tail);
      else if (d < from || d > to)
        e.add(2199, injDatePrefix() + tail);
      if (!d.empty() && !seen.insert(d).second) twice = true;
    }
    // The order fixes the indexes used below: 0 KIZ_INJ, 1 KV_INJ, 2 RED_INJ, 3 S_INJ, 4 SIZ_INJ,
    // 5 SV_INJ. A name moved or inserted here shifts every later check.
    static const char* amounts[] = {"KIZ_INJ", "KV_INJ", "RED_INJ", "S_INJ", "SIZ_INJ", "SV_INJ"};
    std::string v[6];
    int given = 0;
    for (int i = 0; i < 6; ++i) {
      v[i] = tagValue(j, amounts[i]);
      if (!v[i].empty()) ++given;
    }
    // Outside the antitumour schemes it is all or nothing: no amounts ends the check, one to five
    // give a single 2190, and all six go through the same checks as for an antitumour scheme.
    if (!schemeFlag) {
      if (given == 0) continue;
      if (given < 6) {
        e.add(2190, I + " " + L);
        continue;
      }
    }
    // A missing amount reads as zero, so the zero tests below report absent and zero amounts
    // alike.
    auto number = [](const std::string& t) { return t.empty() ? 0.0 : plat::parseNumber(t); };
    const double kiz = number(v[0]), kv = number(v[1]), unit = number(v[3]);
    const double siz = number(v[4]), sv = number(v[5]);
    if (kiz == 0) e.add(2192, P + I);
    if (kv == 0) e.add(2193, P + I);
    // KIZ_INJ may not be below KV_INJ. The comparison waits until both are present, so a missing
    // amount gets only its own code.
    if (kiz != 0 && kv != 0 && kiz < kv) e.add(2208, I);
    if (v[2].empty())
      e.add(2194, I);
    else if (v[2] != "0" && v[2] != "1")
      e.add(2195, "(Red_Inj=" + quoted(v[2]) + ") " + I);
    // Sums are compared as whole hundredths, because a product of doubles rarely equals the
    // written amount exactly. With KIZ_INJ 3 and S_INJ 10.15, both the product and a SIZ_INJ of
    // 30.45 become 3045.
    auto cents = [](double x) { return std::llround(plat::text::FROUND_(x, 2) * 100); };
    // Without S_INJ the products cannot be tested, so only the presence of the two sums is
    // checked; otherwise each sum given would get a mismatch code as well.
    if (unit == 0) {
      e.add(2196, P + I);
      if (siz == 0) e.add(2197, P + I);
      if (sv == 0) e.add(2198, P + I);
      continue;
    }
    if (siz == 0)
      e.add(2197, P + I);
    else if (cents(siz) != cents(kiz * unit))
      e.add(2200, I);
    if (sv == 0)
      e.add(2198, P + I);
    else if (cents(sv) != cents(kv * unit))
      e.add(2201, I);
  }
  if (twice) e.add(1323, dupDates(drug));
}

// ---- the drugs of a services block ----------------------------------------------------------------

namespace {

// The shared locals of the drug checks of one services block.
struct Drugs {
  // `PCHLEK_PR` fills the members from here to `date` by position, so their order must match that
  // initialiser. The references and the view point at data of the caller and the context, so the
  // object must not outlive the call.
  CheckEnv& e;
  std::string U, kind, VU;
  std::string_view month;
  const std::string& cym2;
  const std::string& rm;
  Date date;
  int uslOk = 0;
  bool hmp = false, overBase12 = false;
  // Registration numbers found in N020 at the date, in the order of the drug blocks and with
  // repeats kept, which `duplicateNumbers` relies on.
  std::vector<std::string> valid{};
  SchemePairs pairs{};

  // One drug block: its registration number, its scheme, its injections.
  void drug(const std::string& D) {
    if (D.empty()) {
      e.add(1322, "(" + VU + ")");
      return;
    }
    const std::string L = "(Lek_Pr=" + quoted(D) + ")";
    std::string r = tagValue(D, "REGNUM");
    if (r.empty()) {
      e.add(1326, L);
    } else if (r.size() > 6 || !rc::FSEEKN020("N020", drg(r), "ID_LEKP", date)) {
      e.add(1390, L);
      // Emptying the number skips the scheme table step below, so a drug already refused by N020
      // does not collect N021 codes too.
      r.clear();
    } else {
      valid.push_back(r);
    }
    const std::string x = tagValue(D, "REGNUM_DOP");
    // Stays empty when USL_OK is outside 1 to 3, where CODE_SH is not read. The injection check
    // then treats the drug as not antitumour.
    std::string c;
    if (uslOk >= 1 && uslOk <= 3) {
      c = tagValue(D, "CODE_SH");
      if (c.empty()) {
        e.add(1393, L);
      } else {
        const std::string message = schemeMessage(e, c, kind);
        if (!message.empty()) {
          e.add(1391, message + "(CODE_SH=" + c + ") " + L);
        } else {
          // Reported here because the table step below is skipped for a drug without a valid
          // registration number, and because `schemeDrugTable` leaves "НЕТ" out of its own 2205
          // test.
          if (isNo(c) && !x.empty()) e.add(2205, L);
          if (!r.empty() && schemeDrugTable(e, c, r, x, L)) schemeDrug(c, r);
        }
      }
    }
    if (overBase12 && !begins(c, "sh"))
      e.add(2160, (c.empty() ? std::string() : "(CODE_SH=" + c + ") ") + L);
    // High-technology cases (nonzero HMP_ID) keep the plain dates in every month. Other cases must
    // give full INJ blocks from receive month 202501.
    if (hmp || rm < "202501") {
      if (hasTag(D, "DATE_INJ"))
        PCHDATE_INJ(e, D, month);
      else
        e.add(1329, L);
    } else if (hasTag(D, "INJ")) {
      PCHINJ(e, D, c);
    } else {
      e.add(2189, L);
    }
  }

  // A drug of its scheme kept: as a pair from 202503, in its scheme's list before 202502.
  void schemeDrug(const std::string& c, const std::string& r) {
    // The month 202502 falls in neither branch, so nothing is kept for it: the scheme report needs
    // the lists and the molecular tests need the pairs.
    if (cym2 >= "202503") {
      if (!pairs.holds(c, r)) pairs.pairs.emplace_back(c, r);
    } else if (cym2 < "202502") {
      auto it = std::find_if(pairs.schemes.begin(), pairs.schemes.end(),
                             [&](const auto& s) { return s.first == c; });
      if (it == pairs.schemes.end())
        pairs.schemes.emplace_back(c, std::vector<std::string>{r});
      else
        it->second.push_back(r);
    }
  }

  // Before 202502: a valid scheme with none of its drugs given.
  void schemesWithoutDrugs() {
    if (cym2 < "202502") {
      for (const auto& [c, list] : pairs.schemes) {
        // A scheme that N021 does not know at the date is passed over, so 1704 concerns only known
        // schemes.
        if (c.size() > 10 || !n021Valid(e, 1, sch(c), date)) continue;
        // One drug valid for the scheme is enough. Only when none is valid does the report list
        // all drugs kept for it, as in "RegNum={000123, 000456}".
        bool any = false;
        for (const std::string& r : list)
          if (n021Valid(e, 4, sch(c) + drg(r), date)) any = true;
        if (!any) {
          std::string joined;
          for (const std::string& r : list) joined += (joined.empty() ? "" : ", ") + r;
          e.add(1704, "(Code_Sh=" + c + ", RegNum={" + joined + "}, " + VU + ")");
        }
      }
    }
  }

  // A registration number given twice.
  void duplicateNumbers() {
    // Each number is looked for only among those after it, so it never matches itself. The first
    // repeat ends the search, giving one report per services block.
    for (size_t i = 0; i < valid.size(); ++i)
      if (std::find(valid.begin() + long(i) + 1, valid.end(), valid[i]) != valid.end()) {
        e.add(1322, S("- дубль рег.номеров лекарственных препаратов ("_cp) + VU + ")");
        break;
      }
  }

  // The test rules of the drugs given: the test done and its result.
  void testRules() {
    auto given = [this](const std::string& r) {
      return std::find(valid.begin(), valid.end(), r) != valid.end();
    };
    const plat::Array& tests = e.rx.AB_DIAG.items();
    const std::string mkb = e.rec.text("COD_MKB");
    if (cym2 >= "202406") {
      // From 202406 both flags are set here: the test flag when the required test was done for a
      // given drug, the drug flag when its result is the required one. A rule with only the first
      // is reported by `PCHONK_USL`.
      for (Value& row : e.rx.ATESTREGNUM.items()) {
        TestRule rule = ruleOf(row);
        // A rule whose test was already found is settled, so a second services block with the same
        // drug does not evaluate it again.
        if (rule.testFlag || !ruleMatches(rule, mkb)) continue;
        if (std::none_of(rule.drugs.begin(), rule.drugs.end(), given)) continue;
        for (const Value& t : tests) {
          const plat::Array& a = t.items();
          if (a[0].text() != rule.testCode || a[1].text() != rule.testType) continue;
          // The loop goes on after a match: when the same test appears twice, either block may
          // supply the required result.
          rule.testFlag = true;
          if (a[2].text() == rule.result) rule.drugFlag = true;
        }
        // `ruleOf` returns a copy, so the flags reach later blocks and the final report only by
        // writing the row back.
        row = toValue(rule);
      }
    } else if (cym2 >= "202402") {
      for (Value& row : e.rx.ATESTREGNUM.items()) {
        TestRule rule = ruleOf(row);
        // In 202402 to 202405 the direction is reversed: the test flag is already set from the
        // test blocks, and a given drug answers the rule.
        if (!rule.testFlag || rule.drugFlag) continue;
        if (std::none_of(rule.drugs.begin(), rule.drugs.end(), given)) continue;
        rule.drugFlag = true;
        row = toValue(rule);
        // A services block answers at most one open rule. The remaining ones wait for further
        // blocks.
        break;
      }
    }
  }

  // The scheme and drug pairs with a molecular test: reached, and the test's result found.
  void molecularTests() {
    const plat::Array& tests = e.rx.AB_DIAG.items();
    for (Value& row : e.rx.AMGI.items()) {
      plat::Array& a = row.items();
      // Needs the pairs that `schemeDrug` kept, so it must run after all drug blocks. A row
      // reached by an earlier services block is not looked at again.
      if (a[5].logical() || !pairs.holds(a[0].text(), a[1].text())) continue;
      a[5] = Value(true);
      for (const Value& t : tests) {
        const plat::Array& b = t.items();
        // Code and result are compared as numbers, so "07" in the test block matches an ID_IGH of
        // 7. Only tests of type "2" count.
        if (b[1].text() == "2" && plat::parseNumber(b[0].text()) == a[3].number() &&
            plat::parseNumber(b[2].text()) == a[4].number())
          a[6] = Value(true);
      }
    }
  }
};

}  // namespace

void PCHLEK_PR(CheckEnv& e, std::string_view block, std::string_view kindView, std::string_view month) {
  const std::string U(block), kind(kindView);
  const std::string VU = "Onk_Usl=" + quoted(U);
  const TagBlocks drugs = readBlocks(U, "LEK_PR");
  if (!drugs.wellFormed()) {
    e.add(1322, "(" + VU + ")");
    return;
  }
  // One object serves all drug blocks of this services block, since the checks after the loop need
  // the complete lists.
  Drugs d{e, U, kind, VU, month, e.rx.CYM2, e.rcx.CYEARMONTH, e.rx.DDATE_END};
  d.uslOk = e.rec.inum("USL_OK");
  d.hmp = e.rec.num("HMP_ID") != 0;
  d.overBase12 = e.rcx.NVID <= 2 && e.rec.inum("OVER_BASE") == 12;
  for (const std::string& D : drugs.values) d.drug(D);
  // After the drug blocks.
  d.schemesWithoutDrugs();
  d.duplicateNumbers();
  // Both remaining checks start from a valid drug. Without one the rule and AMGI flags stay as
  // they were, and `PCHONK_USL` reports from that state.
  if (d.valid.empty()) return;
  d.testRules();
  d.molecularTests();
}

// ---- the services blocks ----------------------------------------------------------------------------

namespace {

// One services block U: its kind of treatment and the tags that belong to other kinds.
void servicesBlock(CheckEnv& e, const std::string& U, std::string_view month, bool overBase12) {
  const std::string VU = "Onk_Usl=" + quoted(U);
  const std::string F = "Onk_Usl=" + quoted(e.rx.CONK_USL);
  const std::string t = rc::FCHTAG1("ONK_USL", U, "USL_TIP", 1, "N013", 1, "ID_TLECH", 1288, 1289);
  // Every later check depends on the kind of treatment, so without a usable one the block is left
  // after the codes of this tag.
  if (t.empty()) return;
  auto q = [&](const char* name, const std::string& v, const std::string& whole) {
    return "(" + std::string(name) + "=" + quoted(v) + ", " + whole + ")";
  };
  const std::string hir = tagValue(U, "HIR_TIP");
  // The tags below follow the same pattern: the kind that owns a tag has it checked against its
  // classifier, while any other kind may not fill it.
  if (t == "1")
    rc::FCHTAG1("ONK_USL", U, "HIR_TIP", 1, "N014", 1, "ID_THIR", 1290, 1291);
  else if (!hir.empty())
    e.add(1292, q("Hir_Tip", hir, VU));
  const std::string lekL = tagValue(U, "LEK_TIP_L"), lekV = tagValue(U, "LEK_TIP_V");
  if (t == "2") {
    rc::FCHTAG1("ONK_USL", U, "LEK_TIP_L", 1, "N015", 1, "ID_TLEK_L", 1296, 1297);
    rc::FCHTAG1("ONK_USL", U, "LEK_TIP_V", 1, "N016", 1, "ID_TLEK_V", 1298, 1299);
  } else {
    if (!lekL.empty()) e.add(1301, q("Lek_Tip_L", lekL, F));
    if (!lekV.empty()) e.add(1302, q("Lek_Tip_V", lekV, VU));
  }
  const std::string luch = tagValue(U, "LUCH_TIP");
  // Kind "4" counts as both radiation and drug treatment. It must therefore have LEK_PR and has
  // LUCH_TIP checked, yet a filled LEK_TIP_L or LEK_TIP_V is still reported, since those belong to
  // "2" alone.
  const bool radiation = t == "3" || t == "4";
  if (radiation)
    rc::FCHTAG1("ONK_USL", U, "LUCH_TIP", 1, "N017", 1, "ID_TLUCH", 1294, 1295);
  else if (!luch.empty())
    e.add(1293, q("Luch_Tip", luch, VU));
  const bool drugs = t == "2" || t == "4";
  const bool lekPr = hasTag(U, "LEK_PR");
  if (drugs && lekPr)
    PCHLEK_PR(e, U, t, month);
  else if (drugs)
    e.add(1328, "(" + VU + ")");
  else if (lekPr)
    e.add(1327, q("Lek_Pr", tagValue(U, "LEK_PR"), VU));
  if (overBase12 && !lekPr)
    e.add(2160, S("(не заполнен элемент LEK_PR, "_cp) + VU + ")");
  const std::string pptr = tagValue(U, "PPTR");
  // PPTR is optional: empty is accepted for every kind, and "1" is the one value allowed, for
  // kinds "2" and "4".
  if (!pptr.empty()) {
    if (!drugs)
      e.add(1394, q("Pptr", pptr, VU));
    else if (pptr != "1")
      e.add(1395, q("Pptr", pptr, VU));
  }
}

}  // namespace

void PCHONK_USL(CheckEnv& e, std::string_view month) {
  auto& x = e.rx;
  // Built before any services block is read, because `molecularTests` marks its rows. In earlier
  // months the empty array turns that step and the last loop into no-ops.
  x.AMGI = x.CYM2 >= "202503" ? buildAmgi(e) : Value::array();
  // The services text, the test blocks, the rule table and the reason of the case must already be
  // in the context, since this check only reads or marks them.
  const std::string& usl = x.CONK_USL;
  const std::string F = "Onk_Usl=" + quoted(usl);
  const std::string caseText = e.rec.trim("ONK_SL");
  const std::string mkb = e.rec.trim("COD_MKB");
  const bool overBase12 = e.rcx.NVID <= 2 && e.rec.inum("OVER_BASE") == 12;
  const int uslOk = e.rec.inum("USL_OK");
  bool blocks = false;
  // The branches exclude each other, so at most one presence code is given. The blocks are read
  // only when both the case text and the services text are there; with both empty and no OVER_BASE
  // demand nothing is reported.
  if (overBase12 && usl.empty()) {
    e.add(2160, S("(не указан элемент Onk_Usl)"_cp));
  } else if (caseText.empty() && !usl.empty()) {
    e.add(1359, "(Onk_Sl=" + quoted(caseText) + ", " + F + ")");
  } else if (!caseText.empty() && usl.empty() &&
             (e.rec.num("HMP_ID") != 0 ||
              ((uslOk == 1 || uslOk == 2) && oneOf(x.CDS1_T, {"", "0", "1", "2"})))) {
    e.add(1389, "(Onk_Sl=" + quoted(caseText) + ", " + F + ")");
  } else if (!usl.empty()) {
    blocks = true;
  }
  if (blocks) {
    const TagBlocks list = readBlocks(usl, "ONK_USL");
    if (!list.wellFormed()) {
      e.add(1300, "(" + F + ")");
      // Also suppresses the rule report below, whose flags depend on drugs that could not be read.
      blocks = false;
    } else {
      for (const std::string& U : list.values) {
        if (U.empty())
          e.add(1300, "(" + F + ")");
        else
          servicesBlock(e, U, month, overBase12);
      }
    }
  }
  if (blocks && x.CYM2 >= "202402") {
    for (const Value& row : x.ATESTREGNUM.items()) {
      const TestRule r = ruleOf(row);
      // What remains is a test without its counterpart: from 202406 the result differs from the
      // required one, before that no drug named by the rule was given.
      if (!r.testFlag || r.drugFlag) continue;
      // The message names the first drug of the rule, which need not be the one in the record.
      if (x.CYM2 >= "202406")
        e.add(2140, S("(проверка "_cp) + r.code + S(": для DS1="_cp) + mkb +
                        S(" при указании REGNUM="_cp) + r.drugs.at(0) +
                        S(" и эл-та B_Diag с DIAG_CODE="_cp) + r.testCode + ", DIAG_TIP=" +
                        r.testType + S(" DIAG_RSLT д.б. равен "_cp) + r.result + " (Onk_Sl=" +
                        quoted(caseText) + ", " + F + "))");
      else
        e.add(2042, r.listText + " " + r.detail + "(" + F + ")");
    }
  }
  // Runs even when no services block was read. All rows are then unreached, so each expected
  // scheme and drug pair gets 2226. A pair that was given but lacks the required test result gets
  // 2225 instead.
  for (const Value& row : x.AMGI.items()) {
    const plat::Array& a = row.items();
    if (!a[5].logical())
      e.add(2226, "(Crit_Ex=" + a[0].text() + "; MGI.DBF: Id_Lekp=" + a[1].text() +
                      ", DS=" + a[2].text() + ", Id_IGH=" + str(a[3].number(), 2) +
                      ", Id_R_I=" + str(a[4].number(), 3) + "; " + F + ")");
    else if (!a[6].logical())
      e.add(2225, S("(для REGNUM="_cp) + a[1].text() + S(" и DS1="_cp) + mkb +
                      S(" отсутствует B_Diag с DIAG_TIP=2, DIAG_CODE="_cp) + str(a[3].number(), 2) +
                      ", DIAG_RSLT=" + str(a[4].number(), 3) + " (Onk_Sl=\"" + caseText + "; " +
                      F + "))");
  }
}

RVMO_CHECK_FAMILY(oncousl)
RVMO_REGISTER_CHECK(PCHONK_USL, [](CheckEnv& e, const Args& a) {
  // The month is optional; a call without arguments passes an empty text.
  PCHONK_USL(e, a.empty() ? std::string() : a[0].text());
  return Value();
});

}  // namespace chk
