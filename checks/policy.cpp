// checks/policy.cpp: the unified policy number (check digit, encoded birth data, exceptions), the
// number required in inter-territorial mode, and the residence territory; their registration.
#include "checks/policy.hpp"

#include <cctype>

#include "checks/person.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Value;

namespace {

// The encoded parts have a fixed width, so 5 must become "05".
std::string two(int v) {
  std::string s = std::to_string(v % 100);
  return s.size() < 2 ? "0" + s : s;
}

// The holder's birth date and sex: the representative's when one is given.
struct Holder {
  plat::Date birth;
  int sex;
};
Holder holder(CheckEnv& e) {
  if (e.rx.LPREDST) return {e.rec.date("DATE_P"), e.rec.inum("SEX_P")};
  return {e.rec.date("DATE"), e.rec.inum("SEX")};
}

}  // namespace

// Positions 15, 13 and so on down to 1 are joined into one number and doubled as a whole; the even
// positions, also from the right, are put before it. The result is what the digit sum lacks to the
// next multiple of ten. For fourteen zeros and a final 7, 70000000 doubles to 140000000, the sum
// is 5 and the digit is 5.
std::string FUIPCALCKR(std::string_view number) {
  // A short number is filled with blanks, which the sums skip.
  std::string n = plat::padr(number, 15).substr(0, 15);
  std::string a, b;
  for (int pos = 15; pos >= 1; --pos) (pos % 2 ? a : b) += n[size_t(pos - 1)];
  long long av = 0;
  for (char c : a)
    if (c >= '0' && c <= '9') av = av * 10 + (c - '0');
  std::string c = b + std::to_string(av * 2);
  int sum = 0;
  for (char ch : c)
    if (ch >= '0' && ch <= '9') sum += ch - '0';
  int d = sum % 10;
  // A remainder of 0 must give "0", as 10 would be two characters.
  return d == 0 ? "0" : std::to_string(10 - d);
}

std::string FDOP9(std::string_view text) {
  std::string s(text);
  // Replaces each digit by its complement to nine and leaves other characters alone: "0519"
  // becomes "9480".
  for (char& c : s)
    if (c >= '0' && c <= '9') c = char('9' - (c - '0'));
  return s;
}

bool FCHUIP_EXC(CheckEnv& env, const std::string& number) {
  auto* t = env.ws.find("UIP_EXC");
  // Without the table or its two fields nothing is exempt, so mismatches are reported.
  if (!t || t->fieldPos("BDAY") <= 0 || t->fieldPos("SEX") <= 0) return false;
  plat::db::PositionGuard g(*t);
  t->setOrder(1);
  if (!t->seekKey(plat::padr(number, 16))) return false;
  Holder h = holder(env);
  // Being listed isn't enough: the row must also agree with the holder's birth date and sex.
  return t->get("BDAY").date() == h.birth && int(t->get("SEX").number()) == h.sex;
}

void PUIPDECODE(CheckEnv& env, const std::string& number, int policyType) {
  auto& r = env.rec;
  std::string d;
  if (env.rx.LPREDST) {
    d = std::string("(представитель "_cp) + r.trim("FAM_P") + " " + r.trim("IM_P") + " " +
        r.trim("OT_P") + std::string(", д/р "_cp) + r.date("DATE_P").dtoc() + ", " +
        sexText(r.inum("SEX_P")) + ")";
  }
  if (policyType != 3) d += "(UIP=" + number + ")";
  Holder h = holder(env);
  int y = h.birth.year(), m = h.birth.month(), day = h.birth.day();
  // The month carries the period of birth and the day the sex; the year is written backwards, and
  // each part is then complemented. For 05.03.1985 and sex 1 the month 43 gives "56", the year
  // "5891" gives "4108" and the day 55 gives "44", expected from the third character on.
  int monthCode = m + (y <= 1950 ? 20 : y <= 2000 ? 40 : 0);
  std::string year = plat::padl(std::to_string(y), 4, '0');
  std::string yearCode(year.rbegin(), year.rend());
  int dayCode = day + (h.sex == 1 ? 50 : 0);
  // Padding keeps the `substr` calls below within range for a short number.
  std::string n = plat::padr(number, 16);
  bool checkExc = !env.rcx.LMTR;
  int excKnown = -1;  // the exception list is read once, at the first mismatch
  // An exception suppresses all three entries at once; in inter-territorial mode the list is not
  // consulted.
  auto report = [&](int code) {
    if (checkExc) {
      if (excKnown < 0) excKnown = FCHUIP_EXC(env, number) ? 1 : 0;
      if (excKnown == 1) return;
    }
    env.add(code, d);
  };
  if (n.substr(2, 2) != FDOP9(two(monthCode))) report(154);
  if (n.substr(4, 4) != FDOP9(yearCode)) report(155);
  if (n.substr(8, 2) != FDOP9(two(dayCode))) report(156);
}

void PCHUIP(CheckEnv& env) {
  auto& r = env.rec;
  if (!env.rcx.LMTR || !r.has("UIP") || !plat::isBlank(r.text("UIP"))) return;
  if (auto* t = env.ws.find("POLEXC")) {
    plat::db::PositionGuard g(*t);
    t->setOrder(1);
    // The key joins three fields, each padded to its fixed width (5, 20 and 16), so that every
    // part starts at its own place in the key.
    std::string key = plat::padr(r.text("OKATO_OMS"), 5) + plat::padr(r.text("SPOLIC"), 20) +
                      plat::padr(r.text("NUMBER"), 16);
    if (t->seekKey(key)) return;
  }
  env.add(env.rcx.CYEARMONTH < "202301" ? 780 : 1955);
}

void CHOKATOG(CheckEnv& env) {
  if (!env.rcx.LMTR) return;
  std::string v = env.rec.trim("OKATOG");
  if (plat::isBlank(v)) return;
  if (v.size() != 11 || !rc::DIGNAME(v)) {
    env.add(1621, std::string(": должно состоять из 11 цифр (OKATOG='"_cp) + v + "')");
    return;
  }
  // Stays false when the `OKATO` table isn't available, so the value is then reported as not
  // found.
  bool found = false;
  if (auto* t = env.ws.find("OKATO")) {
    plat::db::PositionGuard g(*t);
    t->setOrder(1);
    found = t->seekKey(v);
  }
  if (!found)
    env.add(1621,
            std::string(": значение не найдено в справочнике OKATO.DBF (OKATOG='"_cp) + v + "')");
}

RVMO_CHECK_FAMILY(policy)
RVMO_REGISTER_CHECK(CHOKATOG, [](CheckEnv& e, const Args&) { CHOKATOG(e); return Value(); });
RVMO_REGISTER_CHECK(PCHUIP, [](CheckEnv& e, const Args&) { PCHUIP(e); return Value(); });

}  // namespace chk
