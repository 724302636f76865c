// reports/values.cpp: the value-to-field table of the report dialog, the defaults, and the load
// and save of the operator's `REPORT` row.
#include "reports/values.hpp"

#include <algorithm>

#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/numfmt.hpp"
#include "startup/access.hpp"
#include "startup/globals.hpp"

namespace rp {

namespace db = plat::db;
using plat::Value;

namespace {

constexpr const char* kReportAlias = "REPORT";

double zero(int) { return 0; }
double one(int) { return 1; }
double two(int) { return 2; }
double three(int) { return 3; }
double yes(int) { return 1; }
// 2013 gives 1, 2014 gives 3.
double sourceDefault(int year) { return year >= 2014 ? 3 : 1; }
bool always(int) { return true; }
bool y2010to2013(int y) { return y >= 2010 && y <= 2013; }
// The range has a gap: 2013 and 2015 pass, 2014 does not.
bool paidByYears(int y) { return (y >= 2011 && y <= 2013) || y == 2015; }
bool y2011and2012(int y) { return y == 2011 || y == 2012; }
bool from2012(int y) { return y >= 2012; }
bool from2013(int y) { return y >= 2013; }
bool from2014(int y) { return y >= 2014; }

using D = DialogValues;

std::string str(double v, int width) { return plat::formatNumber(v, width, 0); }

// Both loadValues and saveValues test the result for null and then do without the stored row.
db::WorkArea* reportArea() { return su::workspace().find(kReportAlias); }

}  // namespace

// Each row gives the database field, the member, its default by year, and the years in which a
// stored value is loaded; a trailing true marks an out-of-town field, used only when LEXTMAIN is
// set. Defaults, loading and saving all walk this table, so a new value needs just one row here.
const std::vector<ValueField>& valueFields() {
  static const std::vector<ValueField> fields = {
      {"BEG", &D::nbeg, zero, always},
      {"END", &D::nend, zero, always},
      {"KVART", &D::kvart, zero, always},
      {"TYP", &D::typ, zero, always},
      {"VID", &D::vid, one, always},
      {"VIDOTH", &D::vidoth, sourceDefault, always},
      {"VIDFIN", &D::vidfin, one, always},
      {"VIDPOP", &D::vidpop, three, always},
      {"FELD", &D::feld, zero, always},
      {"VIDVED", &D::vidved, one, always},
      {"VIDEXT", &D::vidext, zero, always, true},
      {"VIDRAZR", &D::vidrazr, one, always, true},
      {"VIDREG", &D::vidreg, zero, always, true},
      {"VIDKOEF", &D::vidkoef, zero, always},
      {"VIDLPU", &D::vidlpu, two, always},
      {"VIDPAR", &D::vidpar, zero, always},
      {"VIDATT", &D::vidatt, one, always},
      {"VIDFMBA", &D::vidfmba, zero, y2010to2013},
      {"VIDCATEG", &D::vidcateg, zero, always},
      {"VIDLONG_R", &D::vidlongR, zero, y2010to2013},
      {"PROFIL", &D::profil, zero, always},
      {"DOPLNOIDEN", &D::doplnoiden, yes, always},
      {"ALLDOGSMO", &D::alldogsmo, zero, always},
      {"VIDTAR", &D::vidtar, one, paidByYears},
      {"TARMES", &D::tarmes, three, y2011and2012},
      {"VIEWSPEC", &D::viewspec, zero, y2011and2012},
      {"VIDMZ", &D::vidmz, two, from2012},
      {"VIDMO", &D::vidmo, zero, from2013},
      {"VIDPF", &D::vidpf, zero, from2013},
      {"VIDSTAC", &D::vidstac, zero, from2014},
  };
  return fields;
}

// The purpose code is the second element of an entry; entries that are not arrays or are shorter
// are skipped, so the result may be empty.
std::vector<int> paraclinicPurposes() {
  std::vector<int> out;
  for (const Value& item : su::APARPURPOSE)
    if (item.isArray() && item.items().size() > 1) out.push_back(int(item.items()[1].number()));
  return out;
}

namespace {

// The member pointer is either int or bool: an int drops the fraction, a bool is true for anything
// but zero.
void setMember(DialogValues& v, const ValueField& f, double x) {
  if (auto p = std::get_if<int D::*>(&f.member)) v.**p = int(x);
  else v.*std::get<bool D::*>(f.member) = x != 0;
}

}  // namespace

// The table's zero for vidpar is only a placeholder, replaced by the first paraclinic purpose, or
// left at 0 when there are none.
DialogValues defaultValues(int mode, int year) {
  DialogValues v;
  for (const ValueField& f : valueFields()) setMember(v, f, f.deflt(year));
  const std::vector<int> purposes = paraclinicPurposes();
  v.vidpar = purposes.empty() ? 0 : purposes.front();
  v.mode = mode;
  return v;
}

// Loading and saving must seek with the same key, so its part order and widths of 3, 2 and 4 have
// to agree with index order 1.
std::string reportKey(int mode, int year) {
  return str(su::currentOperatorCode(), 3) + str(mode, 2) + str(year, 4);
}

// Starts from the defaults, so a missing area, a missing row or a skipped field leaves a usable
// value.
DialogValues loadValues(int mode, int year) {
  DialogValues v = defaultValues(mode, year);
  db::WorkArea* a = reportArea();
  if (!a) return v;
  db::PositionGuard keep(*a);
  a->setOrder(1);
  if (!a->seekKey(reportKey(mode, year))) return v;
  for (const ValueField& f : valueFields()) {
    // A skipped field keeps its default: for 2014, VIDTAR stays 1 whatever the row holds, because
    // paidByYears rejects that year.
    if (!f.kept(year) || (f.outOfTown && !su::LEXTMAIN)) continue;
    const Value x = a->get(f.field);
    // Logical fields become 1 or 0 so that both field types pass through setMember.
    setMember(v, f, x.isLogical() ? (x.logical() ? 1 : 0) : x.number());
  }
  // The stored purpose may no longer be in the current list; it then falls back to the first one,
  // as in defaultValues.
  const std::vector<int> purposes = paraclinicPurposes();
  if (std::find(purposes.begin(), purposes.end(), v.vidpar) == purposes.end())
    v.vidpar = purposes.empty() ? 0 : purposes.front();
  return v;
}

void saveValues(const DialogValues& v, int year) {
  db::WorkArea* a = reportArea();
  if (!a) return;
  db::PositionGuard keep(*a);
  a->setOrder(1);
  // A new row gets its three key fields here, so the next seek can find it; if the row cannot be
  // added, nothing is saved.
  if (!a->seekKey(reportKey(v.mode, year))) {
    if (!su::ADDREC(kReportAlias)) return;
    a->put("OPER_ID", Value(su::currentOperatorCode()));
    a->put("MODE", Value(v.mode));
    a->put("YEAR", Value(year));
  }
  // A row another workstation holds is left as it is.
  if (!a->lockRecord()) return;
  // Out-of-town fields are left untouched without LEXTMAIN, so values stored earlier survive. The
  // year rule is not applied here, only on loading.
  for (const ValueField& f : valueFields()) {
    if (f.outOfTown && !su::LEXTMAIN) continue;
    if (auto p = std::get_if<int D::*>(&f.member)) a->put(f.field, Value(v.**p));
    else a->put(f.field, Value(v.*std::get<bool D::*>(f.member)));
  }
  // Flushed while the lock is still held, so the row is written out before others can lock it.
  a->flush();
  a->unlock();
}

}  // namespace rp
