// tests/reception/protocol/protocol_test.cpp: the acceptance protocol's shared parts (contract
// grouping, settlement order, the composite and its viewer) and the ambulance and paraclinic
// tables against their golden files.
#include "platform/console/keys.hpp"
#include "platform/text/numfmt.hpp"
#include "recvcore/state.hpp"
#include "startup/insurers.hpp"
#include "tests/reception/protocol/protocol_fixture.hpp"

namespace {

using namespace plat::text::literals;
using plat::Date;
using plat::Value;
using prtest::LdatRowSpec;

// Copies the viewed text into an owned string, so that a text literal can stand as the title in
// the braced column specs of columns().
std::string S(std::string_view v) { return std::string(v); }

// ---- grouping by contract -----------------------------------------------------------------------

class Grouping : public prtest::Protocol {
 protected:
  // The insurers are open before a test body runs, because row() looks the contract code up while
  // it builds its first cell. No receive is started here: these tests hand their rows straight to
  // the code under test.
  Grouping() {
    reference("SMO", {"57,Восток,0,,,,F,0"_utf8, "3,Альфа,0,,,,F,0"_utf8, "12,Бета,0,,,,F,0"_utf8});
  }
  // Builds one settlement line by hand. `name` and `insurer` describe the insurer, while the first
  // cell comes from the contract code alone, so the two can differ: row("57_2_57", "Альфа", 3, 2,
  // 10) is insurer 3 under the contract of Восток. The name is given in UTF-8 and stored in CP866.
  static rc::SettlementRow row(const std::string& code, const std::string& name, int insurer, double a,
                               double b) {
    rc::SettlementRow r;
    r.smofin = code;
    r.smoName = plat::text::fromUtf8(name);
    r.nppSmo = insurer;
    // The cells stand in the order of columns(): text, count, sum. A new column there needs a new
    // cell here.
    r.cells = {Value(su::SEEKSMOFIN(code)), Value(a), Value(b)};
    return r;
  }
  // Widths 20, 6 and 10 fix the printed line, and the totals test cuts its text by them. The value
  // functions stay empty, since row() already supplies the cells.
  static std::vector<fw::ReportColumn> columns() {
    return rc::reportColumns({{S("Наименование"_cp), 20, 0, false, false, false, {}},
                              {S("Кол-во"_cp), 6, 0, true, true, false, {}},
                              {S("Сумма"_cp), 10, 2, true, true, false, {}}});
  }
  // The rows as UTF-8 texts joined by "|" (numbers as they are, texts as "'text'").
  static std::vector<std::string> show(const std::vector<fw::ReportRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
      std::string line;
      for (size_t i = 0; i < r.size(); ++i) {
        if (i) line += "|";
        // The quotes make a number and the same number held as text compare unequal, which the
        // case with two insurers relies on. Only trailing padding is cut; the leading blanks stay,
        // because they are the indent that tells a contract line (" - ") from an insurer line ("
        // ").
        line += r[i].isNumber() ? plat::numberToText(r[i].number())
                                : "'" + plat::text::toUtf8(plat::rtrim(r[i].text())) + "'";
      }
      out.push_back(line);
    }
    return out;
  }
};

// Runs ready rows through FILLPRN633 and compares the lines it prints for each contract. With two
// insurers the contract line adds them up, 2 + 1 = 3 and 10 + 5.25 = 15.25, and holds the results
// as text, while the insurer lines keep true numbers.
TEST_F(Grouping, OneInsurerOtherInsurerSeveralInsurers) {
  struct Case {
    const char* what;
    std::vector<rc::SettlementRow> rows;
    std::vector<std::string> expected;
  } cases[] = {
      {"the paying insurer alone: its numbers on the contract line",
       {row("57_2_57", "Восток"_utf8, 57, 3, 150.5)},
       {"' - Восток'|3|150.5"_utf8}},
      {"another insurer alone: an empty contract line, the numbers on the insurer line",
       {row("57_2_57", "Альфа"_utf8, 3, 2, 10)},
       {"' - Восток'|''|''"_utf8, "'   Альфа'|2|10"_utf8}},
      {"two insurers: the contract line's sums as text",
       {row("57_2_57", "Альфа"_utf8, 3, 2, 10), row("57_2_57", "Восток"_utf8, 57, 1, 5.25)},
       {"' - Восток'|'3'|'15.25'"_utf8, "'   Альфа'|2|10"_utf8, "'   Восток'|1|5.25"_utf8}},
      {"two contracts: an empty line between them",
       {row("57_2_57", "Восток"_utf8, 57, 1, 1), row("12_2_12", "Бета"_utf8, 12, 2, 2)},
       {"' - Восток'|1|1"_utf8, "''|''|''", "' - Бета'|2|2"_utf8}},
  };
  for (const auto& c : cases) {
    // Puts the case's description into the failure message; the expectation below sits on one
    // source line for all the cases, so the line number would not tell them apart.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(show(rc::FILLPRN633(c.rows, columns())), c.expected);
  }
}

// Shows why the contract line holds its sums as text. The counts 2 + 1 + 4 give 7 and the sums 10
// + 5.25 + 1 give 16.25. Were the contract line's 3 and 15.25 numbers too, the totals would come
// to 10 and 31.5. The contract of Бета has a single line, which carries the numbers itself and is
// counted once.
TEST_F(Grouping, TheTotalsLineCountsOnlyTheInsurerLines) {
  std::vector<fw::ReportRow> rows =
      rc::FILLPRN633({row("57_2_57", "Альфа"_utf8, 3, 2, 10), row("57_2_57", "Восток"_utf8, 57, 1, 5.25),
                      row("12_2_12", "Бета"_utf8, 12, 4, 1)},
                     columns());
  // The rows pass through the report generator, because the totals are made there and not in
  // FILLPRN633; they are read from the second footer line.
  const fw::ReportRecord rec = fw::MYGENER1("T", {}, {}, columns(), rows, "", false);
  const std::string totals = fw::replaceBoxCodes(rec.footer.at(1), true);
  // The last 18 characters are the count column of 6, one separator, the sum column of 10 and the
  // closing edge, with both rulings expected as blanks. A changed width in columns() moves this
  // cut.
  EXPECT_EQ(totals.substr(totals.size() - 18), "     7      16.25 ");
}

// Adds six summary rows out of order and checks merging and sorting together. Contract and insurer
// form the key, so the repeated Альфа under 57_2_57 raises its count to 2 and five rows remain.
// Insurers sort by number: 0, 3, 57.
TEST_F(Grouping, UnidentifiedContractAndInsurerZeroComeFirst) {
  rc::Settlement s(3);
  // Only column A has a value function, so cells[1] is the one figure followed here. Column N has
  // none, yet its cell is read below as the contract's name, which Settlement fills in itself.
  const std::vector<rc::ColumnSpec> specs{{"N", 20, 0, false, false, false, {}},
                                          {"A", 6, 0, true, true, false, [](const rc::LdatRow& r) { return r.visit; }},
                                          {"B", 6, 0, true, true, false, {}}};
  auto add = [&](const char* code, const char* name, int insurer) {
    rc::LdatRow r;
    r.smofin = code;
    r.smoName = plat::text::fromUtf8(name);
    r.nppSmo = insurer;
    // One visit for each added row makes the figure in cells[1] the number of rows merged into
    // that line.
    r.visit = 1;
    s.add(specs, r);
  };
  add("57_2_57", "Восток"_utf8, 57);
  add("57_2_57", "Альфа"_utf8, 3);
  add("57_2_57", "Незастрахованные"_utf8, 0);
  add("-1", "Восток"_utf8, 57);
  add(" 3_2_ 3", "Альфа"_utf8, 3);
  add("57_2_57", "Альфа"_utf8, 3);  // found again: no new row
  std::vector<std::string> order;
  // Each entry reads contract name/insurer number/visits. The first part names the contract and
  // not the insurer, so "Восток/0/1" is the line of the uninsured under the contract of Восток.
  for (const auto& r : s.sorted())
    order.push_back(plat::text::toUtf8(plat::rtrim(r.cells[0].text())) + "/" + std::to_string(r.nppSmo) + "/" +
                    plat::numberToText(r.cells[1].number()));
  // The place of "-1" does not follow from plain text order: a blank sorts before a minus sign,
  // which would put " 3_2_ 3" ahead of it. The unidentified contract therefore needs its own rule
  // in the sort.
  EXPECT_EQ(order, (std::vector<std::string>{"Неидентифицированные/57/1"_utf8, "Альфа/3/1"_utf8, "Восток/0/1"_utf8,
                                             "Восток/3/2"_utf8, "Восток/57/1"_utf8}));
}

// ---- ambulance ----------------------------------------------------------------------------------

class Ambulance : public prtest::Protocol {
 protected:
  // Opens the four tables for the ambulance builder. `tlt` only adds the mark {TLT=1} to
  // speciality 2001, and `perCapita` only decides whether TARPF has rows, so a test picks the kind
  // of MO through the reference data and passes IMPSP nothing extra.
  void references(bool tlt, bool perCapita) {
    reference("SMO", {"57,Восток-Мед,0,,,,F,0"_utf8, "3,Альфа-Страхование,0,,,,F,0"_utf8});
    reference("SPECIAL", {std::string("2001,Скорая помощь ТЛТ,0,6,"_utf8) + (tlt ? "{TLT=1}" : "") + ",0,0,0,0,,0",
                          "2002,Вызов бригады,0,6,,0,0,0,0,,0"_utf8});
    // Without per-capita tariffs the table is still opened, with no rows, so that the alias exists
    // in either case. Of the two rows starting with 1,1 only the one of 20220101 is not later than
    // March 2022; January 2025 also has the one of 20250101.
    std::vector<std::string> tarpf;
    if (perCapita) tarpf = {"1,1,20220101,,98.15", "1,1,20250101,,152.37", "10,1,20250101,,12.34"};
    reference("TARPF", tarpf);
    // The two figures of insurer 57 differ in each month, 1234 and 1234.5 or 2345 and 2300.5, so
    // the golden files show how the population is printed. The row with 999 begins with 2 instead
    // of 1 and must not be mixed up with the others of its month.
    reference("PCNT", {"1,20250101,1,57,1234,1234.5", "1,20250101,1,3,10,10", "1,20220301,1,57,2345,2300.5",
                       "2,20250101,1,57,999,999"});
  }
  // Calls of a TLT MO: per-capita calls of a doctor's and a feldsher's brigade, tariff calls of a
  // reanimation brigade, of another insurer's care of an earlier month and of the unidentified
  // contract.
  static std::vector<LdatRowSpec> tltCalls() {
    // Per-capita calls have sum 0 and no tariff date; the tariff calls have both, at 1500 a call
    // (4500 for 3, 3000 for 2, 1500 for 1). Two tests share this list and one golden file, so a
    // change here touches both.
    return {call("57_2_57", 57, "Восток-Мед"_utf8, 2002, 1, " ", 10, 0, false),
            call("57_2_57", 57, "Восток-Мед"_utf8, 2002, 4, "Ф"_utf8, 4, 0, false),
            call("57_2_57", 57, "Восток-Мед"_utf8, 2001, 6, " ", 3, 4500, true),
            call("57_2_99", 3, "Альфа-Страхование"_utf8, 2001, 2, " ", 2, 3000, true, true),
            call("-1", 0, "Незастрахованные"_utf8, 2001, 10, " ", 1, 1500, true)};
  }
  // Six heading lines in CP866. The record counts are fixed text and do not follow the rows of a
  // test, so 9 stands there even over an empty `LDAT`.
  static std::vector<std::string> header(const char* title) {
    return prtest::Protocol::cp({title, "Поликлиника(Центральный), Январь 2025 год "_utf8,
                                 "──────────────────────────────────────────"_utf8, "Всего записей подано      9"_utf8,
                                 "      из них принято      9"_utf8, "         отбраковано      0"_utf8});
  }
  // Calls of a contract and insurer: {code, insurer, name, doctor, brigade, qualification, calls,
  // sum, tariff date, earlier month, over volume}.
  static LdatRowSpec call(const char* code, int insurer, const char* name, int doctor, int brigade,
                          const char* kval, int calls, double sum, bool tariff, bool earlier = false,
                          int overMz = 0) {
    // Fills both sum fields with the same amount, so the ambulance files cannot show which of the
    // two was printed; the paraclinic rows keep them apart.
    LdatRowSpec r{{"NPPLPU", "1"},
                  {"SMOFIN", code},
                  {"NPPSMO", std::to_string(insurer)},
                  {"SMO_NAME", name},
                  {"NPPDOCTOR", std::to_string(doctor)},
                  {"SP_SPEC", std::to_string(brigade)},
                  {"KVAL", kval},
                  {"VISIT", std::to_string(calls)},
                  {"SUMMA", plat::numberToText(sum)},
                  {"SUM_K", plat::numberToText(sum)},
                  {"OVER_MZ", std::to_string(overMz)}};
    // A date that does not apply is left out of the spec, and the field then keeps what append()
    // put there. The December date lies before the month of the January 2025 receives that use it.
    if (tariff) r.push_back({"DATE_TAR", "20250101"});
    if (earlier) r.push_back({"DATE_LECH", "20241201"});
    return r;
  }
};

// Follows the full path of a build: receive() creates `LDAT`, so it has to run before rows(); the
// references are opened before IMPSP reads them; the file written under C:\RVMO\TMP is then read
// back from the fixture's TMP directory.
TEST_F(Ambulance, TltMoSectionsOneTwoThreeAndTheCombinedTable) {
  receive("202501", 4);
  references(true, true);
  rows(tltCalls());
  EXPECT_TRUE(rc::IMPSP("C:\\RVMO\\TMP\\f001.txt", header("Расчетная ведомость по скор.помощи"_utf8),
                        Date::fromYmd(2025, 1, 1), Date::fromYmd(2025, 1, 31), 2));
  prtest::expectGolden("ambulance_tlt.txt", protocolFile("f001.txt"));
  // LDAT is back on its first order without filter, SRC-less runs keep the current area.
  auto& l = su::workspace().at("LDAT");
  EXPECT_EQ(l.order(), 1);
  // Looks at the first 12 characters of the key only, enough to prove that order 1 still starts
  // with the insurer and was not replaced by an order of the builder.
  EXPECT_EQ(l.orderKey(1).substr(0, 12), "Str(NppSmo)+");
  EXPECT_FALSE(l.filter());
}

// A single per-capita call in March 2022, the month of the PCNT row with 2345 and 2300.5, covers
// the older way of printing the population.
TEST_F(Ambulance, PopulationBefore2023HasNoDecimals) {
  receive("202203", 4);
  references(true, true);
  rows({call("57_2_57", 57, "Восток-Мед"_utf8, 2002, 1, " ", 5, 0, false)});
  EXPECT_TRUE(rc::IMPSP("C:\\RVMO\\TMP\\f001.txt", header("Расчетная ведомость по скор.помощи"_utf8),
                        Date::fromYmd(2022, 3, 1), Date::fromYmd(2022, 3, 31), 2));
  prtest::expectGolden("ambulance_2022.txt", protocolFile("f001.txt"));
}

// Neither the TLT mark nor per-capita tariffs are present, so the three tariff rows of brigades 7
// and 8 decide the content. Both variants are built from the same `LDAT`, so the first run must
// not leave a filter or a changed order for the second.
TEST_F(Ambulance, EvacuationMoAndItsVariantOne) {
  receive("202501", 4);
  references(false, false);
  rows({call("57_2_57", 57, "Восток-Мед"_utf8, 2002, 7, " ", 2, 5000, true),
        call("57_2_57", 57, "Восток-Мед"_utf8, 2002, 8, " ", 1, 2500, true, false, 1),
        call("57_2_57", 3, "Альфа-Страхование"_utf8, 2002, 8, " ", 1, 2500, true, true)});
  EXPECT_TRUE(rc::IMPSP("C:\\RVMO\\TMP\\f001.txt", header("Расчетная ведомость по скор.помощи"_utf8),
                        Date::fromYmd(2025, 1, 1), Date::fromYmd(2025, 1, 31), 2));
  prtest::expectGolden("ambulance_evacuation.txt", protocolFile("f001.txt"));
  // Builds the protocol of care over the volume. Of the three rows only the second has OVER_MZ
  // set, with one call and 2500.
  EXPECT_TRUE(rc::IMPSP("C:\\RVMO\\TMP\\f001_1.txt",
                        header("Расчетная ведомость по скор.помощи (по мед.помощи, оказанной сверх объемов МЗ)"_utf8),
                        Date::fromYmd(2025, 1, 1), Date::fromYmd(2025, 1, 31), 1));
  prtest::expectGolden("ambulance_evacuation_1.txt", protocolFile("f001_1.txt"));
  EXPECT_FALSE(su::workspace().at("LDAT").filter());
}

// Separates two kinds of "nothing to print": false when `LDAT` has no record at all, true when it
// has records but the variant selects none. The first build must therefore come before rows() adds
// its record.
TEST_F(Ambulance, EmptyTableAnswersFalseAnEmptyVariantTrue) {
  receive("202501", 4);
  references(true, true);
  // No row at all: the header is written and the builder answers false.
  EXPECT_FALSE(rc::IMPSP("C:\\RVMO\\TMP\\f001.txt", header("Расчетная ведомость по скор.помощи"_utf8),
                         Date::fromYmd(2025, 1, 1), Date::fromYmd(2025, 1, 31), 2));
  const auto lines = prtest::crlfLines(protocolFile("f001.txt"));
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(plat::text::toUtf8(plat::rtrim(lines[0])), "Расчетная ведомость по скор.помощи"_utf8);
  // the per-capita section comes from the population table, not from LDAT
  EXPECT_EQ(plat::text::toUtf8(plat::alltrim(lines[7])), "Раздел I"_utf8);
  // Every accepted record over the volume: variant 0 has no row but the file passes.
  rows({call("57_2_57", 57, "Восток-Мед"_utf8, 2001, 6, " ", 3, 4500, true, false, 1)});
  EXPECT_TRUE(rc::IMPSP("C:\\RVMO\\TMP\\f001_0.txt", header("Расчетная ведомость по скор.помощи"_utf8),
                        Date::fromYmd(2025, 1, 1), Date::fromYmd(2025, 1, 31), 0));
  const std::string zero = plat::text::toUtf8(protocolFile("f001_0.txt"));
  // The blank after "I" matters: without it the search would also be met by "Раздел II".
  EXPECT_NE(zero.find("Раздел I "_utf8), std::string::npos);
  // Text beginning "Раздел III" contains this string too, so one search rules out both sections.
  EXPECT_EQ(zero.find("Раздел II"_utf8), std::string::npos);
}

// Repeats the TLT build outside batch mode, where IMPSP also opens the viewer and writes printer
// codes. Batch mode is switched off just before the build and comes back with the constructor of
// the next protocol test; the printer type goes when the destructor resets the report context.
TEST_F(Ambulance, InteractiveCallShowsTheViewerAndCleansUp) {
  receive("202501", 4);
  references(true, true);
  rows(tltCalls());
  fw::setBatchMode(false);
  // An HP printer with the fast ruling of form 2: codes around the same text as in batch mode.
  reference("FRM", {"2,80,0,0,0,T,F,F"});
  fw::reportContext().printerType = 1;
  std::string title;
  // The F12 handler copies the screen while the viewer is open, as the text is gone once IMPSP
  // returns. The script has to be fed before the call, because Esc is what closes the viewer and
  // lets the call end.
  con.keyboard().setHotKey(plat::con::K_F12, [&](int) { title = con.screenText(); });
  con.feedScript("F12 Esc");
  EXPECT_TRUE(rc::IMPSP("C:\\RVMO\\TMP\\f001.txt", header("Расчетная ведомость по скор.помощи"_utf8),
                        Date::fromYmd(2025, 1, 1), Date::fromYmd(2025, 1, 31), 2));
  EXPECT_NE(title.find("Протокол приема данных C:\\RVMO\\TMP\\f001.txt"_utf8), std::string::npos) << title;
  // The fixture creates this directory, and the builder has to remove every work file it puts
  // there.
  EXPECT_TRUE(std::filesystem::is_empty(at("TMP/TABL3")));
  // The operator's printer codes, then the text of the batch file.
  const std::string on = fw::reportContext().fileOn, off = fw::reportContext().fileOff;
  const std::string file = protocolFile("f001.txt");
  // With an empty `on` the prefix check below would pass without proving anything.
  ASSERT_FALSE(on.empty());
  // Guards the cuts below: the sizes are unsigned, and a file shorter than its codes would make
  // the subtraction wrap round.
  ASSERT_GT(file.size(), on.size() + off.size());
  EXPECT_EQ(file.substr(0, on.size()), on);
  EXPECT_EQ(file.substr(file.size() - off.size()), off);
  // What lies between the codes must equal the batch text byte for byte, hence the golden file of
  // the batch test. A rewrite of that file by either test binds the other.
  prtest::expectGolden("ambulance_tlt.txt", file.substr(on.size(), file.size() - on.size() - off.size()));
}

// ---- paraclinic ---------------------------------------------------------------------------------

class Paraclinic : public prtest::Protocol {};

// Kind 3 makes receive() open the register PAR instead of VED. The rows spread over purposes 22
// and 23, two contracts, an earlier month and one record over the base, so that one golden file
// covers them all.
TEST_F(Paraclinic, SectionsPerPurposeAndTheRegister) {
  receive("202501", 3);
  reference("SMO", {"57,Восток-Мед,0,,,,F,0"_utf8, "3,Альфа-Страхование,0,,,,F,0"_utf8});
  reference("SPECIAL", {"3001,Компьютерная томография,0,5,{CAOP=1},0,0,0,0,,0"_utf8,
                        "3002,Ультразвуковое исследование,0,5,,0,0,0,0,,0"_utf8});
  reference("PURP", {"10,22,КТ,КТ,,"_utf8, "10,23,УЗИ,УЗИ,,"_utf8});
  auto exam = [](const char* purpose, int doctor, const char* code, int insurer, const char* name, int n,
                 double summa, double sumk, int overBase = 0, bool earlier = false) {
    // SUM_K is given apart from SUMMA and is 10% higher in each row with a sum (2000 and 2200, 800
    // and 880), so printing the wrong field changes the golden file.
    LdatRowSpec r{{"NPPLPU", "1"},       {"PURPOSE", purpose},      {"NPPDOCTOR", std::to_string(doctor)},
                  {"SMOFIN", code},      {"NPPSMO", std::to_string(insurer)}, {"SMO_NAME", name},
                  {"VISIT", std::to_string(n)}, {"SUMMA", plat::numberToText(summa)},
                  {"SUM_K", plat::numberToText(sumk)}, {"OVER_BASE", std::to_string(overBase)}};
    if (earlier) r.push_back({"DATE_LECH", "20241201"});
    return r;
  };
  rows({exam("22", 3001, "57_2_57", 57, "Восток-Мед"_utf8, 2, 2000, 2200),
        exam("22", 3002, "57_2_57", 3, "Альфа-Страхование"_utf8, 1, 800, 880, 0, true),
        exam("23", 3002, "57_2_57", 57, "Восток-Мед"_utf8, 3, 600, 660),
        exam("23", 3002, "57_2_57", 57, "Восток-Мед"_utf8, 1, 0, 0),  // no sum: skipped
        exam("22", 3002, " 3_2_ 3", 3, "Альфа-Страхование"_utf8, 1, 1000, 1100, 1)});
  EXPECT_TRUE(rc::IMPPCLINIC("C:\\RVMO\\TMP\\c001.txt",
                             prtest::Protocol::cp({"Расчетная ведомость по параклинике"_utf8,
                                                   "Поликлиника(Центральный), Январь 2025 год "_utf8,
                                                   "──────────────────────────────────────────"_utf8}),
                             2));
  prtest::expectGolden("paraclinic.txt", protocolFile("c001.txt"));
}

}  // namespace

namespace {

// A summary row from field = value pairs with the usual keys of MO 1.
LdatRowSpec ldat(std::initializer_list<std::pair<std::string, std::string>> fields) {
  // Defaults for a row of MO 1 under the contract of insurer 57. A caller names only what differs:
  // ldat({{"NPPLPU", "5"}}) keeps the contract and the insurer and changes the MO.
  LdatRowSpec r{{"NPPLPU", "1"}, {"SMOFIN", "57_2_57"}, {"NPPSMO", "57"}, {"SMO_NAME", "Восток-Мед"_utf8}};
  for (const auto& f : fields) {
    bool replaced = false;
    // A field already in the list is overwritten in place, so each name occurs once. Added fields
    // are searched as well, so a name given twice ends with its last value.
    for (auto& x : r)
      if (x.first == f.first) {
        x.second = f.second;
        replaced = true;
      }
    if (!replaced) r.push_back(f);
  }
  return r;
}

// ---- polyclinic ---------------------------------------------------------------------------------

class Polyclinic : public prtest::Protocol {
 protected:
  // Sets up the whole polyclinic month, and must run before build(). Rows of MO 5 stand beside
  // those of MO 1, and just two rows have OVER_MZ 4: one of MO 5 with sum 300 and one of MO 1 with
  // 150.
  void fixture() {
    receive("202501", 1);
    reference("SMO", {"57,Восток-Мед,0,,,,F,0"_utf8, "3,Альфа-Страхование,0,,,,F,0"_utf8});
    // Specialities 1101 and 1102 both occur with PLACE 6 and the same purpose, and apart from
    // number and name their entries differ only in {EKO=1}. That mark is what can keep the 100000
    // of the one away from the 5000 of the other.
    reference("SPECIAL", {"1100,Терапевт,0,1,,0,0,0,0,,0"_utf8, "1101,ЭКО,0,6,{EKO=1},0,0,0,0,,0"_utf8,
                          "1102,Дневной стационар,0,6,,0,0,0,0,,0"_utf8,
                          "1103,Диспансеризация,0,1,{DISP_TYP=1},0,0,0,0,,0"_utf8,
                          "1104,Стоматолог,0,1,,0,0,0,0,,0"_utf8});
    reference("TARPF", {"2,1,20250101,,160.25", "7,1,20250101,,10.00", "8,1,20250101,,5.50",
                        "9,1,20250101,,2.00"});
    reference("PCNT", {"2,20250101,1,57,1000.5,1000.5"});
    rows({// the fund-holder settlement: our attached patients treated by MO 5
          ldat({{"NPPLPU", "5"}, {"ATTACH", "1"}, {"MUT_FD", "1"}, {"PLACE", "1"}, {"PURPOSE", "Л "_utf8},
                {"VISIT", "3"}, {"SUMMA", "900"}, {"SUM_K", "900"}}),
          ldat({{"NPPLPU", "5"}, {"ATTACH", "1"}, {"MUT_FD", "1"}, {"PLACE", "1"}, {"PURPOSE", "Л "_utf8},
                {"VISIT", "1"}, {"SUMMA", "300"}, {"SUM_K", "300"}, {"OVER_MZ", "4"}}),
          // our own care
          ldat({{"PLACE", "1"}, {"NPPDOCTOR", "1100"}, {"PURPOSE", "Л "_utf8}, {"VISIT", "4"},
                {"SUMMA", "400"}, {"SUM_K", "440"}}),
          ldat({{"PLACE", "1"}, {"NPPDOCTOR", "1100"}, {"PURPOSE", "Л "_utf8}, {"OBR_VIS", "1"},
                {"VISIT", "1"}, {"SUMMA", "1000"}, {"SUM_K", "1100"}}),
          ldat({{"PLACE", "1"}, {"NPPDOCTOR", "1100"}, {"PURPOSE", "Л "_utf8}, {"VISIT", "2"},
                {"SUMMA", "200"}, {"SUM_K", "200"}, {"DATE_LECH", "20241201"}, {"PR_NOV", "0"}}),
          ldat({{"PLACE", "1"}, {"NPPDOCTOR", "1103"}, {"PURPOSE", "П "_utf8}, {"DISP_TYP", "1"},
                {"DISP_OPLAT", "1"}, {"VISIT", "1"}, {"SUMMA", "2000"}, {"SUM_K", "2000"}}),
          ldat({{"PLACE", "6"}, {"NPPDOCTOR", "1101"}, {"PURPOSE", "Д "_utf8}, {"VISIT", "1"},
                {"SUMMA", "100000"}, {"SUM_K", "100000"}}),
          ldat({{"PLACE", "6"}, {"NPPDOCTOR", "1102"}, {"PURPOSE", "Д "_utf8}, {"VISIT", "1"},
                {"SUMMA", "5000"}, {"SUM_K", "5000"}}),
          ldat({{"PLACE", "7"}, {"NPPDOCTOR", "1104"}, {"PURPOSE", "Л "_utf8}, {"VISIT", "2"},
                {"UET_ALL", "3.5"}, {"SUMMA", "300"}, {"SUM_K", "330"}}),
          ldat({{"PLACE", "1"}, {"NPPDOCTOR", "1100"}, {"PURPOSE", "Л "_utf8}, {"VISIT", "1"},
                {"SUMMA", "100"}, {"SUM_K", "100"}, {"SMOFIN", " 3_2_ 3"}, {"NPPSMO", "3"},
                {"SMO_NAME", "Альфа-Страхование"_utf8}}),
          ldat({{"PLACE", "1"}, {"NPPDOCTOR", "1100"}, {"PURPOSE", "Л "_utf8}, {"VISIT", "1"},
                {"SUMMA", "150"}, {"SUM_K", "150"}, {"OVER_MZ", "4"}})});
  }
  // Fits only the month that fixture() receives, as the dates are fixed to January 2025. The
  // `true` after the variant is where Hospital::build passes false: both protocols come from the
  // same builder.
  bool build(const char* file, int variant) {
    return rc::IMPPOLSTAC(std::string("C:\\RVMO\\TMP\\") + file,
                          cp({"Расчетная ведомость по поликлинике"_utf8,
                              "Поликлиника(Центральный), Январь 2025 год "_utf8,
                              "──────────────────────────────────────────"_utf8}),
                          variant, true, Date::fromYmd(2025, 1, 1), Date::fromYmd(2025, 1, 31), 1);
  }
};

// Builds variants 2 and 4 from one `LDAT`, in separate files, so the second build also depends on
// the first having restored the table.
TEST_F(Polyclinic, FundHolderAllRecordsAndRemovedByAnEarlierControl) {
  fixture();
  EXPECT_TRUE(build("n001.txt", 2));
  prtest::expectGolden("polyclinic.txt", protocolFile("n001.txt"));
  EXPECT_TRUE(build("n001_4.txt", 4));
  prtest::expectGolden("polyclinic_4.txt", protocolFile("n001_4.txt"));
  // These searches still fail on a wrong section when the golden files are being rewritten,
  // because expectGolden() then accepts the new text.
  const std::string four = plat::text::toUtf8(protocolFile("n001_4.txt"));
  // The full stop keeps this search from matching "Раздел II." or "Раздел III.".
  EXPECT_EQ(four.find("Раздел I."_utf8), std::string::npos);
  EXPECT_EQ(four.find("Раздел III"_utf8), std::string::npos);
  EXPECT_NE(four.find("Раздел II. МО-Исполнитель"_utf8), std::string::npos);
}

// The same rows that fill the full protocol are present, so the missing tables are due to the flag
// and not to empty data.
TEST_F(Polyclinic, InterTerritorialReceiveShowsItsHeaderOnly) {
  fixture();
  rc::LMTR = true;
  EXPECT_TRUE(build("n001.txt", 2));
  // Compares the whole list of lines, so even one blank line after the heading would fail.
  EXPECT_EQ(prtest::crlfLines(protocolFile("n001.txt")),
            cp({"Расчетная ведомость по поликлинике"_utf8, "Поликлиника(Центральный), Январь 2025 год "_utf8,
                "──────────────────────────────────────────"_utf8}));
}

// ---- hospital -----------------------------------------------------------------------------------

class Hospital : public prtest::Protocol {
 protected:
  // Sets up a hospital month of kind 2 with stays that differ in PR, OVER_BASE, place and
  // speciality. The flag adds one more row, so both tests share the rest of the data.
  void fixture(const std::string& ym, bool twoOverBaseClasses) {
    receive(ym, 2);
    rc::LTAR1_S = true;
    reference("SMO", {"57,Восток-Мед,0,,,,F,0"_utf8});
    reference("SPECIAL", {"1200,Терапия,0,4,,0,0,0,0,,0"_utf8, "1242,Исключенная,0,4,,0,0,0,0,,0"_utf8,
                          "1149,Реанимация,0,4,,0,0,0,0,,0"_utf8, "1300,Дневной стационар,0,4,,0,0,0,0,,0"_utf8});
    // A stay of speciality 1200 in PLACE 5. The number of cases goes into both VISIT and
    // VISIT_STAT, and the sum into both sum fields.
    auto stay = [](const char* pr, const char* cases, const char* beds, const char* sum) {
      return ldat({{"PLACE", "5"}, {"NPPDOCTOR", "1200"}, {"PURPOSE", "К "_utf8}, {"PR", pr}, {"VISIT", cases},
                   {"BED_STAT", beds}, {"VISIT_STAT", cases}, {"SUMMA", sum}, {"SUM_K", sum}});
    };
    // The PR values 100, 85, 50 and 90 give the classes. Joined with the 85 row, as its note says,
    // the 90 row brings that class to 1 + 1 = 2 cases, BED_STAT 8 + 5 = 13 and a sum of 30000.
    std::vector<LdatRowSpec> r{stay("100", "2", "20", "50000"), stay("85", "1", "8", "20000"),
                               stay("50", "1", "3", "5000"),
                               stay("90", "1", "5", "10000"),  // counts with 85%
                               ldat({{"PLACE", "14"}, {"NPPDOCTOR", "1149"}, {"PURPOSE", "К "_utf8},
                                     {"BED_DAY", "3"}, {"BED_STAT", "3"}}),
                               ldat({{"PLACE", "5"}, {"NPPDOCTOR", "1200"}, {"PURPOSE", "К "_utf8}, {"PR", "100"},
                                     {"VISIT", "1"}, {"BED_STAT", "4"}, {"SUMMA", "8000"}, {"SUM_K", "8000"},
                                     {"TAR1_S", "1000"}, {"TAR1_D", "20250101"}}),
                               ldat({{"PLACE", "3"}, {"NPPDOCTOR", "1300"}, {"PURPOSE", "Д "_utf8}, {"VISIT", "10"},
                                     {"BED_DAY", "2"}, {"BED_STAT", "10"}, {"VISIT_STAT", "2"}, {"SUMMA", "8000"},
                                     {"SUM_K", "8800"}}),
                               ldat({{"PLACE", "5"}, {"NPPDOCTOR", "1200"}, {"PURPOSE", "К "_utf8}, {"PR", "100"},
                                     {"OVER_BASE", "1"}, {"VISIT", "1"}, {"BED_STAT", "7"}, {"SUMMA", "30000"},
                                     {"SUM_K", "30000"}}),
                               ldat({{"PLACE", "5"}, {"NPPDOCTOR", "1242"}, {"PURPOSE", "К "_utf8}, {"PR", "100"},
                                     {"VISIT", "1"}, {"BED_STAT", "4"}, {"SUMMA", "9999"}, {"SUM_K", "9999"}})};
    // The common rows already hold one record with OVER_BASE 1 and 30000; this one adds the value
    // 2 with 40000, which the case with two sections needs.
    if (twoOverBaseClasses)
      r.push_back(ldat({{"PLACE", "5"}, {"NPPDOCTOR", "1200"}, {"PURPOSE", "К "_utf8}, {"PR", "100"},
                        {"OVER_BASE", "2"}, {"VISIT", "1"}, {"BED_STAT", "12"}, {"SUMMA", "40000"},
                        {"SUM_K", "40000"}}));
    rows(r);
  }
  // Takes `ym` as yyyymm and derives the period from it: "202401" gives 1 to 31 January 2024, the
  // end coming from eom(). The heading always says January, so only the year of `ym` may vary.
  bool build(const std::string& ym) {
    const int y = std::stoi(ym.substr(0, 4)), m = std::stoi(ym.substr(4));
    return rc::IMPPOLSTAC("C:\\RVMO\\TMP\\s001.txt",
                          cp({"Расчетная ведомость по стационару"_utf8,
                              std::string("Больница(Центральный), Январь "_utf8) + ym.substr(0, 4) + " год "_utf8}),
                          2, false, Date::fromYmd(y, m, 1), Date::fromYmd(y, m, 1).eom(), 1);
  }
};

TEST_F(Hospital, ClassesOfOneOverBaseSection2025) {
  fixture("202501", false);
  EXPECT_TRUE(build("202501"));
  const std::string text = protocolFile("s001.txt");
  prtest::expectGolden("hospital_2025.txt", text);
  // Speciality 1242 is the only one with a sum of 9999, so the digits would betray a line of its
  // own. Had the amount gone into a total the digits could vanish, and then the golden file is
  // what shows it.
  EXPECT_EQ(plat::text::toUtf8(text).find("9999"), std::string::npos);  // speciality 1242 nowhere
}

// Differs from the 2025 test in two ways, the year and the extra row with OVER_BASE 2, so a
// difference between the two golden files can come from either.
TEST_F(Hospital, TwoOverBaseSectionsUnderOneGroup2024) {
  fixture("202401", true);
  EXPECT_TRUE(build("202401"));
  prtest::expectGolden("hospital_2024.txt", protocolFile("s001.txt"));
}

}  // namespace
