// tests/payment/idpass/idpass_test.cpp: the pass over repeated GUID1s on the case bench: the
// pairs, the lines of list 1 and the MEK rows, the removed records of a repeated control, and a
// list that cannot be written.
#include <gtest/gtest.h>

#include "payment/idpass.hpp"
#include "platform/text/literal.hpp"
#include "tests/support/checkcase.hpp"

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using testsupport::CheckBench;
using testsupport::FieldValues;

namespace {

std::string cp(std::string_view v) { return std::string(v); }
Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// Only the identifier and the removal mark vary between visits, so any two of them agree in every
// other field. The fixed values are the ones the first test expects to find spelled out in the
// text of each printed line.
FieldValues visit(const char* guid, int deleted = 0) {
  return {{"GUID1", Value(guid)},           {"NUMBER", Value("7700000000000012")},
          {"FAMILY", Value(cp("ИВАНОВ"_cp))}, {"NAME", Value(cp("ИВАН"_cp))},
          {"FATHER", Value(cp("ИВАНОВИЧ"_cp))}, {"DATE", Value(d(1980, 2, 1))},
          {"NOVOR", Value("0")},            {"DATE_BEG", Value(d(2025, 3, 3))},
          {"DATE_END", Value(d(2025, 3, 3))}, {"PLACE", Value(1)},
          {"PURPOSE", Value(cp("Л"_cp))},     {"COD_SPEC", Value(1001)},
          {"IDDOCT", Value("s12345678901")},  {"COD_MKB", Value("I10")},
          {"ISHOD", Value(304)},             {"RSLT", Value(301)},
          {"DELETED", Value(deleted)}};
}

class IdPass : public ::testing::Test {
 protected:
  void SetUp() override {
    // The printed line shows the name beside the speciality code, as in "1001 Терапевт", so the
    // code 1001 that visit() sets needs a row here. The key is the number as text, four wide.
    bench.table("DOC", {{"NPP", 'N', 4, 0}, {"NAME", 'C', 60, 0}, {"PARAM_EX", 'C', 100, 0}},
                {{{"NPP", Value(1001)}, {"NAME", Value(cp("Терапевт"_cp))}}}, "STR(NPP,4)");
  }
  // Indexing follows loading because the orders have to cover the records just put in, and the
  // pass walks the identifier order.
  chk::CheckEnv& load(std::vector<FieldValues> recs) {
    auto& e = bench.load(recs);
    bench.indexWorkCopy();
    return e;
  }
  CheckBench bench;
};

TEST_F(IdPass, ThreeRecordsOfOneIdentifierMakeTwoPairs) {
  auto& e = load({visit("G"), visit("G"), visit("H"), visit("G")});
  // the identifier order puts the three G records first, in record order: 1, 2, 4
  EXPECT_EQ(pay::FDUBLGUID1(e, std::nullopt), 2);
  // The padding is fixed text, so the number comes out six wide only for record numbers of one
  // digit.
  auto line = [](int n) {
    return "#     " + std::to_string(n) +
           cp(" G  G '7700000000000012', ИВАНОВ ИВАН ИВАНОВИЧ, д/р 01.02.1980, период леч.случ. "
              "03.03.2025-03.03.2025,  1, Л, 1001 Терапевт , док. s12345678901, МКБ I10, Ishod=304, "
              "Rslt=301"_cp);
  };
  // Neighbours in the identifier order are paired, not every combination: 1 with 2, then 2 with 4.
  // Record 2 is therefore printed twice, once as the end of pair 1 and once as the start of pair
  // 2.
  const std::vector<std::string> expected = {"", cp("Дубли по Guid1 (заполненным)"_cp), "",
                                             "     1", line(1), line(2), "     2", line(2), line(4)};
  EXPECT_EQ(bench.writer.lists[0], expected);
  // This assertion stops the test on a wrong count, since the loop below indexes four rows.
  ASSERT_EQ(bench.writer.mekRows.size(), 4u);
  // The code of a MEK row carries the pair number, while the record shows only in the detail text.
  const int codes[] = {1, 1, 2, 2};
  const int lines[] = {1, 2, 2, 4};
  for (size_t i = 0; i < 4; ++i) {
    const auto& m = bench.writer.mekRows[i];
    EXPECT_EQ(m.flag, 6);
    EXPECT_EQ(m.cls, 207);
    EXPECT_EQ(m.code, codes[i]);
    EXPECT_EQ(m.detail, "     " + std::to_string(codes[i]) + cp(" Дубль Guid1 "_cp) + line(lines[i]));
  }
  // The pass must leave the work copy in order 0, not in the identifier order it walked.
  EXPECT_EQ(bench.ws().at("SRC").order(), 0);
}

TEST_F(IdPass, RemovedRecordsOfARepeatedControlAreNoPair) {
  struct Row {
    const char* name;
    int del1, del2;
    std::optional<std::string> mode;
    long pairs;
  } rows[] = {{"mode 1, both removed", 5, 5, "1", 0},
              {"mode 1, one removed", 0, 5, "1", 1},
              {"mode 0, both removed", 5, 5, "0", 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A fresh writer for each row keeps the MEK count below from including rows of the previous
    // case.
    bench.writer = testsupport::MemoryErrorWriter{};
    auto& e = load({visit("G", r.del1), visit("G", r.del2), visit("", 0), visit("", 0)});
    EXPECT_EQ(pay::FDUBLGUID1(e, r.mode), r.pairs);
    EXPECT_EQ(long(bench.writer.mekRows.size()), 2 * r.pairs);
  }
}

TEST_F(IdPass, AListThatCannotBeWrittenEndsThePass) {
  auto& e = load({visit("G"), visit("G")});
  bench.writer.failList = 1;
  // The failure result is -1, distinct from 0 for no pairs. The two records do form a pair, yet no
  // MEK row may be written once the list has failed.
  EXPECT_EQ(pay::FDUBLGUID1(e, std::nullopt), -1);
  EXPECT_TRUE(bench.writer.mekRows.empty());
}

TEST_F(IdPass, ALineMarksARemovedRecordAndANewborn) {
  FieldValues a = visit("G", 5);
  // The list from visit() already holds NOVOR as "0"; the entry appended later is the one that has
  // to take effect. FAMILY in the second record relies on the same order.
  a.push_back({"NOVOR", Value("1")});
  a.push_back({"FAM_P", Value(cp("ПЕТРОВА"_cp))});
  a.push_back({"IM_P", Value(cp("АННА"_cp))});
  a.push_back({"OT_P", Value(cp("ИВАНОВНА"_cp))});
  FieldValues b = visit("G");
  // The longer surname makes this full name 24 characters against 20 in the first record, so the
  // first line is expected to pad its name with four blanks before the comma.
  b.push_back({"FAMILY", Value(cp("ИВАНОВСКИЙ"_cp))});
  auto& e = load({a, b});
  EXPECT_EQ(pay::FDUBLGUID1(e, std::nullopt), 1);
  ASSERT_EQ(bench.writer.lists[0].size(), 6u);
  // Index 4 is the first record line, after the blank, the title, the blank and the pair number.
  // The asterisk after the first G stands where an unremoved record has a blank.
  EXPECT_NE(bench.writer.lists[0][4].find(cp("G* G '7700000000000012', ИВАНОВ ИВАН ИВАНОВИЧ    , "_cp)),
            std::string::npos);
  EXPECT_NE(bench.writer.lists[0][4].find(cp(", новорожд. 1, представ. ПЕТРОВА АННА ИВАНОВНА, "_cp)),
            std::string::npos);
}

}  // namespace
