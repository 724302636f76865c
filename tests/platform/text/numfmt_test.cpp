// Tests of number formatting for fields and display, rounding and locale-independent parsing.
#include <gtest/gtest.h>

#include <cstdlib>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/text/numfmt.hpp"

using plat::formatNumber;
using plat::formatNumField;
using plat::parseNumber;
using plat::tryFormatNumber;

namespace {

// Checks conversion between numbers and text: fixed-width fields, rounding, parsing and the
// shortest readable form. Formatting first brings the value to 15 significant digits and then
// rounds halves away from zero, so 2.675, stored slightly below that value, still gives 2.68. A
// result wider than its field is reported in three ways: no value from tryFormatNumber, asterisks
// from formatNumber and an error from formatNumField. The tables fix single cases, and random
// loops compare with printf, strtod or a round trip. The last test switches the process-wide
// locale and restores it.
struct FormatCase {
  double v;
  int width;
  int dec;
  const char* want;  // nullptr: does not fit
};

// The fit is judged after rounding: 99.995 with 2 decimals becomes 100.00, which needs 6 places
// and fails in 5. The sign takes a place too, so -1234 fits a width of 5 and -12345 does not.
const FormatCase kFormatCases[] = {
    {2.675, 10, 2, "      2.68"},  // 2.67499999... rounds at 15 digits first
    {-2.675, 6, 2, " -2.68"},
    {1.005, 6, 2, "  1.01"},
    {0.285, 5, 2, " 0.29"},
    {0.125, 5, 2, " 0.13"},
    {-0.001, 6, 2, "  0.00"},  // rounds to zero: no minus sign
    {-0.0, 4, 1, " 0.0"},
    {-1e-20, 5, 2, " 0.00"},
    {0.0, 5, 0, "    0"},
    {0.5, 3, 0, "  1"},
    {-0.5, 3, 0, " -1"},
    {2.5, 1, 0, "3"},
    {0.049, 4, 1, " 0.0"},
    {0.05, 4, 1, " 0.1"},
    {0.005, 4, 2, "0.01"},
    {0.0049, 4, 2, "0.00"},
    {99.995, 6, 2, "100.00"},
    {99.995, 5, 2, nullptr},
    {999.5, 4, 0, "1000"},
    {999.5, 3, 0, nullptr},
    {12345, 5, 0, "12345"},
    {-1234, 5, 0, "-1234"},
    {-12345, 5, 0, nullptr},
    {123456, 5, 0, nullptr},
    {123.456, 8, 3, " 123.456"},
    {7, 6, 2, "  7.00"},
    {1.0 / 3, 10, 8, "0.33333333"},
    {0.1 + 0.2, 19, 17, "0.30000000000000000"},  // 0.30000000000000004 at 15 digits
    {1e15, 16, 0, "1000000000000000"},
    {1e20, 24, 2, "100000000000000000000.00"},
    {12.3, 4, 0, "  12"},
    {5, 0, 0, nullptr},
    {std::numeric_limits<double>::quiet_NaN(), 5, 0, nullptr},
    {std::numeric_limits<double>::infinity(), 5, 0, nullptr},
};

}  // namespace

TEST(NumFormat, TableOfFieldFormats) {
  for (const auto& c : kFormatCases) {
    SCOPED_TRACE(testing::Message() << c.v << " width " << c.width << " dec " << c.dec);
    auto got = tryFormatNumber(c.v, c.width, c.dec);
    if (c.want) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.want);
      EXPECT_EQ(formatNumber(c.v, c.width, c.dec), c.want);
      // The table and field names matter only for the error text, so the result must match the
      // plain format.
      EXPECT_EQ(formatNumField(c.v, c.width, c.dec, "T", "F"), c.want);
    } else {
      EXPECT_FALSE(got.has_value()) << *got;
      // A negative width would become a huge size_t, so it is raised to 0 before the cast.
      EXPECT_EQ(formatNumber(c.v, c.width, c.dec), std::string(size_t(std::max(c.width, 0)), '*'));
    }
  }
}

TEST(NumFormat, FieldOverflowIsAnErrorNamingTableAndField) {
  try {
    formatNumField(123456, 5, 0, "VED2024", "SUMV");
    FAIL() << "no error for a number wider than its field";
  } catch (const plat::Error& e) {
    const plat::ErrorInfo& i = e.info();
    EXPECT_EQ(i.genCode, plat::EG_DATAWIDTH);
    EXPECT_EQ(i.description, "numeric overflow");
    EXPECT_FALSE(i.canRetry);
    // The operation text must carry the table, the field and the value, so that the message leads
    // to the record at fault.
    EXPECT_NE(i.operation.find("VED2024"), std::string::npos) << i.operation;
    EXPECT_NE(i.operation.find("SUMV"), std::string::npos) << i.operation;
    EXPECT_NE(i.operation.find("123456"), std::string::npos) << i.operation;
    EXPECT_NE(std::string(e.what()).find("numeric overflow"), std::string::npos);
  }
}

// Negative decimals act as 0: 123.456 at -1 gives 123, not 120. A value as large as 1e300 comes
// back unchanged.
TEST(NumFormat, RoundHalfAwayFromZero) {
  struct { double v; int dec; double want; } cases[] = {
      {2.675, 2, 2.68}, {-2.675, 2, -2.68}, {1234.5, 0, 1235}, {-1234.5, 0, -1235},
      {0.285, 2, 0.29}, {1.2345, 3, 1.235}, {1.2344, 3, 1.234}, {-0.0001, 2, 0.0},
      {123.456, -1, 123}, {1e300, 2, 1e300},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::roundHalfAway(c.v, c.dec), c.want) << c.v << " " << c.dec;
  // -0.0 compares equal to 0.0, so the table cannot notice a negative zero; the sign bit has to be
  // tested.
  EXPECT_FALSE(std::signbit(plat::roundHalfAway(-0.0001, 2)));
}

// Parsing returns the number at the start of the text even when it reports failure: 12abc gives 12
// and 1,5 gives 1. Blank text is a valid 0. Exponents, inf and nan are not accepted, so 1e5 stops
// after the 1.
TEST(NumParse, TableOfTexts) {
  struct { const char* text; double want; bool ok; } cases[] = {
      {" -12.50 ", -12.5, true}, {"", 0, true},       {"   ", 0, true},     {"42", 42, true},
      {"+3", 3, true},           {".5", 0.5, true},   {"5.", 5, true},      {"-.25", -0.25, true},
      {"0012", 12, true},        {"\t7\r\n", 7, true}, {"12abc", 12, false}, {"abc", 0, false},
      {"-", 0, false},           {".", 0, false},     {"1,5", 1, false},    {"1e5", 1, false},
      {"1 2", 1, false},         {"inf", 0, false},   {"nan", 0, false},    {"--1", 0, false},
      {"123456789012345678", 123456789012345678.0, true},
      {"0.1", 0.1, true},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected flag, so a parser that left it untouched would fail.
    bool ok = !c.ok;
    EXPECT_EQ(parseNumber(c.text, &ok), c.want) << '"' << c.text << '"';
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    EXPECT_EQ(parseNumber(c.text), c.want) << '"' << c.text << '"';
  }
}

// 400 nines exceed the largest double and give infinity; a 1 after 400 zeros is below the smallest
// and gives 0. Both clear the flag although the text is well formed.
TEST(NumParse, DigitsBeyondTheRangeOfADouble) {
  const std::string huge = std::string(400, '9');
  const std::string tiny = "0." + std::string(400, '0') + "1";
  bool ok = true;
  EXPECT_EQ(parseNumber(huge, &ok), HUGE_VAL);
  EXPECT_FALSE(ok);
  EXPECT_EQ(parseNumber("-" + huge), -HUGE_VAL);
  EXPECT_EQ(parseNumber(tiny, &ok), 0.0);
  EXPECT_FALSE(ok);
}

// Whole numbers, the codes and counts most texts are made of, in every width and decimals: the
// text printf gives for them (exact for whole numbers), without a sign for zero; one that does not
// fit is asterisks. Around 1e15 and beyond, too, where the 15-digit rounding takes over.
TEST(NumFormat, WholeNumbersInEveryWidthAndDecimals) {
  std::vector<double> values = {0, -0.0, 1, -1, 9, 10, -10, 99, 100, 2504, -2504, 65535, 999999,
                                1000000, 123456789, -987654321, 4294967296.0, 99999999999999.0,
                                999999999999999.0, -999999999999999.0, 1e15, 1e15 + 2, 1e16,
                                9007199254740992.0, 123456789012345678.0};
  std::mt19937_64 rng(2504);
  for (int k = 0; k < 200; ++k) {
    // A random power of two from 2 to 2^50 as the limit spreads the values over short and long
    // numbers, where a single limit would give mostly long ones.
    const double v = double(rng() % (uint64_t(1) << (rng() % 50 + 1)));
    values.push_back(k % 2 ? -v : v);
  }
  for (double v : values) {
    for (int width = 1; width <= 24; ++width) {
      for (int dec = 0; dec <= 15; ++dec) {
        char want[64];
        // printf writes a minus sign for -0.0, which the formatter drops, so zero is passed as a
        // plain 0.0.
        std::snprintf(want, sizeof want, "%*.*f", width, dec, v == 0 ? 0.0 : v);
        // printf widens its result when the width is too small, so a longer text means that the
        // number does not fit.
        const bool fits = std::strlen(want) <= size_t(width);
        SCOPED_TRACE(testing::Message() << std::fixed << v << " width " << width << " dec " << dec);
        // printf shows every digit of such values while the formatter keeps 15, so only the length
        // is compared here; the exact texts are checked after the loops.
        if (std::fabs(v) >= 1e15) {
          // Past 15 digits the text keeps 15 significant digits, zeros after them.
          auto got = tryFormatNumber(v, width, dec);
          if (got) {
            EXPECT_EQ(got->size(), size_t(width));
          }
          continue;
        }
        EXPECT_EQ(formatNumber(v, width, dec), fits ? std::string(want) : std::string(size_t(width), '*'));
      }
    }
  }
  EXPECT_EQ(formatNumber(1e15 + 2, 20, 2), " 1000000000000000.00");
  // The 15 leading digits 123456789012345 are followed by 67, so the last one rounds up to 6 and
  // zeros fill the rest.
  EXPECT_EQ(formatNumber(12345678901234567.0, 20, 0), "   12345678901234600");
  EXPECT_EQ(formatNumber(-9007199254740993.0, 17, 0), "-9007199254740990");
  EXPECT_EQ(plat::roundHalfAway(2504.0, 2), 2504.0);
  EXPECT_FALSE(std::signbit(plat::roundHalfAway(-0.0, 0)));
}

// Numbers of up to 15 digits and just past that, in every place of the decimal point, read back
// as strtod reads them (correctly rounded), with blanks around and either sign.
TEST(NumParse, EveryPlaceOfThePointAgreesWithStrtod) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937_64 rng(1225);
  for (int k = 0; k < 4000; ++k) {
    const int digits = int(rng() % 18) + 1;
    std::string d;
    for (int i = 0; i < digits; ++i) d += char('0' + rng() % 10);
    // With n digits the point falls on 0 to n + 1: 0 puts it in front, n behind the last digit,
    // and n + 1 leaves it out.
    const size_t point = size_t(rng() % (d.size() + 2));
    if (point <= d.size()) d.insert(point, ".");
    const char* sign = k % 3 == 0 ? "-" : (k % 3 == 1 ? "" : "+");
    const std::string text = std::string(size_t(rng() % 3), ' ') + sign + d + std::string(size_t(rng() % 3), ' ');
    if (d == ".") continue;
    // strtod takes its decimal point from the current locale, so this comparison needs one that
    // uses '.'.
    const double want = std::strtod((std::string(sign) + d).c_str(), nullptr);
    bool ok = false;
    EXPECT_EQ(parseNumber(text, &ok), want) << '"' << text << '"';
    EXPECT_TRUE(ok) << '"' << text << '"';
  }
  // Parsing keeps the sign of a negative zero, while formatting drops it.
  EXPECT_TRUE(std::signbit(parseNumber("  -0.00")));
  EXPECT_EQ(parseNumber("0.000000000000001"), 1e-15);
  EXPECT_EQ(parseNumber("999999999999999"), 999999999999999.0);
  // The text is 2^53 + 1, halfway between two doubles; the tie goes to the even one, 2^53.
  EXPECT_EQ(parseNumber("9007199254740993"), 9007199254740992.0);
}

// Large values are written out in full without an exponent, since parseNumber would stop at the e.
TEST(NumText, ShortestTextReadsBack) {
  struct { double v; const char* want; } cases[] = {
      {1.5, "1.5"}, {-12.5, "-12.5"}, {2, "2"}, {0.1, "0.1"}, {-0.0, "0"}, {0, "0"},
      {1e20, "100000000000000000000"}, {1234567.125, "1234567.125"}, {0.001, "0.001"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::numberToText(c.v), c.want);
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> dist(-1e9, 1e9);
  for (int i = 0; i < 2000; ++i) {
    // Dividing by 1 to 1000 varies the size and gives long fractions, which need up to 17 digits
    // to read back exactly.
    const double v = dist(rng) / double(1 + i % 1000);
    bool ok = false;
    EXPECT_EQ(parseNumber(plat::numberToText(v), &ok), v);
    EXPECT_TRUE(ok);
  }
}

// A Russian LC_NUMERIC uses ',' as its decimal point; neither parsing nor formatting may follow it.
TEST(NumLocale, RussianLocaleChangesNothing) {
  // The returned pointer may be overwritten by the next setlocale call, so the name is copied.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* names[] = {"ru_RU.UTF-8", "ru_RU.utf8", "ru_RU", "ru_RU.CP866", "ru_RU.KOI8-R"};
  const char* used = nullptr;
  for (const char* n : names)
    if (std::setlocale(LC_ALL, n)) {
      used = n;
      break;
    }
  if (!used) {
    // No Russian locale installed: compile one from the locale sources into a private directory.
    char dir[] = "/tmp/rvmo-locale-XXXXXX";
    if (mkdtemp(dir)) {
      const std::string cmd = std::string("localedef -i ru_RU -f UTF-8 ") + dir +
                              "/ru_RU.UTF-8 >/dev/null 2>&1";
      if (std::system(cmd.c_str()) == 0) {
        // glibc looks in LOCPATH for compiled locales, so it must be set before the next setlocale
        // call.
        setenv("LOCPATH", dir, 1);
        if (std::setlocale(LC_ALL, "ru_RU.UTF-8")) used = "ru_RU.UTF-8 (compiled)";
      }
    }
  }
  if (!used) {
    std::setlocale(LC_ALL, saved.c_str());
    GTEST_SKIP() << "no Russian locale is installed on this host";
  }
  // If the locale did not really use a comma, the checks below would pass without proving
  // anything.
  ASSERT_EQ(std::localeconv()->decimal_point[0], ',') << used;
  EXPECT_EQ(parseNumber(" -12.50 "), -12.5) << used;
  EXPECT_EQ(formatNumField(2.675, 10, 2), "      2.68") << used;
  EXPECT_EQ(plat::numberToText(-12.5), "-12.5") << used;
  std::setlocale(LC_NUMERIC, used);
  EXPECT_EQ(parseNumber("3.25"), 3.25) << used;
  // The locale belongs to the whole process, so later tests would otherwise run with a decimal
  // comma.
  std::setlocale(LC_ALL, saved.c_str());
}
