// tests/reports/form4/form4_test.cpp: form 4 on the form-4 fixture: the polyclinic, paraclinic,
// dispensarisation and volume kinds written as the viewer writes them and compared with reviewed
// golden files; their sums checked against an oracle that adds the fixture's register rows itself.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/viewer.hpp"
#include "platform/dbf/table.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/form4.hpp"
#include "tests/reports/form4/fixture.hpp"

using namespace plat::text::literals;

namespace rptest {
namespace {

class Form4 : public Form4Install {
 protected:
  // The dialog values of the acceptance runs: scope 0 on MO 101, months `from`..`to`, financing,
  // source and population all, volumes 2, subset 0, grouping 0, paid-by 1, network 2.
  rp::DialogValues values(int vid, int from = 3, int to = 3) {
    rp::DialogValues v = rp::defaultValues(4, 2024);
    v.kvart = 0;
    v.typ = 0;
    v.vid = vid;
    v.vidoth = 3;
    v.vidfin = 3;
    v.vidpop = 3;
    v.vidmz = 2;
    v.vidstac = 0;
    v.profil = 0;
    v.vidtar = 1;
    v.feld = 2;
    v.nbeg = from;
    v.nend = to;
    return v;
  }
  // Builds the form's text in batch mode (every question takes its Esc answer, "Нет"_utf8 for the
  // questions of these runs) and → the file the viewer writes for it.
  // With `answers` the questions are answered by those keys instead.
  std::string run(const rp::DialogValues& v, const std::string& answers = {}) {
    onLpu(101);
    rp::settings().text = fw::ReportRecord{};
    rp::deriveSettings(v);
    if (identificationYears) rp::settings().lident = true;
    const rp::Form4Args a = rp::form4Args(v);
    if (!answers.empty()) keys(answers);
    fw::setBatchMode(answers.empty());
    const bool made = rp::buildForm4(a);
    fw::setBatchMode(true);
    std::string bytes;
    if (made) {
      const std::string file = su::CPATHTMP + "SVOD.TXT";
      fw::VIEWDOC("t", file, {}, fw::setprnBlock(), 4, rp::settings().text);
      bytes = readBytes(tmpFile("SVOD.TXT"));
      fw::PDELFILEOUT(file);
    }
    fw::setBatchMode(false);
    return bytes;
  }
  bool identificationYears = false;  // `LIDENT` on, as in the years of identification
  static std::string joined(const fw::ReportRecord& r) {
    std::string out;
    for (const auto& l : r.lines) out += l + "\n";
    return out;
  }
  static bool has(const std::string& text, const char* utf8) {
    return text.find(plat::text::fromUtf8(utf8)) != std::string::npos;
  }
  // A place of care with its purposes, both under `comment` (UTF-8); the place lists of 2024 rebuilt.
  void addPlace(int place, const char* comment, int funicum, std::initializer_list<std::string_view> purposes) {
    auto& plac = area("PLAC");
    ASSERT_TRUE(plac.append());
    plac.put("PLACE", plat::Value(place));
    plac.put("COMMENT", plat::Value(plat::text::fromUtf8(comment)));
    plac.put("FUNICUM", plat::Value(funicum));
    plac.put("DATEBEG", plat::Value(plat::Date::fromYmd(2005, 1, 1)));
    plac.flush();
    plac.unlock();
    auto& purp = area("PURP");
    for (std::string_view p : purposes) {
      ASSERT_TRUE(purp.append());
      purp.put("PLACE", plat::Value(place));
      purp.put("PURPOSE", plat::Value(std::string(p)));
      purp.put("COMMENT", plat::Value(plat::text::fromUtf8(comment)));
      purp.put("DATEBEG", plat::Value(plat::Date::fromYmd(2005, 1, 1)));
      purp.flush();
      purp.unlock();
    }
    su::buildPlaceLists(2024);
  }
  // A `VED` row of MO 101, March, insurer 57, percent 100, with `cells` over those.
  void addVed(std::initializer_list<std::pair<const char*, plat::Value>> cells) {
    auto& ved = area("VED");
    ASSERT_TRUE(ved.append());
    const std::pair<const char*, plat::Value> base[] = {
        {"NPPLPU", plat::Value(101)}, {"MONTH", plat::Value(3)}, {"NPPSMO", plat::Value(57)},
        {"PR", plat::Value(100)}, {"KVAL", plat::Value("В"_cp)}, {"DATE_TAR", plat::Value(plat::Date::fromYmd(2024, 1, 1))},
        {"SMOFIN", plat::Value("57_2_57")}, {"SMOFIN1", plat::Value("57_2_57")}};
    for (const auto& [f, v] : base) ved.put(f, v);
    for (const auto& [f, v] : cells) ved.put(f, v);
    ved.flush();
    ved.unlock();
  }
};

// The reviewed texts of the kinds laid out: the polyclinic of MO 101 in March (the "Общий"_utf8 and
// "Фельдшера"_utf8 tables, the dental table, the footer), the paraclinic, the dispensarisation of
// February, the volumes of care and a month without rows.
TEST_F(Form4, GoldenTexts) {
  struct Case {
    const char* golden;
    int vid, from, to;
  } cases[] = {{"form4_poly.txt", 1, 3, 3},
               {"form4_par.txt", 3, 3, 3},
               {"form4_disp.txt", 11, 2, 2},
               {"form4_vol.txt", 13, 3, 3},
               {"form4_none.txt", 1, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    expectGolden(c.golden, run(values(c.vid, c.from, c.to)));
  }
}

TEST_F(Form4, PolyclinicTitleAndFooter) {
  const std::string out = run(values(1));
  for (const char* line : {"МО АЛЬФА(ТЕРРИТОРИЯ А)"_utf8, "Март 2024 г."_utf8, "(оплата МП по прямому тарифу)"_utf8,
                           "(в оплату койки не включены услуги диализа (кроме случаев диализа в ДС))"_utf8,
                           "(включены повторно поданные объемы МП, снятые ранее с оплаты по причине превышения МЗ)"_utf8,
                           "П О Л И К Л И Н И К А"_utf8, "Общий"_utf8, "Фельдшера"_utf8, "Стоматология по УЕТ"_utf8,
                           "-------------ВСЕГО по поликлинике------------"_utf8})
    EXPECT_TRUE(has(out, line)) << line;
  EXPECT_TRUE(has(out, "Сумма б/инд       -        3220.00"_utf8));
  EXPECT_TRUE(has(out, "Сумма с/инд       -        3520.00"_utf8));
}

// The oracle: the fixture's rows of MO 101 in March added here, straight from the register, by the
// rules the staff know: polyclinic places 1 and 2 without appeals give the "Итого"_utf8 visits and
// indexed sum; every polyclinic row without an appeal gives the footer sums.
TEST_F(Form4, SumsAgreeWithTheRegister) {
  double visits = 0, indexed = 0, footer1 = 0, footer2 = 0;
  auto& ved = area("VED");
  for (ved.goTop(); !ved.eof(); ved.skip()) {
    if (ved.get("NPPLPU").number() != 101 || ved.get("MONTH").number() != 3) continue;
    const int place = int(ved.get("PLACE").number());
    if (ved.get("OBR_VIS").number() == 1 || (place != 1 && place != 2 && place != 7)) continue;
    footer1 += ved.get("SUMMA").number();
    footer2 += ved.get("SUM_K").number();
    if (place == 7) continue;
    visits += ved.get("VISIT").number();
    indexed += ved.get("SUM_K").number();
  }
  const std::string out = run(values(1));
  auto money = [](double v) { return plat::formatNumber(v, 15, 2); };
  EXPECT_TRUE(out.find(plat::text::fromUtf8("Сумма б/инд       -"_utf8) + money(footer1)) != std::string::npos);
  EXPECT_TRUE(out.find(plat::text::fromUtf8("Сумма с/инд       -"_utf8) + money(footer2)) != std::string::npos);
  const std::string totals = plat::alltrim(plat::formatNumber(visits, 10, 0)) + " " +
                             plat::alltrim(plat::formatNumber(indexed, 12, 2));
  EXPECT_TRUE(out.find(totals) != std::string::npos) << totals;
}

// A row paid at percent 0 takes 100 for a doctor's visit and 80 for an assistant's; a resubmitted
// row of a later month is subtracted when the repeated volumes are counted back.
TEST_F(Form4, PercentAndSign) {
  ASSERT_TRUE(onVed(1, 1001, 3, 101, "Л"_cp));
  setFields("VED", {{"PR", plat::Value(0)}});
  ASSERT_TRUE(onVed(1, 1001, 3, 101, "П"_cp));
  setFields("VED", {{"PR", plat::Value(0)}});
  const std::string out = run(values(1));
  EXPECT_TRUE(has(out, "|ТЕРАПЕВТ                                |взр|100|   10|1100.00|"_utf8));
  EXPECT_TRUE(has(out, "|ТЕРАПЕВТ                                |взр| 80|"_utf8));

  // Volumes 1 ("сверх МЗ"_utf8) from February to March, "Нет"_utf8 to the sums question and "Да"_utf8 to the
  // repeated-volumes question: the resubmitted row of March is subtracted.
  ASSERT_TRUE(onVed(7, 1701, 3, 101));
  setFields("VED", {{"PR_NOV", plat::Value(2)}, {"OVER_MZ", plat::Value(0)}});
  rp::DialogValues v = values(1, 2, 3);
  v.vidmz = 1;
  const std::string back = run(v, "Esc Left Enter");
  EXPECT_TRUE(has(back, "|СТОМАТОЛОГ                              |взр|100|    -6|-12.50|-1300.00|"_utf8))
      << plat::text::toUtf8(back);
}

// The day hospitals of all types and the volume-and-sum forms of outpatient and dental care, as
// reviewed: the day row of the hospital (2 treated, 10 days, 8800.00), the outpatient rows by
// purpose (ТЕРАПЕВТ: 5 preventive visits 570.00, 10 visits 1100.00, 4 appeals; ПЕДИАТР 5 550.00)
// and the dental units (6 visits, 12.50 units, 1300.00).
TEST_F(Form4, DayHospitalsAndVolumeForms) {
  struct Case {
    const char* golden;
    int vid;
  } cases[] = {{"form4_dsall.txt", 15}, {"form4_volapp.txt", 17}, {"form4_volstom.txt", 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    expectGolden(c.golden, run(values(c.vid)));
  }
}

// The hospital: five sub-reports; the 24-hour table, the two empty ones, reanimation and the day
// hospital at the hospital, the footer under each table written.
TEST_F(Form4, HospitalSubReports) {
  const std::string own = run(values(2));
  const auto& subs = rp::form4SubReports();
  ASSERT_EQ(subs.size(), 5u);
  const char* golden[] = {"form4_hosp1.txt", "form4_hosp2.txt", "form4_hosp3.txt", "form4_hosp4.txt",
                          "form4_hosp5.txt"};
  for (size_t i = 0; i < subs.size(); ++i) {
    SCOPED_TRACE(golden[i]);
    fw::setBatchMode(true);
    const std::string file = su::CPATHTMP + "SVOD" + std::to_string(i + 1) + ".TXT";
    fw::VIEWDOC("t", file, {}, fw::setprnBlock(), 4, subs[i]);
    fw::setBatchMode(false);
    const std::string bytes = readBytes(tmpFile("SVOD" + std::to_string(i + 1) + ".TXT"));
    expectGolden(golden[i], bytes);
    const bool table = i == 0 || i == 3 || i == 4;
    EXPECT_EQ(has(bytes, "-------------ВСЕГО по стационару------------"_utf8), table);
    if (table) {
      EXPECT_TRUE(has(bytes, "Сумма б/инд                 -       103000.00"_utf8));
      EXPECT_TRUE(has(bytes, "Сумма с/инд                 -       113300.00"_utf8));
    } else {
      EXPECT_TRUE(has(bytes, "Нет данных за выбранный период"_utf8));
    }
  }
  EXPECT_TRUE(has(own, "С Т А Ц И О Н А Р"_utf8));
}


// A 24-hour row at place 9 beside those of place 5 keeps the "Пролеченные с/реан."_utf8 and "Всего по
// пролеченным" columns; with place 5 alone they are dropped.
TEST_F(Form4, PlaceNineKeepsTheTotalOfTreated) {
  run(values(2));
  ASSERT_EQ(rp::form4SubReports().size(), 5u);
  const std::string first = plat::text::toUtf8(joined(rp::form4SubReports()[0]));
  EXPECT_EQ(first.find("Всего по пролеченным"_utf8), std::string::npos) << first;

  addPlace(9, "КС с реанимацией"_utf8, 4, {"К"_cp});
  addVed({{"PLACE", plat::Value(9)}, {"NPPDOCTOR", plat::Value(2001)}, {"PURPOSE", plat::Value("К"_cp)},
          {"KSG_SLUCH", plat::Value(1)}, {"VISIT", plat::Value(1)}, {"BED_DAY", plat::Value(5)},
          {"BED_STAT", plat::Value(5)}, {"VISIT_STAT", plat::Value(1)}, {"SUMMA", plat::Value(900.0)},
          {"SUM_K", plat::Value(1000.0)}});
  run(values(2));
  ASSERT_EQ(rp::form4SubReports().size(), 5u);
  const std::string both = plat::text::toUtf8(joined(rp::form4SubReports()[0]));
  EXPECT_NE(both.find("Пролеченные с/реан."_utf8), std::string::npos) << both;
  EXPECT_NE(both.find("Всего по пролеченным"_utf8), std::string::npos) << both;
  EXPECT_NE(both.find("Сумма б/инд                 -       103900.00"_utf8), std::string::npos) << both;
  EXPECT_NE(both.find("Сумма с/инд                 -       114300.00"_utf8), std::string::npos) << both;
}

// In a month of the population split (2019) both the plain fields and their twins are added.
TEST_F(Form4, TwinsOfTheWorkingPopulation) {
  year("2019");
  const std::string out = run(values(1));
  EXPECT_TRUE(has(out, "|ТЕРАПЕВТ                                |взр|100|   14|1540.00|"_utf8)) << plat::text::toUtf8(out);
  EXPECT_TRUE(has(out, "Сумма с/инд       -        1540.00"_utf8));
}

// A dialysis service of a "DIAL=1" speciality in the polyclinic's day hospital is listed twice in
// the dialysis table: once in its dialysis row, once as a text row that stays out of the totals.
TEST_F(Form4, DialysisServiceListedTwice) {
  auto& plac = area("PLAC");
  ASSERT_TRUE(plac.append());
  plac.put("PLACE", plat::Value(6));
  plac.put("COMMENT", plat::Value("Стационар в поликлинике"_cp));
  plac.put("FUNICUM", plat::Value(2));
  plac.put("DATEBEG", plat::Value(plat::Date::fromYmd(2005, 1, 1)));
  plac.flush();
  plac.unlock();
  auto& purp = area("PURP");
  ASSERT_TRUE(purp.append());
  purp.put("PLACE", plat::Value(6));
  purp.put("PURPOSE", plat::Value("Д"_cp));
  purp.put("COMMENT", plat::Value("Дневной стационар"_cp));
  purp.put("DATEBEG", plat::Value(plat::Date::fromYmd(2005, 1, 1)));
  purp.flush();
  purp.unlock();
  su::buildPlaceLists(2024);
  auto& doc = area("DOC");
  ASSERT_TRUE(doc.append());
  doc.put("NPP", plat::Value(1010));
  doc.put("NAME", plat::Value("ГЕМОДИАЛИЗ"_cp));
  doc.put("FUNICUM", plat::Value(2));
  doc.put("PARAM_EX", plat::Value("{DIAL=1}"));
  doc.flush();
  doc.unlock();
  auto& ved = area("VED");
  ASSERT_TRUE(ved.append());
  const std::pair<const char*, plat::Value> cells[] = {
      {"NPPLPU", plat::Value(101)}, {"MONTH", plat::Value(3)}, {"PLACE", plat::Value(6)},
      {"NPPSMO", plat::Value(57)}, {"NPPDOCTOR", plat::Value(1010)}, {"PURPOSE", plat::Value("Д"_cp)},
      {"PR", plat::Value(100)}, {"DATE_TAR", plat::Value(plat::Date::fromYmd(2024, 1, 1))},
      {"SMOFIN", plat::Value("57_2_57")}, {"SMOFIN1", plat::Value("57_2_57")}, {"DETAIL", plat::Value(3)},
      {"VISIT", plat::Value(1)}, {"BED_DAY", plat::Value(4)}, {"SUMMA", plat::Value(400.0)}, {"SUM_K", plat::Value(400.0)}};
  for (const auto& [f, v] : cells) ved.put(f, v);
  ved.flush();
  ved.unlock();
  const std::string out = plat::text::toUtf8(run(values(1)));
  const size_t table = out.find("Диализ в ДС"_utf8);
  ASSERT_NE(table, std::string::npos) << out;
  const std::string part = out.substr(table);
  size_t rows = 0;
  for (size_t at = part.find("|ГЕМОДИАЛИЗ"_utf8); at != std::string::npos; at = part.find("|ГЕМОДИАЛИЗ"_utf8, at + 1)) ++rows;
  EXPECT_EQ(rows, 2u) << part;
  const std::string totals = part.substr(part.find("ИТОГО :"_utf8));
  EXPECT_NE(totals.find(" 4 "), std::string::npos) << totals;
  EXPECT_EQ(totals.find("800.00"), std::string::npos) << totals;
  EXPECT_NE(totals.find("400.00"), std::string::npos) << totals;
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

class Form4Variants : public Form4 {};

// The hospital's high-tech subset: h1 becomes a high-tech case; its kind's table groups it under
// its group row (the numbers added there, the member as text), the footer under it.
TEST_F(Form4Variants, HighTechHospital) {
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"HMP_ID", plat::Value(12)}, {"BED_CARE", plat::Value(4)}});
  rp::DialogValues v = values(2);
  v.vidstac = 2;
  expectGolden("form4_hmp.txt", run(v));
  EXPECT_TRUE(rp::form4SubReports().empty());
}

// The modernisation programme: MES rows of the 24-hour hospital and of reanimation with their
// federal and territorial parts; outpatient rows by the programme's specialities with the
// subtotal of the teenagers' dispensarisation shown as text.
TEST_F(Form4Variants, ModernisationProgramme) {
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"MES_ID", plat::Value(7)}, {"SUMMA_FF", plat::Value(600.0)}, {"SUMMA_TF", plat::Value(400.0)}});
  ASSERT_TRUE(onVed(14, 2002));
  setFields("VED", {{"MES_ID", plat::Value(8)}, {"SUMMA_TF", plat::Value(250.0)}});
  rp::DialogValues v = values(2);
  v.vidtar = 2;
  expectGolden("form4_mes.txt", run(v));

  auto& doc = area("DOC");
  ASSERT_TRUE(doc.append());
  doc.put("NPP", plat::Value(1401));
  doc.put("NAME", plat::Value("ПЕДИАТР ПОДРОСТКОВЫЙ"_cp));
  doc.put("TYPED", plat::Value(1));
  doc.flush();
  doc.unlock();
  ASSERT_TRUE(onVed(1, 1002));
  setFields("VED", {{"NPPDOCTOR", plat::Value(1401)}, {"SUMMA_FF", plat::Value(50.0)}, {"SUMMA_TF", plat::Value(25.0)}});
  ASSERT_TRUE(onVed(1, 1001, 3, 101, "Л"_cp));
  setFields("VED", {{"SUMMA_FF", plat::Value(100.0)}, {"SUMMA_TF", plat::Value(10.0)}});
  v = values(1);
  v.vidtar = 2;
  expectGolden("form4_polpm.txt", run(v));
}

// Breakdown by settlement: each hospital row is followed by its settlement rows as text, so the
// totals line still counts the rows once.
TEST_F(Form4Variants, BreakdownBySettlement) {
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"CODCITY", plat::Value("56401000000")}});
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "Д"_cp));
  setFields("VED", {{"CODCITY", plat::Value("56420000000")}});
  rp::DialogValues v = values(2);
  v.vidrazr = 2;
  run(v);
  ASSERT_EQ(rp::form4SubReports().size(), 5u);
  const char* golden[] = {"form4_city1.txt", "form4_city5.txt"};
  for (size_t i : {size_t(0), size_t(4)}) {
    fw::setBatchMode(true);
    const std::string file = su::CPATHTMP + "SVOD" + std::to_string(i + 1) + ".TXT";
    fw::VIEWDOC("t", file, {}, fw::setprnBlock(), 4, rp::form4SubReports()[i]);
    fw::setBatchMode(false);
    expectGolden(golden[i == 0 ? 0 : 1], readBytes(tmpFile("SVOD" + std::to_string(i + 1) + ".TXT")));
  }
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

class Form4More : public Form4 {};

// Day hospitals of all types with the polyclinic's day and home hospital: its rows by purpose
// beside the hospital's day row in one table, and the dialysis service in its own table (once as
// its row, once as text out of the totals).
TEST_F(Form4More, DayHospitalsOfAllTypes) {
  addPlace(6, "Стационар в поликлинике"_utf8, 2, {"Д"_cp, "Н"_cp});
  auto& doc = area("DOC");
  ASSERT_TRUE(doc.append());
  doc.put("NPP", plat::Value(1010));
  doc.put("NAME", plat::Value("ГЕМОДИАЛИЗ"_cp));
  doc.put("FUNICUM", plat::Value(2));
  doc.put("PARAM_EX", plat::Value("{DIAL=1}"));
  doc.flush();
  doc.unlock();
  addVed({{"PLACE", plat::Value(6)}, {"NPPDOCTOR", plat::Value(1001)}, {"PURPOSE", plat::Value("Д"_cp)},
          {"VISIT", plat::Value(2)}, {"BED_DAY", plat::Value(8)}, {"SUMMA", plat::Value(1600.0)}, {"SUM_K", plat::Value(1760.0)}});
  addVed({{"PLACE", plat::Value(6)}, {"NPPDOCTOR", plat::Value(1001)}, {"PURPOSE", plat::Value("Н"_cp)},
          {"VISIT", plat::Value(1)}, {"BED_DAY", plat::Value(5)}, {"SUMMA", plat::Value(500.0)}, {"SUM_K", plat::Value(550.0)}});
  addVed({{"PLACE", plat::Value(6)}, {"NPPDOCTOR", plat::Value(1010)}, {"PURPOSE", plat::Value("Д"_cp)},
          {"DETAIL", plat::Value(3)}, {"VISIT", plat::Value(1)}, {"BED_DAY", plat::Value(4)},
          {"SUMMA", plat::Value(400.0)}, {"SUM_K", plat::Value(400.0)}});
  const std::string out = run(values(15));
  expectGolden("form4_dsall6.txt", out);
  const std::string u = plat::text::toUtf8(out);
  EXPECT_NE(u.find("|ТЕРАПЕВТ                                          |взр|100|    2|      8|1760.00|    1|      5|550.00|"_utf8),
            std::string::npos) << u;
}

// The dispensarisation with the specialists' examinations: the speciality's detail row under the
// programme's first stage, as text, so the totals stay those of the programme rows.
TEST_F(Form4More, DispensarisationDetailRows) {
  // "Нет" to the repeated volumes, "Да" to the examinations, "Нет" to the investigations.
  const std::string out = run(values(11, 2, 2), "Esc Left Enter Esc");
  expectGolden("form4_dispspec.txt", out);
  const std::string u = plat::text::toUtf8(out);
  const size_t stage = u.find(" - I этап"_utf8), detail = u.find("|  ТЕРАПЕВТ"_utf8);
  ASSERT_NE(detail, std::string::npos) << u;
  EXPECT_LT(stage, detail);
  EXPECT_NE(u.find("ИТОГО :     3 3000.00"_utf8), std::string::npos) << u;
}

// The volumes of care take a hospital row only when the hospital takes it: a 24-hour row without
// statistical bed-days leaves "КС" (4: 3 treated at place 5, 1 in reanimation), the reanimation
// row stays.
TEST_F(Form4More, VolumesTakeTheHospitalAcceptance) {
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"BED_STAT", plat::Value(0)}});
  const std::string u = plat::text::toUtf8(run(values(13)));
  const size_t ks = u.find("|КС                                      |"_utf8);
  ASSERT_NE(ks, std::string::npos) << u;
  EXPECT_EQ(u.substr(ks, u.find('\n', ks) - ks).find("       3|"), std::string::npos) << u;
  EXPECT_NE(u.substr(ks, u.find('\n', ks) - ks).find("       1|"), std::string::npos) << u;
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// Identified earlier care (the years of identification): a March row of care given in February,
// over February and March. With all financing its own entry and the identified-earlier entry
// cancel (the doctor's visits and the footer lose it: 3520.00 of March and 3000.00 of February
// less 1100.00); with the non-insured alone it is only subtracted.
TEST_F(Form4, IdentifiedEarlierCare) {
  ASSERT_TRUE(onVed(1, 1001, 3, 101, "Л"_cp));
  setFields("VED", {{"DATE_LECH", plat::Value(plat::Date::fromYmd(2024, 2, 1))}});
  identificationYears = true;
  struct Case {
    int financing;
    const char* row;
    const char* footer;
  } cases[] = {{3, "|ТЕРАПЕВТ                                |взр|100|    0|  0.00|"_utf8, "Сумма с/инд       -        5420.00"_utf8},
               {2, "|ТЕРАПЕВТ                                |взр|100|  -10|-1100.00|"_utf8, "Сумма с/инд       -        -550.00"_utf8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.financing);
    rp::DialogValues v = values(1, 2, 3);
    v.vidfin = c.financing;
    const std::string u = plat::text::toUtf8(run(v));
    EXPECT_NE(u.find(c.row), std::string::npos) << u;
    EXPECT_NE(u.find(c.footer), std::string::npos) << u;
  }
}

}  // namespace
}  // namespace rptest

#include "platform/core/config.hpp"
#include "startup/lpubrowse.hpp"

namespace rptest {
namespace {

class Form4Keys : public BrowseKeysInstall {};

// Into the territory's MOs, F9 on МО АЛЬФА: months 3 to 3 and "Создание"; "Нет" to the sums
// without index and to the resubmitted volumes, "Да" to all insurers; the viewer "Итоги за
// период" with the polyclinic, F9 prints it to the port mapped to a file; out of the viewer and
// the browses, no report file left.
TEST_F(Form4Keys, FromTheMoBrowseToThePrinter) {
  keys("Enter F9 Down 3 Down 3 PgDn Enter F12 Enter F12 Enter F12 Enter F12 F9 F10 Esc Esc Esc");
  su::territoryBrowse();
  ASSERT_EQ(captured.size(), 4u);
  auto has = [&](size_t i, const char* utf8) { return plat::text::toUtf8(captured[i]).find(utf8) != std::string::npos; };
  EXPECT_TRUE(has(0, "Показывать суммы без коэффициентов индексации в стационарах всех типов?"_utf8));
  EXPECT_TRUE(has(1, "Исключить повторно поданные объемы МП,"_utf8));
  EXPECT_TRUE(has(2, "Посмотрим финансирование ч/з ВСЕ СМО?"_utf8));
  EXPECT_TRUE(has(3, "Итоги за период"_utf8));
  EXPECT_TRUE(has(3, "|ТЕРАПЕВТ                                |взр|100|   10|1100.00|"_utf8));
  EXPECT_TRUE(con.scriptEmpty());
  const std::string printed = plat::text::toUtf8(readBytes(lpt));
  for (const char* line : {"МО АЛЬФА(ТЕРРИТОРИЯ А)"_utf8, "П О Л И К Л И Н И К А"_utf8, "Стоматология по УЕТ"_utf8,
                           "-------------ВСЕГО по поликлинике------------"_utf8})
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  for (const auto& e : fsys::directory_iterator(root / "drive_c" / "TMP"))
    EXPECT_NE(plat::text::upper(e.path().filename().string()).rfind("SVOD", 0), 0u) << e.path();
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// Whole reports grouped by bed profile (1) and by KPG (4): the polyclinic's specialities without a
// profile as "*ТЕРАПЕВТ(взр)", the hospital's profile "Терапия"; under KPG the 24-hour row of
// KPG 5 named "5.Акушерство", the day row (a KSG case without a KPG) captioned "0.***".
TEST_F(Form4, GroupingsByProfileAndKpg) {
  auto subReport = [this](size_t i) {
    fw::setBatchMode(true);
    const std::string file = su::CPATHTMP + "SVOD" + std::to_string(i + 1) + ".TXT";
    fw::VIEWDOC("t", file, {}, fw::setprnBlock(), 4, rp::form4SubReports().at(i));
    fw::setBatchMode(false);
    const std::string bytes = readBytes(tmpFile("SVOD" + std::to_string(i + 1) + ".TXT"));
    fw::PDELFILEOUT(file);
    return bytes;
  };
  rp::DialogValues v = values(1);
  v.profil = 1;
  expectGolden("form4_poly_prof.txt", run(v));
  v = values(2);
  v.profil = 1;
  run(v);
  expectGolden("form4_hosp_prof.txt", subReport(0));
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"KPG_SLUCH", plat::Value(5)}});
  v.profil = 4;
  run(v);
  const std::string kpg = subReport(0);
  expectGolden("form4_hosp_kpg.txt", kpg);
  EXPECT_NE(plat::text::toUtf8(kpg).find("|5.Акушерство"_utf8), std::string::npos) << plat::text::toUtf8(kpg);
  expectGolden("form4_hosp_kpg5.txt", subReport(4));
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// The MES tariff option of the modernisation programme: full tariffs keep the MES row with a
// federal part, territorial ones the row without it; "Нет" to the models merges the models of a
// MES into one row.
TEST_F(Form4Variants, MesTariffAndModels) {
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"MES_ID", plat::Value(7)}, {"MODEL_ID", plat::Value(1)}, {"SUMMA_FF", plat::Value(600.0)},
                    {"SUMMA_TF", plat::Value(400.0)}});
  ASSERT_TRUE(onVed(14, 2002));
  setFields("VED", {{"MES_ID", plat::Value(8)}, {"SUMMA_TF", plat::Value(250.0)}});
  struct Case {
    int tarmes;
    bool full, territorial;
  } cases[] = {{1, true, false}, {2, false, true}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tarmes);
    rp::DialogValues v = values(2);
    v.vidtar = 2;
    v.tarmes = c.tarmes;
    const std::string u = plat::text::toUtf8(run(v));
    EXPECT_EQ(u.find("|600.00|400.00|1000.00|") != std::string::npos, c.full) << u;
    EXPECT_EQ(u.find("|250.00|250.00|") != std::string::npos, c.territorial) << u;
  }
  // Models disclosed (the batch answer) name the row with its model; "Нет" drops it.
  rp::DialogValues v = values(2);
  v.vidtar = 2;
  const std::string disclosed = plat::text::toUtf8(run(v));
  EXPECT_NE(disclosed.find("| 7 (модель  1)"_utf8), std::string::npos) << disclosed;
  const std::string merged = plat::text::toUtf8(run(v, "Esc Esc Right Enter"));
  EXPECT_NE(merged.find("| 7                  |"), std::string::npos) << merged;
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// The oracle of the outpatient volume form: the "Итого" visits, appeals and indexed sum of the
// totals line are those the register's rows of MO 101 in March at places 1 and 2 add up to.
TEST_F(Form4, VolumeFormAgreesWithTheRegister) {
  double visits = 0, appeals = 0, indexed = 0;
  auto& ved = area("VED");
  for (ved.goTop(); !ved.eof(); ved.skip()) {
    const int place = int(ved.get("PLACE").number());
    if (ved.get("NPPLPU").number() != 101 || ved.get("MONTH").number() != 3 || (place != 1 && place != 2)) continue;
    if (ved.get("OBR_VIS").number() == 1) {
      appeals += ved.get("VISIT").number();
      continue;
    }
    visits += ved.get("VISIT").number();
    indexed += ved.get("SUM_K").number();
  }
  const std::string out = run(values(17));
  auto n = [](double v, int w, int d) { return plat::formatNumber(v, w, d); };
  const std::string totals = n(visits, 6, 0) + " " + n(appeals, 6, 0) + " " + n(indexed, 7, 2);
  EXPECT_NE(out.find(totals), std::string::npos) << totals << "\n" << plat::text::toUtf8(out);
}

}  // namespace
}  // namespace rptest

namespace rptest {
namespace {

// A resubmitted 24-hour row counted back (volumes 1, "Да" to the repeated volumes, a later month)
// subtracts its care days and care sums with the rest of its values.
TEST_F(Form4, CareSumsCarryTheSign) {
  ASSERT_TRUE(onVed(5, 2001, 3, 101, "К"_cp));
  setFields("VED", {{"PR_NOV", plat::Value(2)}, {"OVER_MZ", plat::Value(0)}, {"BED_CARE", plat::Value(2)},
                    {"SUMMA_CARE", plat::Value(100.0)}, {"SUM_CARE_K", plat::Value(110.0)}});
  rp::DialogValues v = values(2, 2, 3);
  v.vidmz = 1;
  run(v, "Esc Left Enter");
  ASSERT_EQ(rp::form4SubReports().size(), 5u);
  const std::string u = plat::text::toUtf8(joined(rp::form4SubReports()[0]));
  // Care days -2, care indexed sum -110.00 (the care sum column is dropped without both sums), and
  // "Итого" the indexed sum with the care sum: -99110.00.
  for (const char* cell : {"   -2", "-110.00", "-99110.00"}) EXPECT_NE(u.find(cell), std::string::npos) << cell << u;
}

}  // namespace
}  // namespace rptest
