// tests/platform/dbf/fields_test.cpp: field list checks and the C, N, D, L codecs on record buffers.
#include "platform/dbf/fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/text/literal.hpp"

namespace {

using namespace plat::text::literals;
using plat::dbf::Field;
using plat::dbf::Structure;

// Checks the field layer on in-memory record strings, with no table file involved. prepareFields
// normalises a Structure and gives each field its offset, and the put and get functions then use
// that field to reach its bytes in a record. Most tests start from the list built here, which
// fills 32 bytes: the deletion flag at 0, NAME at 1 to 12, SUM at 13 to 22, D at 23 to 30 and OK
// at 31. Refused writes are compared with a copy taken beforehand, since a failing put must leave
// the record as it was.
Structure sample() {
  Structure s{{"name", 'C', 12, 0}, {"SUM", 'n', 10, 2}, {"D", 'D', 8, 0}, {"OK", 'L', 1, 0}};
  plat::dbf::prepareFields(s, "T.DBF");
  return s;
}

TEST(Fields, PrepareUpperCasesAndLaysOut) {
  Structure s = sample();
  EXPECT_EQ(s[0].name, "NAME");
  EXPECT_EQ(s[1].type, 'N');
  // Byte 0 belongs to the deletion flag, so the first field starts at 1 and each later one at the
  // previous offset plus width: 1 + 12 = 13, 13 + 10 = 23, 23 + 8 = 31.
  EXPECT_EQ(s[0].offset, 1);
  EXPECT_EQ(s[1].offset, 13);
  EXPECT_EQ(s[2].offset, 23);
  EXPECT_EQ(s[3].offset, 31);
  Structure t{{"A", 'C', 5, 0}};
  // The return value is the whole record length, flag included: 1 + 5 = 6.
  EXPECT_EQ(plat::dbf::prepareFields(t), 6);
  // Lookup ignores case and surrounding blanks and returns a zero-based index, with -1 for a name
  // that is not there.
  EXPECT_EQ(plat::dbf::findField(s, " ok "), 3);
  EXPECT_EQ(plat::dbf::findField(s, "Sum"), 1);
  EXPECT_EQ(plat::dbf::findField(s, "NOPE"), -1);
}

TEST(Fields, PrepareRefusesBadLists) {
  // Each row breaks one rule. For example, N 5 with 4 decimals leaves no room for a digit and the
  // point, and 40000 + 30000 + 1 bytes do not fit the 16-bit record length of the header.
  struct Case {
    const char* what;
    Structure fields;
    int gen;
  } cases[] = {
      {"empty list", {}, plat::EG_CREATE},
      {"empty name", {{"", 'C', 5, 0}}, plat::EG_CREATE},
      {"name too long", {{"ABCDEFGHIJK", 'C', 5, 0}}, plat::EG_CREATE},
      {"name with a digit first", {{"1A", 'C', 5, 0}}, plat::EG_CREATE},
      {"name with a dash", {{"A-B", 'C', 5, 0}}, plat::EG_CREATE},
      {"duplicate name", {{"A", 'C', 5, 0}, {"a", 'N', 5, 0}}, plat::EG_CREATE},
      {"C width 0", {{"A", 'C', 0, 0}}, plat::EG_CREATE},
      {"C with decimals", {{"A", 'C', 5, 2}}, plat::EG_CREATE},
      {"N width 21", {{"A", 'N', 21, 0}}, plat::EG_CREATE},
      {"N decimals too many", {{"A", 'N', 5, 4}}, plat::EG_CREATE},
      {"D width 6", {{"A", 'D', 6, 0}}, plat::EG_CREATE},
      {"L width 2", {{"A", 'L', 2, 0}}, plat::EG_CREATE},
      {"unknown type", {{"A", 'X', 5, 0}}, plat::EG_CREATE},
      {"memo", {{"A", 'M', 10, 0}}, plat::EG_UNSUPPORTED},
      {"record too long", {{"A", 'C', 40000, 0}, {"B", 'C', 30000, 0}}, plat::EG_CREATE},
  };
  // The loop variable is not const because prepareFields changes the list it is given.
  for (auto& c : cases) {
    try {
      plat::dbf::prepareFields(c.fields, "X.DBF");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const plat::Error& e) {
      EXPECT_EQ(e.info().genCode, c.gen) << c.what;
      EXPECT_EQ(e.info().fileName, "X.DBF") << c.what;
    }
  }
  // The names F0 to F1000 are valid and distinct, so only the number of fields can be the cause of
  // the refusal. Dropping one leaves 1000 fields of one byte, and with the flag a record of 1001.
  Structure many;
  for (int i = 0; i < 1001; ++i) many.push_back({"F" + std::to_string(i), 'C', 1, 0});
  EXPECT_THROW(plat::dbf::prepareFields(many), plat::Error);
  many.pop_back();
  EXPECT_EQ(plat::dbf::prepareFields(many), 1001);
}

TEST(Fields, CharactersAreCutOrPaddedInCp866) {
  Structure s = sample();
  std::string rec = plat::dbf::blankRecord(32);
  plat::dbf::putText(s[0], rec, "Сообщение"_cp);
  // The nine letters take one byte each in CP866, so three blanks fill the width of 12.
  EXPECT_EQ(plat::dbf::getText(s[0], rec), std::string("Сообщение"_cp) + "   ");
  plat::dbf::putText(s[0], rec, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(plat::dbf::getText(s[0], rec), "ABCDEFGHIJKL");
  EXPECT_EQ(rec[13], ' ');  // the next field is untouched
}

TEST(Fields, NumbersAreWrittenRightAlignedAndReadBack) {
  // At offset 1 with width 10 the field ends at byte 10, hence the records of 11 bytes below.
  Field f{"N", 'N', 10, 2, 1};
  struct Case {
    // 2.675 is stored in binary slightly below its decimal spelling, yet must round up to 2.68. A
    // negative value that rounds to zero loses its minus sign, and 9999999.99 fills all ten
    // places.
    double v;
    const char* text;
  } cases[] = {{-2.5, "     -2.50"}, {12345.67, "  12345.67"}, {0, "      0.00"},
               {2.675, "      2.68"}, {-0.001, "      0.00"}, {9999999.99, "9999999.99"}};
  for (const Case& c : cases) {
    std::string rec = plat::dbf::blankRecord(11);
    plat::dbf::putNumber(f, rec, c.v);
    EXPECT_EQ(rec.substr(1), c.text) << c.v;
    // The value read back is compared with the written text, not with c.v, because rounding to two
    // decimals may have changed it.
    EXPECT_DOUBLE_EQ(plat::dbf::getNumber(f, rec), std::stod(c.text));
  }
  // Reading takes the number at the start of the text after leading blanks and ignores the rest,
  // so "7abc" gives 7; a blank field gives 0.
  struct Read {
    const char* text;
    double v;
  } reads[] = {{"          ", 0}, {"  12.5    ", 12.5}, {"   -3     ", -3}, {"  7abc    ", 7}};
  for (const Read& r : reads)
    EXPECT_DOUBLE_EQ(plat::dbf::getNumber(f, std::string(" ") + r.text), r.v) << r.text;
}

TEST(Fields, NumberTooLongIsAnErrorNamingTableAndFieldAndKeepsTheBuffer) {
  Structure s = sample();
  std::string rec = plat::dbf::blankRecord(32);
  // A real number is stored first, so a failed write that blanked or partly filled the field would
  // show in the comparison.
  plat::dbf::putNumber(s[1], rec, 1.5);
  const std::string before = rec;
  try {
    // With two decimals this is 123456789.00, twelve characters for a field of ten.
    plat::dbf::putNumber(s[1], rec, 123456789.0, "T.DBF");
    FAIL() << "no error";
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_DATAWIDTH);
    EXPECT_NE(e.info().operation.find("T.DBF"), std::string::npos) << e.info().operation;
    EXPECT_NE(e.info().operation.find("SUM"), std::string::npos) << e.info().operation;
  }
  EXPECT_EQ(rec, before);
  // putValue must keep the same promise as putNumber: it throws and leaves the buffer alone.
  EXPECT_THROW(plat::dbf::putValue(s[1], rec, plat::Value(1e12), "T.DBF"), plat::Error);
  EXPECT_EQ(rec, before);
}

TEST(Fields, DatesAndLogicals) {
  Structure s = sample();
  std::string rec = plat::dbf::blankRecord(32);
  EXPECT_TRUE(plat::dbf::getDate(s[2], rec).empty());
  plat::dbf::putDate(s[2], rec, plat::Date::fromYmd(2025, 5, 31));
  EXPECT_EQ(plat::dbf::rawField(s[2], rec), "20250531");
  EXPECT_EQ(plat::dbf::getDate(s[2], rec), plat::Date::fromYmd(2025, 5, 31));
  // An empty date is stored as eight blanks, which is also what a blank record holds.
  plat::dbf::putDate(s[2], rec, plat::Date());
  EXPECT_EQ(plat::dbf::rawField(s[2], rec), "        ");
  // putRaw stores the bytes without checking them as a date, which allows a malformed one to be
  // planted; it must read as empty and not throw.
  plat::dbf::putRaw(s[2], rec, "2025AB31");
  EXPECT_TRUE(plat::dbf::getDate(s[2], rec).empty());

  for (char c : std::string("TtYy")) {
    // Byte 31 is the offset of OK, set directly to try letters that putLogical does not write.
    rec[31] = c;
    EXPECT_TRUE(plat::dbf::getLogical(s[3], rec)) << c;
  }
  for (char c : std::string("FfNn ?")) {
    rec[31] = c;
    EXPECT_FALSE(plat::dbf::getLogical(s[3], rec)) << c;
  }
  plat::dbf::putLogical(s[3], rec, true);
  EXPECT_EQ(rec[31], 'T');
  plat::dbf::putLogical(s[3], rec, false);
  EXPECT_EQ(rec[31], 'F');
}

TEST(Fields, DeletionFlag) {
  std::string rec = plat::dbf::blankRecord(5);
  EXPECT_FALSE(plat::dbf::isDeleted(rec));
  plat::dbf::setDeleted(rec, true);
  EXPECT_EQ(rec[0], '*');
  EXPECT_TRUE(plat::dbf::isDeleted(rec));
  plat::dbf::setDeleted(rec, false);
  EXPECT_EQ(rec[0], ' ');
}

TEST(Fields, ValuesAndTypeChecks) {
  Structure s = sample();
  std::string rec = plat::dbf::blankRecord(32);
  plat::dbf::putValue(s[0], rec, plat::Value("AB"));
  plat::dbf::putValue(s[1], rec, plat::Value(3.25));
  plat::dbf::putValue(s[2], rec, plat::Value(plat::Date::fromYmd(2024, 2, 29)));
  plat::dbf::putValue(s[3], rec, plat::Value(true));
  EXPECT_EQ(plat::dbf::getValue(s[0], rec).text(), "AB          ");
  plat::Value n = plat::dbf::getValue(s[1], rec);
  EXPECT_DOUBLE_EQ(n.number(), 3.25);
  // The value carries the width and decimals of its field, not those of the number stored.
  EXPECT_EQ(n.numberInfo().width, 10);
  EXPECT_EQ(n.numberInfo().dec, 2);
  EXPECT_EQ(plat::dbf::getValue(s[2], rec).date(), plat::Date::fromYmd(2024, 2, 29));
  EXPECT_TRUE(plat::dbf::getValue(s[3], rec).logical());
  // Wrong types are errors and change nothing.
  const std::string before = rec;
  EXPECT_THROW(plat::dbf::putValue(s[0], rec, plat::Value(1.0)), plat::Error);
  EXPECT_THROW(plat::dbf::putValue(s[1], rec, plat::Value("1")), plat::Error);
  EXPECT_THROW(plat::dbf::putValue(s[2], rec, plat::Value(true)), plat::Error);
  // The typed getters check the field type as well and do not convert.
  EXPECT_THROW(plat::dbf::getNumber(s[0], rec), plat::Error);
  EXPECT_THROW(plat::dbf::getText(s[1], rec), plat::Error);
  EXPECT_EQ(rec, before);
  // Nil blanks the field.
  plat::dbf::putValue(s[1], rec, plat::Value());
  EXPECT_EQ(plat::dbf::rawField(s[1], rec), "          ");
  // A memo field is refused on every access.
  Field m{"MEMO", 'M', 10, 0, 1};
  std::string mrec = plat::dbf::blankRecord(11);
  try {
    plat::dbf::getValue(m, mrec, "T.DBF");
    FAIL();
  } catch (const plat::Error& e) {
    EXPECT_EQ(e.info().genCode, plat::EG_UNSUPPORTED);
  }
  EXPECT_THROW(plat::dbf::putValue(m, mrec, plat::Value("x")), plat::Error);
  // A field past the end of a short buffer is an error, not an overrun.
  std::string shortRec(5, ' ');
  // NAME needs bytes 1 to 12, but this buffer ends at byte 4.
  EXPECT_THROW(plat::dbf::getText(s[0], shortRec), plat::Error);
}

// A numeric field read gives the number the stored text spells, with the field's width and
// decimals, for every width and decimals a field may have and every spelling a received file may
// hold: signs, blanks, leading zeros, a blank field, asterisks of an overflow, a text with a tail,
// more digits than a double holds exactly. The oracle is strtod of the text's numeric prefix.
TEST(Fields, NumericReadsOfEverySpellingGiveTheSpelledNumber) {
  // The number is cut out by hand before strtod sees it, because strtod alone would take "1e5" as
  // 100000 where the field must give 1. Without a digit, as in "-", "." or "--1", the answer is a
  // positive zero.
  auto oracle = [](const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return 0.0;
    std::string t = text.substr(b);
    size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
    const size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i < t.size() && t[i] == '.') ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    const std::string num = t.substr(start, i - start);
    if (num.find_first_of("0123456789") == std::string::npos) return 0.0;
    const double v = std::strtod(num.c_str(), nullptr);
    // The sign is applied after the conversion, so "-0" gives negative zero.
    return t[0] == '-' ? -v : v;
  };
  std::vector<std::string> bodies = {
      "", "0", "-0", "+0", "7", "-7", "+3", "0012", "1.5", "-1.50", ".5", "-.25", "5.", "0.00",
      "-0.00", "123456789012345", "-123456789012345", "1234567890123456", "0.000000000000001",
      "12345678901234567890", "9999999.99", "0.1", "0.3", "2.675", "12abc", "1,5", "1e5", "-", ".",
      "--1", "1 2", "*****", "**********", "\t7", "9007199254740993", "0.30000000000000004"};
  // The fixed seed makes every run try the same bodies.
  std::mt19937_64 rng(2504);
  for (int k = 0; k < 300; ++k) {
    std::string t = std::to_string(rng() % 100000000000ull);
    // The cut may fall at either end: for "12345", 0 gives ".12345", 2 gives "12.345", and 5 adds
    // no point.
    const int cut = int(rng() % (t.size() + 1));
    if (cut < int(t.size())) t.insert(size_t(cut), ".");
    if (rng() % 3 == 0) t.insert(0, "-");
    bodies.push_back(t);
  }
  for (int width = 1; width <= 20; ++width) {
    // Decimals need room for a digit and the point, so width 3 allows 0 or 1, widths 1 and 2 only
    // 0, and width 20 stops at 15.
    for (int dec = 0; dec <= 15 && (dec == 0 || dec <= width - 2); ++dec) {
      const Field f{"N", 'N', width, dec, 1};
      for (const std::string& body : bodies) {
        for (int align = 0; align < 2; ++align) {
          if (body.size() > size_t(width)) continue;
          // Each body is tried against the right and the left edge of the field; received files
          // need not be right-aligned.
          std::string text = align == 0 ? std::string(size_t(width) - body.size(), ' ') + body
                                        : body + std::string(size_t(width) - body.size(), ' ');
          const std::string rec = " " + text;
          SCOPED_TRACE("N(" + std::to_string(width) + "," + std::to_string(dec) + ") \"" + text + "\"");
          const plat::Value v = plat::dbf::getValue(f, rec);
          ASSERT_TRUE(v.isNumber());
          const double want = oracle(text);
          // The comparison is exact, so a result one bit off fails. The decimals of the field do
          // not scale the text: "7" is 7 in a field with two decimals.
          EXPECT_EQ(v.number(), want);
          // Negative and positive zero compare equal, so the sign needs its own check.
          EXPECT_EQ(std::signbit(v.number()), std::signbit(want));
          EXPECT_EQ(v.numberInfo().width, width);
          EXPECT_EQ(v.numberInfo().dec, dec);
          EXPECT_EQ(plat::dbf::getNumber(f, rec), want);
        }
      }
    }
  }
}

}  // namespace
