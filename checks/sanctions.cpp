// checks/sanctions.cpp: the removal field, the sanction and its type, the act's date and number,
// and their registration.
#include "checks/sanctions.hpp"

#include <vector>

#include "checks/person.hpp"
#include "checks/recfields.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "recvcore/classifiers.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;

RVMO_CHECK_FAMILY(sanctions)

namespace {

std::string S(std::string_view v) { return std::string(v); }
std::string fs(const CheckEnv& e, std::string_view field) { return fstr(e.rec.area(), field); }
constexpr std::string_view kForeignCare =
    "мед.помощь, оказанная застрахованным на терр.иных субъектов РФ, "_cp;

// The code of care over the volume (resubmission) in the receive month.
int resubmissionCode(const CheckEnv& e) { return e.rcx.CYEARMONTH < "202204" ? 212 : 273; }

// The first act of the record's paying insurer: {value, record number, label}.
struct FirstAct {
  Value value;
  long recno = 0;
  std::string label;
};
std::optional<FirstAct> firstAct(const CheckEnv& e, const Value& acts) {
  if (!acts.isArray()) return std::nullopt;
  // Both sides are compared as insurer numbers: the record's code goes through `FSMOFIN`, and the
  // first item of a row already holds such a number.
  const int insurer = rc::FSMOFIN(e.rec.text("COD_SMO"));
  for (const Value& a : acts.items()) {
    // Rows with fewer than four items are passed over, because the items at index 1 to 3 are read
    // without a further test.
    if (!a.isArray() || a.items().size() < 4) continue;
    const auto& v = a.items();
    if (int(v[0].number()) == insurer)
      return FirstAct{v[1], long(v[2].number()), plat::rtrim(v[3].text())};
  }
  return std::nullopt;
}

}  // namespace

void CHDELETED(CheckEnv& e, const std::string&) {
  auto& r = e.rec;
  const int del = r.inum("DELETED");
  const std::string shown = "(DELETED=" + fs(e, "DELETED") + ")";
  if (del != 0 && del != 3 && del != 5 && del != 7) {
    e.add(229, shown, "DELETED");
  } else if (del == 3 && e.rcx.LMTR) {
    // The line is put together before the fields are cleared, because it quotes their old values.
    // It names just those of the sanction and act fields that held something.
    std::string line = S("Очищено поле DELETED' (было DELETED="_cp) + std::to_string(del) + ")";
    const double sank = r.num("SANK"), sTip = r.num("S_TIP");
    const Date act = r.date("DATE_ACT");
    const std::string num = r.trim("NUM_ACT");
    if (sank != 0) line += S(", очищено поле SANK (было SANK="_cp) + fs(e, "SANK") + ")";
    if (sTip != 0) line += S(", очищено поле S_TIP (было S_TIP="_cp) + fs(e, "S_TIP") + ")";
    if (!act.empty()) line += S(", очищено поле Date_Act (было Date_Act="_cp) + act.dtoc() + ")";
    if (!plat::isBlank(num)) line += S(", очищено поле Num_Act (было Num_Act="_cp) + num + ")";
    r.put("DELETED", Value(0));
    // The work copy may lack these fields, so each is cleared only when present.
    if (r.has("SANK")) r.put("SANK", Value(0));
    if (r.has("S_TIP")) r.put("S_TIP", Value(0));
    if (r.has("DATE_ACT")) r.put("DATE_ACT", Value(Date()));
    if (r.has("NUM_ACT")) r.put("NUM_ACT", Value(std::string()));
    e.correction(line + ": " + S(kForeignCare) + S("принимается по факту"_cp));
  } else if (del == 5 && e.rcx.LMTR) {
    e.add(957, S(kForeignCare) + S("не подлежит снятию по МЭК (DELETED=5)"_cp), "DELETED");
  } else if (del == 7 && r.inum("DISP_TYP") == 0) {
    // The value 7 passes without an entry when `DISP_TYP` is filled.
    e.add(957,
          S("значение \"7\" можно указывать только на записях неоплачиваемых случаев "
            "диспансеризации/ мед.осмотров, начиная с июня 2017 года (DELETED=7)"_cp),
          "DELETED");
  }
}

void PCHSANK(CheckEnv& e) {
  auto& r = e.rec;
  const std::string& name = e.rcx.CFLD_SANK;
  // `R` is 212 for receive months before 202204 and 273 from then on, so the accepted sanction
  // changes with the month of the receive, not of the case.
  const int s = r.inum(name), del = r.inum("DELETED"), R = resubmissionCode(e);
  bool ok = false;
  // `DELETED` decides which sanctions fit. In 202203 a record with 3 may carry 212 or 274, while
  // 273 gives 517. Another value of `DELETED` leaves `ok` false and is reported too.
  switch (del) {
    case 0:
    case 7: ok = s == 0; break;
    case 3: ok = s == R || s == 274; break;
    case 5: ok = s != R && s != 274; break;
    default: break;
  }
  const std::string value = fs(e, name);
  if (!ok) {
    e.add(517, "(" + name + "=" + value + ", DELETED=" + str(del, 1) + ")", name);
    return;
  }
  // The classifier is asked only after the pair has passed, so a record gets 517 or 956 but not
  // both. The code must be valid on the first day of the receive month.
  if (del == 5 && !rc::FSEEKF014(s, e.rcx.firstDay)) e.add(956, "(" + name + "=" + value + ")", name);
}

void PCHS_TIP(CheckEnv& e) {
  auto& r = e.rec;
  const std::string& name = e.rcx.CFLD_S_TIP;
  const int p = r.inum(name), del = r.inum("DELETED");
  bool ok = false;
  // The values 0 and 7 need an empty type, 3 needs type 1, and 5 takes 0 as well as 1.
  switch (del) {
    case 0:
    case 7: ok = p == 0; break;
    case 3: ok = p == 1; break;
    case 5: ok = p <= 1; break;
    default: break;
  }
  if (!ok) e.add(1031, "(" + name + "=" + fs(e, name) + ", DELETED=" + str(del, 1) + ")", name);
}

void CHDATE_ACT(CheckEnv& e, const Date& end, const std::optional<std::string>& mode) {
  auto& r = e.rec;
  const Date act = r.date("DATE_ACT");
  const bool sanction = r.num("SANK") > 0;
  const std::string D = "(Date_Act=" + act.dtoc() + ")";
  if (!act.empty() && sanction) {
    const bool mode5 = mode && *mode == "5";
    // The act must be dated after `end` and no later than today: with `end` on the 31st, the 1st
    // of the next month is the earliest good date. Mode "5" lifts this limit, and the comparison
    // with the insurer's first act is then still made.
    if ((act <= end || act > e.rcx.today) && !mode5) {
      e.add(1350, D);
    } else if (r.inum("S_TIP") == 1) {
      // The record that holds the first act is left out by its number, so it is not compared with
      // itself. An insurer without a first act gives no entry.
      if (auto f = firstAct(e, e.rcx.ADATE_ACT1);
          f && f->recno != r.recno() && f->value.date() != act)
        e.add(1358, S("(на текущей записи Date_Act="_cp) + act.dtoc() + S(", на записи #"_cp) +
                        std::to_string(f->recno) + " " + f->label + " Date_Act=" +
                        f->value.date().dtoc() + ")");
    }
  } else if (!act.empty()) {
    e.add(1351, D);
  } else if (sanction) {
    e.add(1352);
  }
}

void CHNUM_ACT(CheckEnv& e) {
  auto& r = e.rec;
  const std::string n = r.trim("NUM_ACT");
  const bool sanction = r.num("SANK") > 0;
  const std::string D = "(Num_Act=" + n + ")";
  if (!n.empty() && sanction) {
    const int type = r.inum("S_TIP");
    // A sanction of type 0 has no act number of its own, and the field must then hold exactly "0".
    if (type == 0) {
      if (n != "0") e.add(1353, D);
    } else if (type == 1) {
      // The form of the number is tested first, and just a well-formed one is compared with the
      // insurer's first act, so a bad number gives 1354 alone.
      if (!CHSTRNUM(n, "-/")) {
        e.add(1354, D);
      } else if (auto f = firstAct(e, e.rcx.ANUM_ACT1);
                 f && f->recno != r.recno() && plat::rtrim(f->value.text()) != n) {
        e.add(1357, S("(на текущей записи Num_Act="_cp) + n + S(", на записи #"_cp) +
                        std::to_string(f->recno) + " " + f->label + " Num_Act=" +
                        plat::rtrim(f->value.text()) + ")");
      }
    }
  } else if (!n.empty()) {
    e.add(1355, D);
  } else if (sanction) {
    e.add(1356);
  }
}

RVMO_REGISTER_CHECK(CHDELETED, [](CheckEnv& e, const Args& a) {
  CHDELETED(e, a.empty() ? std::string() : a[0].text());
  return Value();
});
RVMO_REGISTER_CHECK(PCHSANK, [](CheckEnv& e, const Args&) {
  PCHSANK(e);
  return Value();
});
RVMO_REGISTER_CHECK(PCHS_TIP, [](CheckEnv& e, const Args&) {
  PCHS_TIP(e);
  return Value();
});
RVMO_REGISTER_CHECK(CHDATE_ACT, [](CheckEnv& e, const Args& a) {
  // Without an argument the last day of the receive month is taken. The mode stays absent unless
  // it comes as text, so a numeric 5 does not lift the date limit.
  const Date end = a.size() > 0 ? a[0].date() : e.rcx.lastDay;
  std::optional<std::string> mode;
  if (a.size() > 1 && a[1].isText()) mode = a[1].text();
  CHDATE_ACT(e, end, mode);
  return Value();
});
RVMO_REGISTER_CHECK(CHNUM_ACT, [](CheckEnv& e, const Args&) {
  CHNUM_ACT(e);
  return Value();
});

}  // namespace chk
