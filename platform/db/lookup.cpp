// platform/db/lookup.cpp: the date-valid and month-keyed look-ups and the scope's last row.
#include "platform/db/lookup.hpp"

#include "platform/db/internal.hpp"

namespace plat::db {

namespace {

// Steps 2 and 3 of the look-up after the soft seek of `sought`.
LookupResult takeRow(WorkArea& area, std::string_view key, const Date& date,
                     const ValidityFields& fields, bool hit) {
  LookupResult r;
  // On a miss the soft seek stands on the next greater key or at EOF. With begin dates 20240101
  // and 20240601 and the date 20240315 it stands on the June row, and the step back reaches
  // January.
  if (!hit) area.skip(-1);
  if (area.bof() || area.eof()) {
    // Stepping back before the first row is not EOF yet; record 0 puts the area there, as callers
    // expect of a failure.
    if (!area.eof()) area.goTo(0);
    return r;
  }
  const int ks = area.orderKeySize(area.order());
  std::string rowKey = area.currentKey(area.order());
  // The code part is what precedes the eight date digits: an 11-byte key leaves 3.
  const int codeLen = ks >= 8 ? ks - 8 : 0;
  if (rowKey.size() < size_t(codeLen) || std::string_view(rowKey).substr(0, codeLen) != key ||
      key.size() != size_t(codeLen)) {
    area.goTo(0);
    return r;
  }
  // Set before the dates are tested, so a caller can still find the expired or future row after
  // the area has gone to EOF.
  r.reached = uint32_t(area.recNo());
  int bpos = area.fieldPos(fields.begin), epos = area.fieldPos(fields.end);
  if (!bpos || !epos)
    detail::fail(EG_NOVAR, area.displayName(),
                 "Validity field missing: " + std::string(bpos ? fields.end : fields.begin));
  const Date b = area.get(bpos).date();
  const Date e = area.get(epos).date();
  // Both ends are inclusive, and an empty end date leaves the period open. The begin test matters
  // after a month seek: a row beginning 20240320 is hit for 202403 but refused for 20240310.
  if (b <= date && (e.empty() || e >= date)) {
    r.valid = true;
    return r;
  }
  area.goTo(0);
  return r;
}

}  // namespace

LookupResult seekValidAt(WorkArea& area, std::string_view key, const Date& date,
                         const ValidityFields& fields) {
  std::string sought(key);
  sought += date.dtos();
  bool hit = area.seekKey(sought, true);
  return takeRow(area, key, date, fields, hit);
}

LookupResult seekValidInMonth(WorkArea& area, std::string_view key, const Date& month,
                              const Date& date, const ValidityFields& fields) {
  std::string sought(key);
  // The first six of the eight digits: 20240315 gives 202403.
  sought += month.dtos().substr(0, 6);
  bool hit = area.seekKey(sought, true);
  return takeRow(area, key, date, fields, hit);
}

LookupResult lookupValidAt(WorkArea& area, int order, std::string_view key, const Date& date,
                           const ValidityFields& fields,
                           const std::function<void(WorkArea&)>& onRow) {
  // Taken before setOrder, so that the caller's order is the one restored.
  PositionGuard guard(area);
  if (order > 0) area.setOrder(order);
  LookupResult r = seekValidAt(area, key, date, fields);
  // Runs before the restore, the only time the caller can read the row's fields; afterwards just
  // the record number in the result remains.
  if (r.valid && onRow) onRow(area);
  guard.restore();
  return r;
}

// Bytes are handled as unsigned, because a plain char may be negative and would never equal 0xFF.
// "AB" gives "AC", and "A" followed by 0xFF gives "B".
std::string successorKey(std::string_view key) {
  std::string s(key);
  while (!s.empty() && static_cast<unsigned char>(s.back()) == 0xFF) s.pop_back();
  if (s.empty()) return s;
  s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) + 1);
  return s;
}

bool goBottomOfScope(WorkArea& area, const Value& scope) {
  // The scope in the form the index holds it, used both to seek and to check the row reached.
  const std::string prefix = area.seekKeyOf(scope);
  switch (scope.type()) {
    case Value::Type::Text: {
      std::string succ = successorKey(prefix);
      if (succ.empty()) {
        area.goBottom();
      } else {
        area.seekKey(succ, true);
        area.skip(-1);
      }
      break;
    }
    case Value::Type::Number: {
      const Number& n = scope.numberInfo();
      // Scope 5 seeks 6 with the same width and decimals, then steps back over the boundary to the
      // last row before it.
      area.seek(Value(Number{n.v + 1, n.width, n.dec}), true);
      area.skip(-1);
      break;
    }
    case Value::Type::Date:
      area.seek(Value(scope.date() + 1), true);
      area.skip(-1);
      break;
    default:
      detail::fail(EG_DATATYPE, area.displayName(), "Scope value of a wrong type", "GO BOTTOM");
  }
  // The step back may land outside the scope: with keys A1 and C1, scope "B" seeks "C" and ends on
  // A1, giving false. The area stays on that row, so callers must test the result before reading
  // it.
  if (area.eof()) return false;
  return area.currentKey(area.order()).compare(0, prefix.size(), prefix) == 0;
}

}  // namespace plat::db
