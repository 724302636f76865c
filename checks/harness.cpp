// checks/harness.cpp: the registry of the record steps, the current-record access, the services
// of the checks (FERRDELETED, COMPAREFLD, UNMEDUS_ID, FERRHMP), the flags of the speciality's
// parameter text, the record tail and the counters of the sums pass.
#include "checks/harness.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>

#include "checks/order.hpp"
#include "platform/db/lookup.hpp"
#include "platform/dbf/fields.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "recvcore/errtable.hpp"

namespace chk {

using plat::Value;
using namespace plat::text::literals;
namespace tx = plat;

// ---- registry -----------------------------------------------------------------------------------

namespace {

// By name, hashed: a record step calls the checks it runs by name, hundreds of calls a record.
struct NameHash {
  using is_transparent = void;
  // Hashing a view, together with is_transparent and equal_to<>, lets the registry be searched by
  // string_view without building a string for each call.
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
std::unordered_map<std::string, CheckFn, NameHash, std::equal_to<>>& registry() {
  // Created on first use, so a registration finds the map ready however early in the program's
  // start it runs.
  static std::unordered_map<std::string, CheckFn, NameHash, std::equal_to<>> r;
  return r;
}
// The checks last found by the spelling a caller passed: nearly every call names its check by a
// literal, so the text's address finds the entry without hashing it; the bytes are compared, as a
// buffer may hold another name at the same address later. Emptied on every registration change.
struct CallCache {
  struct Entry {
    // Holds the caller's address only to compare it. It is not read through, as the caller's
    // buffer may be gone by then.
    const char* text = nullptr;
    size_t size = 0;
    // Both pointers lead into the registry's own entry. Rehashing an unordered_map does not move
    // its entries, but erasing one frees it, so the cache has to be emptied before that.
    const std::string* name = nullptr;
    const CheckFn* fn = nullptr;
  };
  Entry slots[256];
  // Drops the lowest three bits and keeps the next eight, giving 0 to 255: address 0x1238 becomes
  // 0x247 and then slot 71. Names sharing a slot push each other out, which costs one more
  // registry search and nothing else.
  static size_t slot(const char* p) { return (reinterpret_cast<uintptr_t>(p) >> 3) & 255; }
  void clear() {
    for (Entry& e : slots) e = Entry{};
  }
};
CallCache& callCache() {
  static CallCache c;
  return c;
}

std::vector<std::string>& skipped() {
  // One list for the whole process. It grows across records until clearSkipped is called.
  static std::vector<std::string> s;
  return s;
}

std::string traceText(std::string_view name, const Args& args) {
  std::string t(name);
  // A call without arguments is traced as the bare name, otherwise as NAME(a,b) with values as
  // showValue prints them.
  if (args.empty()) return t;
  t += "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) t += ",";
    t += showValue(args[i]);
  }
  return t + ")";
}

}  // namespace

void registerCheck(std::string_view name, CheckFn fn) {
  callCache().clear();
  // Registering a name again replaces its function.
  registry()[std::string(name)] = std::move(fn);
}
void unregisterCheck(std::string_view name) {
  callCache().clear();
  auto it = registry().find(name);
  if (it != registry().end()) registry().erase(it);
}
bool isBuilt(std::string_view name) { return registry().count(name) != 0; }

std::vector<std::string> notBuiltChecks() {
  std::vector<std::string> out;
  // Keeps each name once, although a step may occur repeatedly in the order and also stand in the
  // skipped list. The steps come first, in running order, then the skipped names.
  std::set<std::string, std::less<>> seen;
  for (const auto& s : orderOfSteps()) {
    if (!isBuilt(s.name) && seen.insert(s.name).second) out.push_back(s.name);
  }
  for (const auto& s : skipped()) {
    if (seen.insert(s).second) out.push_back(s);
  }
  return out;
}

std::string notBuiltText() {
  std::string t;
  for (const auto& n : notBuiltChecks()) {
    if (!t.empty()) t += ", ";
    t += n;
  }
  return t;
}

void clearSkipped() { skipped().clear(); }

Value CheckEnv::call(std::string_view name, const Args& args) {
  // Traced before the search, so a call to a name that is not registered appears in the trace too.
  if (trace) trace->push_back(traceText(name, args));
  CallCache::Entry& c = callCache().slots[CallCache::slot(name.data())];
  // Address and length are cheap tests that come first; comparing the bytes with the registered
  // name then settles it, since the same address may hold other text by now.
  if (c.fn && c.text == name.data() && c.size == name.size() && *c.name == name)
    return (*c.fn)(*this, args);
  auto it = registry().find(name);
  // An unregistered name gives an empty Value, just as a check without a result does. A caller
  // that needs to tell them apart must ask isBuilt first.
  if (it == registry().end()) return Value();
  // The slot is filled before the check runs, as the check may call others that take the slot
  // over. The call itself goes through the registry entry and does not depend on the slot.
  c = CallCache::Entry{name.data(), name.size(), &it->first, &it->second};
  return it->second(*this, args);
}

void CheckEnv::skipNotBuilt(std::string_view name) {
  auto& s = skipped();
  // Each name is noted once, in the order first met.
  if (std::find(s.begin(), s.end(), name) == s.end()) s.emplace_back(name);
}

// ---- the current record -------------------------------------------------------------------------

Value Record::get(std::string_view field) const {
  const int pos = src_->fieldPos(field);
  // Positions start at 1, so zero or less means the record has no such field, and the result is an
  // empty Value, not an error.
  if (pos <= 0) return Value();
  return src_->get(pos);
}
// The typed reads take the field's bytes from the record buffer for the types they are asked of,
// without a Value between (a text field's bytes copied once, not three times for `trim`); a
// field of another type reads as the empty value of the asked type, as through `get`.
std::string Record::text(std::string_view field) const {
  const int pos = src_->fieldPos(field);
  if (pos <= 0) return {};
  const plat::dbf::Field& f = src_->field(pos);
  if (f.type == 'C') return plat::dbf::getText(f, src_->record(), src_->displayName());
  return src_->get(pos).text();
}
std::string Record::trim(std::string_view field) const {
  const int pos = src_->fieldPos(field);
  if (pos <= 0) return {};
  const plat::dbf::Field& f = src_->field(pos);
  // Trims the raw bytes directly, which saves building the full-width text first.
  if (f.type == 'C') return tx::rtrim(plat::dbf::rawField(f, src_->record()));
  return tx::rtrim(src_->get(pos).text());
}
double Record::num(std::string_view field) const {
  const int pos = src_->fieldPos(field);
  if (pos <= 0) return 0.0;
  const plat::dbf::Field& f = src_->field(pos);
  // Both numeric types are read straight from the buffer; any other type goes through Value below.
  if (f.type == 'N' || f.type == 'F') return plat::dbf::getNumber(f, src_->record(), src_->displayName());
  return src_->get(pos).number();
}
plat::Date Record::date(std::string_view field) const {
  const int pos = src_->fieldPos(field);
  if (pos <= 0) return plat::Date();
  const plat::dbf::Field& f = src_->field(pos);
  if (f.type == 'D') return plat::dbf::getDate(f, src_->record(), src_->displayName());
  return src_->get(pos).date();
}

void Record::put(std::string_view field, const Value& v) {
  FieldWrite w;
  w.recno = recno();
  w.field = std::string(field);
  // The old value must be read before the write replaces it.
  w.before = get(field);
  src_->put(field, v);
  // Read back from the record, not copied from v, so the log shows what the field holds once the
  // value has been fitted to it. The entry is added last, so a write that throws leaves no trace
  // in the log.
  w.after = src_->get(field);
  writes_.push_back(std::move(w));
}

// ---- services -------------------------------------------------------------------------------------

std::string showValue(const Value& v) {
  switch (v.type()) {
    case Value::Type::Text: return tx::rtrim(v.text());
    case Value::Type::Number: {
      const auto& n = v.numberInfo();
      // A number without a width is laid out in 10 places and then stripped of leading blanks, so
      // 5 is shown as "5". Decimals appear only if the value states them.
      return tx::ltrim(tx::formatNumber(n.v, n.width > 0 ? n.width : 10, n.dec > 0 ? n.dec : 0));
    }
    case Value::Type::Date: return v.date().dtoc();
    case Value::Type::Logical: return v.logical() ? ".T." : ".F.";
    default: return {};
  }
}

bool FERRDELETED(const CheckEnv& env, const std::vector<ErrEntry>& list) {
  for (const auto& e : list) {
    // Entries not tied to a field are passed over first, as they would otherwise equal a
    // configured field name that is itself empty.
    if (e.field.empty()) continue;
    if (e.field == "DELETED" || e.field == env.rcx.CFLD_SANK || e.field == env.rcx.CFLD_S_TIP)
      return true;
  }
  return false;
}

void COMPAREFLD(CheckEnv& env, const std::vector<std::string>& fields,
                const std::vector<Value>& values, int code, std::string_view nameA,
                std::string_view nameB) {
  // Stops at the end of the shorter list, so surplus fields or values are not compared.
  for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
    Value mine = env.rec.get(fields[i]);
    const Value& given = values[i];
    // Differing types count as a difference at once. Numbers are compared by value alone, so 5
    // stored with another width or number of decimals is still the same.
    bool same = mine.type() == given.type() &&
                (mine.isNumber() ? mine.number() == given.number() : mine == given);
    if (same) continue;
    env.add(code,
            std::string("(поле "_cp) + fields[i] + ", " + std::string(nameA) + " - '" + showValue(mine) +
                "', " + std::string(nameB) + " - '" + showValue(given) + "')",
            fields[i]);
  }
}

std::string UNMEDUS_ID(const CheckEnv& env) { return env.rec.trim("MEDUS_ID"); }

std::string FERRHMP(CheckEnv& env) {
  auto& r = env.rec;
  // Put before each part of the text, so that each begins on its own line of the list.
  const std::string& cr = env.rcx.CREDSTR;
  int hmpId = r.inum("HMP_ID");
  std::string vid = r.text("VID_HMP");
  int metod = r.inum("METOD_HMP");
  plat::Date at = env.rx.DDATE_END;
  std::string out = cr + std::string("Код тарифа по оплате ВМП "_cp) + tx::ltrim(tx::formatNumber(hmpId, 10, 0));
  // kind of care: V018, valid in the month of the look-up date
  if (auto* v018 = env.ws.find("V018")) {
    plat::db::PositionGuard g(*v018);
    std::string name;
    // With no end date on the record, the last day of the period stands in. The line for the kind
    // is added only when a row was found.
    auto found = plat::db::lookupValidAt(*v018, 1, tx::padr(vid, 12), at.empty() ? env.rcx.lastDay : at,
                                         {}, [&](plat::db::WorkArea& a) {
                                           name = tx::rtrim(a.get("HVIDNAME").text());
                                         });
    if (found) out += cr + std::string("Вид    ВМП "_cp) + tx::padl(tx::rtrim(vid), 5) + " " + name;
  }
  // model of the HMP row and its name in V022
  if (auto* hmp = env.ws.find("HMP")) {
    plat::db::PositionGuard g(*hmp);
    hmp->setOrder(1);
    // The model is reached in two steps: the tariff number finds the HMP row, whose MODEL_HMP then
    // finds the name in V022. If either is not found, the line is left out.
    if (hmp->seekKey(tx::formatNumber(hmpId, 4, 0))) {
      int model = int(hmp->get("MODEL_HMP").number());
      if (auto* v022 = env.ws.find("V022")) {
        std::string name;
        auto found = plat::db::lookupValidAt(*v022, 1, tx::formatNumber(model, 5, 0),
                                             at.empty() ? env.rcx.lastDay : at, {},
                                             [&](plat::db::WorkArea& a) {
                                               name = tx::rtrim(a.get("MPACNAME").text());
                                             });
        if (found)
          out += cr + std::string("Модель ВМП "_cp) + tx::formatNumber(model, 5, 0) + " " + name;
      }
    }
  }
  // method: the first V019 row from STR(METOD_HMP,4)+VID_HMP with that method and kind, valid
  out += cr + std::string("Метод  ВМП "_cp) + tx::formatNumber(metod, 5, 0);
  if (auto* v019 = env.ws.find("V019")) {
    plat::db::PositionGuard g(*v019);
    v019->setOrder(1);
    v019->seekKey(tx::formatNumber(metod, 4, 0) + tx::rtrim(vid), true);
    for (; !v019->eof(); v019->skip()) {
      // Rows of one method and kind lie together in this order, so the first row that differs ends
      // the search. The kind is padded to 12 because the field is compared with its trailing
      // blanks.
      if (int(v019->get("IDHM").number()) != metod || v019->get("HVID").text() != tx::padr(vid, 12))
        break;
      plat::Date b = v019->get("DATEBEG").date(), e = v019->get("DATEEND").date();
      // The first valid row wins and an empty end date is open. There is no substitute date here:
      // if the record has no end date, the method's number stands without a name.
      if (!at.empty() && b <= at && (e.empty() || e >= at)) {
        out += " " + tx::rtrim(v019->get("HMNAME").text());
        break;
      }
    }
  }
  return out;
}

// ---- per-record reset and flags ------------------------------------------------------------------

void publishReceiveState(const ReceiveContext& rcx) {
  // Hands the run's settings to the rc globals as copies; a later change to the context shows
  // there only after another call.
  rc::CYEARMONTH = rcx.CYEARMONTH;
  rc::NVID = rcx.NVID;
  rc::LMTR = rcx.LMTR;
  rc::LFILE_MO = rcx.LFILE_MO;
  rc::LFILE_KORR = rcx.LFILE_KORR;
  rc::CREDSTR = rcx.CREDSTR;
  rc::DDATE_END = rcx.lastDay;
  rc::CFLD_SANK = rcx.CFLD_SANK;
  rc::CFLD_S_TIP = rcx.CFLD_S_TIP;
}

void resetRecord(CheckEnv& env) {
  // Must come first: it clears the flags of the record before, and the lines below store into the
  // new context.
  env.rx = RecordContext{};
  rc::AERR.clear();
  rc::CERREDIT.clear();
  rc::CERRVARNING.clear();
  env.rec.clearWrites();
  auto& r = env.rec;
  // One filled field of the five is enough to set the flag.
  env.rx.LPREDST = !tx::isBlank(r.text("FAM_P")) || !tx::isBlank(r.text("IM_P")) ||
                   !tx::isBlank(r.text("OT_P")) || !r.date("DATE_P").empty() ||
                   r.num("SEX_P") != 0;
  // Keeps the field as it stood before the checks, so that a later step can tell an originally
  // empty MEDUS_ID from one changed since. The check of VID_VME looks at both.
  env.rx.CMEDUS_IDSRC = r.trim("MEDUS_ID");
}

void deriveFlags(CheckEnv& env) {
  // Most flags are only set inside the branch for their kind of record and otherwise keep their
  // initial value, so resetRecord must have run and CPARAM_EX must be filled before this.
  auto& x = env.rx;
  auto& r = env.rec;
  const std::string& p = x.CPARAM_EX;
  // Tokens given without a closing brace match by their beginning: "{VB=" accepts any value, while
  // "{CZ=1}" accepts only 1.
  auto has = [&](std::string_view tok) { return tx::at(tok, p) > 0; };
  int nvid = env.rcx.NVID, place = r.inum("PLACE");
  bool poly12 = nvid == 1 && (place == 1 || place == 2);
  if (poly12) {
    x.consult = has("{CZ=1}");
    x.LKDC = has("{KDC=1}");
    x.inHospConsult = has("{VB=");
    x.LNEOTLOG = has("{NEOTLOG=1}");
    x.LEKO_STEP5 = has("{EKO_STEP=5}");
    x.LCOVID19 = has("{DS1_ITOG=U07");
    x.LREABIL2 = has("{REABIL=2");
    x.LDN2 = has("{DN=2");
    x.LPULMO = has("{PULMO=1");
    x.LOPHTHAL = has("{OPHTHAL=1");
    x.LSCHOOL_DIAB = has("{SCHOOL_DIAB=1");
    x.LSCHOOL_OTHER = has("{SCHOOL_OTHER=1");
    x.LDN3 = env.rcx.CYEARMONTH >= "202505" && has("{DN=3") && !has("{DETAIL=");
  }
  if (poly12 || nvid == 3) x.centre = has("{CAOP=1}");
  if (nvid == 4) {
    x.LTLT = has("{TLT=1}");
    x.LEVAC = has("{EVAC=1}");
  }
  x.LREABIL = has("{REABIL=");
  // Stage 2 rehabilitation is kept out of the general remote flag even if its speciality carries
  // "{TELE=1}".
  x.tele = has("{TELE=1}") && !has("{REABIL=2");
  bool dialRecords = nvid == 2 || (nvid == 1 && (place == 1 || place == 6));
  if (dialRecords && has("{DIAL=")) {
    x.LDIAL = true;
    // Unlike the flags, this changes the record, and through put the change is logged. "{DIAL=1}"
    // stores 1 and any other value 2.
    r.put("DIAL", Value(has("{DIAL=1}") ? 1 : 2));
    if (has("{DETAIL=3}")) r.put("DETAIL", Value(3));
    // Reads DETAIL after the line above may have set it, so a speciality with "{DETAIL=3}" does
    // not get this flag.
    x.LDIALSLUCH = r.inum("DETAIL") == 0 && (place == 1 || has("{KPG=0"));
  }
}

// ---- the record tail ---------------------------------------------------------------------------------

bool recordTail(CheckEnv& env) {
  auto& w = env.writer;
  auto& t = env.totals;
  const std::string& header = env.rx.header;
  if (!rc::AERR.empty()) {
    bool removed = env.rec.inum("DELETED") == 5 && env.rcx.modeIs("1");
    // For a record with DELETED 5 in mode "1", errors are listed and counted only if one of them
    // concerns the deletion or one of the two configured fields. Warnings and edits below are
    // written regardless.
    if (!removed || FERRDELETED(env, rc::AERR)) {
      // Counted before the write, so after a failed write the total already includes this record.
      // The false returned skips the remaining lists.
      ++t.NBRAK;
      if (!w.writeList(1, header + w.mek(rc::AERR))) return false;
    }
  }
  if (!rc::CERRVARNING.empty()) {
    if (!w.writeList(2, header + rc::CERRVARNING)) return false;
  }
  if (!rc::CERREDIT.empty()) {
    ++t.NKOLEDIT;
    if (!w.writeList(3, header + rc::CERREDIT)) return false;
  }
  return true;
}

bool writeForeign(CheckEnv& env) {
  ++env.totals.foreign;
  // A deleted record in mode "1" is counted but not listed, and that counts as success.
  if (env.rec.inum("DELETED") == 5 && env.rcx.modeIs("1")) return true;
  return env.writer.writeList(1, env.rx.header + env.writer.mek(rc::AERR));
}

// ---- counters of the sums pass ------------------------------------------------------------------

namespace {

void count(CheckEnv& env, bool rejected) {
  auto& t = env.totals;
  auto& r = env.rec;
  // The same steps serve both outcomes; these pointers choose whether the rejected or the accepted
  // totals grow.
  long* deleted = rejected ? t.ABRAKDELETED : t.ADELETED;
  long* fix = rejected ? t.ABRAKFIX_NAT : t.AFIX_NAT;
  ++(rejected ? t.NBRAK : t.NOK);
  int del = r.inum("DELETED");
  if (del == 3) ++deleted[0];
  if (del == 5) ++deleted[1];
  // The missing step is noted, but the call below is still made: its empty result simply leads to
  // the record's own DATE_VIPIS.
  if (!isBuilt("FVISIT_NXT")) env.skipNotBuilt("FVISIT_NXT");
  Value next = env.call("FVISIT_NXT", {2});
  plat::Date d = next.isDate() && !next.date().empty() ? next.date() : r.date("DATE_VIPIS");
  std::string month = yearMonth(d);
  // Only cases from before the period are sorted by kind. For period 202505 a case of 202504 is,
  // and one of 202505 is not.
  if (!month.empty() && month < env.rcx.CYEARMONTH) {
    if (!isBuilt("FPR_NOV")) {
      env.skipNotBuilt("FPR_NOV");
    } else {
      int kind = int(env.call("FPR_NOV", {month}).number());
      // The range test protects the index, so a kind outside 0 to 3 is left out of these totals.
      // The third deleted total takes DELETED 3 records of kind 2, which are also in the first.
      if (kind >= 0 && kind <= 3) ++fix[kind];
      if (kind == 2 && del == 3) ++deleted[2];
    }
  }
  // Visits with OBR_VIS 1 are totalled for accepted records only.
  if (!rejected && r.inum("OBR_VIS") == 1) ++t.NOBR;
}

}  // namespace

void PCALBRAK(CheckEnv& env, const std::optional<std::string>&) { count(env, true); }
void PCALOK(CheckEnv& env, const std::optional<std::string>&) { count(env, false); }

}  // namespace chk
