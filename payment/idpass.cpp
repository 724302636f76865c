// payment/idpass.cpp: the pass over repeated record identifiers, its lines and its registration.
#include "payment/idpass.hpp"

#include <algorithm>
#include <vector>

#include "checks/recfields.hpp"
#include "payment/passes.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/strtool.hpp"

namespace pay {

using namespace plat::text::literals;
using chk::fdate;
using chk::fint;
using chk::fnum;
using chk::fstr;
using chk::ftext;
using plat::Value;
using plat::db::WorkArea;

RVMO_CHECK_FAMILY(idpass)

namespace {

std::string S(std::string_view v) { return std::string(v); }
// Trailing blanks go, leading ones stay, so the joined names keep single gaps between fixed-width
// fields.
std::string rt(const WorkArea& a, const char* f) { return plat::rtrim(ftext(a, f)); }

std::string fullName(const WorkArea& a) {
  return rt(a, "FAMILY") + " " + rt(a, "NAME") + " " + rt(a, "FATHER");
}

// The line of the current record of the pass, its full name left-aligned in `width`.
std::string recordLine(chk::CheckEnv& e, const WorkArea& a, size_t width) {
  // The identifier is printed twice in the line, before and after the policy text's prefix, with
  // "*" after the first copy when DELETED is 5.
  const std::string g = rt(a, "GUID1");
  std::string t = "#" + chk::str(double(a.recNo()), 6) + " " + g +
                  (fint(a, "DELETED") == 5 ? "*" : " ") + " " + g + " " + FSNPOLIC(a) + ", " +
                  plat::padr(fullName(a), int(width)) + ", " + S("д/р "_cp) + fdate(a, "DATE").dtoc();
  const std::string novor = rt(a, "NOVOR");
  // A blank NOVOR or one that starts with "0 " after padding means no newborn: "0" is padded to "0
  // " and adds nothing, while "10512" gives "10" and adds the newborn and representative part.
  if (!novor.empty() && plat::padr(novor, 2) != "0 ") {
    t += S(", новорожд. "_cp) + novor;
    if (fnum(a, "VNOV_D") != 0) t += S("(вес "_cp) + chk::str(fnum(a, "VNOV_D"), 4) + ")";
    t += S(", представ. "_cp) + rt(a, "FAM_P") + " " + rt(a, "IM_P") + " " + rt(a, "OT_P");
  }
  if (fint(a, "PR_NOV") != 0) t += ", Pr_Nov=" + fstr(a, "PR_NOV");
  std::string specName;
  // The speciality name is filled inside the callback, so it stays empty when no DOC row is handed
  // to it.
  chk::withRow(e, "DOC", chk::str(fnum(a, "COD_SPEC"), 4),
               [&](WorkArea& doc) { specName = rt(doc, "NAME"); });
  t += S(", период леч.случ. "_cp) + fdate(a, "DATE_BEG").dtoc() + "-" + fdate(a, "DATE_END").dtoc() +
       ", " + fstr(a, "PLACE") + ", " + rt(a, "PURPOSE") + ", " + fstr(a, "COD_SPEC") + " " + specName +
       " " + S(", док. "_cp) + rt(a, "IDDOCT") + S(", МКБ "_cp) + rt(a, "COD_MKB") +
       ", Ishod=" + fstr(a, "ISHOD") + ", Rslt=" + fstr(a, "RSLT");
  if (fint(a, "KSG") != 0) t += S(", КСГ"_cp) + fstr(a, "KSG");
  return t;
}

// Returns the 1-based number of the order whose key is exactly GUID1, ignoring case and outer
// blanks. A composite key that merely contains GUID1 does not count, and 0 tells the caller to
// sort by itself.
int guid1Order(const WorkArea& a) {
  for (int n = 1; n <= a.orderCount(); ++n)
    if (plat::text::upper(plat::alltrim(a.orderKey(n))) == "GUID1") return n;
  return 0;
}

}  // namespace

// Record numbers are gathered first and visited afterwards with goTo, so the jumps made while
// printing a pair cannot disturb the walk. Neighbours are compared, so three records with one
// identifier, r1, r2 and r3, give two pairs, (r1, r2) and (r2, r3), and r2 is listed twice.
long FDUBLGUID1(chk::CheckEnv& e, const std::optional<std::string>& mode) {
  WorkArea& a = e.rec.area();
  const bool mode1 = mode && *mode == "1";
  // The records in GUID1 order, from the first filled identifier (file order sorted when the work
  // copy has no such order).
  std::vector<long> order;
  {
    plat::db::PositionGuard g(a);
    if (const int o = guid1Order(a); o > 0) {
      a.setOrder(o);
      // Blank identifiers sort before "0", so starting there leaves them out; otherwise all
      // unfilled records would pair with each other.
      for (a.seek(Value(std::string("0")), true); !a.eof(); a.skip()) order.push_back(long(a.recNo()));
    } else {
      std::vector<std::pair<std::string, long>> keyed;
      a.setOrder(0);
      for (a.goTop(); !a.eof(); a.skip())
        if (ftext(a, "GUID1") >= "0") keyed.push_back({ftext(a, "GUID1"), long(a.recNo())});
      // The stable sort keeps records with equal identifiers in file order, which decides who is
      // first in a group.
      std::stable_sort(keyed.begin(), keyed.end(),
                       [](const auto& x, const auto& y) { return x.first < y.first; });
      for (const auto& k : keyed) order.push_back(k.second);
    }
  }
  long pairs = 0;
  std::string prevGuid;
  long prev = 0, groupFirst = 0;
  bool failed = false;
  for (long rn : order) {
    a.goTo(uint32_t(rn));
    const std::string g = ftext(a, "GUID1");
    // A new identifier starts a group and yields no pair; prev is 0 just for the first record of
    // the walk.
    if (prev == 0 || g != prevGuid) {
      groupFirst = rn;
      prevGuid = g;
      prev = rn;
      continue;
    }
    bool removed = false;
    if (mode1) {
      const bool cur5 = fint(a, "DELETED") == 5;
      a.goTo(uint32_t(groupFirst));
      // The current record is tested against the first of its group, not against its neighbour.
      // With DELETED 5, 0, 5 the second record still forms a pair, and the third is passed over
      // because it and the first are both 5.
      removed = cur5 && fint(a, "DELETED") == 5;
    }
    if (!removed) {
      ++pairs;
      auto& w = e.writer;
      // the two lines share the width of the longer full name
      a.goTo(uint32_t(prev));
      const std::string nameA = fullName(a);
      a.goTo(uint32_t(rn));
      const size_t width = std::max(nameA.size(), fullName(a).size());
      const std::string num = chk::str(double(pairs), 6);
      bool ok = true;
      // The heading goes out with the first pair, so a pass without repeats writes nothing to the
      // list.
      if (pairs == 1)
        ok = w.writeList(1, "") && w.writeList(1, S("Дубли по Guid1 (заполненным)"_cp)) &&
             w.writeList(1, "");
      ok = ok && w.writeList(1, num);
      for (long which : {prev, rn}) {
        if (!ok) break;
        a.goTo(uint32_t(which));
        const std::string line = recordLine(e, a, width);
        ok = w.writeList(1, line);
        // The row is added after its line has reached the list, so a failed write adds no row for
        // that record.
        if (ok) w.mekRow(rc::MekRow{207, int(pairs), num + S(" Дубль Guid1 "_cp) + line, 0}, 6);
      }
      if (!ok) {
        failed = true;
        break;
      }
    }
    // This moves on for passed-over records too, so the next record is paired with its direct
    // neighbour.
    prev = rn;
  }
  // Runs after a failed write as well, so the caller gets file order and the first record either
  // way.
  a.setOrder(0);
  a.goTop();
  return failed ? -1 : pairs;
}

RVMO_REGISTER_CHECK(FDUBLGUID1, [](chk::CheckEnv& e, const chk::Args& a) {
  std::optional<std::string> mode;
  // A missing or non-text argument leaves the mode empty, which counts as not being mode "1".
  if (!a.empty() && a[0].isText()) mode = a[0].text();
  return Value(double(FDUBLGUID1(e, mode)));
});

}  // namespace pay
