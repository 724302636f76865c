// tests/platform/ntx/model.hpp: an ordered in-memory model of an index and probes that compare
// an index's seeks and steps with it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <string_view>

#include "platform/ntx/ntx.hpp"

namespace ntxtest {

// (key, recno) entries, ordered by key bytes (unsigned) then record: a multimap keyed by key
// whose equal keys are kept in record order.
struct Model {
  std::multimap<std::string, uint32_t> m;

  static bool bytesLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  }
  using It = std::multimap<std::string, uint32_t>::const_iterator;

  void insert(const std::string& k, uint32_t r) {
    auto [lo, hi] = m.equal_range(k);
    auto pos = lo;
    while (pos != hi && pos->second < r) ++pos;
    if (pos != hi && pos->second == r) return;
    m.emplace_hint(pos, k, r);
  }
  bool remove(const std::string& k, uint32_t r) {
    auto [lo, hi] = m.equal_range(k);
    for (auto it = lo; it != hi; ++it)
      if (it->second == r) {
        m.erase(it);
        return true;
      }
    return false;
  }
  // Relation of an entry key to sought bytes: <0, 0 when the key begins with them, >0.
  static int rel(const std::string& key, std::string_view s) {
    if (s.size() > key.size()) {
      std::string_view head(s.data(), key.size());
      return bytesLess(key, head) || key == head ? -1 : 1;
    }
    std::string_view pre(key.data(), s.size());
    if (pre == s) return 0;
    return bytesLess(pre, s) ? -1 : 1;
  }
  It lower(std::string_view s) const {
    It it = m.begin();
    // Keys are ordered, so the relation is monotone: binary search over the map via lower_bound on
    // the key cut to the sought length would need care; a partition point on iterators is plain.
    It lo = m.lower_bound(std::string(s));
    // lower_bound on the full string gives a nearby point; step back while still not below.
    it = lo;
    while (it != m.begin() && rel(std::prev(it)->first, s) >= 0) --it;
    while (it != m.end() && rel(it->first, s) < 0) ++it;
    return it;
  }
  It upper(std::string_view s) const {
    It it = lower(s);
    while (it != m.end() && rel(it->first, s) == 0) ++it;
    return it;
  }
};

// Compares seek, soft seek, seek-last, step back and step forward of `ix` with the model for
// `sought`.
inline void probe(plat::ntx::Index& ix, const Model& md, std::string_view sought) {
  using plat::ntx::Cursor;
  const std::string s(sought);
  Model::It lo = md.lower(s), up = md.upper(s);
  bool found = lo != up;
  auto same = [&](const Cursor& c, Model::It it, const char* what) {
    if (it == md.m.end()) {
      EXPECT_TRUE(c.eof()) << what << " sought '" << s << "'";
    } else {
      ASSERT_TRUE(c.onEntry()) << what << " sought '" << s << "'";
      EXPECT_EQ(c.key(), it->first) << what;
      EXPECT_EQ(c.recno(), it->second) << what;
    }
  };
  Cursor c(ix);
  EXPECT_EQ(c.seek(s), found) << s;
  same(c, found ? lo : md.m.end(), "exact");
  EXPECT_EQ(c.seek(s, true), found);
  same(c, lo, "soft");
  // Step back after the soft seek (the date-valid pattern).
  bool back = c.prev();
  if (lo == md.m.begin()) {
    EXPECT_FALSE(back);
    EXPECT_TRUE(c.bof());
    same(c, md.m.begin(), "back at first");
  } else {
    EXPECT_TRUE(back);
    same(c, std::prev(lo), "back");
  }
  EXPECT_EQ(c.seek(s, false, true), found);
  same(c, found ? std::prev(up) : md.m.end(), "last");
  EXPECT_EQ(c.seek(s, true, true), found);
  same(c, found ? std::prev(up) : lo, "soft last");
  // Two steps forward from the soft seek.
  c.seek(s, true);
  Model::It it = lo;
  for (int i = 0; i < 2 && it != md.m.end(); ++i) {
    ++it;
    EXPECT_EQ(c.next(), it != md.m.end());
    same(c, it, "next");
  }
}

}  // namespace ntxtest
