// tests/platform/ntx/keys_test.cpp: key encodings and key sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/ntx/ntx.hpp"
#include "platform/text/literal.hpp"

using namespace plat::ntx;

// Checks how values turn into index keys whose byte order follows the order of the values, and how
// many items fit for a key size. A number gets a leading '.' or, when negative, ',' and then a
// zero-filled field; a negative has every digit d replaced by 9 - d, so -1.5 in N 6 1 goes from
// 0001.5 to ,9998.4. Since ',' sorts below '.', plain byte comparison puts negatives first.
TEST(NtxKeys, NumericEncodingTable) {
  struct Case {
    double v;
    int width, dec;
    const char* key;
  } cases[] = {
      {0, 6, 1, ".0000.0"},
      {9999, 6, 1, ".9999.0"},
      {1.5, 6, 1, ".0001.5"},
      {-1.5, 6, 1, ",9998.4"},
      {-3, 6, 1, ",9996.9"},
      {-10, 6, 1, ",9989.9"},
      {-0.001, 6, 2, ".000.00"},  // rounds to zero: zero, not negative
      {12, 4, 0, ".0012"},
      {-12, 4, 0, ",9987"},
      {2.675, 10, 2, ".0000002.68"},
      {123456, 5, 0, ".:::::"},     // too large: above every key of the field
      {-123456, 5, 0, ",     "},    // too small: below every key of the field
      {HUGE_VAL, 5, 0, ".:::::"},
      {-HUGE_VAL, 5, 0, ",     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(encodeNumber(c.v, c.width, c.dec), c.key);
    // The extra byte is the leading sign mark; the fillers for values that do not fit keep this
    // length too.
    EXPECT_EQ(encodeNumber(c.v, c.width, c.dec).size(), static_cast<size_t>(c.width + 1));
  }
}

TEST(NtxKeys, NumericKeysSortLikeNumbers) {
  // -10, -3, -1.5, 0 and 9999 in N 6 1, then a dense range in N 5 2 and N 4 0.
  std::vector<double> order = {-10, -3, -1.5, 0, 9999};
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_LT(encodeNumber(order[i - 1], 6, 1), encodeNumber(order[i], 6, 1)) << order[i];
  struct Field { int width, dec; double lo, hi, step; } fields[] = {{5, 2, -9.99, 99.99, 0.01}, {4, 0, -999, 9999, 1}};
  for (const Field& f : fields) {
    std::string prev;
    // The 1e-9 keeps the last value in the loop although repeated additions of 0.01 drift from the
    // exact decimals.
    for (double v = f.lo; v <= f.hi + 1e-9; v += f.step) {
      std::string k = encodeNumber(v, f.width, f.dec);
      if (!prev.empty()) {
        ASSERT_LT(prev, k) << v;
      }
      prev = k;
    }
    // A thousandfold bound does not fit the field and gets a filler key: a blank sorts below '0',
    // and ':' is the byte right after '9'.
    EXPECT_LT(encodeNumber(f.lo * 1000, f.width, f.dec), encodeNumber(f.lo, f.width, f.dec));
    EXPECT_GT(encodeNumber(f.hi * 1000, f.width, f.dec), encodeNumber(f.hi, f.width, f.dec));
  }
}

TEST(NtxKeys, BadNumericArguments) {
  EXPECT_THROW(encodeNumber(std::nan(""), 6, 1), plat::Error);
  EXPECT_THROW(encodeNumber(1, 0, 0), plat::Error);
  EXPECT_THROW(encodeNumber(1, 256, 0), plat::Error);
  // Three decimals in a width of 3 leave no place for the point and a digit before it.
  EXPECT_THROW(encodeNumber(1, 3, 3), plat::Error);
  EXPECT_THROW(encodeNumber(1, 3, -1), plat::Error);
}

TEST(NtxKeys, CharDateLogical) {
  EXPECT_EQ(encodeChar("AB", 4), "AB  ");
  EXPECT_EQ(encodeChar("ABCDEF", 4), "ABCD");
  EXPECT_EQ(encodeChar("Ёж"_cp, 3), std::string("Ёж"_cp) + " ");
  EXPECT_EQ(encodeDate(plat::Date::fromYmd(2025, 5, 31)), "20250531");
  EXPECT_EQ(encodeDate(plat::Date()), "        ");
  EXPECT_LT(encodeDate(plat::Date()), encodeDate(plat::Date::fromYmd(1, 1, 1)));
  EXPECT_EQ(encodeLogical(true), "T");
  EXPECT_EQ(encodeLogical(false), "F");
}

TEST(NtxKeys, ItemsPerPageAndKeySizeLimits) {
  struct Case { int k, m; } cases[] = {{12, 44}, {101, 8}, {256, 2}, {1, 90}, {8, 54}};
  for (const Case& c : cases) {
    EXPECT_EQ(maxItemsFor(c.k), c.m) << c.k;
    // For k = 12 and m = 44 this is 2 + 90 + 900 = 992, while two more items give 2 + 94 + 940 =
    // 1036, so m is the largest even count that fits.
    EXPECT_LE(2 + 2 * (c.m + 1) + (c.m + 1) * (c.k + 8), 1024);
    EXPECT_GT(2 + 2 * (c.m + 3) + (c.m + 3) * (c.k + 8), 1024);
    EXPECT_EQ(c.m % 2, 0);
  }
  for (int bad : {0, -1, 257, 1000}) {
    try {
      maxItemsFor(bad);
      ADD_FAILURE() << bad;
    } catch (const plat::Error& e) {
      EXPECT_EQ(e.info().description, std::string("Некорректное выражение"_cp));
    }
    EXPECT_THROW(encodeChar("x", bad), plat::Error);
  }
}
