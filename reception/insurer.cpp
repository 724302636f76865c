// reception/insurer.cpp: the insurer code, policy and financing checks of a record, and their
// registration in the record steps.
#include "reception/insurer.hpp"

#include <stdexcept>

#include "checks/policy.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/checkfn.hpp"
#include "startup/insurers.hpp"

namespace rcp {

using namespace plat::text::literals;
using plat::Value;

namespace {

std::string str(double v, int w) { return plat::formatNumber(v, w, 0); }

// The SMO row's right-trimmed name, or nothing when the table lacks the code.
std::optional<std::string> smoName(chk::CheckEnv& e, int code) {
  auto* t = e.ws.find("SMO");
  if (!t) return std::nullopt;
  plat::db::PositionGuard g(*t);
  t->setOrder(1);
  if (!t->seekKey(str(code, 2))) return std::nullopt;
  return plat::rtrim(t->get("NAME").text());
}

// The insurer whose series a temporary certificate is looked up with.
int seriesInsurer(chk::CheckEnv& e, int insurer) {
  // Falls back to the record's own insurer when EXCLIST is missing, has no SNPSMO row for it, or
  // holds a VALUE that DIGNAME rejects.
  auto* t = e.ws.find("EXCLIST");
  if (!t) return insurer;
  plat::db::PositionGuard g(*t);
  t->setOrder(1);
  if (!t->seekKey(plat::padr("SNPSMO", 10) + str(insurer, 6), true)) return insurer;
  std::string v = plat::alltrim(t->get("VALUE").text());
  return rc::DIGNAME(v) ? std::stoi(v) : insurer;
}

// `series` must be exactly three characters, blanks included: it is a fixed part of the key and is
// compared whole with S.
bool inSeries(chk::CheckEnv& e, int insurer, const std::string& series, double number) {
  auto* t = e.ws.find("SNP");
  if (!t) return false;
  plat::db::PositionGuard g(*t);
  t->setOrder(1);
  // On a miss the seek stops at the next higher key, so the range that could hold the number is
  // one row back. For a range 100 to 200 and number 150, the seek passes the row starting at 100
  // and the skip returns to it.
  bool found = t->seekKey(str(insurer, 3) + series + str(number, 9), true);
  if (!found) t->skip(-1);
  if (t->bof() || t->eof()) return false;
  double nb = t->get("NB").number(), ne = t->get("NE").number();
  // The step back may land on a row of another insurer or series, so both are tested again along
  // with the bounds, which belong to the range.
  return t->get("S").text() == series && nb <= number && number <= ne &&
         int(t->get("SMO_ID").number()) == insurer;
}

// The text is left without its closing parenthesis, since CHFINANSPF appends either that or more
// detail first.
std::string insurerText(chk::CheckEnv& e, int insurer) {
  auto name = smoName(e, insurer);
  return "(Cod_Smo='" + str(insurer, 2) + (name ? ", " + *name : std::string("'"));
}

}  // namespace

Value FCHCOD_SMO(chk::CheckEnv& env, const plat::Date&, const std::optional<std::string>& mode) {
  std::string c = env.rec.trim("COD_SMO");
  // Accepts "0" or one or two digits without a leading zero: "7" and "77" pass, while "07" and a
  // blank field end in error 261 and are answered as text, which makes CHFINANSPF return at once.
  bool valid = c == "0" || ((c.size() == 1 || c.size() == 2) && rc::DIGNAME(c) && c[0] != '0');
  if (!valid) {
    env.add(261, "(Cod_Smo='" + c + "')");
    return Value(c);
  }
  int code = std::stoi(c);
  // A well-formed code without an SMO row skips the policy checks but is still answered as a
  // number, so the financing check can run on it. This holds for code 0 too.
  if (!smoName(env, code)) {
    env.add(32, "(Cod_Smo=" + str(code, 2) + ")");
  } else {
    if (env.rcx.CYEARMONTH <= "202211" && code == 33) env.add(201);
    PCHECKNUMBER(env, code, mode);
  }
  return Value(code);
}

void PCHECKNUMBER(chk::CheckEnv& env, int insurer, const std::optional<std::string>& mode) {
  auto& r = env.rec;
  int t = r.inum("VPOLIC");
  std::string n = r.trim("NUMBER");
  std::string tText = plat::alltrim(plat::formatNumber(r.num("VPOLIC"), 1, 0));
  bool numberOk = rc::DIGNAME(n) || (n == "-1" && t == 0);
  if (!numberOk) {
    env.add(150);
  }
  // A rejected number becomes 0 so that the comparisons below stay defined; the closing tests look
  // at numberOk again, so this 0 does not add 153 to 150.
  double number = numberOk ? plat::parseNumber(n) : 0;
  bool seriesFilled = !plat::isBlank(r.text("SPOLIC"));
  if (t < 0 || t > 4) {
    env.add(149, "(VPolic='" + tText + "')");
  } else if (t == 0 && insurer != 0) {
    env.add(140, "(Cod_Smo='" + str(insurer, 2) + "')");
  } else {
    if (t != 2 && seriesFilled) env.add(141);
    if (t == 0 && number != -1) env.add(143);
    if (t == 1) {
      // Tested before the upper limit, because a 16-digit number would normally exceed that too
      // and be reported as 144 instead of 210.
      if (n.size() == 16 && rc::DIGNAME(n)) {
        env.add(210);
      } else if (number > 19015000) {
        env.add(144);
      } else if (env.rcx.CYEARMONTH >= "202407" && r.has("UIP") && !plat::isBlank(r.text("UIP"))) {
        std::string uip = r.trim("UIP");
        std::string detail = "(UIP=" + uip + ")";
        // The length test has to come first: substr(15, 1) throws for a text shorter than 15
        // characters.
        if (uip.size() != 16) env.add(147, detail);
        else if (uip.substr(15, 1) != chk::FUIPCALCKR(uip)) env.add(148, detail);
        else chk::PUIPDECODE(env, uip, 1);
      }
    }
    if (t >= 2 && insurer == 0) env.add(145);
    if (t == 2 && env.rcx.CYEARMONTH <= "202211") {
      if (!seriesFilled) {
        env.add(234);
      } else if (!mode || *mode != "5") {
        // Cut or padded to the three characters inSeries needs. The lookup uses the mapped
        // insurer, while the error names the record's own.
        std::string series = plat::padr(r.text("SPOLIC"), 3).substr(0, 3);
        if (!inSeries(env, seriesInsurer(env, insurer), series, number))
          env.add(146, "'" + str(insurer, 2) + "'");
      }
    }
    if (t == 3 || t == 4) {
      if (n.size() != 16) env.add(147);
      else if (n.substr(15, 1) != chk::FUIPCALCKR(n)) env.add(148);
      else chk::PUIPDECODE(env, n, 3);
    }
  }
  if (numberOk && (t == 0 || t == 1)) {
    // Number -1 is accepted with type 0 alone, so a type 1 record with insurer 0 and a digit
    // number gets 152.
    if (insurer == 0 && number != -1) env.add(152);
    if (insurer != 0 && number <= 0) env.add(153);
  }
}

void CHFINANSPF(chk::CheckEnv& env, const Value& insurer, const std::string& pension, int fileKind,
                int chosenInsurer, const std::optional<std::string>& mode) {
  if (!insurer.isNumber()) return;
  auto& r = env.rec;
  int code = int(insurer.number());
  int p = r.text("COD_SMO") == "1 " ? 1 : 0;
  std::optional<su::FinancingPair> codes;
  // Fetches the financing pair on first need and keeps it, so both checks below share one
  // GETFINANS answer; on false neither check judges the record.
  auto find = [&]() -> bool {
    if (codes) return true;
    try {
      bool search = su::FINLPU(env.rcx.mo, env.rcx.workingMonth);
      codes = su::GETFINANS(env.totals.AFINANS, search, env.rcx.mo, env.rcx.workingMonth, code, 1,
                            Value(pension));
      return true;
    } catch (const std::logic_error&) {
      env.skipNotBuilt("GETFINANS");  // the contract search is not there yet: no verdict
      return false;
    }
  };
  bool batchTest = env.rcx.LAUTO && !(mode && *mode == "5");
  int attach = r.inum("ATTACH");
  // find() stands last so that the contract search runs just for records that pass the cheaper
  // tests, among them that AERR is still empty.
  if (batchTest && rc::AERR.empty() && (r.inum("MUT_FD") == 1 || env.rcx.NVID == 4) &&
      (attach == r.inum("COD_LPU") || attach != 0) && find()) {
    const std::string& c = p == 1 ? codes->working : codes->nonWorking;
    if (c == "-1") env.add(326, insurerText(env, code) + ")");
  }
  if (fileKind == 2 && find()) {
    auto payer = [](const std::string& c) {
      std::string two = plat::alltrim(c.substr(0, 2));
      return rc::DIGNAME(two) ? std::stoi(two) : -1;
    };
    if (payer(codes->working) != chosenInsurer && payer(codes->nonWorking) != chosenInsurer)
      env.add(411, insurerText(env, code) + std::string(", код СМО финансирования "_cp) +
                       codes->working.substr(0, 2) + ")");
  }
}

namespace {
std::optional<std::string> modeArg(const plat::Value& v) {
  if (v.isText()) return v.text();
  return std::nullopt;
}
}  // namespace

RVMO_CHECK_FAMILY(insurer)
RVMO_REGISTER_CHECK(FCHCOD_SMO, [](chk::CheckEnv& e, const chk::Args& a) {
  return FCHCOD_SMO(e, a.at(0).date(), modeArg(a.at(1)));
});
RVMO_REGISTER_CHECK(CHFINANSPF, [](chk::CheckEnv& e, const chk::Args& a) {
  CHFINANSPF(e, a.at(0), a.at(1).text(), int(a.at(2).number()), int(a.at(3).number()),
             modeArg(a.at(4)));
  return Value();
});

}  // namespace rcp
