// reception/protocol_ps.cpp: the protocol tables of polyclinic and hospital receives
// (`IMPPOLSTAC`): the fund-holder sections I, II and III, the sections by kind of service
// (polyclinic, dentistry, the hospital classes by over-base flag, 24-hour and day care) and the
// register of accounts. Every column list below is one table per section.
#include <map>
#include <set>

#include "checks/tarex.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "reception/protocol.hpp"
#include "recvcore/state.hpp"
#include "reception/transfer.hpp"
#include "startup/globals.hpp"
#include "startup/insurers.hpp"

namespace rc {

using namespace plat::text::literals;
using plat::Value;

namespace {

// Turns a code page literal into an owning string, so that headings can be joined with + and kept
// in column tables and closures.
std::string S_(std::string_view v) { return std::string(v); }

// ---- row values ---------------------------------------------------------------------------------

// S with index, B without index, T the extra tariff for the travel of dialysis patients, A and A2
// the additional tariffs (A is 0 for an appeal row without tariff date).
double S(const LdatRow& r) { return r.sumK + r.sumd1v; }
double B(const LdatRow& r) { return r.summa + r.sumd1v; }
double T(const LdatRow& r) { return r.sumd2v; }
double A(const LdatRow& r) { return r.obrVis != 0 && !r.dateTar ? 0.0 : r.tar1s; }
double A2(const LdatRow& r) { return r.tar2s; }

bool outside(const LdatRow& r) { return r.place != 6 && r.place != 7; }  // neither day care nor dentistry
bool dayPlace(const LdatRow& r) { return r.place == 6; }
bool notDental(const LdatRow& r) { return r.place != 7; }
bool ivf(const LdatRow& r) { return r.has("{EKO=1}"); }
bool finalAppeal(const LdatRow& r) { return r.obrVis == 1; }
bool lPurpose(const LdatRow& r) { return r.purposeIs(S_("Л"_cp)); }
bool dialysisTariff(const LdatRow& r) { return r.spec1t == 1; }
// The examination types divide into 1, 2 and 7 upwards here and 3 to 6 in `medExam`. Type 0, no
// examination, belongs to neither.
bool dispensary(const LdatRow& r) { return r.dispTyp == 1 || r.dispTyp == 2 || r.dispTyp >= 7; }
bool medExam(const LdatRow& r) { return r.dispTyp >= 3 && r.dispTyp <= 6; }
// A speciality whose parameters name DISP_TYP counts as a whole case, unless they also name
// DETAIL, which makes it a part of one.
bool caseSpeciality(const LdatRow& r) { return r.has("DISP_TYP") && !r.has("DETAIL"); }
// PR_NOV alone is not enough: a row of the current period may hold 0 as well, which is also the
// number of the first group, so DATE_LECH has to be filled.
bool earlierKind(const LdatRow& r, int k) { return r.dateLech && r.prNov == k; }
bool extrasFlag() { return LSUM_DOP || LTAR1_S; }
// The token is left open at its end, so longer codes such as {DS1_ITOG=U07.1} match too.
bool covid(const LdatRow& r) { return r.has("{DS1_ITOG=U07"); }

using Pred = std::function<bool(const LdatRow&)>;
// The value rule runs just for rows that pass the test; the others add 0. Test and rule are taken
// by value and moved in, so the closure owns them. That matters because the column tables are
// returned from functions whose local lambdas are gone by the time a row is added.
ColumnRule when(Pred p, ColumnRule v) {
  return [p = std::move(p), v = std::move(v)](const LdatRow& r) { return p(r) ? v(r) : 0.0; };
}
const ColumnRule kVisit = [](const LdatRow& r) { return r.visit; };
const ColumnRule kS = [](const LdatRow& r) { return S(r); };
const ColumnRule kNone = [](const LdatRow&) { return 0.0; };
Pred both(Pred a, Pred b) {
  return [a = std::move(a), b = std::move(b)](const LdatRow& r) { return a(r) && b(r); };
}
Pred token(std::string t) {
  return [t = std::move(t)](const LdatRow& r) { return r.has(t); };
}

// A column: count or sum, width, droppable (all columns of these sections are droppable unless
// they are marked kept).
ColumnSpec cnt(std::string h, int w, ColumnRule rule, bool kept = false) {
  // The last argument is turned round: `kept` false passes drop true. This is the opposite default
  // of `countColumn` and `sumColumn`, which keep a column unless told otherwise.
  return countColumn(std::move(h), w, std::move(rule), !kept);
}
ColumnSpec sum(std::string h, int w, ColumnRule rule, bool kept = false) {
  return sumColumn(std::move(h), w, std::move(rule), !kept);
}
ColumnSpec nameCol() { return nameColumn(S_("Наименование СМО / СМП"_cp), 33); }

constexpr std::string_view kDialysisTravel = "по доп.|тарифу|на оплату|проезда|диализ.|больных"_cp;
constexpr std::string_view kIndicative = "по доп.|тарифу|из средств|МБТ ФФОМС|(индикат.)"_cp;


// The four earlier-period group titles of the polyclinic (PR_NOV 0 to 3).
std::vector<std::string> earlierTitles() {
  return {S_("В т.ч. по|досылке МП,|оказанной ранее|отч.периода"_cp),
          S_("В т.ч. по|коррект. МП,|оказанной ранее|отч.периода"_cp),
          S_("В т.ч. по повторно|поданным записям,|снятым ранее с оплаты"_cp),
          S_("В т.ч. по повторно|поданным записям,|оплаченным ранее и|снятым с оплаты|на повторном МЭК"_cp)};
}

// What the polyclinic tables switch on.
struct PolyFlags {
  bool nonAttached = false;   // visit and sum columns kept
  bool ivfAndOther = false;   // IVF rows and other day-care rows: "(кроме ЭКО)"
  bool ivfRows = false;
  std::string year;           // working year
};

// ---- polyclinic section "поликлинике" ------------------------------------------------------------

std::vector<ColumnSpec> polyclinicColumns(const PolyFlags& f) {
  // With non-attached patients the main visit and sum columns stay in the table even when they are
  // empty; without them they may be dropped like the rest.
  const bool k = f.nonAttached;
  auto place1 = [](const LdatRow& r) { return r.place == 1; };
  auto home = [](const LdatRow& r) { return r.place != 1; };
  // purpose "Л": a final appeal, else a dialysis case (special tariff 1), else a visit; other
  // purposes without examination type: preventive visits.
  Pred visitL = [](const LdatRow& r) { return lPurpose(r) && !finalAppeal(r) && !dialysisTariff(r); };
  Pred appealL = [](const LdatRow& r) { return lPurpose(r) && finalAppeal(r); };
  Pred dialysisL = [](const LdatRow& r) { return lPurpose(r) && !finalAppeal(r) && dialysisTariff(r); };
  Pred prevent = [](const LdatRow& r) { return !lPurpose(r) && r.dispTyp == 0; };
  // examinations: a case speciality counts cases (unfinished ones apart), a part speciality parts
  // (refused and done-before parts apart)
  Pred cases = [](const LdatRow& r) { return r.dispTyp != 0 && caseSpeciality(r) && r.overMz != 5; };
  Pred unfinished = [](const LdatRow& r) { return r.dispTyp != 0 && caseSpeciality(r) && r.overMz == 5; };
  // A part counts here, as refused or as done before. P_OTK decides ahead of DISP_PRE, so a
  // refused part with DISP_PRE 1 counts as refused. OVER_MZ 5 keeps a part out of the three
  // groups.
  Pred parts = [](const LdatRow& r) {
    return r.dispTyp != 0 && !caseSpeciality(r) && r.overMz != 5 && r.pOtk == 0 && r.dispPre != 1;
  };
  Pred refused = [](const LdatRow& r) { return r.dispTyp != 0 && !caseSpeciality(r) && r.overMz != 5 && r.pOtk != 0; };
  Pred before = [](const LdatRow& r) {
    return r.dispTyp != 0 && !caseSpeciality(r) && r.overMz != 5 && r.pOtk == 0 && r.dispPre == 1;
  };
  // DISP_OPLAT 1 sends a row to the columns of the tariff per closed case, another value to those
  // of the tariff per examination. The types of `medExam` are not divided this way and have one
  // pair of columns, 10 and 11.
  Pred closedCase = [](const LdatRow& r) { return dispensary(r) && r.dispOplat == 1; };
  Pred byPart = [](const LdatRow& r) { return dispensary(r) && r.dispOplat != 1; };
  Pred out = outside;
  // Day-care rows are either IVF or not, so columns 18 to 22 and columns 23 to 25 do not share a
  // row.
  Pred day = [](const LdatRow& r) { return dayPlace(r) && !ivf(r); };
  Pred eko = [](const LdatRow& r) { return dayPlace(r) && ivf(r); };
  Pred nd = notDental;
  // These helpers add the test for care outside day care and dentistry, so the columns built with
  // them leave out places 6 and 7. They refer to locals and serve while the table is built; the
  // rules they return own copies.
  auto o = [&](Pred p) { return both(out, std::move(p)); };
  auto visitsOf = [&](Pred p) { return when(o(std::move(p)), kVisit); };
  auto sOf = [&](Pred p) { return when(o(std::move(p)), kS); };

  // The numbers are the positions that `polyclinicGroups` refers to, the name being column 1.
  // Inserting or removing a column shifts those behind it, so the heading groups have to change
  // along with it. Column 26 has no source and stays 0: it holds its number and is droppable.
  // Columns 29 to 31 stay 0 unless LSUM_DOP or LTAR1_S is set.
  std::vector<ColumnSpec> c{
      nameCol(),
      /* 2 */ cnt(S_("Пос.|л.-д."_cp), 5, visitsOf(both(visitL, place1)), k),
      /* 3 */ cnt(S_("Обр."_cp), 5, visitsOf(both(appealL, place1))),
      /* 4 */ cnt(S_("Случ.|леч.|с|диал."_cp), 5, visitsOf(dialysisL)),
      /* 5 */ cnt(S_("Пос.|проф."_cp), 5, visitsOf(both(prevent, place1)), k),
      /* 6 */ cnt(S_("Случ."_cp), 7, visitsOf(both(cases, closedCase))),
      /* 7 */ cnt(S_("Пос./|исслед."_cp), 7, visitsOf(both(parts, closedCase))),
      /* 8 */ cnt(S_("Случ."_cp), 7, visitsOf(both(cases, byPart))),
      /* 9 */ cnt(S_("Пос./|исслед."_cp), 7, visitsOf(both(parts, byPart))),
      /* 10 */ cnt(S_("Случ."_cp), 7, visitsOf(both(cases, medExam))),
      /* 11 */ cnt(S_("Пос./|исслед."_cp), 7, visitsOf(both(parts, medExam))),
      /* 12 */ cnt(S_("Пос.|л.-д."_cp), 5, visitsOf(both(visitL, home)), k),
      /* 13 */ cnt(S_("Обр."_cp), 5, visitsOf(both(appealL, home))),
      /* 14 */ cnt(S_("Пос.|проф."_cp), 5, visitsOf(both(prevent, home)), k),
      /* 15 */ sum(S_("б/инд"_cp), 7, when(out, B), k),
      /* 16 */ sum(S_("с/инд"_cp), 7, when(out, S), k),
      /* 17 */ sum(S_(kDialysisTravel), 9, when(out, T)),
      /* 18 */ cnt(S_("Дневной"_cp), 5, when(both(day, [](const LdatRow& r) { return r.purposeIs(S_("Д"_cp)); }), kVisit)),
      /* 19 */ cnt(S_("На дому"_cp), 5, when(both(day, [](const LdatRow& r) { return !r.purposeIs(S_("Д"_cp)); }), kVisit)),
      /* 20 */ sum(S_("б/инд"_cp), 7, when(day, B)),
      /* 21 */ sum(S_("с/инд"_cp), 7, when(day, S)),
      /* 22 */ sum(S_(kDialysisTravel), 9, when(day, T)),
      /* 23 */ cnt(S_("Случ."_cp), 5, when(eko, kVisit)),
      /* 24 */ sum(S_("б/инд"_cp), 7, when(eko, [](const LdatRow& r) { return r.summa; })),
      /* 25 */ sum(S_("с/инд"_cp), 7, when(eko, S)),
      /* 26 */ sum(S_("в части|доп.|затрат"_cp), 7, kNone),
      /* 27 */ sum(S_("б/инд"_cp), 7, when(nd, B), true),
      /* 28 */ sum(S_("с/инд"_cp), 7, when(nd, S), true),
      /* 29 */ sum(S_(kDialysisTravel), 9, when(nd, [](const LdatRow& r) { return extrasFlag() ? T(r) : 0.0; })),
      /* 30 */ sum(S_(kIndicative), 10, when(nd, [](const LdatRow& r) { return extrasFlag() ? A(r) : 0.0; })),
      /* 31 */ sum(S_("всего|с/инд"_cp), 7,
                   when(nd, [](const LdatRow& r) { return extrasFlag() ? S(r) + T(r) + A(r) : 0.0; })),
      /* 32 */ sum(S_("В т.ч.|сумма за|услуги|диализа|в ДС"_cp), 8, when(day, [](const LdatRow& r) { return r.sumd1v; })),
      /* 33 */ sum(S_("В т.ч.|сумма за|услуги|диализа|в пол."_cp), 8,
                   when(o(dialysisL), [](const LdatRow& r) { return r.sumd1v; })),
  };
  // 34-45: the four earlier-period groups
  for (int kind = 0; kind < 4; ++kind) {
    // Kind k fills three columns from 34 + 3k on: kind 0 takes 34 to 36, kind 3 takes 43 to 45.
    // The kind is captured by value because the rule runs long after the loop has ended. The
    // amounts include the travel tariff, which columns 27 and 28 leave to column 29.
    Pred e = both(nd, [kind](const LdatRow& r) { return earlierKind(r, kind); });
    c.push_back(cnt(S_("Посещ/|случ."_cp), 6, when(e, kVisit)));
    c.push_back(sum(S_("б/инд"_cp), 7, when(e, [](const LdatRow& r) { return B(r) + T(r); })));
    c.push_back(sum(S_("с/инд"_cp), 7, when(e, [](const LdatRow& r) { return S(r) + T(r); })));
  }
  // The sum columns from here on are shares of column 28 and must not be added to it. Columns 46
  // to 50 count rows which the examination columns 6 to 11 leave out. A token without its closing
  // brace, such as {REABIL=2, matches by its beginning, while {NEOTLOG=1} has to match in full.
  std::vector<ColumnSpec> rest{
      /* 46 */ cnt(S_("Диспанс."_cp), 7, visitsOf(both(unfinished, dispensary))),
      /* 47 */ cnt(S_("Мед.осм."_cp), 7, visitsOf(both(unfinished, medExam))),
      /* 48 */ cnt(S_("Кроме того|отказы от|осм./иссл.|в оплач.сл.|диспанс."_cp), 11, visitsOf(both(refused, dispensary))),
      /* 49 */ cnt(S_("Кроме того|отказы от|осм./иссл.|в оплач.сл.|мед.осм."_cp), 11, visitsOf(both(refused, medExam))),
      /* 50 */ cnt(S_("Кроме того|кол-во|осм./иссл.,|выполненных|ранее и/или|вне дисп."_cp), 11, visitsOf(before)),
      /* 51 */ sum(S_("В т.ч.|сумма за|неотлож.|МП"_cp), 8, sOf(token("{NEOTLOG=1}"))),
      /* 52 */ cnt(S_("Посещ"_cp), 5, visitsOf(both(covid, [](const LdatRow& r) { return !finalAppeal(r); }))),
      /* 53 */ cnt(S_("Обращ"_cp), 5, visitsOf(both(covid, finalAppeal))),
      /* 54 */ sum(S_("Сумма"_cp), 7, sOf(covid)),
      /* 55 */ cnt(S_("Случ."_cp), 5, when(both(eko, [](const LdatRow& r) { return r.overBase == 9; }), kVisit)),
      /* 56 */ sum(S_("Сумма"_cp), 7, when(both(eko, [](const LdatRow& r) { return r.overBase == 9; }), kS)),
      /* 57 */ cnt(S_("Посещ"_cp), 5, visitsOf(token("{REABIL=2"))),
      /* 58 */ sum(S_("Сумма"_cp), 7, sOf(token("{REABIL=2"))),
      /* 59 */ cnt(S_("Посещ"_cp), 5, visitsOf([](const LdatRow& r) { return r.has("{DN=2") || r.has("{DN=3"); })),
      /* 60 */ sum(S_("Сумма"_cp), 7, sOf([](const LdatRow& r) { return r.has("{DN=2") || r.has("{DN=3"); })),
      /* 61 */ cnt(S_("Посещ"_cp), 5, visitsOf(token("{SCHOOL_DIAB=1"))),
      /* 62 */ sum(S_("Сумма"_cp), 7, sOf(token("{SCHOOL_DIAB=1"))),
      /* 63 */ cnt(S_("Случ."_cp), 5,
                   when([](const LdatRow& r) { return dayPlace(r) && (r.overBase == 10 || r.overBase == 12); }, kVisit)),
      /* 64 */ sum(S_("Сумма"_cp), 7,
                   when([](const LdatRow& r) { return dayPlace(r) && (r.overBase == 10 || r.overBase == 12); }, kS)),
      /* 65 */ cnt(S_("Обр."_cp), 5, visitsOf([](const LdatRow& r) { return r.overBase == 11 && finalAppeal(r); })),
      /* 66 */ sum(S_("Сумма"_cp), 7, sOf([](const LdatRow& r) { return r.overBase == 11 && finalAppeal(r); })),
      /* 67 */ cnt(S_("Посещ"_cp), 5, visitsOf(token("{SCHOOL_OTHER=1"))),
      /* 68 */ sum(S_("Сумма"_cp), 7, sOf(token("{SCHOOL_OTHER=1"))),
  };
  c.insert(c.end(), rest.begin(), rest.end());
  return c;
}

std::string ivfGroupTitle(const std::string& year, std::string_view tail) {
  // Up to working year 2024 the heading names cryotransfer on a line of its own; from 2025 that
  // line is left out. The tail differs between section and register, where the lines break at
  // different places.
  return S_("В т.ч.|ЭКО|"_cp) + (year < "2025" ? S_("криоперенос|"_cp) : "") + S_(tail);
}
std::string oncologyTitle(const std::string& year, bool reg) {
  // The year selects the wording, two profiles before 2024 and one from then on. `reg` selects the
  // version for the single column of the register, which breaks its last words over two lines.
  if (year < "2024")
    return reg ? S_("В т.ч.|по профилям|'Онкология',|'Радиология'|в ДС|(сверх|БП ОМС)"_cp)
               : S_("В т.ч.|по профилям|'Онкология',|'Радиология'|в ДС|(сверх БП ОМС)"_cp);
  return reg ? S_("В т.ч.|по профилю|'Онкология'|лек.тер.ЗНО|(кроме лимф.и|кров.тканей)|в ДС|(сверх|БП ОМС)"_cp)
             : S_("В т.ч.|по профилю|'Онкология'|лек.тер.ЗНО|(кроме лимф.и|кров.тканей)|в ДС|(сверх БП ОМС)"_cp);
}

void polyclinicGroups(const PolyFlags& f, std::vector<fw::HeadingGroup>& upper,
                      std::vector<fw::HeadingGroup>& lower) {
  const auto e = earlierTitles();
  // Groups list columns by position, and a lower group appears in the upper one through its first
  // column. "Поликлиника" names 6, 8 and 10, under which the lower groups 6-7, 8-9 and 10-11 hang.
  // In the same way 34, 35 joins the count of an earlier period with the lower sum group 35, 36.
  // Changing one list without the other tears the heading apart.
  upper = {{S_("Поликлиника"_cp), {2, 3, 4, 5, 6, 8, 10}},
           {S_("На дому"_cp), {12, 13, 14}},
           {S_("Сумма"_cp), {15, 16, 17}},
           {S_("Стационар в поликлинике"_cp) + (f.ivfAndOther ? S_(" (кроме ЭКО)"_cp) : ""), {18, 19, 20}},
           {S_("ЭКО"_cp), {23, 24, 25, 26}},
           {S_("Итого"_cp), {27, 28, 29, 30, 31}},
           {e[0], {34, 35}},
           {e[1], {37, 38}},
           {e[2], {40, 41}},
           {e[3], {43, 44}},
           {S_("Кроме того|незаконч.случаев"_cp), {46, 47}},
           {S_("В т.ч. по МП,оказан.|пациентам с заболев.|и(или) подозрен. на|заболеван. COVID-19|(БП ОМС)"_cp), {52, 53, 54}},
           {ivfGroupTitle(f.year, "в ДС|(сверх БП ОМС)"_cp), {55, 56}},
           {S_("В т.ч. по|мед.реабилитации|по тарифу|за компл.|посещение"_cp), {57, 58}},
           {S_("В т.ч. по|дисп.наблюдению|по тарифу|за компл.|посещение"_cp), {59, 60}},
           {S_("В т.ч. школа|сахарного|диабета|по тарифу|за компл.|посещение"_cp), {61, 62}},
           {oncologyTitle(f.year, false), {63, 64}},
           {S_("В т.ч.|ЭКО|криоперенос|в АПП|(сверх БП ОМС)"_cp), {65, 66}},
           {S_("В т.ч. школа|для пациентов|с ХНИЗ|по тарифу|за компл.|посещение"_cp), {67, 68}}};
  lower = {{S_("Диспансеризация|по тарифу|за зак.случ."_cp), {6, 7}},
           {S_("Диспансеризация|по тарифу|за осм./иссл."_cp), {8, 9}},
           {S_("Мед.осмотры"_cp), {10, 11}},
           {S_("Сумма"_cp), {20, 21, 22}},
           {S_("Сумма"_cp), {35, 36}},
           {S_("Сумма"_cp), {38, 39}},
           {S_("Сумма"_cp), {41, 42}},
           {S_("Сумма"_cp), {44, 45}}};
}

// ---- dentistry ----------------------------------------------------------------------------------

std::vector<ColumnSpec> dentistryColumns() {
  // These rules do not test PLACE, because `IMPPOLSTAC` adds just rows of place 7 to this table.
  // Used for other rows they would count those as dentistry.
  Pred visits = [](const LdatRow& r) { return !finalAppeal(r); };
  auto uet = [](const LdatRow& r) { return r.uetAll; };
  // An appeal row is counted in column 8 and not in column 2, while its UET and amounts enter the
  // common columns 5, 9 and 10. Without LTAR1_S columns 11 and 12 stay 0 and can be dropped, which
  // leaves the plain amounts.
  std::vector<ColumnSpec> c{
      nameCol(),
      cnt(S_("Посещ"_cp), 5, when(visits, kVisit), true),
      cnt(S_("в т.ч.|по|диспан."_cp), 7, when(both(visits, dispensary), kVisit)),
      cnt(S_("в т.ч.|по|мед.осм"_cp), 7, when(both(visits, medExam), kVisit)),
      ColumnSpec{S_("УЕТ"_cp), 5, 2, true, true, false, uet},
      sum(S_("в т.ч.|по|диспан."_cp), 7, when(dispensary, uet)),
      sum(S_("в т.ч.|по|мед.осм"_cp), 7, when(medExam, uet)),
      cnt(S_("Обр."_cp), 5, when(finalAppeal, kVisit)),
      sum(S_("б/инд"_cp), 7, [](const LdatRow& r) { return r.summa; }, true),
      sum(S_("с/инд"_cp), 7, kS, true),
      sum(S_(kIndicative), 10, [](const LdatRow& r) { return LTAR1_S ? A(r) : 0.0; }),
      sum(S_("всего|с/инд"_cp), 7, [](const LdatRow& r) { return LTAR1_S ? S(r) + A(r) : 0.0; }),
  };
  // Kind k starts at column 13 + 3k, the last one at 22, as `dentistryGroups` expects. Appeal rows
  // add their amounts here but not their UET.
  for (int kind = 0; kind < 4; ++kind) {
    Pred e = [kind](const LdatRow& r) { return earlierKind(r, kind); };
    c.push_back(sum(S_("УЕТ"_cp), 7, when(both(e, visits), uet)));
    c.push_back(sum(S_("б/инд"_cp), 7, when(e, [](const LdatRow& r) { return r.summa; })));
    c.push_back(sum(S_("с/инд"_cp), 7, when(e, kS)));
  }
  // Columns 25 to 28 take the dental rows with OVER_BASE 8: visits and UET from rows that are no
  // final appeal, appeals and the sum from final appeals. They are written out because the counts
  // carry two decimals too, which `cnt` would not give.
  Pred over = [](const LdatRow& r) { return r.overBase == 8; };
  c.push_back(ColumnSpec{S_("Посещ"_cp), 8, 2, true, true, true, when(both(over, visits), kVisit)});
  c.push_back(ColumnSpec{S_("УЕТ"_cp), 8, 2, true, true, true, when(both(over, visits), uet)});
  c.push_back(ColumnSpec{S_("Обращ"_cp), 8, 2, true, true, true, when(both(over, finalAppeal), kVisit)});
  c.push_back(ColumnSpec{S_("Сумма"_cp), 8, 2, true, true, true, when(both(over, finalAppeal), kS)});
  return c;
}

void dentistryGroups(std::vector<fw::HeadingGroup>& upper, std::vector<fw::HeadingGroup>& lower) {
  upper = {{S_("Сумма"_cp), {9, 10, 11, 12}},
           {S_("В т.ч. за МП,|оказанную ранее|отч.периода"_cp), {13, 14, 15}},
           {S_("В т.ч. по|коррект. МП,|оказанной ранее|отч.периода"_cp), {16, 17, 18}},
           {earlierTitles()[2], {19, 20, 21}},
           {earlierTitles()[3], {22, 23, 24}},
           {S_("В т.ч. по|стомат.помощи|сверх БП ОМС|(по|решению|ВК)"_cp), {25, 26, 27, 28}}};
  lower = {};
}

// ---- hospital -----------------------------------------------------------------------------------

bool dayCare(const LdatRow& r) { return r.purposeIs(S_("Д"_cp)); }
// The over-base class of a hospital row: " 0" basic, " 1" high-tech, then by `OVER_BASE`.
std::string hospitalClass(const LdatRow& r, const std::string& year) {
  // The class is OVER_BASE + 1 in two characters: 1 gives " 2", 10 gives "11". The exceptions are
  // 0, which HMP_ID divides into " 0" and " 1", and 5, which gives " 6" just as 6 does from 2019
  // on. The leading blank belongs to the code, and the comparisons in the titles, sections and
  // register rely on it.
  if (r.overBase == 0) return r.hmpId == 0 ? " 0" : " 1";
  if (r.overBase == 5 || (r.overBase == 6 && year >= "2019")) return " 6";
  return plat::formatNumber(double(r.overBase + 1), 2, 0);
}
std::string hospitalTitle(const std::string& cls, bool day, const std::string& year) {
  // The kind of care changes the titles of classes " 0", " 1" and " 5"; the other titles are the
  // same for day and 24-hour care.
  const std::string kind = day ? S_("дневном"_cp) : S_("круглосуточном"_cp);
  std::string t;
  if (cls == " 0") t = (day ? S_("дневному"_cp) : S_("круглосуточному"_cp)) + S_(" стационару"_cp);
  else if (cls == " 1") t = S_("оплате ВМП в "_cp) + kind + S_(" стационаре"_cp);
  else if (cls == " 2") t = S_("оплате стационарной МП сверх БП ОМС|по профилю коек 'Инфекционные (ВИЧ)'"_cp);
  else if (cls == " 3") t = S_("оплате стационарной МП сверх БП ОМС|по профилю 'Медицинская реабилитация'"_cp);
  else if (cls == " 4")
    t = S_("оплате стационарной МП сверх БП ОМС|"_cp) +
        S_("по профилям 'Cердечно-сосудистая хирургия' (плановая коронарография), "_cp) +
        S_("'Кардиологические' (плановая коронарография) "_cp) + S_("за счет средств МБТ субъекта "_cp);
  else if (cls == " 5")
    t = S_("оплате ВМП в "_cp) + kind + S_(" стационаре сверх БП ОМС|"_cp) + S_("за счет средств МБТ субъекта "_cp);
  else if (cls == " 6")
    t = year >= "2019" ? S_("оплате стационарной МП сверх БП ОМС|по профилю 'Онкология'"_cp)
                       : S_("оплате стационарной МП сверх БП ОМС|"_cp) +
                             S_("по профилю 'Кардиохирургические (при ИБС с проведением коронарошунтографии)' "_cp) +
                             S_("за счет средств МБТ субъекта "_cp);
  else if (cls == "11") t = S_("оплате МП в дневном стационаре сверх БП ОМС|по профилям 'Онкология', 'Радиология'"_cp);
  else if (cls == "13")
    t = S_("оплате МП в дневном стационаре сверх БП ОМС|по профилю 'Онкология' (лек.тер.ЗНО (кроме лимф. и кров.тканей))"_cp);
  return S_("|Расчетная ведомость по "_cp) + t;
}

// The 24-hour share of a row by its payment percentage; a percentage that is none of the listed
// ones counts in the nearest listed one below it (40% when lower), so the case columns add up.
int percentColumn(int pr) {
  // So 90 counts as 85, 60 as 50 and 30 as 40. A row lands in exactly one column, because the list
  // runs downwards and the first match returns.
  for (int p : {100, 85, 80, 70, 50})
    if (pr >= p) return p;
  return 40;
}

bool infection(const LdatRow& r) {
  // The numbers move with the model: 77 counts under model 11 and from 12 on, but not under 10,
  // whose range is 72 to 76. 939 and 940 count under any model. A new model above 12 falls under
  // the first range without a change here.
  const int k = r.ksgSluch;
  return (r.modelId >= 12 && k >= 77 && k <= 81) || k == 939 || k == 940 ||
         (r.modelId == 11 && k >= 73 && k <= 77) || (r.modelId == 10 && k >= 72 && k <= 76);
}
std::string extraTwentyFourHeading(const std::string& year) {
  // The test is for 2024 exactly: earlier and later years alike name the region as the source.
  return year == "2024" ? S_("по доп.|тарифу|из средств|МБТ ФФОМС|(индикат.)"_cp)
                        : S_("по доп.|тарифу|в КС|из средств|МБТ|субъекта"_cp);
}

std::vector<ColumnSpec> twentyFourHourColumns(const std::string& year) {
  // BED_STAT 0 keeps rows with nothing but care days out of the case columns 2 to 7 and the sums
  // 11 and 12, and place 14 has its own columns 14 to 17. Both kinds of row still enter the
  // overall amounts 18 and 19, which have no test.
  Pred beds = [](const LdatRow& r) { return r.bedStat != 0 && r.place != 14; };
  Pred rean = [](const LdatRow& r) { return r.place == 14; };
  // Each call gives the rule of one percentage column. As `percentColumn` picks one column per
  // row, columns 2 to 7 add up to the cases of `beds` without double counting.
  auto pct = [&](int p) { return when(both(beds, [p](const LdatRow& r) { return percentColumn(r.pr) == p; }), kVisit); };
  // The condition is the whole "LTAR1_S || LTAR2_S", so one flag is enough to show both tariffs.
  // Column 22 adds the two without asking the flags.
  auto extras = [](const LdatRow& r) { return LTAR1_S || LTAR2_S ? A(r) + A2(r) : 0.0; };
  // Columns 9, 10, 13, 17 and 20 have no source and stay 0. They can be dropped from print, but
  // they hold the numbers that `twentyFourHourGroups` uses. Intensive care, place 14, counts its
  // cases from BED_DAY, the percentage columns from VISIT.
  std::vector<ColumnSpec> c{
      nameCol(),
      cnt(S_("Случай|лечения|(100%)"_cp), 9, pct(100)), cnt(S_("(85%)"_cp), 9, pct(85)),
      cnt(S_("(80%)"_cp), 9, pct(80)), cnt(S_("(70%)"_cp), 9, pct(70)),
      cnt(S_("(50%)"_cp), 9, pct(50)), cnt(S_("(40%)"_cp), 9, pct(40)),
      cnt(S_("К/дни"_cp), 5, [](const LdatRow& r) { return r.bedCare; }),
      sum(S_("б/инд"_cp), 7, kNone), sum(S_("с/инд"_cp), 7, kNone),
      sum(S_("б/инд"_cp), 7, when(beds, B), true), sum(S_("с/инд"_cp), 7, when(beds, S), true),
      sum(S_("в части|доп.|затрат"_cp), 7, kNone),
      cnt(S_("Случ."_cp), 5, when(rean, [](const LdatRow& r) { return r.bedDay; })),
      sum(S_("б/инд"_cp), 7, when(rean, [](const LdatRow& r) { return r.summa; })),
      sum(S_("с/инд"_cp), 7, when(rean, S)),
      sum(S_("в части|доп.|затрат"_cp), 7, kNone),
      sum(S_("б/инд"_cp), 7, B), sum(S_("с/инд"_cp), 7, S),
      sum(S_("по доп.|тарифу|за счет|"_cp), 7, kNone),
      sum(extraTwentyFourHeading(year), 10, extras),
      sum(S_("всего|с/инд"_cp), 7, [](const LdatRow& r) { return S(r) + A(r) + A2(r); }),
      cnt(S_("Пролеч"_cp), 6, when([](const LdatRow& r) { return r.bedStat != 0; }, [](const LdatRow& r) { return r.visitStat; }), true),
      cnt(S_("К/дни"_cp), 5, [](const LdatRow& r) { return r.bedStat; }, true),
      sum(S_("В т.ч.|сумма за|услуги|диализа"_cp), 8, [](const LdatRow& r) { return r.sumd1v; }),
  };
  // Kind k starts at column 26 + 3k, and kind 3 ends at 37. Both sorts of care share the count
  // column here, so it picks BED_DAY for place 14 and VISIT otherwise. The amounts include the
  // additional tariff A.
  for (int kind = 0; kind < 4; ++kind) {
    Pred e = [kind](const LdatRow& r) { return earlierKind(r, kind); };
    c.push_back(cnt(S_("Случ."_cp), 5, when(e, [](const LdatRow& r) { return r.place == 14 ? r.bedDay : r.visit; })));
    c.push_back(sum(S_("б/инд"_cp), 7, when(e, [](const LdatRow& r) { return B(r) + A(r); })));
    c.push_back(sum(S_("с/инд"_cp), 7, when(e, [](const LdatRow& r) { return S(r) + A(r); })));
  }
  // Column 38 stands behind the last heading group, so it shifts none of them. Both tests are
  // needed: the group number has to be one of those listed and the purpose has to begin with "К".
  c.push_back(sum(S_("В т.ч.|сумма за|МП,оказ.|пациентам|c COVID-19"_cp), 10,
                  when([](const LdatRow& r) { return r.purposeIs(S_("К"_cp)) && infection(r); }, kS)));
  return c;
}
void twentyFourHourGroups(std::vector<fw::HeadingGroup>& upper) {
  const auto e = earlierTitles();
  // Columns 25 and 38 belong to no group and stand under their own headings, as the name does.
  upper = {{S_("Количество случаев"_cp), {2, 3, 4, 5, 6, 7}},
           {S_("По уходу"_cp), {8, 9, 10}},
           {S_("Сумма"_cp), {11, 12, 13}},
           {S_("Реанимация"_cp), {14, 15, 16, 17}},
           {S_("Итого"_cp), {18, 19, 20, 21, 22}},
           {S_("Статистика"_cp), {23, 24}},
           {e[0], {26, 27, 28}},
           {e[1], {29, 30, 31}},
           {e[2], {32, 33, 34}},
           {e[3], {35, 36, 37}}};
}

std::vector<ColumnSpec> dayCareColumns() {
  // Day care takes its cases from BED_DAY, not from VISIT. Columns 5 to 7 stay 0 unless LSUM_DOP
  // or LTAR1_S is set; column 7 is then column 4 plus the travel and the additional tariff.
  std::vector<ColumnSpec> c{
      nameCol(),
      cnt(S_("Случ."_cp), 5, [](const LdatRow& r) { return r.bedDay; }, true),
      sum(S_("б/инд"_cp), 7, B, true),
      sum(S_("с/инд"_cp), 7, S, true),
      sum(S_(kDialysisTravel), 9, [](const LdatRow& r) { return extrasFlag() ? T(r) : 0.0; }),
      sum(S_(kIndicative), 10, [](const LdatRow& r) { return extrasFlag() ? A(r) : 0.0; }),
      sum(S_("всего|с/инд"_cp), 7, [](const LdatRow& r) { return extrasFlag() ? S(r) + T(r) + A(r) : 0.0; }),
      cnt(S_("Пролеч"_cp), 6, [](const LdatRow& r) { return r.visitStat; }),
      cnt(S_("К/дни"_cp), 5, [](const LdatRow& r) { return r.bedStat; }),
      sum(S_("В т.ч.|сумма за|услуги|диализа"_cp), 8, [](const LdatRow& r) { return r.sumd1v; }),
  };
  // Kind k starts at column 11 + 3k, and kind 3 ends at 22. The travel tariff is part of these
  // amounts, the additional tariff A is not.
  for (int kind = 0; kind < 4; ++kind) {
    Pred e = [kind](const LdatRow& r) { return earlierKind(r, kind); };
    c.push_back(cnt(S_("Случ"_cp), 5, when(e, [](const LdatRow& r) { return r.bedDay; })));
    c.push_back(sum(S_("б/инд"_cp), 7, when(e, [](const LdatRow& r) { return B(r) + T(r); })));
    c.push_back(sum(S_("с/инд"_cp), 7, when(e, [](const LdatRow& r) { return S(r) + T(r); })));
  }
  return c;
}
void dayCareGroups(std::vector<fw::HeadingGroup>& upper) {
  const auto e = earlierTitles();
  // The second earlier period has a wording of its own here instead of `e[1]`, so a change in
  // `earlierTitles` does not reach it.
  upper = {{S_("Сумма"_cp), {3, 4, 5, 6, 7}},
           {S_("Статистика"_cp), {8, 9}},
           {e[0], {11, 12, 13}},
           {S_("В т.ч. по|корректировке МП,|оказанной ранее|отч.периода"_cp), {14, 15, 16}},
           {e[2], {17, 18, 19}},
           {e[3], {20, 21, 22}}};
}

std::vector<ColumnSpec> otherClassColumns() {
  // One table layout serves 24-hour, day and intensive care, so the count has to choose its field:
  // BED_DAY for place 14 and day care, VISIT for the rest.
  auto cases = [](const LdatRow& r) { return r.place == 14 || dayCare(r) ? r.bedDay : r.visit; };
  // High-tech rows show dialysis services apart. SUM_K 1000 and SUMD1_V 200 give 1000 in column 4,
  // 200 in column 5 and 1200 in column 6. With HMP_ID 0 the same row gives 1200, 0 and 1200, so
  // column 6 is the sum of the two either way.
  auto hmpDialysis = [](const LdatRow& r) { return r.hmpId != 0 && r.sumd1v != 0; };
  std::vector<ColumnSpec> c{
      nameCol(),
      cnt(S_("Случ."_cp), 6, cases, true),
      cnt(S_("К/дни|по|уходу"_cp), 5, [](const LdatRow& r) { return r.bedCare; }),
      sum(S_("Сумма"_cp), 7, [hmpDialysis](const LdatRow& r) { return hmpDialysis(r) ? S(r) - r.sumd1v : S(r); }, true),
      sum(S_("Кроме того|сумма за|услуги|диализа"_cp), 10,
          [hmpDialysis](const LdatRow& r) { return hmpDialysis(r) ? r.sumd1v : 0.0; }),
      sum(S_("Всего"_cp), 7, kS),
      cnt(S_("Пролеч"_cp), 6, [](const LdatRow& r) { return r.visitStat; }),
      cnt(S_("К/дни"_cp), 5, [](const LdatRow& r) { return r.bedStat; }),
  };
  // There are two columns per kind here, starting at 9 + 2k, so kind 3 takes 15 and 16. The amount
  // is plain SUMMA, without index and dialysis services.
  for (int kind = 0; kind < 4; ++kind) {
    Pred e = [kind](const LdatRow& r) { return earlierKind(r, kind); };
    c.push_back(cnt(S_("Случ."_cp), 6, when(e, cases)));
    c.push_back(sum(S_("Сумма"_cp), 7, when(e, [](const LdatRow& r) { return r.summa; })));
  }
  return c;
}
void otherClassGroups(std::vector<fw::HeadingGroup>& upper) {
  const auto e = earlierTitles();
  upper = {{S_("Статистика"_cp), {7, 8}},
           {e[0], {9, 10}},
           {e[1], {11, 12}},
           {S_("В т.ч. по|повторно|поданным|записям,|снятым ранее|с оплаты"_cp), {13, 14}},
           {e[3], {15, 16}}};
}

// ---- registers of accounts ----------------------------------------------------------------------

std::vector<std::string> earlierSumTitles() {
  return {S_("В т.ч.сумма|по досылке|МП,оказанн.|ранее отч.пер."_cp),
          S_("В т.ч.сумма|по коррект.|МП,оказанн.|ранее отч.пер."_cp),
          S_("В т.ч. сумма|по повторно|поданным|записям,|снятым ранее|с оплаты"_cp),
          S_("В т.ч. сумма|по повторно|поданным|записям,|оплаченным|ранее и|снятым с|оплаты на|повт.МЭК"_cp)};
}

std::vector<ColumnSpec> polyclinicRegisterColumns(const PolyFlags& f) {
  // The four tests divide the rows by place, with place 6 split once more by IVF. The amount S of
  // a row therefore falls into exactly one of the columns 2, 7, 9 and 10.
  Pred out = outside;
  Pred day = [](const LdatRow& r) { return dayPlace(r) && !ivf(r); };
  Pred eko = [](const LdatRow& r) { return dayPlace(r) && ivf(r); };
  Pred dent = [](const LdatRow& r) { return r.place == 7; };
  auto sOf = [&](Pred p) { return when(both(out, std::move(p)), kS); };
  auto ST = [](const LdatRow& r) { return S(r) + T(r); };
  // Columns 3 to 5 are shares of column 2, and column 11 is a share of column 10, so they must not
  // be added again. Column 8 tests for place 6 alone, which puts the travel tariff of IVF rows
  // there too.
  std::vector<ColumnSpec> c{
      nameColumn(S_("Наименование догов.СМО,СМП"_cp), 33),
      sum(S_("Пол-ка"_cp), 7, when(out, S), true),
      sum(S_("в т.ч.|по диспан.|по тарифу|за зак.сл."_cp), 10,
          sOf([](const LdatRow& r) { return dispensary(r) && r.dispOplat == 1; })),
      sum(S_("в т.ч.|по диспан.|по тарифу|за осм./|исслед."_cp), 10,
          sOf([](const LdatRow& r) { return dispensary(r) && r.dispOplat != 1; })),
      sum(S_("в т.ч.|по мед.|осмотрам"_cp), 8, sOf(medExam)),
      sum(S_("Пол-ка|по доп.|тарифу|на оплату|проезда|диализ.|больных"_cp), 9, when(out, T)),
      sum(S_("Стац. в|пол-ке"_cp) + (f.ivfRows ? S_("|(кроме|ЭКО)"_cp) : ""), 8, when(day, S), true),
      sum(S_("Стац. в|пол-ке|по доп.|тарифу|на оплату|проезда|диализ.|больных"_cp), 9, when(dayPlace, T)),
      sum(S_("ЭКО"_cp), 7, when(eko, S)),
      sum(S_("Стомат."_cp), 7, when(dent, S), true),
      sum(S_("в т.ч.|по мед.|осмотрам"_cp), 8, when(both(dent, medExam), kS)),
      sum(S_("Всего"_cp), 7, ST, true),
      sum(S_(kIndicative), 10, A),
      sum(S_("Итого"_cp), 7, [](const LdatRow& r) { return S(r) + T(r) + A(r); }),
      sum(S_("В т.ч.|сумма за|услуги|диализа|в ДС"_cp), 8, when(day, [](const LdatRow& r) { return r.sumd1v; })),
      sum(S_("В т.ч.|сумма за|услуги|диализа|в пол-ке"_cp), 8,
          when(both(out, [](const LdatRow& r) { return lPurpose(r) && !finalAppeal(r) && dialysisTariff(r); }),
               [](const LdatRow& r) { return r.sumd1v; })),
  };
  const auto titles = earlierSumTitles();
  // Kind k takes title k, so `earlierSumTitles` has to stay in the order of the PR_NOV values 0 to
  // 3.
  for (int kind = 0; kind < 4; ++kind)
    c.push_back(sum(titles[size_t(kind)], 14, when([kind](const LdatRow& r) { return earlierKind(r, kind); }, ST)));
  // The tests for COVID-19, IVF, rehabilitation, follow-up, the two schools and oncology repeat
  // those of the sum columns 54 to 68 in `polyclinicColumns`. A changed token or OVER_BASE value
  // has to be changed in both, or section and register will disagree.
  std::vector<ColumnSpec> rest{
      sum(S_("В т.ч. по|стомат.помощи|(по|решению|ВК)|сверх БП ОМС"_cp), 14,
          when(both(dent, [](const LdatRow& r) { return r.overBase == 8; }), kS)),
      sum(S_("В т.ч. по МП,оказан.|пациентам с заболев.|и(или) подозрен. на|заболеван. COVID-19|(БП ОМС)"_cp), 20, sOf(covid)),
      sum(ivfGroupTitle(f.year, "в ДС|(сверх|БП ОМС)"_cp), 11, when(both(eko, [](const LdatRow& r) { return r.overBase == 9; }), kS)),
      sum(S_("В т.ч. по|мед.реабилитации|по тарифу|за компл.посещение"_cp), 18, sOf(token("{REABIL=2"))),
      sum(S_("В т.ч. по|дисп.наблюдению|по тарифу|за компл.посещение"_cp), 17,
          sOf([](const LdatRow& r) { return r.has("{DN=2") || r.has("{DN=3"); })),
      sum(S_("В т.ч. школа|сахарного|диабета|по тарифу|за компл.|посещение"_cp), 12, sOf(token("{SCHOOL_DIAB=1"))),
      sum(oncologyTitle(f.year, true), 12,
          when([](const LdatRow& r) { return dayPlace(r) && (r.overBase == 10 || r.overBase == 12); }, kS)),
      sum(S_("В т.ч.|ЭКО|криоперенос|в АПП|(сверх|БП ОМС)"_cp), 11,
          sOf([](const LdatRow& r) { return r.overBase == 11 && finalAppeal(r); })),
      sum(S_("В т.ч. школа|для|пациентов|с ХНИЗ|по тарифу|за компл.|посещение"_cp), 12, sOf(token("{SCHOOL_OTHER=1"))),
  };
  c.insert(c.end(), rest.begin(), rest.end());
  return c;
}

// The over-base register columns: prefix "" under the group "МП сверх БП ОМС" when more than one
// over-base section was laid out, else "МП сверх|БП ОМС|" with their "Всего" emptied.
std::vector<ColumnSpec> hospitalRegisterColumns(const std::string& year, const std::string& prefix,
                                                bool overBaseTotal) {
  // The rules live on in the returned table when the reference parameter may be gone, so they work
  // with a copy of the year.
  const std::string yr = year;
  auto cls = [yr](const LdatRow& r) { return hospitalClass(r, yr); };
  // Makes a test for a set of classes, and the set moves into the closure. The codes need their
  // leading blank: "2" would match no row, " 2" does.
  auto ofClass = [cls](std::set<std::string> cs) {
    return [cls, cs = std::move(cs)](const LdatRow& r) { return cs.count(cls(r)) > 0; };
  };
  Pred basic24 = [cls](const LdatRow& r) { return cls(r) == " 0" && !dayCare(r) && r.place != 14; };
  Pred rean = [cls](const LdatRow& r) { return cls(r) == " 0" && r.place == 14; };
  Pred basicDay = [cls](const LdatRow& r) { return cls(r) == " 0" && dayCare(r); };
  Pred hmp24 = [cls](const LdatRow& r) { return cls(r) == " 1" && !dayCare(r); };
  Pred hmpDay = [cls](const LdatRow& r) { return cls(r) == " 1" && dayCare(r); };
  // What is neither basic nor high-tech counts as over base. The total in column 16 rests on this
  // test, not on the sum of columns 10 to 15.
  Pred overBase = [cls](const LdatRow& r) { return cls(r) != " 0" && cls(r) != " 1"; };
  // High-tech care has its dialysis services in columns of their own, so the main columns subtract
  // them: S 1200 with SUMD1_V 200 gives 1000 in column 6 and 200 in column 7.
  auto lessDialysis = [](const LdatRow& r) { return S(r) - r.sumd1v; };
  auto dialysis = [](const LdatRow& r) { return r.sumd1v; };
  auto all = [](const LdatRow& r) { return S(r) + T(r) + A(r) + A2(r); };
  // `IMPPOLSTAC` sums with the table of one call and lays out with that of another, and the cells
  // are matched by position. The number and order of columns must therefore not depend on the
  // parameters. The prefix changes headings, and `overBaseTotal` changes the rule of column 16
  // alone.
  std::vector<ColumnSpec> c{
      nameColumn(S_("Наименование догов.СМО,СМП"_cp), 33),
      sum(S_("Кругл.|стац."_cp), 7, when(basic24, S), true),
      sum(S_("Реани-|мация"_cp), 7, when(rean, S)),
      sum(S_("Днев.|стац."_cp), 7, when(basicDay, S), true),
      sum(S_("Днев.|стац.|по доп.|тарифу|на оплату|проезда|диализ.|больных"_cp), 9, when(basicDay, T)),
      sum(S_("ВМП в КС"_cp), 7, when(hmp24, lessDialysis)),
      sum(S_("ВМП в КС|сумма за|услуги|диализа"_cp), 10, when(hmp24, dialysis)),
      sum(S_("ВМП в ДС"_cp), 7, when(hmpDay, lessDialysis)),
      sum(S_("ВМП в ДС|сумма за|услуги|диализа"_cp), 10, when(hmpDay, dialysis)),
      sum(prefix + S_("по проф.|коек|'Инфекц.|(ВИЧ)'"_cp), 9, when(ofClass({" 2"}), kS)),
      sum(prefix + S_("по проф.|'Мед.реаб.'"_cp), 10, when(ofClass({" 3"}), kS)),
      sum(prefix + S_("по проф.|'ссх','кардиол.'|(план.коронарография)|за счет|средств МБТ|субъекта"_cp), 11,
          when(ofClass({" 4"}), kS)),
      sum(prefix + S_("ВМП|за счет|средств МБТ|субъекта"_cp), 13, when(ofClass({" 5"}), kS)),
      sum(prefix + (year >= "2019" ? S_("по проф.|'Онкологич.'|в КС за счет|средств МБТ|субъекта"_cp)
                                   : S_("по проф.|'Кардиохир.'|за счет|средств МБТ|субъекта"_cp)),
          12, when(ofClass({" 6"}), kS)),
      sum(prefix + (year < "2024"
                        ? S_("по проф.|'Онкологич.',|'Радиологич.'|в ДС за счет|средств МБТ|субъекта"_cp)
                        : S_("по проф.|'Онкологич.'|лек.тер.ЗНО|(кроме лимф.и|кров.тканей)|в ДС за счет|средств МБТ|субъекта"_cp)),
          13, when(ofClass({"11", "13"}), kS)),
      sum(S_("Всего"_cp), 9, overBaseTotal ? when(overBase, kS) : kNone),
      sum(S_("Всего"_cp), 7, [](const LdatRow& r) { return S(r) + T(r); }, true),
      sum(S_("по доп.|тарифу|в ДС|из средств|МБТ ФФОМС|(индикат.)"_cp), 10, when(dayCare, A)),
      sum(year == "2024" ? S_("по доп.|тарифу|в КС|из средств|МБТ ФФОМС|(индикат.)"_cp)
                         : S_("по доп.|тарифу|в КС|из средств|МБТ|субъекта"_cp),
          10, when([](const LdatRow& r) { return !dayCare(r); }, [](const LdatRow& r) { return A(r) + A2(r); })),
      sum(S_("Итого"_cp), 7, all),
      sum(S_("В т.ч.|сумма за|услуги|диализа"_cp), 8, when(ofClass({" 0", " 1"}), dialysis)),
  };
  const auto titles = earlierSumTitles();
  // Unlike in the polyclinic register, these amounts include both additional tariffs, as column 20
  // "Итого" does.
  for (int kind = 0; kind < 4; ++kind)
    c.push_back(sum(titles[size_t(kind)], 14, when([kind](const LdatRow& r) { return earlierKind(r, kind); }, all)));
  c.push_back(sum(S_("В т.ч.|сумма за|МП,оказ.|пациентам|c COVID-19"_cp), 10,
                  when([](const LdatRow& r) { return r.purposeIs(S_("К"_cp)) && infection(r); }, kS)));
  return c;
}

// ---- fund-holder sections -----------------------------------------------------------------------

std::vector<ColumnSpec> fundHolderOneColumns(bool oneDecimal) {
  // None of these columns has a rule: `perCapitaRows` delivers finished cells in this order,
  // namely name, population, base tariff and sum, three pairs of tariff and sum, and the total, 11
  // in all. A tariff added there needs a pair here.
  auto extra = [](std::string_view h) { return sumColumn(S_(h), 14, {}, true); };
  return {nameColumn(S_("Наименование СМО"_cp), 30),
          ColumnSpec{S_("Численность|прикрепленного|населения"_cp), 14, oneDecimal ? 1 : 0, true, true, false, {}},
          ColumnSpec{S_("Тариф на основе|подушевого|норматива|финансирования"_cp), 15, 2, true, false, false, {}},
          sumColumn(S_("Объем|финансовых|средств"_cp), 14, {}),
          extra("Доп.тариф|на фин.обесп.|ФП/ФАП"_cp),
          extra("Сумма|на финанс.|обеспеч.|ФП/ФАП"_cp),
          extra("Доп.тариф|на фин.обесп.|стимул.выплат|по результ.МО"_cp),
          extra("Сумма|на финанс.|обеспес.|стимул.выплат|по результ.МО"_cp),
          extra("Доп.тариф|за счет|МБТ ФФОМС|(индикативы)"_cp),
          extra("Сумма|за счет|МБТ ФФОМС|(индикативы)"_cp),
          sumColumn(S_("Итого"_cp), 14, {}, true)};
}

std::vector<ColumnSpec> fundHolderTwoColumns() {
  // Dialysis cases are not set apart here: a row of purpose "Л" that is no final appeal counts as
  // a visit whatever its special tariff. The columns marked true at the end are dropped when
  // empty, the others stay.
  Pred place1 = [](const LdatRow& r) { return r.place == 1; };
  Pred home = [](const LdatRow& r) { return r.place != 1; };
  Pred visitL = [](const LdatRow& r) { return lPurpose(r) && !finalAppeal(r); };
  Pred appealL = [](const LdatRow& r) { return lPurpose(r) && finalAppeal(r); };
  Pred prevent = [](const LdatRow& r) { return !lPurpose(r); };
  auto v = [](Pred p) { return when(std::move(p), kVisit); };
  // The amount is SUM_K alone, without SUMD1_V. Section III is fed with the same value, so the two
  // sections agree.
  auto sumK = [](const LdatRow& r) { return r.sumK; };
  return {nameCol(),
          countColumn(S_("Пос.|л.-д."_cp), 5, v(both(place1, visitL))),
          countColumn(S_("Обр."_cp), 5, v(both(place1, appealL)), true),
          countColumn(S_("Пос.|проф."_cp), 5, v(both(place1, prevent))),
          countColumn(S_("Пос.|л.-д."_cp), 5, v(both(home, visitL))),
          countColumn(S_("Обр."_cp), 5, v(both(home, appealL)), true),
          countColumn(S_("Пос.|проф."_cp), 5, v(both(home, prevent))),
          sumColumn(S_("Сумма"_cp), 7, sumK),
          countColumn(S_("Посещ"_cp), 5, earlier(v([](const LdatRow& r) { return !finalAppeal(r); })), true),
          countColumn(S_("Обр."_cp), 5, earlier(v(finalAppeal)), true),
          sumColumn(S_("Сумма"_cp), 7, earlier(sumK), true)};
}

// Whether a row of the temporary order begins with `prefix` after a soft seek to it.
bool seekPrefix(plat::db::WorkArea& l, const std::string& prefix) {
  // A soft seek stops at the first key not below the prefix, which may belong to another group,
  // hence the test of the beginning. On success the area stands on the first row of the group, and
  // the callers start their walk from there.
  l.seekKey(prefix, true);
  return !l.eof() && l.currentKey(1).rfind(prefix, 0) == 0;
}

}  // namespace

bool IMPPOLSTAC(const std::string& file, const std::vector<std::string>& header, int variant,
                bool lmaster, const plat::Date& firstDay, const plat::Date& /*lastDay*/,
                int kindOfFile) {
  auto& ws = su::workspace();
  auto& l = ws.at("LDAT");
  const bool any = ldatHasRows();
  ProtocolReport rep(header);
  if (LMTR) {  // the inter-territorial receive shows its header block only
    // This exit comes before LOADDAT2 is made; the viewer call and the clean-up still take place.
    rep.show(file);
    return any;
  }
  const bool poly = NVID == 1;
  const std::string year = su::CSETYEAR;
  // Variant 2 takes rows of any OVER_MZ, so neither key nor prefixes contain it. For the others
  // the key starts with OVER_MZ and the prefixes with its digit: variant 0 seeks polyclinic rows
  // with "0" + "01". The two strings have to change together.
  const std::string p = variant == 2 ? "" : std::to_string(variant);
  const std::string lead = variant == 2 ? "" : "Str(Over_MZ)+";

  // What the polyclinic tables switch on, over the whole table.
  PolyFlags flags;
  flags.year = year;
  if (poly) {
    bool ivfDay = false, otherDay = false;
    // The walk covers the rows of all variants, so one receive gets the same headings in each of
    // its protocols. IVF rows alone set `ivfRows`; the words "(кроме ЭКО)" in the section heading
    // need other day-care rows as well.
    for (l.goTop(); !l.eof(); l.skip()) {
      const LdatRow r = LdatRow::read(l);
      if (r.place != 6) continue;
      (ivf(r) ? ivfDay : otherDay) = true;
    }
    flags.ivfRows = ivfDay;
    flags.ivfAndOther = ivfDay && otherDay;
  }
  // The loops below depend on this order. Within a variant DETAIL 3 goes to the end. Polyclinic
  // rows run with MUT_FD 1 first, then attached before non-attached, dentistry after the other
  // places, then by place and speciality. Hospital rows run by OVER_BASE, then HMP_ID 0 before the
  // others, and purpose "Д" last.
  orderLoaddat2(lead + (poly ? "If(Detail=3,\"3\",\"0\")+If(Mut_FD=1,\"0\",\"1\")+If(Attach=NppLpu,\"0\",\"1\")+"
                               "If(Place=7,\"1\",\"0\")+ Str(Place)+Str(NppDoctor)"
                             : S_("If(Detail=3,\"3\",\"0\")+Str(Over_Base)+If(HMP_Id=0,\"0\",\"1\")+"
                                  "If(Purpose=\"Д\",\"1\",\"0\")"_cp)));
  // Behind the variant, "0110 1" means DETAIL not 3, MUT_FD not 1, attached to another LPU, not
  // dentistry, place 1; the second prefix asks for place 2. One such row is enough to keep the
  // columns.
  if (poly) flags.nonAttached = seekPrefix(l, p + "0110 1") || seekPrefix(l, p + "0110 2");

  // Fund-holder sections.
  SectionThree three;
  if (poly && lmaster) {
    const bool withOne = kindOfFile == 1 && variant != 1 && variant != 4;
    if (withOne) {
      const int mo = receiveMo();
      const bool fromYear2023 = year >= "2023";
      // The three extra tariffs have to stand in the order of the tariff and sum pairs in
      // `fundHolderOneColumns`. The callback enters every insurer row into section III while the
      // rows are built, with the extra sums included.
      std::vector<fw::ReportRow> rows = perCapitaRows(
          2, chk::FSEEKTARPF(2, mo, firstDay),
          {chk::FSEEKTARPF(7, mo, firstDay), chk::FSEEKTARPF(8, mo, firstDay), chk::FSEEKTARPF(9, mo, firstDay)},
          [&](const std::string& n, double total, int insurer) { three.perCapita(n, total, insurer); });
      rep.table(S_("|Раздел I. МО-Фондодержатель (по подушевому финансированию)"_cp), {}, {},
                fundHolderOneColumns(fromYear2023), std::move(rows));
    }
    const auto cols = fundHolderTwoColumns();
    Settlement two(cols.size());
    // Section III continues section I: without per-capita rows the amounts of section II are not
    // collected, and no section III is printed.
    const bool hadOne = !three.empty();
    // The prefix "001" finds rows with MUT_FD 1 that are attached to another LPU. Those attached
    // to their own LPU have "000", sort before it and are not visited. The break marks the end of
    // the group, which works because the order is built on the same fields.
    for (bool ok = seekPrefix(l, p + "001"); ok && !l.eof(); l.skip()) {
      const LdatRow r = LdatRow::read(l);
      if (r.mutFd != 1 || r.detail == 3 || (variant != 2 && r.overMz != variant)) break;
      // A row without SUM_K still counts if it is an appeal row without a tariff date that has
      // visits: the visits enter the table, with an amount of 0.
      if (!(r.sumK != 0 || (r.obrVis != 0 && !r.dateTar && r.visit != 0))) continue;
      two.add(cols, r);
      if (hadOne) three.add(r, r.sumK);
    }
    rep.settlement(S_("|Раздел II. МО-Исполнитель"_cp),
                   {{S_("Поликлиника"_cp), {2, 3, 4}},
                    {S_("На дому"_cp), {5, 6, 7}},
                    {S_("В т.ч. за МП,|оказанную|ранее отч.пер."_cp), {9, 10, 11}}},
                   {}, cols, two);
    if (kindOfFile == 1 && !three.empty()) three.layOut(rep);
  }

  // Sections by kind of service.
  const auto regPoly = polyclinicRegisterColumns(flags);
  // Whether the over-base columns get a common heading is known after the walk. The sums are
  // therefore gathered with the total in column 16 switched on, and the headings for print are
  // made again at the end.
  const auto regHosp = hospitalRegisterColumns(year, "", true);
  const auto& regCols = poly ? regPoly : regHosp;
  Settlement reg(regCols.size());
  std::vector<ColumnSpec> cols;
  std::vector<fw::HeadingGroup> upper, lower;
  std::string title, section;
  // One column is enough until the first section starts; `setUp` replaces it with a table of the
  // right width.
  Settlement rows(1);
  int overBaseSections = 0;
  // Prints the section just finished. Before the first row there is none, and a section whose rows
  // were all kept out of the table has nothing to show. Neither is printed, nor counted as an
  // over-base section.
  auto layOut = [&] {
    if (section.empty() || rows.empty()) return;
    if (!poly && section.substr(0, 2) != " 0" && section.substr(0, 2) != " 1") ++overBaseSections;
    rep.settlement(title, upper, lower, cols, rows);
  };
  // The first row can speak for the whole section, because the id holds what the choice depends
  // on: dentistry or not, or the hospital class with its kind of care.
  auto setUp = [&](const LdatRow& r, const std::string& id) {
    section = id;
    upper.clear();
    lower.clear();
    if (poly && r.place == 7) {
      title = S_("|Расчетная ведомость по стоматологии"_cp);
      cols = dentistryColumns();
      dentistryGroups(upper, lower);
    } else if (poly) {
      title = S_("|Расчетная ведомость по поликлинике"_cp);
      cols = polyclinicColumns(flags);
      polyclinicGroups(flags, upper, lower);
    } else {
      const std::string cls = id.substr(0, 2);
      title = hospitalTitle(cls, dayCare(r), year);
      if (cls == " 0" && !dayCare(r)) {
        cols = twentyFourHourColumns(year);
        twentyFourHourGroups(upper);
      } else if (cls == " 0") {
        cols = dayCareColumns();
        dayCareGroups(upper);
      } else {
        cols = otherClassColumns();
        otherClassGroups(upper);
      }
    }
    rows = Settlement(cols.size());
  };
  // "01" means DETAIL not 3 and MUT_FD not 1. A hospital key has no MUT_FD part, so "0" is sought
  // there and MUT_FD is tested on the row itself.
  for (bool ok = seekPrefix(l, p + (poly ? "01" : "0")); ok && !l.eof(); l.skip()) {
    // Ends the walk where the rows of the next OVER_MZ begin. With variant 2 the prefix is empty,
    // and the walk ends at the break below or at the end of the table.
    if (!p.empty() && l.currentKey(1).rfind(p, 0) != 0) break;
    const LdatRow r = LdatRow::read(l);
    if (r.detail == 3 || r.mutFd != 0) break;
    std::string id;
    if (poly) {
      if (r.visit == 0) continue;
      id = r.place == 7 ? "7" : "1";
    } else {
      if (r.bedStat == 0 && r.bedCare == 0) continue;
      // Rows of these two specialities enter neither a section nor the register.
      if (r.nppDoctor == 1242 || r.nppDoctor == 1503) continue;
      id = hospitalClass(r, year) + (dayCare(r) ? "D" : "K");
    }
    // A change of id closes the current table, so rows of one section have to be adjacent in the
    // order. An id is "1" or "7" for the polyclinic, and class plus care for the hospital: " 0K"
    // is basic 24-hour care, "11D" day care of class "11".
    if (id != section) {
      layOut();
      setUp(r, id);
    }
    const bool otherClass = !poly && id.substr(0, 2) != " 0";
    // A row with care days but BED_STAT 0 belongs in the basic table and is kept out of the tables
    // of the other classes. It can still reach the register below.
    if (!otherClass || r.bedStat != 0) rows.add(cols, r);
    // A hospital row without an amount would just add an empty insurer line to the register.
    // Polyclinic rows go in even with 0.
    if (!poly && S(r) == 0) continue;
    reg.add(regCols, r);
  }
  // No further row closes the last section, so it is laid out here, before `overBaseSections` is
  // read.
  layOut();

  // The register of accounts.
  if (poly) {
    std::vector<int> group;
    for (int c = 2; c <= 10; ++c) group.push_back(c);
    rep.settlement(S_("|Реестр счетов по оплате мед.услуг в поликлинике"_cp), {{S_("Сумма"_cp), group}}, {},
                   regCols, reg);
  } else {
    const bool grouped = overBaseSections > 1;
    // With at most one over-base section its own column already shows the total, so column 16,
    // index 15, is set back to 0. Emptying the rule for print would not do, because the cells were
    // summed during the walk.
    if (!grouped)
      for (auto& row : reg.rows()) row.cells[15] = Value(0.0);
    std::vector<fw::HeadingGroup> up;
    if (grouped) up = {{S_("МП сверх БП ОМС"_cp), {10, 11, 12, 13, 14, 15, 16}}};
    rep.settlement(S_("|Реестр счетов по оплате мед.услуг в стационаре"_cp), up, {},
                   hospitalRegisterColumns(year, grouped ? "" : S_("МП сверх|БП ОМС|"_cp), grouped), reg);
  }
  // This also takes LOADDAT2 away and selects SRC, so nothing that walks `LDAT` in that order may
  // follow it.
  rep.show(file);
  return any;
}

}  // namespace rc
