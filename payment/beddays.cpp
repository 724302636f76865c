// payment/beddays.cpp: PCHBED_DAY, the check of the procedure count BED_DAY, with its day count,
// its monthly limit and the exception list of 24-hour dialysis counts.
#include "payment/beddays.hpp"

#include <cstdlib>

#include "checks/recfields.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"
#include "startup/reftables.hpp"

using namespace plat::text::literals;
using chk::fstr;
using chk::str;
using plat::Date;
using plat::Value;

namespace pay {

namespace {

// The slots of a dialysis-service row of `AUSLDIAL` (1-based) that the count check reads.
enum ServiceSlot : int { kSvcGuid3 = 4, kSvcBedDay = 5, kSvcIddoct = 17 };

bool holds(const std::string& text, std::string_view token) {
  return text.find(token) != std::string::npos;
}

// Takes the 1-based slot numbers of ServiceSlot. A value that is no array, or a row too short for
// the slot, gives the shared empty value, which is static so that the returned reference stays
// valid.
const Value& slot(const Value& row, int n) {
  static const Value nil;
  return row.isArray() && row.items().size() >= size_t(n) ? row.items()[size_t(n) - 1] : nil;
}

// What the steps of one record share.
struct BedDayCase {
  // PCHBED_DAY fills this struct by position, so the order of the members must match its
  // initialiser list.
  chk::CheckEnv& e;
  plat::db::WorkArea& src;
  int place, uslOk, bedDay;
  Date begin, end;
  bool mainRecord;  // not a dialysis-service record (DETAIL 3)

  std::string bedDayText() const { return "(Bed_Day=" + fstr(src, "BED_DAY") + ")"; }
  // The month the case belongs to (YYYYMM).
  std::string caseMonth() const {
    // A month set in e.rx overrides both dates; without it DDATE_END goes before the record's own
    // end date. With no date the result is empty, which sorts below every YYYYMM text, so the
    // comparisons with "202411" and "202502" treat the case as an early one.
    if (!e.rx.caseMonth.empty()) return e.rx.caseMonth;
    const Date d = e.rx.DDATE_END.empty() ? end : e.rx.DDATE_END;
    return d.empty() ? std::string() : d.dtos().substr(0, 6);
  }
  // Unlike caseMonth, this ignores the month override, so the monthly limit follows the actual end
  // date.
  Date dateOfCare() const { return e.rx.DDATE_END.empty() ? end : e.rx.DDATE_END; }
  bool roundTheClock() const { return e.rec.text("PURPOSE").compare(0, 1, "К"_cp) == 0; }
};

// Step 2: the days the procedures are measured against; a place-1 record keeps them in BED_STAT.
int stayDays(BedDayCase& c) {
  // Records at other places count from the dates only when round-the-clock; a missing date then
  // gives 0 days.
  const bool fromDates = c.roundTheClock() || (c.place == 1 && !c.begin.empty() && !c.end.empty());
  if (!fromDates) return c.e.rec.inum("BED_STAT");
  const int d = inclusiveDays(c.begin, c.end);
  if (c.place == 1 && c.e.rec.has("BED_STAT")) c.e.rec.put("BED_STAT", Value(d));
  return d;
}

// Step 3: haemodialysis by the services A18.05.011.001/.002 is not counted from November 2024.
bool countedByService(const BedDayCase& c) {
  const std::string& p = c.e.rx.CPARAM_EX;
  return holds(p, "{DIAL=1}") && (holds(p, "A18.05.011.001") || holds(p, "A18.05.011.002")) &&
         c.caseMonth() >= "202411";
}

// Step 4: the limits of haemodialysis procedures.
void checkProcedureLimits(BedDayCase& c, int d) {
  // Integer division: 7 days give 4 procedures, 30 days give 16, and 0 days still give 1.
  const int half = d / 2 + 1;
  if (c.uslOk != 1) {
    // A count over the monthly limit ends the check here, so 1083 is not reported on top of 604.
    if (c.bedDay > monthlyDialysisLimit(c.dateOfCare())) {
      c.e.add(604, c.bedDayText());
      return;
    }
    // For a stay of 10 days the limit is 10 up to January 2025 and 6 from February 2025.
    const int limit = c.caseMonth() >= "202502" ? half : d;
    if (c.bedDay > limit) c.e.add(1083, str(limit, 3) + " " + c.bedDayText());
    return;
  }
  // The exception list is searched only when the count is already above half.
  if (c.bedDay > half &&
      !dialysisCountExcepted(c.e.rcx.mo, c.e.rec.text("NUMBER"), c.e.rec.inum("COD_SPEC"),
                             c.bedDay, Date::stod(c.caseMonth() + "01")))
    c.e.add(624, str(half, 3) + " " + c.bedDayText());
}

// Step 6: the count of a main record against the dialysis services linked to it.
void checkLinkedServices(BedDayCase& c) {
  const bool place1 = c.place == 1;
  const Value& services = c.e.rx.AUSLDIAL;
  // With no services at all, one finding stands for the whole comparison; the sum and the doctor
  // are not checked.
  if (!services.isArray() || services.items().empty()) {
    c.e.add(place1 ? 880 : 844);
    return;
  }
  const std::string guid1 = plat::rtrim(c.e.rec.text("GUID1"));
  const std::string doctor = plat::rtrim(c.e.rec.text("IDDOCT"));
  long sum = 0;
  bool sameDoctor = false;
  for (const Value& row : services.items()) {
    if (plat::rtrim(slot(row, kSvcGuid3).text()) != guid1) continue;
    sum += long(slot(row, kSvcBedDay).number());
    if (plat::rtrim(slot(row, kSvcIddoct).text()) == doctor) sameDoctor = true;
  }
  if (sum != c.bedDay)
    c.e.add(place1 ? 881 : 833,
            std::string("(на "_cp) + std::string(place1 ? "записи по случаю"_cp : "койке"_cp) +
                " Bed_Day=" + fstr(c.src, "BED_DAY") + ", " +
                std::string("сумма значений полей Bed_Day на записях по услугам диализа - "_cp) +
                str(double(sum), 10) + ")");
  // When no row carries this GUID1 the sum stays 0, and as checkDialysis lets only a non-zero
  // count through, both the sum and the doctor are reported.
  if (!sameDoctor) c.e.add(place1 ? 1376 : 1397);
}

// Step 7: a main dialysis record lies within one calendar month (both dates needed).
void checkOneMonth(BedDayCase& c) {
  if (!c.mainRecord || c.begin.empty() || c.end.empty()) return;
  // The year is compared too, since January of one year and January of the next share a month
  // number.
  if (c.begin.year() != c.end.year() || c.begin.month() != c.end.month()) c.e.add(622);
}

void checkDialysis(BedDayCase& c) {
  if (c.bedDay == 0) {
    c.e.add(29);
    checkOneMonth(c);
    return;
  }
  // Runs before the service exemption is tested because it also stores BED_STAT for place 1, which
  // exempt records need as well.
  const int d = stayDays(c);
  if (!countedByService(c)) {
    if (holds(c.e.rx.CPARAM_EX, "{DIAL=1}"))
      checkProcedureLimits(c, d);
    else if (!c.mainRecord && d != 0 && c.bedDay != d)
      c.e.add(603, c.bedDayText());
  }
  if (c.mainRecord) checkLinkedServices(c);
  checkOneMonth(c);
}

// Other specialities: in-vitro fertilisation days at place 6, else no count at all.
void checkOther(BedDayCase& c) {
  if (c.place == 6 && holds(c.e.rx.CPARAM_EX, "{EKO=1")) {
    // One day requires a count of exactly 1, while a longer stay allows 1 or 2.
    const int days = c.e.rec.inum("BED_STAT");
    if (c.bedDay == 0)
      c.e.add(29);
    else if ((days == 1 && c.bedDay != 1) || (days > 1 && c.bedDay > 2))
      c.e.add(648, "(Bed_Stat =" + fstr(c.src, "BED_STAT") + ", Bed_Day=" + fstr(c.src, "BED_DAY") + ")");
    return;
  }
  if (c.bedDay != 0) c.e.add(809, ": Bed_Day=" + fstr(c.src, "BED_DAY"));
}

}  // namespace

// Both end days count: the 1st to the 3rd gives 3, and a single day gives 1. Missing or reversed
// dates give 0.
int inclusiveDays(const Date& begin, const Date& end) {
  if (begin.empty() || end.empty() || end < begin) return 0;
  return int(end - begin) + 1;
}

// The month's length decides: 14 for a 31-day month, 13 for a shorter one or an empty date.
int monthlyDialysisLimit(const Date& dateOfCare) {
  return !dateOfCare.empty() && dateOfCare.eom().day() == 31 ? 14 : 13;
}

// Looks for a row of this mo, valid on the given day, whose VALUE starts with the padded policy
// and speciality (20 characters) followed by a comma list of permitted counts. Without the table
// or an index nothing is excepted.
bool dialysisCountExcepted(int mo, const std::string& policy, int speciality, int count,
                           const Date& caseMonthDay) {
  plat::db::WorkArea* a = chk::refArea("EXCLIST");
  if (!a || a->orderCount() < 1) return false;
  plat::db::PositionGuard g(*a);
  a->setOrder(1);
  const std::string scope = plat::padr("DIALBED", 10) + str(mo, 6);
  const std::string who = plat::padr(policy, 16) + str(speciality, 4);
  for (a->seekKey(scope, true); !a->eof(); a->skip()) {
    // Order 1 keeps the rows of one scope together, so the first key with another prefix ends the
    // search.
    if (a->currentKey(1).compare(0, scope.size(), scope) != 0) break;
    if (!su::validOn(chk::fdate(*a, "DATE_BEG"), chk::fdate(*a, "DATE_END"), caseMonthDay)) continue;
    const std::string value = plat::rtrim(chk::ftext(*a, "VALUE"));
    if (value.compare(0, who.size(), who) != 0) continue;
    std::string counts = value.substr(std::min(value.size(), who.size()));
    size_t at = 0;
    while (at <= counts.size()) {
      size_t comma = counts.find(',', at);
      if (comma == std::string::npos) comma = counts.size();
      const std::string item = plat::alltrim(counts.substr(at, comma - at));
      // Blank items are skipped because atoi would read them as 0. With "12, 14" and a count of
      // 14, the first item fails and the second, trimmed, matches.
      if (!item.empty() && std::atoi(item.c_str()) == count) return true;
      at = comma + 1;
    }
  }
  return false;
}

void PCHBED_DAY(chk::CheckEnv& e) {
  plat::db::WorkArea& src = e.rec.area();
  const int model = e.rec.inum("MODEL_ID");
  const int uslOk = e.rec.inum("USL_OK");
  if ((model >= 1 && model <= 9) || uslOk == 0) return;
  BedDayCase c{e,
               src,
               e.rec.inum("PLACE"),
               uslOk,
               e.rec.inum("BED_DAY"),
               e.rec.date("DATE_BEG"),
               e.rec.date("DATE_END"),
               e.rec.inum("DETAIL") != 3};
  if (e.rx.LDIAL)
    checkDialysis(c);
  else
    checkOther(c);
}

RVMO_CHECK_FAMILY(beddays)
RVMO_REGISTER_CHECK(PCHBED_DAY, [](chk::CheckEnv& e, const chk::Args&) {
  PCHBED_DAY(e);
  return plat::Value();
});

}  // namespace pay
