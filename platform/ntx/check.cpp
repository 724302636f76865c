// platform/ntx/check.cpp: the index checker: page structure, order, counts and expected keys.
#include <functional>
#include <unordered_set>

#include "platform/core/error.hpp"
#include "platform/ntx/internal.hpp"

namespace plat::ntx {

namespace {

// Checks a whole index without changing it, collecting findings in a report instead of stopping at
// the first. A recursive walk visits the tree in key order, testing page structure and passing
// each entry on for order and key tests. The free list is followed next, then pages and records
// are tallied. The walk has to come first, because the later passes use its set of tree pages and
// its per-record marks.
struct Walker {
  Index::Impl& p;
  const CheckOptions& opt;
  CheckReport& rep;
  std::unordered_set<uint32_t> tree;
  std::vector<uint8_t> seen;  // per record, with expected keys
  bool havePrev = false;
  std::string prevKey;
  uint32_t prevRec = 0;
  int leafDepth = -1;

  void problem(const std::string& s) {
    rep.ok = false;
    if (rep.problems.size() < opt.maxProblems) rep.problems.push_back(s);
  }

  void entry(const detail::Item& it) {
    ++rep.entries;
    if (havePrev) {
      int c = prevKey.compare(it.key);
      // Equal keys must have strictly rising record numbers: "A"/5 then "A"/7 passes, while "A"/5
      // twice or "A"/7 then "A"/5 is reported.
      if (c > 0 || (c == 0 && prevRec >= it.recno))
        problem("order: entry of record " + std::to_string(it.recno) + " after record " +
                std::to_string(prevRec));
    }
    havePrev = true;
    prevKey = it.key;
    prevRec = it.recno;
    if (opt.expectedKey) {
      if (it.recno == 0 || it.recno > opt.recordCount) {
        problem("entry for record " + std::to_string(it.recno) + " outside 1.." +
                std::to_string(opt.recordCount));
        // Leaves before seen is indexed, since it has slots only for 0..recordCount.
        return;
      }
      if (seen[it.recno]++) problem("record " + std::to_string(it.recno) + " has several entries");
      std::optional<std::string> want = opt.expectedKey(it.recno);
      if (!want) problem("record " + std::to_string(it.recno) + " has an entry it should not have");
      else if (*want != it.key) problem("record " + std::to_string(it.recno) + ": key differs from its expected key");
    }
  }

  void walk(uint32_t off, int depth, bool isRoot) {
    if (depth > detail::kMaxDepth) {
      problem("tree deeper than " + std::to_string(detail::kMaxDepth));
      return;
    }
    // Recording the page before descending ends a cycle at its first repeat and keeps a shared
    // subtree from being counted twice.
    if (!tree.insert(off).second) {
      problem("page " + std::to_string(off) + " reached twice");
      return;
    }
    // Counted before decoding, so an unreadable page still figures in the page balance.
    ++rep.pages;
    detail::Node n;
    try {
      n = p.decode(off);
    } catch (const Error& e) {
      problem(std::string(e.info().operation));
      return;
    }
    int cnt = static_cast<int>(n.items.size());
    if (!isRoot && cnt < p.half) problem("page " + std::to_string(off) + " less than half full");
    if (isRoot && !n.leaf() && cnt == 0) problem("empty branch root");
    if (n.leaf()) {
      // The first leaf reached sets the depth that later leaves must match.
      if (leafDepth < 0) leafDepth = depth;
      else if (leafDepth != depth) problem("leaf " + std::to_string(off) + " at another depth");
      for (const auto& it : n.items) entry(it);
      return;
    }
    // A branch with cnt items has cnt + 1 children. With two items the order is child 0, item 0,
    // child 1, item 1, child 2, which is key order because branch items are entries too.
    for (int i = 0; i <= cnt; ++i) {
      walk(n.childAt(static_cast<size_t>(i)), depth + 1, false);
      if (i < cnt) entry(n.items[i]);
    }
  }
};

}  // namespace

CheckReport check(Index& ix, const CheckOptions& options) {
  CheckReport rep;
  Index::Impl& p = *ix.p_;
  try {
    // Taken before root and freeHead are read: it refreshes a stale header, and holding it keeps
    // both passes on one state of a shared index.
    auto scope = ix.lockRead();
    Walker w{p, options, rep, {}, {}, false, {}, 0, -1};
    if (options.expectedKey) w.seen.assign(static_cast<size_t>(options.recordCount) + 1, 0);
    w.walk(p.root, 1, true);
    rep.depth = w.leafDepth;
    // Free list: inside the file, off the tree, marked free, no cycle.
    std::unordered_set<uint32_t> freeSet;
    uint32_t f = p.freeHead;
    const uint64_t filePages = p.fileSize / kPageSize;
    while (f != 0) {
      if (!p.validOffset(f)) {
        w.problem("free list points outside the file");
        break;
      }
      if (!freeSet.insert(f).second) {
        w.problem("free list has a cycle");
        break;
      }
      if (w.tree.count(f)) w.problem("free page " + std::to_string(f) + " is in the tree");
      // Read raw because a free page holds a next link and a mark, not the item layout that
      // treePage validates.
      detail::Page& pg = p.rawPage(f);
      if (std::memcmp(pg.b + 4, "FREE", 4) != 0) w.problem("free page " + std::to_string(f) + " not marked free");
      f = detail::rd32(pg.b);
    }
    rep.freePages = static_cast<uint32_t>(freeSet.size());
    // The extra 1 is the header page: 7 tree pages and 2 free ones fit a file of 10.
    if (rep.pages + rep.freePages + 1 != filePages)
      w.problem(std::to_string(filePages - 1) + " pages in the file, " + std::to_string(rep.pages) +
                " in the tree and " + std::to_string(rep.freePages) + " free");
    if (options.expectedKey) {
      for (uint32_t r = 1; r <= options.recordCount; ++r)
        if (!w.seen[r] && options.expectedKey(r)) w.problem("record " + std::to_string(r) + " has no entry");
    }
  } catch (const Error& e) {
    rep.ok = false;
    rep.problems.push_back(std::string(e.what()) + (e.info().operation.empty() ? "" : ": " + e.info().operation));
  }
  return rep;
}

CheckReport checkFile(const std::string& hostPath, const CheckOptions& options) {
  try {
    // Opening already probes the header and the tree's left edge, so damage there gives a report
    // with that single problem.
    Index ix = Index::open(hostPath, OpenMode::ReadOnly);
    return check(ix, options);
  } catch (const Error& e) {
    CheckReport rep;
    rep.ok = false;
    rep.problems.push_back(std::string(e.what()) + (e.info().operation.empty() ? "" : ": " + e.info().operation));
    return rep;
  }
}

}  // namespace plat::ntx
