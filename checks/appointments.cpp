// checks/appointments.cpp: the appointments after an examination, item by item, the appointments
// missing where the health group needs them, the search of the examination's components, and
// their registration.
#include "checks/appointments.hpp"

#include <set>
#include <vector>

#include "checks/molinks.hpp"
#include "checks/recfields.hpp"
#include "checks/tags.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"
#include "startup/lookups.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using plat::db::WorkArea;

namespace {

std::string S(std::string_view v) { return std::string(v); }
bool has(std::string_view text, std::string_view token) { return plat::at(token, text) != 0; }

bool dispensaryRecord(const CheckEnv& e) {
  return e.rcx.NVID == 1 && e.rec.inum("DISP_TYP") != 0;
}
// Health group above "2" with a result other than the second-stage referrals (and, from case
// month 202406, other than 79), results stored without their hundreds.
bool groupNeedsAppointments(const CheckEnv& e, const std::string& month, bool without79) {
  // The comparison is between texts: "3" and anything longer that starts with 3 pass, while "1",
  // "2" and a blank group fail. The trailing blanks are cut first because "2 " would otherwise
  // sort above "2" and count as a higher group.
  const std::string gz = plat::rtrim(e.rec.text("GZ"));
  const int rslt = e.rec.inum("RSLT");
  if (!(gz > "2") || rslt == 57 || rslt == 58) return false;
  // Months are YYYYMM texts, so text order is calendar order. With `without79` set, result 79
  // still needs appointments in 202405 and no longer does in 202406.
  return !(without79 && month >= "202406" && rslt == 79);
}

// One sub-item NAME=VALUE of an item.
struct SubItem {
  std::string name, value;
};

// One item of the list, read as far as its form allows.
struct Item {
  std::string text;
  std::string n, r;           // number and kind texts
  // Stays 0 until NazCheck::item has accepted the kind text, so no rule by kind matches before
  // that.
  int kind = 0;
  std::vector<SubItem> subs;  // after the second "~"
  // A sub-item written without a value still counts as present here; its empty value is left for
  // the rule of that sub-item to judge.
  bool hasSub(std::string_view name) const {
    for (const auto& s : subs)
      if (s.name == name) return true;
    return false;
  }
  // The first sub-item of that name wins. An empty result means either that the name is absent or
  // that its value is empty.
  std::string sub(std::string_view name) const {
    for (const auto& s : subs)
      if (s.name == name) return s.value;
    return {};
  }
};

// "N=*~R=*": begins with "N=" and holds "~R=" after it.
bool matchesPattern(const std::string& it) {
  return it.compare(0, 2, "N=") == 0 && it.find("~R=", 2) != std::string::npos;
}

// Call it only for text that matchesPattern accepted, since the "~R=" found there is taken for
// granted here. "N=2~R=4~PMP=97" has "~R=" at 3 and the next "~" at 7, which gives n "2", r "4"
// and the sub-item PMP with value "97". Number and kind stay raw texts; NazCheck::item validates
// them.
Item readItem(const std::string& it, const std::string& rm) {
  Item x;
  x.text = it;
  const size_t r = it.find("~R=", 2);
  x.n = it.substr(2, r - 2);
  const size_t rEnd = it.find('~', r + 3);
  x.r = it.substr(r + 3, rEnd == std::string::npos ? std::string::npos : rEnd - r - 3);
  // Nothing follows the kind, so the item has no sub-items; required() decides whether that is
  // acceptable.
  if (rEnd == std::string::npos) return x;
  const char sep = rm >= "202203" ? '~' : '_';
  std::string rest = it.substr(rEnd + 1);
  for (const auto& piece : plat::tokens(rest, std::string(1, sep))) {
    const size_t eq = piece.find('=');
    // A piece without "=" is kept as a name with an empty value, so it still reaches
    // NazCheck::subItem instead of vanishing unnoticed.
    if (eq == std::string::npos)
      x.subs.push_back({piece, ""});
    else
      x.subs.push_back({piece.substr(0, eq), piece.substr(eq + 1)});
  }
  return x;
}

// A code of up to three digits as a number, -1 otherwise.
int code3(const std::string& v) {
  // The length and digit tests come before the conversion, so std::stoi never meets an empty,
  // non-numeric or overflowing text. "097" gives 97, "1234" gives -1. Callers test for a negative
  // result before they pass the code to a look-up.
  if (v.empty() || v.size() > 3 || !rc::DIGNAME(v)) return -1;
  return std::stoi(v);
}

// Whether a classifier is open in the run's workspace (a look-up in a closed one finds nothing).
bool isOpen(const CheckEnv& e, const char* alias) { return e.ws.find(alias) != nullptr; }

// The MO register of the appointments and whether a code is one of its rows (any period).
struct Register {
  const char* alias;
  // A closed register answers false just as an unknown code does, so referralMo reports the code
  // as not found in both cases. The key found is compared with MCOD once more, so only the full
  // six-character code counts.
  bool holds(CheckEnv& e, const std::string& code) const {
    auto* t = e.ws.find(alias);
    if (!t || code.size() != 6) return false;
    plat::db::PositionGuard g(*t);
    t->setOrder(1);
    return t->seekKey(code, true) && !t->eof() && plat::rtrim(ftext(*t, "MCOD")) == code;
  }
};

// One object serves one record: item() is called for the items in their order, and each call
// overwrites `I_` and `x_`, which the private rules read. The rules therefore have a meaning only
// while item() is running.
class NazCheck {
 public:
  NazCheck(CheckEnv& e, const std::string& naz)
      : e_(e), rm_(e.rcx.CYEARMONTH), d_("(Naz='" + naz + "')") {}

  // Form errors are tested from the outside in: pattern, number, kind. The first one ends the
  // item, because the later rules depend on parts that could not be read. `k` is the item's
  // position in the list, counted from 1.
  void item(int k, const std::string& it) {
    I_ = S("назначение № "_cp) + std::to_string(k) + " '" + it + "' " + d_;
    if (!matchesPattern(it)) {
      bad(S("не соответствует шаблону"_cp) + " " + "\"N=*~R=*\"" + " (" + I_ + ")");
      return;
    }
    x_ = readItem(it, rm_);
    // The number is compared as text with the position, so "01" for the first item is refused, and
    // so is a gap or a repeated number in the list.
    if (!rc::DIGNAME(x_.n) || x_.n != std::to_string(k)) {
      bad(S("в поле NAZ_N в файле формата XML неверно указан номер по порядку '"_cp) + x_.n +
          "'; " + I_);
      return;
    }
    // The length test comes first: it refuses an empty kind before its first character is read,
    // and a longer one such as "10" that begins with a permitted digit.
    if (x_.r.size() != 1 || x_.r[0] < '1' || x_.r[0] > '6') {
      bad(S("в поле NAZ_R в файле формата XML неверно указан вид назначения '"_cp) + x_.r +
          S("' (д.б. значение от 1 до 6); "_cp) + I_);
      return;
    }
    x_.kind = x_.r[0] - '0';
    // The pair is stored before the sub-items are judged, so an item with missing or wrong
    // sub-items is still in the array, while one refused above is not.
    e_.rx.ANAZ_N_R.items().push_back(Value::array({Value(k), Value(x_.kind)}));
    required();
    for (const auto& s : x_.subs) subItem(s);
  }

 private:
  bool kindIs(std::initializer_list<int> ks) const {
    for (int k : ks)
      if (k == x_.kind) return true;
    return false;
  }
  bool onco() const { return e_.rec.inum("DS_ONK") == 1; }
  std::string dsOnk() const { return "Ds_Onk=" + fstr(e_.rec.area(), "DS_ONK") + "; "; }
  void bad(const std::string& text) { e_.add(1210, text); }
  void badI(const std::string& text) { bad(text + I_); }

  // 5: the sub-items the kind needs.
  void required() {
    // The first chain gives at most one message. From 202204 a missing IDDOKT hides a missing PMP
    // or PK: an item of kind 4 with neither gets only the IDDOKT message. The last branch, for
    // kinds 1 and 2, can therefore apply only before 202204.
    const std::string R = S("при указании в поле NAZ_R в файле формата XML "_cp);
    if (rm_ >= "202204" && !x_.hasSub("IDDOKT"))
      badI(S("в поле NAZ_IDDOKT необходимо указать код специальности мед.работника, выдавшего "
             "направление, в соответствии с V021; "_cp));
    else if (kindIs({4, 5}) && !x_.hasSub("PMP"))
      badI(R + S("кодов вида назначения 4 или 5 в поле NAZ_PMP необходимо указать код профиля МП "
                 "в соответствии с V002; "_cp));
    else if (kindIs({6}) && !x_.hasSub("PK"))
      badI(R + S("кода вида назначения 6 в поле NAZ_PK необходимо указать код профиля койки в "
                 "соответствии с V020; "_cp));
    else if (kindIs({1, 2}) && !x_.hasSub("IDDOKT"))
      badI(R + S("кодов вида назначения 1 или 2 в поле NAZ_IDDKT необходимо указать код "
                 "специальности мед.работника, выдавшего направление, в соответствии с V021; "_cp));
    // These tests stand apart from the chain above and from one another. An item of kind 3 with
    // DS_ONK=1 and no sub-items gets separate messages for V, USL, NAPRD and NAPRMO, besides the
    // one from the chain.
    if (kindIs({3})) {
      if (!x_.hasSub("V"))
        badI(R + S("кода вида назначения 3 в поле NAZ_V необходимо указать код метода "
                   "диагностического исследования; "_cp));
      if (onco() && !x_.hasSub("USL"))
        badI(R + S("кода вида назначения 3 и при подозрении на ЗНО (DS_ONK=1) в поле NAZ_USL "
                   "необходимо указать код медицинской услуги; "_cp));
    }
    // The same condition as in referralAllowed: the referral date and MO are demanded exactly
    // where they are permitted. Change the two together, or an item could be refused both with and
    // without them.
    if (kindIs({2, 3}) && onco()) {
      const std::string T = R + S("кодов вида назначения 2 или 3 и в случае подозрения на ЗНО "
                                  "(DS_ONK=1) в поле "_cp);
      if (!x_.hasSub("NAPRD"))
        badI(T + S("NAPR_DATE необходимо указать дату направления; "_cp));
      if (!x_.hasSub("NAPRMO"))
        badI(T + S("NAPR_MO необходимо указать код МО, куда оформлено направление; "_cp));
    }
  }

  // 6: one sub-item; the first rule that applies gives its message.
  void subItem(const SubItem& s) {
    const std::string& v = s.value;
    // The specialities of V021 and the profiles of V002 must be valid on this date; the other
    // look-ups in this method take no date.
    const Date look = e_.rx.DDATE_END;
    // From 202204 IDDOKT is accepted for every kind, in step with required(), which then demands
    // it for every kind. A closed V021 gives the same message as an unknown code.
    if (s.name == "IDDOKT") {
      if (rm_ < "202204" && !kindIs({1, 2}))
        badI(S("поле NAZ_IDDOKT (Специальность мед.работника, выдавш.напр.) в файле формата XML "
               "заполнятся, если в поле NAZ_R проставлены коды 1 или 2; "_cp));
      else if (code3(v) < 0 || !isOpen(e_, "V021") || !rc::FSEEKV021(code3(v), look))
        badI(S("код специальности врача '"_cp) + v +
             S("', указанный в поле NAZ_IDDOKT в файле формата XML, не найден или является "
               "недействующим на дату оказания МП в справочнике V021; "_cp));
    } else if (s.name == "V") {
      if (!kindIs({3}))
        badI(S("поле NAZ_V (Метод диагностического исследования) в файле формата XML заполнятся, "
               "если в поле NAZ_R проставлен код 3; "_cp));
      else if (!rc::FSEEKV029(v))
        badI(S("код метода диагностического исследования '"_cp) + v +
             S("', указанный в поле NAZ_V в файле формата XML, не соответствует классификатору "
               "V029; "_cp));
    } else if (s.name == "PMP") {
      if (!kindIs({4, 5}))
        badI(S("поле NAZ_PMP (профиль МП) в файле формата XML заполнятся, если в поле NAZ_R "
               "проставлены коды 4 или 5; "_cp));
      else if (code3(v) < 0 || !isOpen(e_, "V002") || !rc::FSEEKV002(code3(v), look))
        badI(S("код профиля МП '"_cp) + v +
             S("', указанный в поле NAZ_PMP в файле формата XML, не найден или является "
               "недействующим на дату оказания МП в справочнике V002; "_cp));
    } else if (s.name == "PK") {
      bedProfile(v);
    } else if (s.name == "USL") {
      if (!kindIs({3}))
        badI(S("поле NAZ_USL (Медицинская услуга (код), указанная в направлении) в файле формата "
               "XML заполнятся, если в поле NAZ_R проставлен код 3; "_cp));
      else if (!onco())
        badI(S("поле NAZ_USL (Медицинская услуга (код), указанная в направлении) в файле формата "
               "XML заполнятся только при направлении на обследование в случае подозрения на ЗНО "
               "(DS_ONK=1); "_cp) + dsOnk());
      else if (!isOpen(e_, "V001") || !rc::FSEEKV001(v))
        badI(S("код медицинской услуги '"_cp) + v +
             S("', указанный в поле NAZ_USL в файле формата XML, не найден в справочнике V001; "_cp));
    } else if (s.name == "NAPRD") {
      referralDate(v);
    } else if (s.name == "NAPRMO") {
      referralMo(v);
    } else if (rm_ >= "202204") {
      // A name that none of the branches knows is reported with the bare item text from 202204;
      // before that month it is passed over in silence.
      bad(I_);
    }
  }

  void bedProfile(const std::string& v) {
    if (!kindIs({6})) {
      badI(S("поле NAZ_PK (профиль койки) в файле формата XML заполнятся, если в поле NAZ_R "
             "проставлен код 6; "_cp));
      return;
    }
    // The key is three characters wide and padded on the left, so "30" is sought as " 30"; a
    // longer value is not sought at all and counts as not found. A row that is found must also
    // have a profile from 30 to 33, otherwise 1510 is given: 31 passes, 34 does not.
    bool found = false;
    double profile = 0;
    std::string name;
    if (v.size() <= 3)
      found = withRow(e_, "V020", plat::padl(v, 3), [&](WorkArea& t) {
        profile = fnum(t, "IDK_PR");
        name = plat::rtrim(ftext(t, "K_PRNAME"));
      });
    if (!found)
      badI(S("код профиля койки '"_cp) + v +
           S("', указанный в поле NAZ_PK в файле формата XML, не найден в справочнике V020; "_cp));
    else if (profile < 30 || profile > 33)
      e_.add(1510, "(NAZ_PK=" + v + " '" + name + "'); " + I_);
  }

  const std::string P_DATE = S("поле NAPR_DATE (Дата направлении) в файле формата XML "_cp);
  const std::string P_MO = S("поле NAPR_MO (Код МО, куда оформлено направление) в файле формата XML "_cp);

  // Kinds 2 and 3 of a suspected malignancy only: the common rules of NAPRD and NAPRMO.
  bool referralAllowed(const std::string& P) {
    // The message is added here, so a caller that gets false just returns. The kind is judged
    // before the suspicion, and only one of the two messages is given.
    if (!kindIs({2, 3})) {
      badI(P + S("заполнятся, если в поле NAZ_R проставлены коды 2 или 3; "_cp));
      return false;
    }
    if (!onco()) {
      badI(P + S("заполнятся только при направлении на обследование в случае подозрения на ЗНО "
                 "(DS_ONK=1); "_cp) + dsOnk());
      return false;
    }
    return true;
  }

  void referralDate(const std::string& v) {
    if (!referralAllowed(P_DATE)) return;
    // A date needs the MO it refers to. Without one the value of the date is not examined, so its
    // format and its order against the end date go unreported.
    if (!x_.hasSub("NAPRMO")) {
      badI(P_DATE + S("заполнятся при указании кода МО, куда оформлено направление, (поле "
                      "NARR_MO); "_cp));
      return;
    }
    // An empty date stands for a value that could not be read as one. A referral on the end date
    // itself is accepted, only a later one gives 1511, and without an end date there is nothing to
    // compare.
    const Date d = DEFDATEXML(v);
    if (d.empty())
      badI(P_DATE + S("д.б. заполнено в формате ГГГГ-ММ-ДД"_cp));
    else if (!e_.rx.DDATE_END.empty() && d > e_.rx.DDATE_END)
      e_.add(1511, "(NAPR_DATE=" + v + "), " + I_);
  }

  void referralMo(const std::string& v) {
    if (!referralAllowed(P_MO)) return;
    // The receive month picks the register for both the presence and the validity test below:
    // 202210 still uses F003, 202211 uses F032.
    const Register reg{rm_ >= "202211" ? "F032" : "F003"};
    // The record's own MO in the form of the register codes: the region followed by COD_LPU padded
    // to four digits. With region "12", COD_LPU 37 gives "120037".
    const std::string own =
        su::homeRegion() + plat::padl(std::to_string(e_.rec.inum("COD_LPU")), 4, '0');
    // Only kind 2 must name another MO. An unset home region switches the test off, because the
    // own code would then lack its region part.
    if (x_.kind == 2 && !su::homeRegion().empty() && v == own) {
      e_.add(1512, "(NAZ_R=" + x_.r + ", NAPR_MO=" + v + "), " + I_);
      return;
    }
    if (!reg.holds(e_, v)) {
      badI(S("код МО, куда оформлено направление, указанный в поле NAPR_MO в файле формата XML "
             "не найдено в справочнике "_cp) + reg.alias + ".DBF; ");
      return;
    }
    // Validity is judged on the referral date. If NAPRD gives no date, this test is skipped, as
    // the date has its own messages in required() and referralDate.
    const Date d = DEFDATEXML(x_.sub("NAPRD"));
    if (!d.empty() && !rc::FSEEKF003(v, d, reg.alias))
      badI(S("в "_cp) + P_MO + S("указан код недействующей на дату направления МО в соответствии "
                                 "со справочником "_cp) + reg.alias + "; ");
  }

  CheckEnv& e_;
  std::string rm_, d_, I_;
  Item x_;
};

// The order of the work copy whose key begins with GUID2, 0 when none.
int guid2Order(const WorkArea& a) {
  // Orders are numbered from 1, which leaves 0 free for "none". Only the first five characters are
  // compared, regardless of case, so a compound key that starts with GUID2 serves as well.
  for (int n = 1; n <= a.orderCount(); ++n)
    if (plat::left(plat::text::upper(a.orderKey(n)), 5) == "GUID2") return n;
  return 0;
}

}  // namespace

int FSEEKNAZ(CheckEnv& e) {
  const std::string guid2 = e.rec.text("GUID2");
  // Without this exit all records with a blank GUID2 would be taken for one examination.
  if (plat::isBlank(guid2)) return 0;
  const long self = e.rec.recno();
  struct Other {
    int spec, pOtk;
    bool filled;
  };
  // The scan only copies what is needed; the components are judged after withOthers has returned,
  // so the speciality look-ups do not run in the middle of the scan.
  std::vector<Other> others;
  e.rec.withOthers([&](WorkArea& src) {
    auto visit = [&] {
      // The record being checked is not its own companion, and deleted rows do not count.
      if (long(src.recNo()) == self || src.deleted()) return;
      others.push_back({fint(src, "COD_SPEC"), fint(src, "P_OTK"),
                        !plat::isBlank(ftext(src, "NAZ"))});
    };
    // With a GUID2 order the group's rows lie together, so the loop may stop at the first
    // different value. Without one the rows can be anywhere, and the whole table is read in
    // natural order.
    if (const int n = guid2Order(src)) {
      src.setOrder(n);
      src.seekKey(guid2, true);
      for (; !src.eof() && ftext(src, "GUID2") == guid2; src.skip(1)) visit();
    } else {
      src.setOrder(0);
      for (src.goTop(); !src.eof(); src.skip(1))
        if (ftext(src, "GUID2") == guid2) visit();
    }
  });
  bool any = false;
  for (const auto& o : others) {
    // Refused components and those whose speciality carries the mark neither count as filled nor
    // as missing. If every other record is skipped here, the result is 0.
    if (o.pOtk != 0 || has(rc::FSEEKDOC(o.spec), "{DETAIL=2}")) continue;
    // One filled component settles the answer. An empty one followed by a filled one gives 2; two
    // empty ones give 1.
    if (o.filled) return 2;
    any = true;
  }
  return any ? 1 : 0;
}

void PCHNAZ(CheckEnv& e, const std::string& month) {
  auto& r = e.rec;
  if (!r.has("NAZ")) return;
  if (!plat::isBlank(r.text("NAZ"))) {
    const bool disp = dispensaryRecord(e);
    const int detail = r.inum("DETAIL");
    // From 202207 the right to hold appointments depends on DETAIL and P_OTK and no longer on the
    // health group. A record that is not a dispensary one never has it.
    const bool applies =
        disp && (month >= "202207" ? (detail == 1 || detail == 4) && r.inum("P_OTK") == 0
                                   : groupNeedsAppointments(e, month, false));
    if (!applies) {
      const std::string d = "(Naz='" + r.trim("NAZ") + "')";
      if (month >= "202207") {
        e.add(1896, d);
        return;
      }
      std::string tail;
      // The reason is added only when the record's speciality is the examination's own one; group
      // and result explain the refusal there. Other records get the code with the bare field text.
      if (disp && r.num("COD_SPEC") == r.num("DISP_SPEC")) {
        const std::string gz = plat::rtrim(r.text("GZ"));
        const int rslt = r.inum("RSLT");
        if (gz == "1" || gz == "2")
          tail = S(" (гр.зд. "_cp) + gz + ")";
        else if (rslt == 57 || rslt == 58)
          tail = S(" (направлен на II этап)"_cp);
      }
      e.add(1209, d + tail);
      return;
    }
    // The items are split once and numbered from 1 for the position test, while the check also
    // gets the whole field so that each message can quote it.
    const std::vector<std::string> items = rc::FSTR2MAS("NAZ", 1);
    NazCheck check(e, r.trim("NAZ"));
    for (size_t k = 0; k < items.size(); ++k) check.item(int(k + 1), items[k]);
    return;
  }
  // From here on `NAZ` is blank, and the question is whether it should have been filled.
  if (!dispensaryRecord(e)) return;
  const std::string result = "(" + FDEFRSLT(e) + " (V009))";
  if (month >= "202207") {
    const int detail = r.inum("DETAIL");
    // A suspected malignancy comes first and hides the health-group rule. That rule reports only
    // when FSEEKNAZ gives 1: with 2 the appointments stand on another component, with 0 there is
    // no component to hold them.
    if ((detail == 1 || detail == 4) && r.inum("DS_ONK") == 1)
      e.add(1897, "(DS_ONK=1)");
    else if (groupNeedsAppointments(e, month, true) && FSEEKNAZ(e) == 1)
      e.add(month >= "202406" ? 2131 : 1898, result);
  } else if (groupNeedsAppointments(e, month, false)) {
    // Before 202207 the other components are not consulted. The message carries the result only on
    // the record of the examination's own speciality.
    e.add(1708, r.num("COD_SPEC") == r.num("DISP_SPEC") ? " " + result : std::string());
  }
}

// ---- registration ------------------------------------------------------------------------------------

RVMO_CHECK_FAMILY(appointments)

RVMO_REGISTER_CHECK(PCHNAZ, [](CheckEnv& e, const Args& a) {
  // Without an argument the month is empty and sorts before every threshold, so the oldest rules
  // apply.
  PCHNAZ(e, a.empty() ? std::string() : a[0].text());
  return Value();
});
RVMO_REGISTER_CHECK(FSEEKNAZ, [](CheckEnv& e, const Args&) { return Value(FSEEKNAZ(e)); });

}  // namespace chk
