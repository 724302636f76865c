// reports/stmtlayout.cpp: the headings, report ids, short names, column lists and heading groups
// of the consolidated payment statements.
#include "reports/stmtlayout.hpp"

#include <algorithm>

#include "platform/text/literal.hpp"
#include "reports/stmtengine.hpp"

namespace rp {

using namespace plat::text::literals;

namespace {

// Lower bound for entries with no first month. It is below every real YYYYMM value, so the range
// test in `layoutColumns` needs no special case for an open start.
constexpr int A = 0;       // from the first month
// Upper bound for entries with no last month. It is above every real YYYYMM value, so an open end
// passes the same plain comparison.
constexpr int Z = 999999;  // to the last month
// A marker rather than a number of decimals. `layoutColumns` resolves it by the statement's year,
// 0 decimals for 2011 and 2 for 2012. It must stay negative so that it cannot collide with the
// literal values 0, 1 and 2 used in the tables.
constexpr int M = -1;      // money: 2 decimals, whole roubles before 2012
// Taken literally as the number of decimals, so a count prints whole in every year; writing 0 in
// an entry means the same.
constexpr int C = 0;       // a count
// A bit tested in `layoutColumns` for the year 2012 alone; in other years a flagged column is
// dropped when empty like its neighbours.
constexpr unsigned kKeep2012 = 1;  // printed even when empty in 2012

// One column of a layout in a range of months (YYYYMM, both ends included).
struct ColumnEntry {
  // `col` is the printed column number counted from 1, while the finished layout is indexed from
  // 0. `dec` holds either the marker `M` or a literal number of decimals.
  int id = 0, col = 0, from = A, to = Z, dec = M;
  unsigned flags = 0;
  // A view that owns nothing. The table lives until the program ends, so the characters behind it
  // must too, which holds for literals but not for a caption assembled at run time. A bar
  // separates the lines of the printed heading.
  std::string_view caption;
};

// Month ranges used by many captions.
struct Range {
  // Both ends are YYYYMM and both are included.
  int from, to;
};
constexpr Range always{A, Z};
// Subtracting 1 from a January gives a month 00, for example 201501 - 1 = 201500. That is no real
// month, but it lies above 201412 and below 201501, so the comparison still cuts exactly at the
// turn of the year.
constexpr Range before(int ym) { return {A, ym - 1}; }
constexpr Range since(int ym) { return {ym, Z}; }
// Unlike `before`, the second argument is itself the last month covered, so a following `since`
// must start one month later.
constexpr Range between(int a, int b) { return {a, b}; }
// For example y0(2014) = 201401. Passed to `before` it ends a range with December 2013, passed to
// `since` it starts one with January 2014.
constexpr int y0(int year) { return year * 100 + 1; }  // January of the year

// The table of every column, filled once.
class Columns {
 public:
  // The order of the entries counts: when two entries of one column cover the same month,
  // `layoutColumns` applies both and the later one stays.
  std::vector<ColumnEntry> rows;
  // With the defaults an entry is a money column valid in every month and dropped when empty.
  // Nothing here checks for gaps or overlaps between the ranges of a column, so the caller has to
  // keep them adjoining.
  void add(int id, int col, std::string_view caption, int dec = M, Range r = always, unsigned flags = 0) {
    rows.push_back({id, col, r.from, r.to, dec, flags, caption});
  }
  // The deduction column with its common captions; `own` the layout's own caption of 2014 to
  // mid-2019, `oldest` before 2014.
  void deduction(int id, int col, std::string_view own = "Снятие|по|пр.№230|(МЭЭ,|ЭКМП)"_cp,
                 std::string_view oldest = "ВККМП"_cp) {
    // The four entries adjoin without gap or overlap: up to December 2013, 201401 to 201906,
    // 201907 to 202106, and 202107 on. Every month therefore finds exactly one caption; a
    // statement ending in 202106 still names the order of 2019, one ending in 202107 gets the
    // short text. If one boundary is moved, its neighbour has to move with it.
    add(id, col, "Снятия|(МЭЭ,|ЭКМП)"_cp, M, since(202107));
    add(id, col, "Сумма, не|подлежащая|оплате по|приказу|ФФОМС от|28.02.2019|№36|(МЭЭ,ЭКМП)"_cp, M,
        between(201907, 202106));
    // This is the one period in which layouts differ by default: the polyclinic, hospital and
    // ambulance layouts pass a shorter text, the others take the default argument.
    add(id, col, own, M, between(y0(2014), 201906));
    add(id, col, oldest, M, before(y0(2014)));
  }
};

// Shared by the hospital, high-tech, above-base, ambulance and paraclinic layouts, so a change of
// wording reaches all of them. Column 49 of the polyclinic layout has its own text with a longer
// first line and does not follow.
constexpr std::string_view kOverTask =
    "*Справ.:|сумма,|исключаемая|из оплаты по|результатам|проведения|МЭК(за объемы|сверх МЗ)"_cp;
constexpr std::string_view kPresented = "Сумма,|предъяв.|к оплате"_cp;
constexpr std::string_view kPatients = "Кол-во|пролеч.|больных"_cp;
constexpr std::string_view kToPay = "Итого к|оплате"_cp;

// Fills layout 1201. A column whose meaning changed over the years appears as several entries with
// adjoining ranges. To change a caption from some month on, close the old entry at the month
// before and add a new one; a gap would leave the column with its bare number as heading, and an
// overlap would let the later line win.
void polyclinic(Columns& t) {
  const int id = 1201;
  t.add(id, 2, "Застрах|насел.|в МО-ФД"_cp, 0, before(y0(2023)));
  // From January 2023 the population is shown with one decimal instead of none. The caption is the
  // same, so the pair exists just for the number of decimals.
  t.add(id, 2, "Застрах|насел.|в МО-ФД"_cp, 1, since(y0(2023)));
  t.add(id, 3, "Посещ.|МО-Исп|для|МО-ФД"_cp, C);
  t.add(id, 4, "Посещ.|МО как|МО-Исп"_cp, C, since(y0(2013)));
  t.add(id, 4, "Посещ."_cp, C, before(y0(2013)));
  t.add(id, 5, "Случ.|в ДС|и СД"_cp, C);
  t.add(id, 6, "Случ.|ЭКО"_cp, C);
  t.add(id, 7, "УЕТ|по|стом."_cp, 2);
  t.add(id, 8, "Исслед|пар-ка"_cp, C, since(y0(2020)));
  t.add(id, 8, "Обслед|КТ,МРТ"_cp, C, before(y0(2020)));
  t.add(id, 9, "Случ.|диал.|в ДС"_cp, C, since(y0(2017)));
  t.add(id, 9, "R-хир.|методы|диагн."_cp, C, before(y0(2017)));
  t.add(id, 10, "Случ.|диал.|в|полик."_cp, C, since(y0(2017)));
  t.add(id, 10, "Прена-|тальн.|диагн."_cp, C, before(y0(2017)));
  // Column 11 changes in the middle of a year: a statement ending in July 2015 gets the second
  // caption, one ending in August 2015 the first, and one ending in December 2013 the third.
  t.add(id, 11, "МО-ФД|по осн.|подуш.|тарифу"_cp, M, since(201508));
  t.add(id, 11, "МО как|МО-ФД"_cp, M, between(y0(2014), 201507));
  t.add(id, 11, "МО-ФД|в части|осн.|затрат"_cp, M, before(y0(2014)));
  t.add(id, 12, "МО-ФД|по доп.|подуш.|тарифу|на фин.|обеспеч.|ФП/ФАП"_cp, M, since(y0(2020)));
  t.add(id, 12, "МО-ФД|по доп.|подуш.|тарифу|за счет|МБТ субъекта"_cp, M, between(y0(2015), 201912));
  t.add(id, 12, "МО-ФД|в части|доп.|затрат"_cp, M, before(y0(2015)));
  t.add(id, 13, "Всего|по|МО-ФД"_cp);
  t.add(id, 14, "МО-Исп|для|МО-ФД"_cp);
  t.add(id, 15, "МО как|МО-Исп"_cp, M, since(y0(2013)));
  t.add(id, 15, "АПП"_cp, M, before(y0(2013)));
  t.add(id, 16, "Итого по АПП"_cp);
  t.add(id, 17, "ДС и СД"_cp);
  t.add(id, 18, "Стом.|помощь"_cp);
  t.add(id, 19, "В т.ч.|стом.|помощь|из средств|МБТ|субъекта|сверх|БП ОМС|(по решению|ВК)"_cp, M, since(y0(2020)));
  t.add(id, 19, "ДШО"_cp, M, before(y0(2020)));
  t.add(id, 20, "Здравпункт"_cp);
  t.add(id, 21, "Диагн.|(лабор.)|исслед.,|в т.ч.|иные|паракл.|услуги"_cp, M, since(y0(2020)));
  t.add(id, 21, "Базов.|пара-|клин."_cp, M, before(y0(2020)));
  // The three entries cut at January and June 2020: 201912 gives the oldest caption, 202005 the
  // histology one and 202006 the wider one on examinations.
  t.add(id, 22, "В т.ч.|исследов.|из средств|МБТ|субъекта|сверх|БП ОМС"_cp, M, since(202006));
  t.add(id, 22, "В т.ч.|гистология|вкл.ИГХ|из средств|МБТ|субъекта|сверх|БП ОМС"_cp, M, between(202001, 202005));
  t.add(id, 22, "КТ,|МРТ"_cp, M, before(y0(2020)));
  t.add(id, 23, "Диализ|в АПП"_cp, M, since(y0(2017)));
  t.add(id, 23, "R-хир.|методы|диагн."_cp, M, before(y0(2017)));
  t.add(id, 24, "В т.ч.|диализ|в АПП по|МП сверх|БП ОМС"_cp, M, since(y0(2017)));
  t.add(id, 24, "Прена-|тальн.|диагн."_cp, M, before(y0(2017)));
  t.add(id, 25, "Диализ|в ДС"_cp, M, since(y0(2019)));
  t.add(id, 25, "Диализ"_cp, M, before(y0(2019)));
  t.add(id, 26, "В т.ч.|диализ|в ДС по|МП сверх|БП ОМС"_cp, M, since(y0(2019)));
  t.add(id, 26, "Радио-|нуклид|диагн."_cp, M, before(y0(2019)));
  t.add(id, 27, "ЭКО"_cp);
  t.add(id, 28, "Итого"_cp);
  t.add(id, 29, "Допл.|за|проф-|осмот|ры"_cp);
  t.add(id, 30, "Част.|фондо|держа|ние"_cp);
  t.add(id, 31, "По УЕТ"_cp);
  t.add(id, 32, "Нецел|испол|ср-в"_cp);
  t.add(id, 33, "ФСС"_cp);
  t.add(id, 34, "по|погаш|задол|по ПФ"_cp, M, since(y0(2015)));
  t.add(id, 34, "Возме-|щено|застра|хован-|ным"_cp, M, between(y0(2009), 201412));
  t.add(id, 34, "Не-|лицен|посещ"_cp, M, before(y0(2009)));
  // The column number is fixed through the years while the caption follows the common periods;
  // just the caption of 2014 to mid-2019 is replaced for this layout.
  t.deduction(id, 35, "по|Пр230|(МЭЭ,|ЭКМП)"_cp);
  t.add(id, 36, "Итого"_cp);
  t.add(id, 37, "Доп.|финан|сиро-|вание"_cp);
  t.add(id, 38, "Итого"_cp);
  t.add(id, 39, "Пол-ка"_cp);
  t.add(id, 40, "Паракл."_cp);
  t.add(id, 41, "Стац.|при|пол-ке"_cp);
  t.add(id, 42, "Стомат."_cp);
  t.add(id, 43, "Итого по|однокан.|финанс."_cp);
  // This column and the next keep their place in 2012 even when no amount was paid, unlike the
  // rest of the layout.
  t.add(id, 44, "Аванс"_cp, M, always, kKeep2012);
  t.add(id, 45, kToPay, M, always, kKeep2012);
  t.add(id, 46, "Долг|пред.|периода"_cp);
  t.add(id, 47, "Окончат|с учет.|долга"_cp);
  t.add(id, 48, "Долг|переход"_cp);
  t.add(id, 49, "*Справочно:|сумма,|исключаемая|из оплаты по|результатам|проведения|МЭК(за объемы|сверх МЗ)"_cp);
  t.add(id, 50, "*Справ.:|сумма|месячн.|долга"_cp);
  t.add(id, 51, "*Справ.:|сумма|погашен.|долга"_cp);
  t.add(id, 52, kPatients, C);
  t.add(id, 53, "Кол-во|услуг|диал"_cp, C);
  // From here the same column number can hold a count in one period and money in another, and the
  // decimals change with the caption. For December 2019 column 54 is a sum with two decimals; for
  // January 2020 it is a whole number of examinations. The cells filled into the row have to
  // follow the same cut.
  t.add(id, 54, "Кол-во|исслед.|пар-ка"_cp, C, since(y0(2020)));
  t.add(id, 54, kPresented, M, before(y0(2020)));
  // Three periods again: the deduction up to 2019, then a count of dental cases up to March 2024,
  // then the count under a wider caption from April 2024.
  t.add(id, 55, "Кол-во|обращ.|стомат.,АПП"_cp, C, since(202404));
  t.add(id, 55, "Кол-во|обращ.|стомат."_cp, C, between(y0(2020), 202403));
  t.add(id, 55, "Снятие|по|Пр230|(МЭЭ,|ЭКМП)"_cp, M, before(y0(2020)));
  t.add(id, 56, kPresented, M, since(y0(2020)));
  t.add(id, 56, kToPay, M, before(y0(2020)));
  t.add(id, 57, "*Справ.:|в т.ч.|сумма|на финанс.|обеспеч.|ФП/ФАП"_cp, M, since(y0(2020)));
  t.add(id, 57, "*Справ.:|в т.ч.|сумма|доп.фин.|за счет МБТ|субъекта"_cp, M, before(y0(2020)));
  t.add(id, 58, "*Справ.:|в т.ч.|сумма|за услуги|диализа|в ДС|(при опл.|по КСГ)"_cp);
  t.add(id, 59, "Компл.|посещ."_cp, C);
  t.add(id, 60, kPresented);
  t.add(id, 61, "Обращ."_cp, C);
  t.add(id, 62, kPresented);
  t.add(id, 63, kPatients, C);
  t.add(id, 64, kPresented);
  t.add(id, 65, "*Справ.:|в т.ч.|сумма|на финанс.|обеспеч.|стимулир.|выплат|по резуль-|тативности|МО"_cp);
  t.add(id, 66, "*Справ.:|в т.ч.|сумма|по доп.фин.|из средств|МБТ ФФОМС|(индикативы)"_cp);
  t.add(id, 67, kPatients, C);
  t.add(id, 68, kPresented);
  t.add(id, 69, "Компл.|посещ."_cp, C);
  t.add(id, 70, kPresented);
  t.add(id, 71, "Кол-во|обращ."_cp, C);
  t.add(id, 72, kPresented);
}

// Fills layout 1202. Columns 2 to 9 and 21 to 46 keep one numbering throughout, while columns 10
// to 20 have two separate sets of meanings, one up to December 2017 and one from January 2018.
void hospital(Columns& t) {
  const int id = 1202;
  t.add(id, 2, "кол-во|больных|(б/нов,|берем.|рожен.,|онкол.)"_cp, C);
  t.add(id, 3, "кол-|во|новор|берем|и рож"_cp, C);
  t.add(id, 4, "кол-|во|онкол"_cp, C);
  t.add(id, 5, "случ.|леч.|в КС"_cp, C, since(y0(2014)));
  t.add(id, 5, "про-|леч.|в КС"_cp, C, between(y0(2012), 201312));
  t.add(id, 5, "итого"_cp, C, before(y0(2012)));
  t.add(id, 6, "к/дни|по|уходу"_cp, C);
  t.add(id, 7, "про-|леч.|в|реан."_cp, C, since(y0(2012)));
  t.add(id, 7, "к/дни|по|реан."_cp, C, before(y0(2012)));
  t.add(id, 8, "случ.|диал.|в ДС"_cp, C, since(y0(2019)));
  t.add(id, 8, "к/дни|по ДС"_cp, C, before(y0(2019)));
  t.add(id, 9, "случ.|леч.|в ДС"_cp, C, since(y0(2014)));
  t.add(id, 9, "про-|леч.|в ДС"_cp, C, before(y0(2014)));
  // From 2018.
  const Range now = since(y0(2018));
  t.add(id, 10, "по КС"_cp, M, now);
  t.add(id, 11, "по доп.фин.|КС|из средств|МБТ субъекта|(тромбо-|экстракция)"_cp, M, now);
  // Column 12 returns to an earlier caption: rehabilitation for 2018 to 2023, the indicators for
  // 2024 alone, rehabilitation again from 2025. A range is one unbroken run of months, so the
  // repeated caption needs its own entry on each side of 2024.
  t.add(id, 12, "по доп.фин.|КС|из средств|МБТ субъекта|на профиле|\"мед.реаб.\""_cp, M, since(y0(2025)));
  t.add(id, 12, "по доп.фин.|КС|из средств|МБТ ФФОМС|на индикат."_cp, M, between(y0(2024), 202412));
  // The lower bound of 2018 is needed because column 12 has another meaning before that year. With
  // an open start both entries would match, and the result would depend on their order.
  t.add(id, 12, "по доп.фин.|КС|из средств|МБТ субъекта|на профиле|\"мед.реаб.\""_cp, M, between(y0(2018), 202312));
  t.add(id, 13, "по|реан."_cp, M, now);
  t.add(id, 14, "по ДС"_cp, M, now);
  t.add(id, 15, "по|диализу|в ДС"_cp, M, now);
  t.add(id, 16, "В т.ч.|по диализу|в ДС по|МП сверх|БП ОМС"_cp, M, now);
  t.add(id, 17, "Итого|по р/в"_cp, M, now);
  t.add(id, 18, "Параклин.|услуги по|гистологии|для исслед.|последов|в род.отд.|из средств|МБТ субъекта|сверх БП ОМС|(КС)"_cp, M, now);
  // The text equals the numbered placeholder that `layoutColumns` gives to a column without an
  // entry, so this column is printed under its number from 2018 on.
  t.add(id, 19, "Гр.19"_cp, M, now);
  t.add(id, 20, "Итого|по р/в с|параклин"_cp, M, now);
  // Before 2018.
  const Range old = before(y0(2018));
  // Column 10 is cut once more at January 2014 within the older set, so its first entry carries
  // explicit ends instead of `old`.
  t.add(id, 10, "по КС"_cp, M, between(y0(2014), 201712));
  t.add(id, 10, "по|пролеч|больн.|(с/нов,|берем.|рожен.,|онкол.)"_cp, M, before(y0(2014)));
  t.add(id, 11, "по|уходу"_cp, M, old);
  t.add(id, 12, "по|реан."_cp, M, old);
  t.add(id, 13, "по ДС"_cp, M, old);
  t.add(id, 14, "Итого|по р/в"_cp, M, old);
  t.add(id, 15, "по|КТ,|МРТ"_cp, M, old);
  t.add(id, 16, "по|R-хир.|методы|диагн."_cp, M, old);
  t.add(id, 17, "по|прена-|тальн.|диагн."_cp, M, old);
  t.add(id, 18, "по|диализу"_cp, M, old);
  t.add(id, 19, "по|радио-|нуклид|диагн."_cp, M, old);
  t.add(id, 20, "Итого|по р/в с|параклин"_cp, M, old);
  // From this column on the numbering is common to both sets, so the entries need no range.
  t.add(id, 21, "по|муниц.|заказу"_cp);
  t.add(id, 22, "нецел|испол|ср-в"_cp);
  t.add(id, 23, "ФСС"_cp);
  t.deduction(id, 24, "по|Пр230|(МЭЭ,|ЭКМП)"_cp);
  t.add(id, 25, "Возме-|щено|застра|хован-|ным"_cp);
  t.add(id, 26, "Итого"_cp);
  t.add(id, 27, "Доп.|финан|сиро-|вание"_cp);
  t.add(id, 28, "Итого"_cp);
  t.add(id, 29, "КС"_cp);
  t.add(id, 30, "ДС при|КС"_cp);
  t.add(id, 31, "Итого по|однокан.|финанс."_cp);
  t.add(id, 32, "Аванс"_cp, M, always, kKeep2012);
  t.add(id, 33, kToPay, M, always, kKeep2012);
  t.add(id, 34, kPatients, C);
  t.add(id, 35, "Кол-во|услуг|диал"_cp, C);
  t.add(id, 36, "Кол-во|паракл.|исслед."_cp, C);
  // Another column headed by its number, this time in every period; it sits inside the group over
  // columns 34 to 38 of `layoutGroups`.
  t.add(id, 37, "Гр.37"_cp);
  t.add(id, 38, kPresented);
  t.add(id, 39, kOverTask);
  t.add(id, 40, "*Справ.:|в т.ч.|сумма|доп.фин.|за счет МБТ|субъекта"_cp);
  t.add(id, 41, "*Справ.:|в т.ч.|сумма|за услуги|диализа|в ДС,КС|(при опл.|по КСГ,|ВМП)"_cp);
  t.add(id, 42, "*Справ.:|в т.ч. сумма|за МП в ДС,|оказанную|по профилю|\"онкологич.\"|лек.тер.ЗНО|(кроме лимф.и|кров.тканей)|сверх БП ОМС"_cp);
  t.add(id, 43, "*Справ.:|в т.ч. сумма|за МП в КС,|оказанную|по профилям|ССХ,кардиол.|(коронаро-|графия)|сверх БП ОМС"_cp);
  t.add(id, 44, "*Справ.:|в т.ч. сумма|за МП в КС,|оказанную|по профилю|\"онкологич.\"|сверх БП ОМС"_cp);
  t.add(id, 45, "*Справ.:|в т.ч.|сумма|по ВМП в КС|из средств|МБТ субъекта|сверх БП ОМС"_cp);
  t.add(id, 46, "*Справ.:|в т.ч.|сумма|по ВМП в ДС|из средств|МБТ субъекта|сверх БП ОМС"_cp);
}

// Fills three layouts in turn. The variable `id` is reassigned between them, so an entry belongs
// to the layout whose assignment stands last above it, and moving a line across an assignment
// moves the column to another report.
void hospitalSubsets(Columns& t) {
  int id = 1204;  // high-tech care
  t.add(id, 2, "Кол-во|пролеч.|больных|в КС"_cp, C);
  t.add(id, 3, "Сумма|в КС"_cp);
  t.add(id, 4, "Кол-во|пролеч.|больных|в ДС"_cp, C, since(y0(2024)));
  // Before 2024 the column is a money column under a placeholder caption; from 2024 it is a count.
  // The number stays occupied so that the columns after it keep theirs.
  t.add(id, 4, "Резерв"_cp, M, before(y0(2024)));
  t.add(id, 5, "Сумма|в ДС"_cp, M, since(y0(2024)));
  t.add(id, 5, "Доп.фин.|обеспеч.|ТП ОМС|(лек.ср-ва|и ИМН)"_cp, M, before(y0(2024)));
  t.add(id, 6, "Всего"_cp);
  t.deduction(id, 7);
  t.add(id, 8, kToPay);
  t.add(id, 9, kOverTask);
  // Adds the pairs 10 and 11, 12 and 13, 14 and 15, each a count followed by its sum. The text
  // that tells the pairs apart comes from the three reference groups that `layoutGroups` sets over
  // the same numbers.
  for (int c = 10; c <= 14; c += 2) {
    t.add(id, c, kPatients, C);
    t.add(id, c + 1, "Сумма"_cp);
  }
  id = 1206;  // above the base programme
  // Adds six pairs, from columns 2 and 3 to columns 12 and 13. The captions are identical in every
  // pair; the kind of care is named in the group headings of `layoutGroups`, whose bounds must
  // match these numbers.
  for (int c = 2; c <= 12; c += 2) {
    t.add(id, c, kPatients, C);
    t.add(id, c + 1, "Сумма"_cp);
  }
  // Dialysis breaks the pattern of pairs: it takes three columns, patients, services and sum,
  // under one group over 14 to 16.
  t.add(id, 14, kPatients, C);
  t.add(id, 15, "Кол-во|усл.|диализа"_cp, C);
  t.add(id, 16, "Сумма"_cp);
  t.add(id, 17, "Кол-во|исслед."_cp, C);
  t.add(id, 18, "Сумма"_cp);
  t.deduction(id, 19);
  t.add(id, 20, kToPay);
  t.add(id, 21, kOverTask);
  t.add(id, 22, "*Справ.:|в т.ч.|по случаям|диализа|в ДС"_cp);
  id = 1210;  // inter-budget transfers of the federal fund
  // An entry for column 1 replaces the default heading of the name column but leaves its width and
  // its other settings alone.
  t.add(id, 1, "Наименование терр./МО,|СМО"_cp);
  t.add(id, 2, "КС|за|искл.|ВМП"_cp, C);
  t.add(id, 3, "ВМП"_cp, C);
  t.add(id, 4, "ДС"_cp, C);
  t.add(id, 5, "КС|за|искл.|ВМП"_cp);
  t.add(id, 6, "ВМП"_cp);
  t.add(id, 7, "ДС"_cp);
  t.add(id, 8, "Итого"_cp);
}

// Fills layout 1501. The column numbers line up with the cell numbers in the namespace `amb`, for
// example 3 for the per-capita sum, 8 for the deduction and 10 for the sum to pay, so the two have
// to be renumbered together.
void ambulance(Columns& t) {
  const int id = 1501;
  t.add(id, 2, "Числен.|обслуж.|застрах.|насел."_cp, 0, before(y0(2023)));
  t.add(id, 2, "Числен.|обслуж.|застрах.|насел."_cp, 1, since(y0(2023)));
  t.add(id, 3, "Сумма,|предъявл.|к оплате|по подуш.|нормативу"_cp);
  t.add(id, 4, "Сумма,|предъявл.|к оплате|за вызов с|провед.ТЛТ"_cp);
  t.add(id, 5, "Сумма,|предъявл.|к оплате|за вызов с|провед.мед.|эвакуации"_cp);
  t.add(id, 6, "Нецел|испол|ср-в"_cp);
  t.add(id, 7, "ФСС"_cp);
  t.deduction(id, 8, "по|Пр230|(МЭЭ,|ЭКМП)"_cp);
  t.add(id, 9, "Итого"_cp);
  t.add(id, 10, kToPay);
  t.add(id, 11, "*Справ.:|в т.ч.|сумма|доп.фин.|за счет МБТ|субъекта"_cp);
  t.add(id, 12, kOverTask);
  t.add(id, 13, "*Справ.:|в т.ч.|сумма|по доп.фин.|из средств|МБТ ФФОМС|(индикативы)"_cp);
}

// Fills the layouts 1211, 1212 and 1208. `layoutReportId` picks 1208 before 2020 and the other two
// from 2020, so the older captions that `deduction` adds to 1211 and 1212 do not come up when the
// id is chosen there.
void paraclinic(Columns& t) {
  int id = 1211;
  t.add(id, 1, "Наименование МО/тер-рии, СМО"_cp);
  t.add(id, 2, "КТ"_cp);
  t.add(id, 3, "МРТ"_cp);
  t.add(id, 4, "УЗИ|сердечно-|сосудистой|системы"_cp);
  t.add(id, 5, "Эндоскопические|диагностические|исследования"_cp);
  t.add(id, 6, "Молекулярно-|генетические|исследования|с целью|выявления|онкологических|заболеваний"_cp);
  t.add(id, 7, "Патологоанатомические|исследования|с целью|выявления|онкологических|заболеваний"_cp, M, since(y0(2021)));
  // As `layoutReportId` gives 1211 from 2020 on, this open-ended range in practice covers the year
  // 2020.
  t.add(id, 7, "Гистологические|исследования|с целью|выявления|онкологических|заболеваний"_cp, M, before(y0(2021)));
  t.add(id, 8, "Тестирование|на выявление|новой|коронавирус-|ной инфекции|(COVID-19)"_cp);
  t.add(id, 9, "Сумма счета,|предъявленная|к оплате"_cp);
  t.add(id, 10, "Иные|параклинические|услуги"_cp);
  t.add(id, 11, "Итого|на|параклинику"_cp);
  // Columns 12 to 19 are the part above the base programme. Some captions repeat those of the
  // first part, such as MRT in columns 3 and 15; the groups over them make the difference visible.
  t.add(id, 12, "Гистология,|вкл.ИГХ"_cp);
  t.add(id, 13, "КТ|при|подозр.|пневм.,|вызванн.|вирусом|COVID-19"_cp);
  t.add(id, 14, "КТ|при|забол.,|не|вызванн.|вирусом|COVID-19"_cp);
  t.add(id, 15, "МРТ"_cp);
  t.add(id, 16, "Эндоскоп.диагност.исслед."_cp);
  t.add(id, 17, "Иные исслед."_cp);
  t.add(id, 18, "Гистология|для исслед.|последов в|родильных|отделениях"_cp);
  t.add(id, 19, "Итого на|параклинику|по МП|сверх БП ОМС"_cp);
  t.add(id, 20, "Всего|на|параклинику"_cp);
  t.deduction(id, 21);
  t.add(id, 22, "Сумма|счета,|принятая|к оплате|с учетом|снятий"_cp);
  t.add(id, 23, kOverTask);
  id = 1212;
  t.add(id, 2, "Гистология,|вкл.ИГХ"_cp);
  t.add(id, 3, "КТ|при|подозр.|пневм.,|вызванн.|вирусом|COVID-19"_cp);
  t.add(id, 4, "КТ|при|забол.,|не|вызванн.|вирусом|COVID-19"_cp);
  t.add(id, 5, "МРТ"_cp);
  t.add(id, 6, "Эндоскоп.диагност.исслед."_cp);
  t.add(id, 7, "Исследов.|гликир.|гемо-|глобина|в крови"_cp);
  t.add(id, 8, "Исследов.|кала на|скрытую|кровь"_cp);
  t.add(id, 9, "Онкоскрининг|на ЗНО шейки|матки|методом|жидкостной|цитологии"_cp);
  t.add(id, 10, "Онкоскрининг|на ЗНО шейки|матки|методом|Папаниколау"_cp);
  t.add(id, 11, "Гистология|(для исслед.|последов в |родильных|отделениях)"_cp);
  t.add(id, 12, "Итого"_cp);
  t.deduction(id, 13);
  t.add(id, 14, "Сумма|счета,|принятая|к оплате|с учетом|снятий"_cp);
  // The small layout of the years before 2020 holds three sums: presented, deducted and to pay.
  id = 1208;
  t.add(id, 2, kPresented);
  t.deduction(id, 3);
  t.add(id, 4, kToPay);
}

// Fills 1209 and 1203, the two layouts of statement kind 10. `layoutReportId` changes from one to
// the other at January 2015, and their column numbers have nothing in common beyond the name
// column.
void kind10(Columns& t) {
  int id = 1209;  // from 2015
  t.add(id, 1, "Наименование|МО (территории)/ СМО"_cp);
  t.add(id, 2, "АПП|(вкл.|стомат.)"_cp);
  t.add(id, 3, "ДС всех|типов,за|искл.ВМП|(вкл.ЭКО,|диализ)"_cp, M, since(y0(2024)));
  t.add(id, 3, "ДС всех|типов|(вкл.ЭКО,|диализ)"_cp, M, before(y0(2024)));
  t.add(id, 4, "КС,за|искл.ВМП"_cp);
  t.add(id, 5, "ВМП|в КС и ДС|(вкл.сверх|БП ОМС)"_cp, M, since(y0(2024)));
  // The middle period runs from October 2017 to December 2023, so a statement ending in September
  // 2017 has the plain caption and one ending in January 2024 the caption that includes the day
  // hospital.
  t.add(id, 5, "ВМП|в КС|(вкл.|сверх|БП ОМС)"_cp, M, between(201710, 202312));
  t.add(id, 5, "ВМП|в КС"_cp, M, before(201710));
  t.add(id, 6, "Скорая|помощь"_cp);
  t.add(id, 7, "Диализ|в АПП"_cp);
  t.add(id, 8, "Диализ|в ДС"_cp);
  t.add(id, 9, "Всего"_cp);
  t.deduction(id, 10);
  t.add(id, 11, "Сумма|погаш.|долга|по ПФ|(вкл.|погашен|задолж|по ПФ)"_cp, M, since(201707));
  t.add(id, 11, "Погашен|задолж|по ПФ"_cp, M, before(201707));
  t.add(id, 12, "Долг|пред.|пер."_cp);
  t.add(id, 13, "Итого|к оплате"_cp);
  t.add(id, 14, "Долг|переход"_cp);
  t.add(id, 15, "Сумма|по|р/вед"_cp);
  t.add(id, 16, "Сумма|снятий"_cp);
  t.add(id, 17, "Итого|к оплате"_cp);
  t.add(id, 18, "*Справ.:|в т.ч.|сумма|за услуги|диализа|(при опл.|по КСГ,|ВМП)"_cp, M, since(y0(2021)));
  t.add(id, 18, "*Справ.:|в т.ч.|сумма|за услуги|диализа|(при опл.|по КСГ)"_cp, M, before(y0(2021)));
  t.add(id, 19, "*Справ.:|в т.ч.|сумма|за МП в КС|по профилю|\"мед.реаб.\"|сверх БП ОМС"_cp);
  t.add(id, 20, "*Справ.:|в т.ч.|сумма|за МП в КС|по профилям|ССХ,кардиол.|(коронаро-|графия)|сверх БП ОМС"_cp);
  t.add(id, 21, "*Справ.:|в т.ч.|сумма|за МП в КС|по профилю|\"онкологич.\"|сверх БП ОМС"_cp, M, since(y0(2019)));
  t.add(id, 21, "*Справ.:|в т.ч.|сумма|за МП в КС|по профилю|\"кардиохир.\"|сверх БП ОМС"_cp, M, before(y0(2019)));
  t.add(id, 22, "*Справ.:|в т.ч.|сумма|по ВМП в КС|из средств|МБТ субъекта|сверх БП ОМС"_cp);
  t.add(id, 23, "*Справ.:|в т.ч.|сумма|на финанс.|обеспеч.|ФП/ФАП"_cp, M, since(y0(2020)));
  t.add(id, 23, "*Справ.:|в т.ч.|сумма|доп.фин.|за счет МБТ|субъекта|(АПП)"_cp, M, between(y0(2017), 201912));
  t.add(id, 23, "*Справ.:|в т.ч.|сумма|доп.фин.|за счет МБТ|субъекта"_cp, M, before(y0(2017)));
  t.add(id, 24, "*Справ.:|в т.ч.|сумма|за стом.|помощь|из средств|МБТ субъекта|сверх БП ОМС"_cp);
  t.add(id, 25, "*Справ.:|в т.ч.|сумма|за|углубл.дисп."_cp);
  t.add(id, 26, "*Справ.:|в т.ч.|сумма|за АПП|обр. с|МКБ-10:|U07.1,U07.2"_cp);
  t.add(id, 27, "*Справ.:|в т.ч.|сумма|за ЭКО в ДС|из средств|МБТ субъекта|сверх БП ОМС"_cp);
  t.add(id, 28, "*Справ.:|в т.ч.|сумма|на финанс.|обеспеч.|стимулир.|выплат"_cp);
  // The year 2023 has its own caption, and the same text stands before and after it. That takes
  // three entries, since one range cannot leave out a year.
  t.add(id, 29, "*Справ.:|в т.ч.|сумма|по доп.фин.|из средств|МБТ ФФОМС|(обесп.АПП)"_cp, M, between(y0(2023), 202312));
  t.add(id, 29, "*Справ.:|в т.ч.|сумма|по доп.фин.|из средств|МБТ ФФОМС|(индикативы)"_cp, M, before(y0(2023)));
  t.add(id, 29, "*Справ.:|в т.ч.|сумма|по доп.фин.|из средств|МБТ ФФОМС|(индикативы)"_cp, M, since(y0(2024)));
  t.add(id, 30, "*Справ.:|в т.ч.|сумма|по ВМП в ДС|в рамках|БП ОМС"_cp);
  t.add(id, 31, "*Справ.:|в т.ч.|сумма|по ВМП в ДС|из средств|МБТ субъекта|сверх БП ОМС"_cp);
  t.add(id, 32, "*Справ.:|в т.ч.|сумма|за МП в ДС|по профилю|\"онкологич.\"|лек.тер.ЗНО"_cp);
  t.add(id, 33, "*Справ.:|в т.ч.|сумма|за|диспанс.|по оценке|репродукт.|здоровья"_cp);
  t.add(id, 34, "*Справ.:|в т.ч.|сумма|за ЭКО|в АПП|из средств|МБТ субъекта|сверх БП ОМС"_cp);
  id = 1203;  // before 2015
  // The position in the array decides the column: element k goes to column 2 + k. An element
  // inserted in the middle shifts the captions after it, while the groups of 1203 and the two
  // column numbers named in `FSVOD10_10` stay where they are.
  const std::string_view poly[] = {"Сумма|по|р/вед"_cp, "Допл.|за|проф-|осмот|ры"_cp, "Част.|фондо|держа|ние"_cp,
                                   "Сумма|снятий"_cp, "Доп.|финан|сиро-|вание"_cp, "Долг|пред.|пер."_cp,
                                   "Итого|к оплате"_cp, "Сумма по|однокан.|финансир."_cp, "Аванс"_cp,
                                   "Итого|к оплате"_cp, "Долг"_cp};
  // Fills columns 2 to 12. The bound 11 must equal the length of the array; element 7, the
  // single-channel sum, lands in column 9.
  for (int k = 0; k < 11; ++k) t.add(id, 2 + k, poly[k]);
  const std::string_view hosp[] = {"Сумма|по|р/вед"_cp, "Сумма|снятий"_cp, "Доп.|финан|сиро-|вание"_cp, "Итого"_cp,
                                   "Сумма по|однокан.|финансир."_cp, "Аванс"_cp, "Итого|к оплате"_cp};
  // Fills columns 13 to 19, right after the polyclinic block. Element 4, the single-channel sum,
  // lands in column 17.
  for (int k = 0; k < 7; ++k) t.add(id, 13 + k, hosp[k]);
  const std::string_view three[] = {"Сумма|по|р/вед"_cp, "Сумма|снятий"_cp, "Итого|к оплате"_cp};
  // The same three captions serve three blocks: columns 20 to 22, 23 to 25 and, after the grand
  // total in column 26, columns 27 to 29.
  for (int k = 0; k < 3; ++k) t.add(id, 20 + k, three[k]);
  for (int k = 0; k < 3; ++k) t.add(id, 23 + k, three[k]);
  t.add(id, 26, "Всего|к оплате"_cp);
  for (int k = 0; k < 3; ++k) t.add(id, 27 + k, three[k]);
}

// Fills 1205 and 1207, the two layouts of statement kind 14. Many columns of 1205 were given to
// another kind of care over the years, so a sum in column 7 or 16 can be read just together with
// the month of the statement.
void kind14(Columns& t) {
  int id = 1205;
  t.add(id, 1, "Наименование|МО (территории)/ СМО"_cp);
  t.add(id, 2, "АПП|за искл.|углубл.|дисп.,|дисп.по|оценке|репрод.|здоров.,|МП сверх|БП ОМС"_cp, M, since(202403));
  t.add(id, 2, "АПП|за искл.|углубл.|дисп.,|МП сверх|БП ОМС"_cp, M, before(202403));
  t.add(id, 3, "Стомат.|помощь|за искл.|МП из|МБТ субъекта|сверх БП ОМС"_cp, M, since(202011));
  t.add(id, 3, "Стомат.|помощь"_cp, M, before(202011));
  t.add(id, 4, "КС,за|искл.ВМП,|МП сверх|БП ОМС и|МБТ ФФОМС"_cp);
  t.add(id, 5, "ВМП|в КС"_cp);
  t.add(id, 6, "ВМП|в ДС"_cp, M, since(y0(2024)));
  t.add(id, 6, "КС|МП сверх|БП ОМС|(за ВИЧ-|инфиц.)"_cp, M, before(y0(2024)));
  // Column 7 has five periods, cut at the Januaries of 2016, 2018, 2022 and 2024. A statement of
  // December 2017 gets the fourth entry, one of January 2018 the third.
  t.add(id, 7, "АПП|дисп.по|оценке|репрод.|здоровья"_cp, M, since(y0(2024)));
  t.add(id, 7, "АПП|обр. с|МКБ-10:|U07.1,|U07.2"_cp, M, between(y0(2022), 202312));
  t.add(id, 7, "КС|доп.фин.|из средств|МБТ субъекта|(тромбо-|экстракция)"_cp, M, between(y0(2018), 202112));
  t.add(id, 7, "КС|ФГУ из|МБТ ФФОМС"_cp, M, between(y0(2016), 201712));
  t.add(id, 7, "КС|ФГУ из|НСЗ ФФОМС"_cp, M, before(y0(2016)));
  t.add(id, 8, "АПП|углубл.|дисп."_cp, M, since(y0(2021)));
  t.add(id, 8, "ВМП|в КС|ФГУ из|МБТ ФФОМС"_cp, M, before(y0(2021)));
  t.add(id, 9, "ДС|онкология|лек.тер.ЗНО|(кроме лимф.|и кров.|тканей)|сверх|БП ОМС"_cp, M, since(y0(2023)));
  t.add(id, 9, "КС|доп.фин.|из средств|МБТ субъекта"_cp, M, before(y0(2023)));
  t.add(id, 10, "ЭКО в ДС|из средств|МБТ субъекта|сверх БП ОМС"_cp, M, since(y0(2022)));
  t.add(id, 10, "КС|мед.реаб.|сверх|БП ОМС"_cp, M, before(y0(2022)));
  t.add(id, 11, "КС|кардиол.|(коронаро-|графия)|сверх|БП ОМС"_cp);
  t.add(id, 12, "КС|онкология|сверх|БП ОМС"_cp);
  t.add(id, 13, "ВМП|в КС из|МБТ субъекта|сверх БП ОМС"_cp);
  t.add(id, 14, "ДС|за искл.|ВМП и|МП сверх|БП ОМС"_cp);
  t.add(id, 15, "ЭКО в АПП|из средств|МБТ субъекта|сверх БП ОМС"_cp, M, since(y0(2024)));
  t.add(id, 15, "ДС|проезд|диализн.|пациентов"_cp, M, before(y0(2024)));
  t.add(id, 16, "Стомат.|помощь|из средств|МБТ субъекта|сверх БП ОМС"_cp, M, since(y0(2020)));
  t.add(id, 16, "ДС при КС|ФГУ из|МБТ ФФОМС"_cp, M, between(y0(2016), 201912));
  t.add(id, 16, "ДС при КС|ФГУ из|НСЗ ФФОМС"_cp, M, before(y0(2016)));
  t.add(id, 17, "Скорая|помощь"_cp);
  t.add(id, 18, "Диагн.|(лабор.)|исслед."_cp, M, since(y0(2020)));
  t.add(id, 18, "КТ,|МРТ"_cp, M, before(y0(2020)));
  t.add(id, 19, "Диагн.|исслед.|из средств|МБТ субъекта|сверх БП ОМС"_cp, M, since(202006));
  t.add(id, 19, "Гистология|из средств|МБТ субъекта|сверх БП ОМС"_cp, M, before(202006));
  t.add(id, 20, "Диализ|в АПП"_cp);
  t.add(id, 21, "Диализ|в АПП|сверх|БП ОМС"_cp);
  t.add(id, 22, "Диализ|в ДС"_cp);
  t.add(id, 23, "Диализ|в ДС|сверх|БП ОМС"_cp);
  // The total follows the columns 2 to 23 that `layoutGroups` puts under one heading, so a new
  // component column has to go in before it and moves the total, the group and `lastColumn` along.
  t.add(id, 24, "Всего"_cp);
  t.deduction(id, 25);
  t.add(id, 26, "Сумма|погаш.|долга|по ПФ"_cp);
  t.add(id, 27, "Погашен|задолж|МО-Зак."_cp);
  t.add(id, 28, "Долг|пред.|пер.|МО-ФД"_cp);
  t.add(id, 29, "Долг|пред.|пер.|МО-Зак."_cp);
  t.add(id, 30, "Итого|к оплате"_cp);
  t.add(id, 31, "Долг|переход|МО-ФД"_cp);
  t.add(id, 32, "Долг|переход|МО-Зак"_cp);
  t.add(id, 33, "*Справ.:|в т.ч.|сумма|на финанс.|обеспеч.|ФП/ФАП"_cp);
  t.add(id, 34, "*Справ.:|в т.ч.|сумма|за услуги|диализа|(при опл.|по КСГ,|ВМП)"_cp);
  t.add(id, 35, "*Справ.:|в т.ч.|сумма|на финанс.|обеспеч.|стимулир.|выплат"_cp);
  t.add(id, 36, "*Справ.:|в т.ч.|сумма|по доп.фин.|из средств|МБТ ФФОМС|(индикативы)"_cp);
  id = 1207;  // above the base programme
  t.add(id, 1, "Наименование|МО (территории)/ СМО"_cp);
  t.add(id, 2, "Предъявлено к|оплате сверх|БП ОМС|ВМП в ДС"_cp);
  t.add(id, 3, "Предъявлено к|оплате сверх|БП ОМС|онкология|в ДС"_cp);
  t.add(id, 4, "Предъявлено к|оплате сверх|БП ОМС|кардиология|(коронаро-|графия)"_cp);
  t.add(id, 5, "Предъявлено к|оплате сверх|БП ОМС|онкология|в КС"_cp);
  // From 2025 the column is narrowed from high-tech inpatient care as a whole to abdominal
  // surgery, and the other profiles take columns 7 to 10.
  t.add(id, 6, "Предъявлено к|оплате сверх|БП ОМС|ВМП в КС|(абдоминальн.|хирургия)"_cp, M, since(y0(2025)));
  t.add(id, 6, "Предъявлено к|оплате сверх|БП ОМС|ВМП в КС|из средств|МБТ субъекта"_cp, M, before(y0(2025)));
  t.add(id, 7, "Предъявлено к|оплате сверх|БП ОМС|ВМП в КС|(онкология)"_cp, M, since(y0(2025)));
  t.add(id, 8, "Предъявлено к|оплате сверх|БП ОМС|ВМП в КС|(сердечно-|сосуд.|хирургия)"_cp, M, since(y0(2025)));
  t.add(id, 9, "Предъявлено к|оплате сверх|БП ОМС|ВМП в КС|(травматол.|и ортопедия)"_cp, M, since(y0(2025)));
  t.add(id, 10, "Предъявлено к|оплате сверх|БП ОМС|ВМП в КС|(прочие|профили)"_cp, M, since(y0(2025)));
  // The counterpart of the four entries above for the time before 2025. The columns stay in the
  // layout under a placeholder caption, so columns 11 to 21 have the same numbers in every year.
  for (int c = 7; c <= 10; ++c) t.add(id, c, "Резерв"_cp, M, before(y0(2025)));
  t.add(id, 11, "Предъявлено к|оплате сверх|БП ОМС|проезд|диализн.|пациентов|в АПП"_cp);
  t.add(id, 12, "Предъявлено к|оплате сверх|БП ОМС|проезд|диализн.|пациентов|в ДС"_cp);
  t.add(id, 13, "Предъявлено к|оплате сверх|БП ОМС|исследования"_cp, M, since(202006));
  t.add(id, 13, "Предъявлено к|оплате сверх|БП ОМС|гистология"_cp, M, before(202006));
  t.add(id, 14, "Предъявлено к|оплате сверх|БП ОМС|стом.помощь|(по решению|ВК)"_cp);
  t.add(id, 15, "Предъявлено к|оплате сверх|БП ОМС|ЭКО в ДС|(криоперенос)"_cp);
  t.add(id, 16, "Предъявлено к|оплате сверх|БП ОМС|ЭКО в ДС|(неполн.цикл|без крио-|консерв.)"_cp);
  t.add(id, 17, "Предъявлено к|оплате сверх|БП ОМС|ЭКО в ДС|(неполн.цикл|с крио-|консерв.)"_cp);
  t.add(id, 18, "Предъявлено к|оплате сверх|БП ОМС|ЭКО в ДС|(полн.цикл|с крио-|консерв.)"_cp);
  t.add(id, 19, "Предъявлено к|оплате сверх|БП ОМС|ЭКО в АПП|(криоперенос)"_cp);
  t.deduction(id, 20);
  t.add(id, 21, "Итого|к оплате"_cp);
}

// The programme channel (before 2013): columns by source of the programme's money.
void programme(Columns& t) {
  // Layout 1401 lists the three programme parts twice in the same order: as counts in columns 2 to
  // 4 and as sums in columns 5 to 7.
  int id = 1401;
  const std::string_view kinds[] = {"Диспан.|14-лет.|подрост."_cp, "Центры|поддерж.|беремен."_cp,
                                    "Врачи-|специал.|(РЕГФОН)"_cp};
  for (int k = 0; k < 3; ++k) t.add(id, 2 + k, kinds[k], C);
  for (int k = 0; k < 3; ++k) t.add(id, 5 + k, kinds[k]);
  t.add(id, 8, "Итого"_cp);
  const std::string_view funds[] = {"ФФОМС"_cp, "РЕГФОН"_cp};
  // The remainder of k by 2 alternates the two funds: k = 0 gives column 9 the first fund, k = 1
  // gives column 10 the second, and so on to column 14. The next loop does the same for columns 15
  // to 20.
  for (int k = 0; k < 6; ++k) t.add(id, 9 + k, funds[k % 2]);
  for (int k = 0; k < 6; ++k) t.add(id, 15 + k, funds[k % 2]);
  t.add(id, 21, "*Справ.:|сверх МЗ|(ФФОМС)"_cp);
  t.add(id, 22, "*Справ.:|сверх МЗ|(РЕГФОН)"_cp);
  t.add(id, 23, "*Справ.:|сверх МЗ|Всего"_cp);
  id = 1402;
  const std::string_view volumes[] = {"кол-во|больных"_cp, "про-|леч.|в КС"_cp, "к/дни|по|уходу"_cp,
                                      "к/дни|по|реан."_cp, "про-|леч.|в ДС"_cp};
  for (int k = 0; k < 5; ++k) t.add(id, 2 + k, volumes[k], C);
  t.add(id, 7, "ФФОМС"_cp);
  t.add(id, 8, "РЕГФОН"_cp);
  t.add(id, 9, "Итого"_cp);
  // Five pairs of funds in columns 10 to 19. The lower groups of 1402 name one kind of deduction
  // over each pair, so both must keep the step of two starting at an even column.
  for (int k = 0; k < 10; ++k) t.add(id, 10 + k, funds[k % 2]);
  t.add(id, 20, "ФФОМС"_cp);
  t.add(id, 21, "РЕГФОН"_cp);
  t.add(id, 22, "Итого"_cp);
  t.add(id, 23, "Гр.23"_cp);
  t.add(id, 24, "*Справ.:|сверх МЗ|(ФФОМС)"_cp);
  t.add(id, 25, "*Справ.:|сверх МЗ|(РЕГФОН)"_cp);
  t.add(id, 26, "*Справ.:|сверх МЗ|Всего"_cp);
  id = 1403;
  const std::string_view poly[] = {"ФФОМС"_cp, "РЕГФОН"_cp, "Итого"_cp};
  // The captions repeat in threes: columns 2 to 4, 5 to 7, 8 to 10 and 11 to 13. Then k = 12 gives
  // column 14 the first fund again, and k = 13, which would give the second fund, is replaced by
  // the polyclinic total in column 15.
  for (int k = 0; k < 14; ++k) t.add(id, 2 + k, k == 13 ? "Всего|по пол-ке"_cp : poly[k % 3]);
  // Three full triples, columns 16 to 18, 19 to 21 and 22 to 24, matching the lower groups of the
  // hospital half.
  for (int k = 0; k < 9; ++k) t.add(id, 16 + k, poly[k % 3]);
  t.add(id, 25, "Всего|к оплате"_cp);
}

const std::vector<ColumnEntry>& table() {
  // Built on the first call and kept for the rest of the run; the language makes the
  // initialisation of a local static safe when threads arrive together. The filling functions use
  // different report ids, so their order among themselves does not matter, only the order of lines
  // within one column.
  static const std::vector<ColumnEntry> rows = [] {
    Columns t;
    polyclinic(t);
    hospital(t);
    hospitalSubsets(t);
    ambulance(t);
    paraclinic(t);
    kind10(t);
    kind14(t);
    programme(t);
    return t.rows;
  }();
  return rows;
}

// The number of columns is stated here and not derived from the table. An entry with a higher
// number is silently ignored by `layoutColumns`, so a column added at the end of a layout needs
// this number raised as well.
int lastColumn(int id) {
  switch (id) {
    case 1201: return 72;
    case 1202: return 46;
    case 1204: return 15;
    case 1206: return 22;
    case 1210: return 8;
    case 1501: return 13;
    case 1211: return 23;
    case 1212: return 14;
    case 1208: return 4;
    case 1209: return 34;
    case 1203: return 29;
    case 1205: return 36;
    case 1207: return 21;
    case 1401: return 23;
    case 1402: return 26;
    case 1403: return 25;
    // An unknown id has no columns of its own; `layoutColumns` still returns the name column for
    // it.
    default: return 0;
  }
}

// The longest caption line, within 5 to 14.
int captionWidth(std::string_view caption) {
  int longest = 0;
  size_t start = 0;
  // The comparison includes the end, so the text after the last bar is measured too and an empty
  // caption makes one pass with length 0. After the last piece `start` becomes size + 1 and the
  // loop ends.
  while (start <= caption.size()) {
    size_t bar = caption.find('|', start);
    // No further bar means that the last piece runs to the end of the text.
    if (bar == std::string_view::npos) bar = caption.size();
    longest = std::max(longest, int(bar - start));
    start = bar + 1;
  }
  // A short caption such as that of the CT column is widened to 5, and a line longer than 14 is
  // cut to 14.
  return std::clamp(longest, 5, 14);
}

using G = fw::HeadingGroup;
// Lists the column numbers with both ends included: span(2, 4) gives 2, 3, 4. If the first is
// greater than the second, the list is empty.
std::vector<int> span(int a, int b) {
  std::vector<int> v;
  for (int k = a; k <= b; ++k) v.push_back(k);
  return v;
}
// The bounds are printed column numbers counted from 1, the same as in the tables above and not
// indexes into the column vector.
G group(std::string_view title, int a, int b) { return G{std::string(title), span(a, b), 0}; }

}  // namespace

// Picks the layout by statement kind first and then by what that kind depends on. The programme
// channel (`paidBy` 2) changes the polyclinic, the hospital and kind 10; the other kinds disregard
// it. An unknown kind gives 0, which the functions below answer with an empty short name, no
// groups and the name column alone.
int layoutReportId(int statementKind, int paidBy, int userSubset, int year) {
  const bool programme = paidBy == 2;
  switch (statementKind) {
    case kPolyclinic: return programme ? 1401 : 1201;
    case kHospital:
      // The subsets are tested before the programme channel, so high-tech care keeps layout 1204
      // even with `paidBy` 2; only a hospital statement with none of these subsets reaches 1402.
      if (userSubset == 2 || userSubset == 7 || userSubset == 8) return 1204;
      if (userSubset == 3) return 1206;
      if (userSubset == 9) return 1210;
      return programme ? 1402 : 1202;
    case kParaclinic:
      // The year comes before the subset: a paraclinic statement of 2019 gets 1208 even for subset
      // 3, while in 2020 the same subset gives 1212.
      if (year < 2020) return 1208;
      return userSubset == 3 ? 1212 : 1211;
    case kAmbulance: return 1501;
    // The programme channel wins over the year. Without it the year 2014 gives 1203 and 2015 gives
    // 1209.
    case 10: return programme ? 1403 : year < 2015 ? 1203 : 1209;
    case 14: return userSubset == 3 ? 1207 : 1205;
    default: return 0;
  }
}

std::string layoutShortName(int id) {
  switch (id) {
    case 1201: case 1401: return std::string("по пол-ке"_cp);
    case 1202: case 1402: return std::string("по стац."_cp);
    case 1204: return std::string("по ВМП"_cp);
    case 1206: return std::string("по МП сверх БП ОМС"_cp);
    case 1210: return std::string("по МП из МБТ ФФОМС"_cp);
    case 1501: return std::string("по скор.помощи"_cp);
    case 1203: case 1403: return std::string("общ."_cp);
    case 1209: return std::string("общ.(c 2015г.)"_cp);
    case 1205: return std::string("вся МП (c 2015г)"_cp);
    case 1207: return std::string("МП сверх БП ОМС (c 2015г)"_cp);
    case 1208: case 1211: case 1212: return std::string("по парак-ке"_cp);
    default: return {};
  }
}

// Works in two passes: first every column gets a numbered heading and default settings, then the
// matching table entries overwrite them. A column without an entry for the month thus still exists
// and the numbering has no holes.
std::vector<fw::ReportColumn> layoutColumns(int id, int year, int lastMonth) {
  // The last month of the period decides for the whole statement. A statement from January to
  // August 2015 is tested with 201508 and gets the captions valid from August for its earlier
  // months as well.
  const int ym = year * 100 + lastMonth;
  const int last = lastColumn(id);
  // At least one column is made even for an unknown id, because the name column is written without
  // a test just below.
  std::vector<fw::ReportColumn> cols(size_t(std::max(last, 1)));
  cols[0].heading = std::string("Наименование|МО (территории)/ СМО"_cp);
  cols[0].width = 25;
  for (int c = 2; c <= last; ++c) {
    fw::ReportColumn& col = cols[size_t(c - 1)];
    col.heading = std::string("Гр."_cp) + std::to_string(c);
    col.width = 5;
    col.decimals = year < 2012 ? 0 : 2;
    // Columns are dropped by their content, so a layout may define far more columns than a given
    // statement prints.
    col.showZeros = col.total = col.dropWhenEmpty = true;
  }
  for (const ColumnEntry& e : table()) {
    // Skips other layouts and months outside the entry's range. The test of the column number also
    // protects the index below, since it must lie between 1 and the size of the vector.
    if (e.id != id || ym < e.from || ym > e.to || e.col < 1 || e.col > last) continue;
    fw::ReportColumn& col = cols[size_t(e.col - 1)];
    col.heading = std::string(e.caption);
    // The name column takes just the heading; its width of 25 must not be replaced by the caption
    // width, which ends at 14, and it gets no number format.
    if (e.col == 1) continue;
    col.width = captionWidth(e.caption);
    // Resolves the money marker by year and takes other values as they are: a count stays at 0,
    // and the population from 2023 stays at 1.
    col.decimals = e.dec == M ? (year < 2012 ? 0 : 2) : e.dec;
    if (year == 2012 && (e.flags & kKeep2012)) col.dropWhenEmpty = false;
  }
  return cols;
}

// Sets the headings that span several columns; `upper` is the outer row and `lower` the row
// beneath it. The bounds are plain column numbers that nothing checks against the tables, so
// renumbering a column means adjusting them here too.
void layoutGroups(int id, int year, int lastMonth, std::vector<G>& upper, std::vector<G>& lower) {
  const int ym = year * 100 + lastMonth;
  // The caller's vectors are emptied first, so a layout without groups does not keep those of an
  // earlier call.
  upper.clear();
  lower.clear();
  switch (id) {
    case 1201:
      upper = {group("Количество"_cp, 2, 10), group("Суммы по р/вед"_cp, 11, 28), group("Снятие"_cp, 31, 36),
               group("Кроме того суммы по одноканал.финанс."_cp, 39, 43),
               group("*Справочно по МП сверх БП ОМС"_cp, 52, 56),
               group("*Справочно|углубл.дисп.|в рамках БП ОМС"_cp, 59, 60),
               group("*Справочно|АПП обр. с МКБ-10: U07.1,U07.2, РП РФ №109-р"_cp, 61, 62),
               group(std::string("*Справочно|в т.ч.|из средств|МБТ|субъекта сверх|БП ОМС|"_cp) +
                         (year < 2025 ? std::string("криоперенос "_cp) : std::string()) + std::string("в ДС"_cp),
                     63, 64),
               group(year >= 2024 ? "*Справочно|в т.ч.|из средств|МБТ|субъекта сверх|БП ОМС|онкология|лек.тер.ЗНО|(кроме лимф.и|кров.тканей)|в ДС"_cp
                                  : "*Справочно|в т.ч.|из средств|МБТ|субъекта сверх|БП ОМС|онкология в ДС"_cp,
                     67, 68),
               group("*Справочно|дисп. по оценке|репродуктивного|здоровья"_cp, 69, 70),
               group("*Справочно|в т.ч.|из средств|МБТ|субъекта сверх|БП ОМС|криоперенос в АПП"_cp, 71, 72)};
      // From 2013 a second heading row marks columns 11 to 16 within the wider group of sums over
      // 11 to 28.
      if (year >= 2013) lower = {group("по АПП"_cp, 11, 16)};
      break;
    case 1202:
      upper = {group("Объемы по р/вед"_cp, 2, 9), group("Суммы по р/вед"_cp, 10, 20), group("Снятие"_cp, 21, 26),
               group("Кроме того суммы по одноканал.финанс."_cp, 29, 31),
               group("В т.ч. по МП сверх БП ОМС"_cp, 34, 38)};
      break;
    case 1204:
      upper = {group("Предъявлено к оплате"_cp, 2, 6), group("*Справ.:|в т.ч. из ср-в|МБТ ФФОМС|в КС"_cp, 10, 11),
               group("*Справ.:|в т.ч. из ср-в|МБТ субъекта|сверх БП ОМС|в КС"_cp, 12, 13),
               group("*Справ.:|в т.ч. из ср-в|МБТ субъекта|сверх БП ОМС|в ДС"_cp, 14, 15)};
      break;
    // The braces give the local prefix its own scope; without them the later case labels would
    // jump over its initialisation, which the language forbids.
    case 1206: {
      const std::string p("Предъявлено к оплате|"_cp);
      // The bounds follow the pairs built in `hospitalSubsets`, then the triple 14 to 16 and the
      // pair 17 and 18. Two of the titles change with the year, one at 2023 and one at 2019, over
      // unchanged columns.
      upper = {group(p + std::string("за МП в КС,|оказанную|ВИЧ-инфицированным"_cp), 2, 3),
               group(p + std::string(year >= 2023 ? "за МП в ДС,|оказанную|по профилю|\"онкологич.\"|лек.тер.ЗНО"_cp
                                                  : "за МП в КС,|оказанную|по профилю|\"мед.реаб.\""_cp),
                     4, 5),
               group(p + std::string("за МП в КС,|оказанную|по профилям|ССХ,кардиол.|(коронарография)"_cp), 6, 7),
               group(p + std::string(year >= 2019 ? "за МП в КС,|оказанную|по профилю|\"онкологич.\""_cp
                                                  : "за МП в КС,|оказанную|по профилю|\"кардиохир.\""_cp),
                     8, 9),
               group(p + std::string("по ВМП в КС|из средств|МБТ субъекта"_cp), 10, 11),
               group(p + std::string("по ВМП в ДС|из средств|МБТ субъекта"_cp), 12, 13),
               group(p + std::string("по обесп.проезда|диализн.|пациентов"_cp), 14, 16),
               group(p + std::string("по параклин.услугам|по гистологии для|исслед.последов|в род.отд. из|средств МБТ субъекта"_cp),
                     17, 18)};
      break;
    }
    case 1210:
      upper = {group("Объемы МП (случаи)"_cp, 2, 4), group("Предъявлено к оплате"_cp, 5, 8)};
      break;
    case 1501:
      upper = {group("Снятие"_cp, 6, 9)};
      break;
    case 1211:
      upper = {group("МП рамках БП ОМС"_cp, 2, 11), group("МП сверх БП ОМС|из средств|МБТ субъекта"_cp, 12, 19)};
      // Column 19, the total of the second part, lies under the upper heading but has no lower
      // one, because it adds up both places of care.
      lower = {group("АПП"_cp, 2, 11), group("АПП"_cp, 12, 17), group("KC"_cp, 18, 18)};
      break;
    case 1212:
      upper = {group("Предъявлено к оплате"_cp, 2, 12)};
      lower = {group("АПП"_cp, 2, 10), group("KC"_cp, 11, 11)};
      break;
    case 1209:
      upper = {group("Предъявлено к оплате"_cp, 2, 9), group("В т.ч. по МП сверх БП ОМС"_cp, 15, 17)};
      break;
    case 1203:
      // Column 26, the grand total, stands between the groups and belongs to none of them.
      upper = {group("Поликлиника"_cp, 2, 12), group("Стационар"_cp, 13, 19), group("ВМП"_cp, 20, 22),
               group("Скор.мед.помощь"_cp, 23, 25), group("В т.ч. по МП сверх БП ОМС"_cp, 27, 29)};
      break;
    case 1205:
      upper = {group("Предъявлено к оплате"_cp, 2, 23)};
      break;
    case 1401:
      upper = {group("Кол-во посещений"_cp, 2, 4), group("Суммы по р/вед"_cp, 5, 8), group("Снятие"_cp, 9, 14),
               group("ИТОГО к оплате"_cp, 15, 20)};
      lower = {group("Нецелевое использование"_cp, 9, 12)};
      // From 2012 two more lower groups are appended to the one set above; earlier years leave
      // columns 13 to 17 without a second heading row.
      if (year >= 2012)
        lower.insert(lower.end(), {group("ВККМП (ФФОМС)"_cp, 13, 14), group("Диспан.14-лет.подрост.(ФФОМС)"_cp, 15, 17)});
      break;
    case 1402:
      upper = {group("Объемы по р/вед"_cp, 2, 6), group("Суммы по р/вед"_cp, 7, 9), group("Снятие"_cp, 10, 19),
               group("Итого к оплате"_cp, 20, 22), group("*Справ.: сверх МЗ"_cp, 24, 26)};
      lower = {group("нецел.испол.|средств"_cp, 10, 11), group("ВККМП (МЭЭ,|ЭКМП,РЕЭ,МЭК)"_cp, 12, 13),
               group("Возмещено|застрахован-|ным"_cp, 14, 15), group("ФСС"_cp, 16, 17), group("Итого"_cp, 18, 19)};
      break;
    case 1403:
      upper = {group("Поликлиника"_cp, 2, 15), group("Стационар"_cp, 16, 24)};
      // Columns 11 to 15 of the polyclinic half have no lower heading and show the upper group
      // alone.
      lower = {group("Суммы по р/вед"_cp, 2, 4), group("Снятие"_cp, 5, 7), group("Итого к оплате"_cp, 8, 10),
               group("Суммы по р/вед"_cp, 16, 18), group("Снятие"_cp, 19, 21), group("Итого к оплате"_cp, 22, 24)};
      break;
    default: break;
  }
  (void)ym;
}

namespace {

// The leading bar puts the note on a heading line of its own; without data to mention the result
// is empty and adds no line.
std::string paraclinicNote(const LayoutArgs& a) {
  return a.year >= 2020 && a.paraclinic ? std::string("|(включены данные по параклиническим услугам)"_cp) : std::string();
}
std::string surchargeNote(bool surcharge) {
  // The note says that the surcharge is left out, so it appears when the flag is false.
  return surcharge ? std::string() : std::string("|(не включена доплата за п/о по неидентифицированным)"_cp);
}

// Puts the fixed wording of a layout before the caller's title and the notes after it. Nothing is
// inserted between the wording and the title, so the title has to begin with its own space or bar.
std::string headingOf(const LayoutArgs& a, int id) {
  const std::string base("Сводная справка об оплате мед.услуг "_cp);
  const std::string& T = a.title;
  switch (id) {
    case 1201: case 1401:
      return base + std::string("по "_cp) +
             (a.selection == 0 ? std::string("поликлинике"_cp) : std::string("самостоятельным поликлиникам"_cp)) + T +
             paraclinicNote(a) + surchargeNote(a.surcharge);
    case 1202: case 1402: return base + std::string("по стационару"_cp) + T + paraclinicNote(a);
    case 1204: return std::string("Сводная справка об оплате ВМП"_cp) + T;
    case 1206: return std::string("Сводная справка об оплате МП сверх БП ОМС"_cp) + T + paraclinicNote(a);
    // Here the caller's title is the whole heading, as it is for an id not listed.
    case 1210: return T;
    case 1501: return std::string("Сводная справка об оплате скорой медицинской помощи"_cp) + T;
    case 1208:
      return std::string("Сводная справка об оплате внешних медицинских услуг, оказываемых по КТ,МРТ"_cp) + T;
    case 1211: return std::string("Сводная справка об оплате параклинических услуг"_cp) + T;
    case 1212:
      return std::string("Сводная справка об оплате исследований |из средств МБТ субъекта сверх БП ОМС,|проведенным застрахованным гражданам в амбулаторно-поликлинических и|стационарных учреждениях (подразделениях) "_cp) +
             T;
    default: return T;
  }
}

// Column 13 of the polyclinic and column 3 of the ambulance after per-capita tariffs of results or
// indicators.
void captionsOfTariffs(const LayoutArgs& a, int id, std::vector<fw::ReportColumn>& cols) {
  // Must run after `layoutColumns`, whose caption and width it replaces. Index 12 is printed
  // column 13. Both flags together name the indicators and the results, and one flag names just
  // its own part.
  if (id == 1201 && cols.size() >= 13 && (a.pf8 || a.pf9)) {
    std::string add = a.pf8 && a.pf9 ? std::string("|(вкл.|МБТ ФФОМС|(индикативы);|рез-ть)"_cp)
                      : a.pf8        ? std::string("|(вкл. рез-ть)"_cp)
                                     : std::string("|(вкл.|МБТ ФФОМС|(индикативы))"_cp);
    cols[12].heading = std::string("Всего|по|МО-ФД"_cp) + add;
    // The width was computed before the caption grew, so it is set again. The longest added line
    // has 13 characters in each of the variants.
    cols[12].width = 13;
  }
  if (id == 1501 && cols.size() >= 3 && a.pf10) {
    // Here the note is appended to the caption found in the table, so a second call on the same
    // columns would add it twice.
    cols[2].heading += std::string("|(вкл.|МБТ ФФОМС|(индикативы))"_cp);
    cols[2].width = 13;
  }
}

}  // namespace

// The entry point for a complete layout. Kinds 10 and 14 have their own builders, which write
// columns and groups straight into the result and return the rest as a head; the other kinds are
// put together below.
StatementLayout statementLayout(const LayoutArgs& a) {
  StatementLayout l;
  if (a.statementKind == 10) {
    // Year and last month travel as one number, for example 2020 and 7 as 202007, and the callee
    // splits them again.
    const LayoutHead h = FSVOD10_10(l.upper, l.lower, l.columns, a.title, a.year * 100 + a.lastMonth, a.surcharge,
                                    a.paidBy, a.year < 2012 ? 0 : 2);
    l.heading = h.heading;
    l.reportId = h.reportId;
    l.shortName = h.shortName;
    return l;
  }
  if (a.statementKind == 14) {
    const LayoutHead h = FSVOD10_14(l.upper, l.lower, l.columns, a.title, a.userSubset, a.year * 100 + a.lastMonth,
                                    a.attachMode, a.paraclinic);
    l.heading = h.heading;
    l.reportId = h.reportId;
    l.shortName = h.shortName;
    return l;
  }
  // The id comes first because the short name, heading, columns and groups are all looked up by
  // it. The tariff captions come last, as they change columns that must already exist.
  l.reportId = layoutReportId(a.statementKind, a.paidBy, a.userSubset, a.year);
  l.shortName = layoutShortName(l.reportId);
  l.heading = headingOf(a, l.reportId);
  l.columns = layoutColumns(l.reportId, a.year, a.lastMonth);
  layoutGroups(l.reportId, a.year, a.lastMonth, l.upper, l.lower);
  captionsOfTariffs(a, l.reportId, l.columns);
  return l;
}

// Builds the layout of kind 10. The three vectors are overwritten, while the id, short name and
// heading come back in the returned head.
LayoutHead FSVOD10_10(std::vector<fw::HeadingGroup>& upper, std::vector<fw::HeadingGroup>& lower,
                      std::vector<fw::ReportColumn>& columns, const std::string& title, int lastYm,
                      bool surcharge, int paidBy, int decimals) {
  const int year = lastYm / 100, month = lastYm % 100;
  LayoutHead h;
  // The subset is passed as 0 because the choice for kind 10 does not look at it.
  h.reportId = layoutReportId(10, paidBy, 0, year);
  h.shortName = layoutShortName(h.reportId);
  // The list of care in the heading grows with the years: two kinds up to 2012, with ambulance in
  // 2013, and with high-tech care from 2014.
  const std::string what = year < 2013    ? std::string("поликлинике и стационару"_cp)
                           : year == 2013 ? std::string("поликлинике, стационару и скорой мед.помощи"_cp)
                                          : std::string("поликлинике, стационару, ВМП и скорой мед.помощи"_cp);
  h.heading = std::string("Сводная справка об оплате мед.услуг по "_cp) + what + title + surchargeNote(surcharge);
  columns = layoutColumns(h.reportId, year, month);
  // Starts at 1 to leave out the name column and touches only columns with two decimals, so
  // whole-number columns stay as they are. `statementLayout` passes the value `layoutColumns` has
  // already chosen, so the loop changes nothing there; it takes effect for a caller that asks for
  // another precision.
  for (size_t c = 1; c < columns.size(); ++c)
    if (columns[c].decimals == 2) columns[c].decimals = decimals;
  // The single-channel columns stay in the table in 2012 with paid-by modes 4 and 5.
  if (h.reportId == 1203 && year == 2012 && (paidBy == 4 || paidBy == 5))
    for (int c : {9, 17}) columns[size_t(c - 1)].dropWhenEmpty = false;
  layoutGroups(h.reportId, year, month, upper, lower);
  return h;
}

// Builds the layout of kind 14 in the same way as `FSVOD10_10`, but the subset and not the year
// decides between its two layouts.
LayoutHead FSVOD10_14(std::vector<fw::HeadingGroup>& upper, std::vector<fw::HeadingGroup>& lower,
                      std::vector<fw::ReportColumn>& columns, const std::string& title, int userSubset,
                      int lastYm, int attachMode, bool paraclinic) {
  (void)attachMode;
  const int year = lastYm / 100, month = lastYm % 100;
  LayoutHead h;
  // The channel is fixed at 1, as the choice for kind 14 does not depend on it; subset 3 gives
  // 1207 and any other 1205.
  h.reportId = layoutReportId(14, 1, userSubset, year);
  h.shortName = layoutShortName(h.reportId);
  const std::string p =
      year >= 2020 && paraclinic ? std::string("|(включены данные по параклиническим услугам)"_cp) : std::string();
  // The wording depends on the same subset test as the report id, so the heading and the columns
  // agree.
  h.heading = (userSubset == 3 ? std::string("Сводная справка об оплате мед.услуг сверх БП ОМС по всем видам МП "_cp)
                               : std::string("Сводная справка об оплате мед.услуг по всем видам МП "_cp)) +
              title + p;
  columns = layoutColumns(h.reportId, year, month);
  layoutGroups(h.reportId, year, month, upper, lower);
  return h;
}

}  // namespace rp
