// checks/callcard.cpp: the time and moment tests, the call's codes, the call card of an ambulance
// record and the call-card fields of other records, and their registration.
#include "checks/callcard.hpp"

#include "checks/molinks.hpp"
#include "checks/recfields.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

namespace chk {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;

RVMO_CHECK_FAMILY(callcard)

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
std::string fs(const CheckEnv& e, std::string_view field) { return fstr(e.rec.area(), field); }

// The stage field's value as a moment YYYYMMDDHHMM, "" when it is not a real one.
std::string stageMoment(std::string_view v) {
  const std::string t = plat::rtrim(v);
  // Only the exact form "YYYY-MM-DDTHH:MM" goes on. The length is tested first, which makes the
  // fixed positions below valid to read.
  if (t.size() != 16 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':') return {};
  const std::string day = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
  for (char c : day)
    if (!digit(c)) return {};
  // Digits alone are not enough: the day must exist in the calendar and the time must pass
  // FCHECKTIME.
  if (Date::stod(day).empty() || !FCHECKTIME(t.substr(11))) return {};
  // "2023-05-07T09:45" becomes "202305070945". The width is fixed and the largest unit comes
  // first, so comparing two such texts compares the moments. moment() builds the same form, which
  // lets stages be compared with call times.
  return day + t.substr(11, 2) + t.substr(14, 2);
}

// A date and a valid time as a moment ("" when either is missing or invalid).
std::string moment(const Date& d, const std::string& time) {
  if (d.empty() || !FCHECKTIME(time)) return {};
  return d.dtos() + time.substr(0, 2) + time.substr(3, 2);
}

// The base is the code for a missing value, and for the first four fields base + 4 is the code for
// a wrong one: SP_VID has 347 and 351. PCHECKSP passes one other name, SP_TRAG, which gets 935.
int codeBase(const std::string& name) {
  if (name == "SP_REAS") return 346;
  if (name == "SP_VID") return 347;
  if (name == "SP_BRIG") return 348;
  if (name == "SP_FROM") return 349;
  return 935;
}

// The classifier's alias is the field's own name, and the key is the code at width 2. Only the
// row's presence matters, so the callback is empty.
bool inTable(CheckEnv& e, const std::string& alias, int code) {
  return withRow(e, alias.c_str(), str(code, 2), [](plat::db::WorkArea&) {});
}

bool among(int v, std::initializer_list<int> set) {
  for (int s : set)
    if (v == s) return true;
  return false;
}

// The call-card fields filled on a record of another file.
void foreignCallCard(CheckEnv& e) {
  auto& r = e.rec;
  auto text = [&](const char* f, int code, const char* label) {
    const std::string v = r.trim(f);
    if (!v.empty()) e.add(code, std::string("(") + label + "=" + v + ")");
  };
  // A field that the work copy lacks is passed over, and zero counts as not filled.
  auto number = [&](const char* f, int code, const char* label) {
    if (r.has(f) && r.num(f) != 0) e.add(code, std::string("(") + label + "=" + fs(e, f) + ")");
  };
  text("TIME_BEG", 358, "Time_Beg");
  text("TIME_END", 359, "Time_End");
  number("SP_REAS", 360, "Sp_Reas");
  number("SP_VID", 361, "Sp_Vid");
  number("SP_BRIG", 362, "Sp_Brig");
  number("SP_FROM", 363, "Sp_From");
  if (!r.date("SP_DATE").empty()) e.add(364, "(Sp_Date=" + r.date("SP_DATE").dtoc() + ")");
  text("SP_TIME", 365, "Sp_Time");
  number("SP_KM", 366, "Sp_Km");
  number("SP_SPEC", 771, "Sp_Spec");
  number("SP_TRAG", 930, "SP_TRAG");
  text("SP_DT1", 931, "SP_DT1");
  text("SP_DT2", 932, "SP_DT2");
  text("SP_DT3", 933, "SP_DT3");
  text("SP_DT4", 934, "SP_DT4");
}

}  // namespace

bool FCHECKTIME(std::string_view text) {
  const std::string t = plat::rtrim(text);
  if (t.size() != 5 || t[2] != ':' || !digit(t[0]) || !digit(t[1]) || !digit(t[3]) || !digit(t[4]))
    return false;
  // "23:59" is the last time accepted; "24:00" fails on the hour. "9:05" has already failed on its
  // length, so hours need their leading zero.
  const int h = (t[0] - '0') * 10 + (t[1] - '0'), m = (t[3] - '0') * 10 + (t[4] - '0');
  return h <= 23 && m <= 59;
}

bool CHSP_DT(CheckEnv& e, const std::string& name) {
  // The last character of the name picks the code, so the name must end in 1 to 4. SP_DT3 gives
  // 939 when empty and 944 when it is not a real moment.
  const int base = 937 + (name.back() - '1');
  const std::string v = e.rec.trim(name);
  if (v.empty()) {
    e.add(base);
    return false;
  }
  if (stageMoment(v).empty()) {
    e.add(base + 5, "(" + name + "=" + v + ")");
    return false;
  }
  return true;
}

std::string FDEFSP_DT(const CheckEnv& e, const std::string& name) {
  return stageMoment(e.rec.text(name));
}

void CHSPRAVSP(CheckEnv& e, const std::string& name) {
  const int v = e.rec.inum(name), base = codeBase(name);
  const std::string D = "(" + name + "=" + str(v, 2) + ")";
  // Zero means not filled, and neither the composition nor the classifier is examined then.
  if (v == 0) {
    e.add(base);
    return;
  }
  // SP_BRIG is judged by its bits and not sought in a table. 5 (4+1) and 9 (8+1) pass; 6 (4+2) and
  // 24 (16+8) give 352.
  if (name == "SP_BRIG") {
    // a composition of bits: no doctor and feldsher pair of 4 and 2 together, no 8, 16, 24 alone
    if (v < 1 || v > 31 || ((v & 4) && (v & 2)) || v == 8 || v == 16 || v == 24) e.add(352, D);
    return;
  }
  if (!inTable(e, name, v)) {
    // SP_TRAG needs its own code because 935 + 4 would be 939, which CHSP_DT uses for an empty
    // SP_DT3.
    e.add(name == "SP_TRAG" ? 936 : base + 4, D);
    return;
  }
  // Reached only for a code the classifier knows, so an unknown SP_FROM in an evacuation gets one
  // message, not two.
  if (name == "SP_FROM" && e.rx.LEVAC && !among(v, {5, 8, 12})) e.add(862, D);
}

void PCHECKSP(CheckEnv& e) {
  auto& r = e.rec;
  // Only files of kind 4 carry a call card. In the others each filled call-card field is an error,
  // and none of the rules below apply.
  if (e.rcx.NVID != 4) {
    foreignCallCard(e);
    return;
  }
  const std::string R = FDEFRSLT(e);
  const Date spDate = r.date("SP_DATE");
  const std::string spTime = r.trim("SP_TIME");
  const std::string A = "(Sp_Date=" + spDate.dtoc() + ", Sp_Time=" + spTime + ")";
  const int rslt = r.inum("RSLT");
  // 1: the call's start and end
  const std::string beg = r.trim("TIME_BEG"), end = r.trim("TIME_END");
  if (beg.empty()) e.add(329);
  else if (!FCHECKTIME(beg)) e.add(331, "(Time_Beg=" + beg + ")");
  if (end.empty()) e.add(330);
  else if (!FCHECKTIME(end)) e.add(332, "(Time_End=" + end + ")");
  // A missing or invalid part makes the moment empty, and the comparisons below skip empty
  // moments. An error already reported for a time thus does not bring a second one about the
  // order. Equal start and end are accepted.
  const std::string mStart = moment(r.date("DATE_BEG"), beg), mEnd = moment(r.date("DATE_END"), end);
  if (!mStart.empty() && !mEnd.empty() && mStart > mEnd) e.add(333);
  // 2: paid per head or an evacuation
  if (!e.rx.LEVAC && !e.rcx.LPF_SP) e.add(865);
  // 3: the arrival at hospital
  const std::string mArrival = moment(spDate, spTime);
  // The results that require an arrival. The chain below gives one message at most: first date and
  // time must agree with each other, then with the result, and only then is the order of the
  // moments judged.
  const bool toHospital = (rslt >= 2 && rslt <= 6) || rslt == 11;
  if ((!spDate.empty() && !FCHECKTIME(spTime)) || (spDate.empty() && !spTime.empty())) {
    e.add(336, A);
  } else if (toHospital && spDate.empty()) {
    e.add(337, R);
  } else if (!toHospital && !spDate.empty()) {
    e.add(338, R);
  } else if (!mStart.empty() && !mEnd.empty() && !mArrival.empty()) {
    // For results 2 to 6 the arrival must lie between start and end, both included. For 11 only
    // the end is a limit.
    if (rslt >= 2 && rslt <= 6 && (mArrival < mStart || mArrival > mEnd)) e.add(339, R + " " + A);
    else if (rslt == 11 && mArrival > mEnd) e.add(340, R + " " + A);
  }
  // 4
  if (r.num("SP_KM") < 0) e.add(345);
  // 5: the call's codes
  for (const char* f : {"SP_REAS", "SP_VID", "SP_BRIG", "SP_FROM"}) CHSPRAVSP(e, f);
  // The trauma kind is required for reason 1 and must be zero for the others.
  if (r.inum("SP_REAS") == 1) CHSPRAVSP(e, "SP_TRAG");
  else if (r.inum("SP_TRAG") != 0)
    e.add(930, "(SP_TRAG=" + fs(e, "SP_TRAG") + ", SP_REAS=" + fs(e, "SP_REAS") + ")");
  // 6: the stages
  const bool stage4 = rslt == 2 || rslt == 3 || rslt == 6;
  // The first three stages are required for every result; the fourth only for results 2, 3 and 6,
  // and for the rest a filled one is an error.
  for (const char* f : {"SP_DT1", "SP_DT2", "SP_DT3"}) CHSP_DT(e, f);
  const std::string v4 = r.trim("SP_DT4");
  if (stage4) CHSP_DT(e, "SP_DT4");
  else if (!v4.empty()) e.add(941, "(Sp_DT4=" + v4 + ") " + R);
  // 7: the order of the moments
  const std::string v1 = r.trim("SP_DT1"), v2 = r.trim("SP_DT2"), v3 = r.trim("SP_DT3");
  // An empty moment stands for a missing or malformed stage, which CHSP_DT has already reported.
  const std::string m1 = stageMoment(v1), m2 = stageMoment(v2), m3 = stageMoment(v3),
                    m4 = stageMoment(v4);
  auto both = [](const std::string& a, const std::string& b) { return !a.empty() && !b.empty(); };
  // Only neighbouring stages are compared, and equal moments are in order. If the second stage is
  // unusable, the first and third are not compared with each other.
  if (both(m1, mStart) && m1 < mStart) e.add(946, "(Sp_DT1=" + v1 + ")");
  if (both(m2, m1) && m2 < m1) e.add(947, "(Sp_DT1=" + v1 + ", Sp_DT2=" + v2 + ")");
  if (both(m3, m2) && m3 < m2) e.add(948, "(Sp_DT2=" + v2 + ", Sp_DT3=" + v3 + ")");
  if (both(m4, m3) && m4 < m3) e.add(949, "(Sp_DT3=" + v3 + ", Sp_DT4=" + v4 + ")");
  // 8: the last stage against the arrival or the end
  if (stage4) {
    if (both(mArrival, m4) && mArrival < m4) e.add(950, "(Sp_DT4=" + v4 + ")" + A);
  } else if (rslt == 4 || rslt == 5 || rslt == 11) {
    // Without a fourth stage the third is the last one, so the arrival is measured against it.
    // Results without an arrival fall to the next branch, which uses the end of the call.
    if (both(mArrival, m3) && mArrival < m3) e.add(rslt == 11 ? 952 : 951, "(Sp_DT3=" + v3 + ")" + A);
  } else if (both(mEnd, m3) && mEnd < m3) {
    e.add(953, "(Sp_DT3=" + v3 + ")");
  }
}

RVMO_REGISTER_CHECK(PCHECKSP, [](CheckEnv& e, const Args&) {
  PCHECKSP(e);
  return Value();
});
RVMO_REGISTER_CHECK(FCHECKTIME, [](CheckEnv&, const Args& a) {
  // A call without an argument tests an empty text and so returns false.
  return Value(FCHECKTIME(a.empty() ? std::string() : a[0].text()));
});

}  // namespace chk
