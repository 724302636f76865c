// reports/form6_layout.cpp: the column layouts and titles of form 6 by kind of care, the
// message form of a title and the names of the groupings.
#include <algorithm>

#include "framework/wrap.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "reports/dispatch.hpp"
#include "reports/form6.hpp"
#include "startup/globals.hpp"

namespace rp {

using namespace plat::text::literals;

namespace {

// Makes an owned std::string from a literal's view, so that headings can be joined with + and so
// that both arms of a ?: have the same type. Empty arms are therefore written as std::string() and
// not as "".
std::string S(std::string_view v) { return std::string(v); }
// The report year comes from the text setting CFILEYEAR and is parsed anew on each call. The
// layout functions read it once into y, and the year conditions on their wording and flags test
// that copy.
int yearNow() { return int(plat::parseNumber(su::CFILEYEAR)); }

// A value column: shows zeros, totals and is dropped when empty unless told otherwise.
fw::ReportColumn C(std::string heading, int width, int dec = 0, bool zeros = true, bool total = true,
                   bool drop = true) {
  // The defaults suit a plain count: no decimals, zeros shown, totalled, dropped when empty. The
  // flags are positional, so to change a later one the earlier ones must be spelled out: C(h, 8,
  // 2, true, true, false) differs from the defaults only in its two decimals and in being kept
  // when empty.
  fw::ReportColumn c;
  c.heading = std::move(heading);
  c.width = width;
  c.decimals = dec;
  c.showZeros = zeros;
  c.total = total;
  c.dropWhenEmpty = drop;
  return c;
}

// This is column 1 of every layout. The numbers in L.upper and L.lower count positions in
// L.columns from 1, so the first value column is 2. The flags that C sets are left here at the
// defaults of fw::ReportColumn.
fw::ReportColumn nameColumn(const LayoutChoice& c, int width = 31) {
  fw::ReportColumn k;
  k.heading = S("Наименование "_cp) + c.word;
  k.width = width;
  return k;
}

// Both ends are included: range(2, 4) gives 2, 3, 4. If from is greater than to, the list is
// empty.
std::vector<int> range(int from, int to) {
  std::vector<int> r;
  for (int i = from; i <= to; ++i) r.push_back(i);
  return r;
}

// True when the chosen period starts and ends in the same month. The layouts with capitation
// columns use it to decide whether the explanation of a sum stands in a group heading or in the
// column's own heading.
bool oneMonth() { return settings().nbeg == settings().nend; }

}  // namespace

// Payers 6 and 8 get the plain caption; the others get a second line after the bar that marks the
// sum as indexed.
std::string moneyCaption(int paidBy) {
  return paidBy == 6 || paidBy == 8 ? S("Сумма"_cp) : S("Сумма|с/инд"_cp);
}

// The text starts with a space and closes its own bracket, so it can be appended straight to a
// title. The federal fund is added only for 2023 and 2024, and only when the period ends in
// November or later: 2023 with nend 11 gets the addition, 2023 with nend 10 does not.
std::string additionalFinancingText() {
  const int y = yearNow();
  return S(" (включая доп.фин. из средств МБТ субъекта"_cp) +
         ((y == 2023 || y == 2024) && settings().nend >= 11 ? S("/ФФОМС"_cp) : std::string()) + ")";
}

// Kinds 1 and 16.
Form6Layout FTITLE61(const LayoutChoice& c, const std::string& t) {
  // Columns are pushed strictly from left to right, while the group headings name them by fixed
  // numbers. Adding or removing a push therefore shifts every later range and L.n, and all of them
  // have to be changed together. A column that depends on the year or the period must have a
  // counterpart in the other branch, so that the count stays the same.
  const int y = yearNow();
  Form6Layout L;
  L.title = S("Сводный отчет по "_cp) + (c.kind == 16 ? S("АПП (вкл.стоматологию) "_cp) : S("поликлинике "_cp)) + t +
            (c.extra ? additionalFinancingText() : std::string());
  auto& k = L.columns;
  k.push_back(nameColumn(c));
  // Payer 2 has its own short form and returns early. Eleven columns are pushed, but L.n is 9: the
  // last two, the 25% surcharge and the total with it, lie beyond that number and belong to no
  // group.
  if (c.paidBy == 2) {
    L.n = 9;
    // Up to 2011 the two crisis-centre columns may disappear when empty. From 2012 on the flag is
    // false and they stay even without data.
    const bool drop2012 = y < 2012;
    k.push_back(C(S("Диспан.|14-|летних|подрост."_cp), 8, 0, true, true, false));
    k.push_back(C(S("Центр|кризис.|берем-|менности"_cp), 8, 0, true, true, drop2012));
    k.push_back(C(S("Врачи-|специал."_cp), 8, 0, true, true, false));
    k.push_back(C(S("Диспан.|14-|летних|подрост.|(ФФОМС)"_cp), 8, 2, true, true, false));
    k.push_back(C(S("Центр|кризис.|берем-|менности|(ФФОМС)"_cp), 8, 2, true, true, drop2012));
    k.push_back(C(S("ФФОМС"_cp), 8, 2, true, true, false));
    k.push_back(C(S("РЕГФОН"_cp), 8, 2, true, true, false));
    k.push_back(C(S("Всего"_cp), 8, 2, true, true, false));
    k.push_back(C(S("Доп.|оплата|25%"_cp), 5, 2));
    k.push_back(C(S("Всего|с доп.|оплат."_cp), 6, 2));
    L.upper = {{S("Кол-во посещений"_cp), range(2, 4)}, {S("Суммы по р/вед., руб"_cp), range(5, 9)}};
    L.lower = {{S("Врачи-специалисты"_cp), range(7, 9)}};
    return L;
  }
  // As in the short form, the count stops before the two surcharge columns: 53 columns are pushed,
  // and the surcharge pair takes positions 52 and 53.
  L.n = 51;
  const std::string M = c.money;
  const std::string norm = S("Доп.|подуш.|нормат.|финанс."_cp);
  const std::string sum = S("Сумма|подуш.|финанс."_cp);
  // Zeros are hidden in this column and in the capitation columns after it. From 2023 the
  // population is shown with one decimal.
  k.push_back(C(S("Числен.|обслуж.|насел."_cp), 7, y >= 2023 ? 1 : 0, false));
  // A rate per head is not additive, so this column and the additional rates below have totals
  // switched off, while the sums next to them are totalled.
  k.push_back(C(S("Подуш.|нормат.|финанс."_cp), 7, 2, false, false));
  k.push_back(C(sum, 7, 2, false));
  const std::string fap1 = y >= 2020 ? S("В т.ч.|на финанс.|обеспеч.|ФП/ФАП"_cp)
                                     : S("В т.ч.|по доп.фин.обесп.|АПП из средств|МБТ субъекта"_cp);
  // Both branches push six columns, 5 to 10, as three pairs of rate and sum, which keeps the fixed
  // numbers from 11 onwards valid. For one month the purpose of each pair stands in a group
  // heading above it. For a longer period there is no group heading, and the purpose is written
  // into the sum column itself, which is widened from 7 to 12.
  if (oneMonth()) {
    for (int i = 0; i < 3; ++i) {
      k.push_back(C(norm, 7, 2, false, false));
      k.push_back(C(sum, 7, 2, false));
    }
    L.upper.push_back({fap1, {5, 6}});
    L.upper.push_back({S("В т.ч.|на финанс.|обеспеч.|стимулир.|выплат|по резуль-|тативности|МО"_cp), {7, 8}});
    L.upper.push_back({S("В т.ч.|по доп.фин.обесп.|АПП из средств|МБТ ФФОМС|(индикативы)"_cp), {9, 10}});
  } else {
    const std::string fap = y >= 2020 ? S("В т.ч. сумма|на финанс.|обеспеч.|ФП/ФАП"_cp)
                                      : S("В т.ч. сумма|по доп.фин.|обесп.АПП|из средств|МБТ субъекта"_cp);
    // The order of these three headings has to match the order of the one-month groups {5, 6}, {7,
    // 8} and {9, 10}, since the position alone ties a pair to its purpose.
    for (const std::string& h : {fap, S("В т.ч. сумма|на финанс.|обеспеч.|стимулир.|выплат|по резуль-|тативности|МО"_cp),
                                 S("В т.ч. сумма|по доп.фин.|обесп.АПП|из средств|МБТ ФФОМС|(индикативы)"_cp)}) {
      k.push_back(C(norm, 7, 2, false, false));
      k.push_back(C(h, 12, 2));
    }
  }
  // One pass for the clinic, columns 11 to 13, and one for home visits, 14 to 16. The column
  // headings are the same, so only the group headings tell the two apart.
  for (int i = 0; i < 2; ++i) {
    k.push_back(C(S("Л.-д.|посещ"_cp), 5));
    k.push_back(C(S("Проф.|посещ"_cp), 5));
    k.push_back(C(S("Обращ.|(кроме|обращ.|с|одно-|крат.|пос.)"_cp), 6));
  }
  L.upper.push_back({S("Поликлиника"_cp), range(11, 13)});
  L.upper.push_back({S("На дому"_cp), range(14, 16)});
  k.push_back(C(S("Посещ"_cp), 5));
  k.push_back(C(S("Обращ."_cp), 6));
  k.push_back(C(M, 5, 2));
  // The note on cryotransfer is added to the group heading only for subset 3 from 2024 on; the
  // three columns beneath stay the same.
  L.upper.push_back({S("Всего"_cp) + (c.subset == 3 && y >= 2024 ? S("|(Криоперенос в АПП)"_cp) : std::string()),
                     range(17, 19)});
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(S("Кол-во|услуг/|дней|обмена"_cp), 7));
  k.push_back(C(S("Сумма"_cp), 5, 2));
  L.upper.push_back({S("Диализ в АПП"_cp), range(20, 22)});
  // Day hospital is 23 to 27 and hospital at home 28 to 32. Before 2017 the dialysis headings are
  // longer and the sum column is 9 wide instead of 8, but each pass pushes five columns in either
  // case.
  for (int i = 0; i < 2; ++i) {
    k.push_back(C(S("Случ."_cp), 5));
    k.push_back(C(S("Дни|лечен"_cp), 5));
    k.push_back(C(y < 2017 ? S("Кол-во|процед.|диализа|(услуг|/дней|обмена)"_cp) : S("Кол-во|усл.|диализа"_cp), 7));
    k.push_back(C(M, 5, 2));
    if (y < 2017) k.push_back(C(S("В т.ч. за|процед.|диализа|(услуги|/дни|обмена)"_cp), 9, 2));
    else k.push_back(C(S("В т.ч.|за усл.|диализа"_cp), 8, 2));
  }
  L.upper.push_back({S("Дневной стационар"_cp), range(23, 27)});
  L.upper.push_back({S("Стационар на дому"_cp), range(28, 32)});
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(S("Кол-во|услуг"_cp), 7));
  k.push_back(C(S("Сумма"_cp), 5, 2));
  L.upper.push_back({S("Диализ в ДС"_cp), range(33, 35)});
  k.push_back(C(S("Посещ"_cp), 5));
  k.push_back(C(S("УЕТ"_cp), 3, 2));
  k.push_back(C(S("Обращ."_cp), 7));
  k.push_back(C(M, 5, 2));
  L.upper.push_back({S("Стоматология по УЕТ"_cp), range(36, 39)});
  k.push_back(C(S("Посещ"_cp), 5));
  k.push_back(C(S("Обращ."_cp), 7));
  k.push_back(C(S("Сумма|б/инд"_cp), 5, 2));
  k.push_back(C(M, 5, 2));
  L.upper.push_back({S("Итого"_cp), range(40, 43)});
  // Column 44 stands between the groups 40 to 43 and 45 to 46 and belongs to neither, so its
  // heading has to explain the sum in full. The source of the money named there changes in 2024.
  k.push_back(C(y >= 2024 ? S("В т.ч. сумма|по доп.тар.|в АПП из ср-в|МБТ ФФОМС|(индикативы)"_cp)
                          : S("В т.ч. сумма|по доп.тар.|в АПП из ср-в|МБТ субъекта"_cp),
                12, 2));
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(M, 5, 2));
  L.upper.push_back({S("в т.ч.|по углубл. дисп. взр. нас. (БП ОМС)"_cp), {45, 46}});
  k.push_back(C(S("Посещ"_cp), 5));
  k.push_back(C(S("Обращ."_cp), 6));
  k.push_back(C(M, 5, 2));
  L.upper.push_back({S("в т.ч.|АПП обр. с МКБ-10: U07.1,U07.2, РП РФ №109-р (БП ОМС)"_cp), range(47, 49)});
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(M, 5, 2));
  L.upper.push_back({S("в т.ч.|по дисп. по оценке репродукт. здоровья взр. нас. (БП ОМС)"_cp), {50, 51}});
  // These two must stay last. They are columns 52 and 53, just past the value of L.n, and no group
  // heading covers them.
  k.push_back(C(S("Доп.|оплата|25%"_cp), 5, 2));
  k.push_back(C(S("Всего|с доп.|оплат."_cp), 6, 2));
  return L;
}

// Kind 2 (also the out-of-town form).
Form6Layout FTITLE62(const LayoutChoice& c, const std::string& t) {
  // There are three forms, chosen in this order: subset 9, then payer 2, then the general form of
  // 41 columns. The first two return early, so subset 9 takes precedence even when the payer is 2.
  const int y = yearNow();
  Form6Layout L;
  L.title = S("Сводный отчет по стационару "_cp) + t;
  if (c.extra)
    L.title += y == 2015 ? S(" (включая доп.лек.обеспечению за счет средств НСЗ ФФОМС)"_cp)
                         : S(" (включая доп.фин. из средств МБТ субъекта)"_cp);
  auto& k = L.columns;
  k.push_back(nameColumn(c));
  const std::string M = c.money;
  // "Cумма" and "Cумма|б/инд" begin with a Latin "C", as the fund's form has it.
  const std::string latinSum = "C" + S("умма"_cp);
  // Volumes come first, as three pairs of cases and bed days in columns 2 to 7, then four sums in
  // 8 to 11. The lower headings name the pairs, as the column headings in them are identical. The
  // sums carry their own names and need no lower heading.
  if (c.subset == 9) {
    for (int i = 0; i < 3; ++i) {
      k.push_back(C(S("Случаи"_cp), 6));
      k.push_back(C(S("К/дни|(стат)"_cp), 6));
    }
    k.push_back(C(S("КС|за|искл.|ВМП"_cp), 5, 2));
    k.push_back(C(S("ВМП"_cp), 5, 2));
    k.push_back(C(S("ДС"_cp), 5, 2));
    k.push_back(C(S("Итого"_cp), 5, 2));
    L.upper = {{S("Объемы МП"_cp), range(2, 7)}, {S("Предъявлено к оплате"_cp), range(8, 11)}};
    L.lower = {{S("КС за искл. ВМП"_cp), {2, 3}}, {S("ВМП"_cp), {4, 5}}, {S("ДС"_cp), {6, 7}}};
    L.n = 11;
    return L;
  }
  // Counts and bed days disappear when empty, but the fund sums and the total are kept, so the
  // money part has the same columns whatever the data. Sixteen columns are pushed in all: six for
  // each of the first two groups and three for the total.
  if (c.paidBy == 2) {
    k.push_back(C(S("Кол-во "_cp), 7));
    k.push_back(C(S("К/дни"_cp), 7));
    k.push_back(C(S("Кол-во|(стат)"_cp), 7));
    k.push_back(C(S("К/дни|(стат)"_cp), 6));
    k.push_back(C(S("ФФОМС"_cp), 8, 2, true, true, false));
    k.push_back(C(S("РЕГФОН"_cp), 8, 2, true, true, false));
    k.push_back(C(S("Кол-во"_cp), 6));
    k.push_back(C(S("К/дни "_cp), 6));
    k.push_back(C(S("Кол-во|(стат)"_cp), 7));
    k.push_back(C(S("К/дни|(стат)"_cp), 6));
    k.push_back(C(S("ФФОМС"_cp), 8, 2, true, true, false));
    k.push_back(C(S("РЕГФОН"_cp), 8, 2, true, true, false));
    k.push_back(C(S("ФФОМС"_cp), 8, 2, true, true, false));
    k.push_back(C(S("РЕГФОН"_cp), 8, 2, true, true, false));
    k.push_back(C(S("Всего"_cp), 8, 2, true, true, false));
    L.upper = {{S("Пролеченные по МЭС"_cp), range(2, 7)}, {S("Реанимация"_cp), range(8, 13)},
               {S("Итого"_cp), range(14, 16)}};
    L.lower = {{S("Сумма"_cp), {6, 7}}};
    L.n = 16;
    return L;
  }
  // The general form pushes exactly 41 columns. The year changes only headings, widths and groups
  // below, never the number of columns.
  L.n = 41;
  k.push_back(C(S("Кол-во "_cp), 7));
  k.push_back(C(S("К/дни"_cp), 7));
  k.push_back(C(S("Кол-во|(стат)"_cp), 7));
  k.push_back(C(S("К/дни|(стат)"_cp), 6));
  k.push_back(C(S("Кол-во|усл.|диализа"_cp), 7));
  k.push_back(C(M, 5, 2));
  k.push_back(C(S("В т.ч.|за усл.|диализа"_cp), 8, 2));
  L.upper.push_back({S("Пролеченные"_cp), range(2, 8)});
  k.push_back(C(S("К/дни"_cp), 5));
  k.push_back(C(M, 5, 2));
  L.upper.push_back({S("По уходу   "_cp), {9, 10}});
  k.push_back(C(S("Кол-во"_cp), 6));
  k.push_back(C(S("К/дни "_cp), 6));
  k.push_back(C(S("Кол-во|(стат)"_cp), 7));
  k.push_back(C(S("К/дни|(стат)"_cp), 6));
  k.push_back(C(S("Кол-во|усл.|диализа"_cp), 7));
  k.push_back(C(M, 5, 2));
  k.push_back(C(S("В т.ч.|за усл.|диализа"_cp), 8, 2));
  L.upper.push_back({S("Реанимация"_cp), range(11, 17)});
  k.push_back(C(S("Кол-во"_cp), 7));
  k.push_back(C(S("Койко-|дни"_cp), 6));
  k.push_back(C(S("Кол-во|(стат)"_cp), 7));
  k.push_back(C(S("К/дни|(стат)"_cp), 6));
  // Only this group still uses the long dialysis wording for years before 2017; the groups at 2 to
  // 8 and 11 to 17 have the short one for every year.
  k.push_back(C(y < 2017 ? S("Кол-во|процед.|диализа|(услуг|/дней|обмена)"_cp) : S("Кол-во|усл.|диализа"_cp), 7));
  k.push_back(C(M, 5, 2));
  if (y < 2017) k.push_back(C(S("В т.ч. за|процед.|диализа|(услуг|/дней|обмена)"_cp), 9, 2));
  else k.push_back(C(S("В т.ч.|за усл.|диализа"_cp), 8, 2));
  L.upper.push_back({S("Стац.дневн.пребыв."_cp), range(18, 24)});
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(S("Кол-во|услуг"_cp), 7));
  k.push_back(C(S("Сумма"_cp), 5, 2));
  L.upper.push_back({S("Диализ в ДС"_cp), range(25, 27)});
  // The total group holds six columns, 28 to 33: cases, bed days and two sums, then cases and bed
  // days again from the statistics. The lower heading tells the second pair from the first, and
  // before 2011 the first four have a lower heading of their own as well.
  k.push_back(C(S("Кол-во|пролеч."_cp), 7));
  k.push_back(C(S("Койко-|дни"_cp), 6));
  k.push_back(C(latinSum + S("|б/инд"_cp), 5, 2));
  k.push_back(C(M, 5, 2));
  k.push_back(C(S("Кол-во|пролеч."_cp), 7));
  k.push_back(C(S("Койко-|дни"_cp), 6));
  L.upper.push_back({S("Итого"_cp), range(28, 33)});
  if (y < 2011) L.lower.push_back({S("Р/ведомость"_cp), range(28, 31)});
  L.lower.push_back({S("Статистика"_cp), {32, 33}});
  std::string h34, h35;
  // The order of the tests matters: 2015 has to be caught before the test for 2017 and earlier,
  // which would otherwise take it. That second branch therefore covers 2016, 2017 and the years up
  // to 2014. Both headings are set in every branch, so columns 34 and 35 always exist and the
  // later numbers hold.
  if (y == 2015) {
    h34 = S("В т.ч. сумма|по доп.тар.|за счет НСЗ|на лек.обес."_cp);
    h35 = S("Гр.30"_cp);
  } else if (y <= 2017) {
    h34 = S("В т.ч. сумма|по доп.тар.|в КС из ср-в|МБТ субъекта"_cp);
    h35 = S("Гр.30"_cp);
  } else if (y <= 2023) {
    h34 = S("по профилю|\"мед.реаб.\""_cp);
    h35 = S("по профилю|\"ССХ\"|(тромбоэк-|стракция)"_cp);
  } else {
    h34 = S("В т.ч. сумма|по доп.тар.|в КС из ср-в|МБТ ФФОМС|на идикатив."_cp);
    h35 = S("Гр.35"_cp);
  }
  k.push_back(C(h34, 12, 2));
  k.push_back(C(h35, 12, 2));
  // From 2018 to 2023 the two columns are headed only by profile, so the source of the money moves
  // up into a common group heading. In the other years column 34 carries that text itself, and a
  // group would repeat it. The years here have to agree with the third branch above.
  if (y >= 2018 && y <= 2023) L.upper.push_back({S("В т.ч. сумма|по доп.тар.|в КС из ср-в|МБТ субъекта"_cp), {34, 35}});
  k.push_back(C(S("Кол-во"_cp), 6));
  k.push_back(C(S("К/дни "_cp), 6));
  k.push_back(C(S("Кол-во|(стат)"_cp), 7));
  k.push_back(C(S("К/дни|(стат)"_cp), 6));
  k.push_back(C(latinSum, 8, 2));
  L.upper.push_back({S("В т.ч. по ВМП|из средств|МБТ субъекта|сверх БП ОМС"_cp), range(36, 40)});
  // Column 41 comes after the last group and stands alone, hence the long heading.
  k.push_back(C(S("В т.ч.|за усл.|диализа|(при опл.|по КСГ,|ВМП)"_cp), 8, 2));
  return L;
}

// Kind 15.
Form6Layout FTITLE615(const LayoutChoice& c, const std::string& t) {
  // The 41 columns are the same for every year; the year only changes wording. All groups are set
  // in one list at the end, so a new column means renumbering that list from the insertion point
  // on.
  const int y = yearNow();
  Form6Layout L;
  L.title = S("Сводный отчет по МП, оказанной в условиях дневных стационаров "_cp) + t +
            (c.extra ? S(" (включая доп.фин. из средств МБТ субъекта)"_cp) : std::string());
  L.n = 41;
  auto& k = L.columns;
  k.push_back(nameColumn(c));
  const std::string M = c.money;
  // Four blocks of five columns fill 2 to 21: block b starts at 2 + 5b, so the third, b == 2,
  // takes 12 to 16. Only that block, the day hospital within an inpatient hospital, marks its days
  // as statistical.
  for (int b = 0; b < 4; ++b) {
    k.push_back(C(S("Случ."_cp), 5));
    k.push_back(C(b == 2 ? S("Дни|лечения|(стат.)"_cp) : S("Дни|лечения"_cp), 7));
    k.push_back(C(S("Кол-во|усл.|диализа"_cp), 7));
    k.push_back(C(M, 5, 2));
    k.push_back(C(S("В т.ч.|за усл.|диализа"_cp), 8, 2));
  }
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(S("Кол-во|услуг"_cp), 7));
  k.push_back(C(S("Сумма"_cp), 5, 2));
  k.push_back(C(S("Кол-во|пролеч.|больных"_cp), 7));
  k.push_back(C(S("Дни|лечения"_cp), 7));
  k.push_back(C(S("Сумма"_cp), 5, 2));
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(S("Дни|лечения|(стат.)"_cp), 7));
  k.push_back(C(M, 5, 2));
  // From 2019 the cases and days of the total are headed as excluding dialysis cases. The extra
  // lines fit in the same width of 8.
  k.push_back(C(S("Случаи"_cp) + (y >= 2019 ? S("|(без сл.|диализа)"_cp) : std::string()), 8));
  k.push_back(C(S("Дни|лечения"_cp) + (y >= 2019 ? S("|(без сл.|диализа)"_cp) : std::string()), 8));
  k.push_back(C(S("Сумма|б/инд"_cp), 5, 2));
  k.push_back(C(M, 5, 2));
  // This is column 35. It lies between the total, 31 to 34, and the next group, 36 to 38, and has
  // no group heading of its own.
  k.push_back(C(S("В т.ч.|за усл.|диализа|(при опл.|по КСГ,|ВМП)"_cp), 8, 2));
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(S("Дни|лечения|(стат.)"_cp), 7));
  k.push_back(C(M, 5, 2));
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(S("Дни|лечения"_cp), 7));
  k.push_back(C(M, 5, 2));
  L.upper = {{S("ДС при АПП"_cp), range(2, 6)},
             {S("СД при АПП"_cp), range(7, 11)},
             {S("ДС при КС"_cp), range(12, 16)},
             {S("ЭКО"_cp), range(17, 21)},
             {S("Диализ в ДС"_cp), range(22, 24)},
             {S("ЭКО "_cp) + (y < 2025 ? S("криоперенос "_cp) : std::string()) + S("в ДС (сверх БП ОМС)"_cp),
              range(25, 27)},
             {S("ВМП в ДС"_cp), range(28, 30)},
             {S("Итого"_cp), range(31, 34)},
             {S("В т.ч. по ВМП|из средств|МБТ субъекта|сверх БП ОМС"_cp), range(36, 38)},
             {y < 2024 ? S("В т.ч. за МП в ДС|по профилям|'Онкология',|'Радиология'|из средств|МБТ субъекта|сверх БП ОМС"_cp)
                       : S("В т.ч. за МП в ДС|по профилю|'Онкология'|лек.тер.ЗНО|(кроме лимф.и|кров.тканей)|из средств|МБТ субъекта|сверх БП ОМС"_cp),
              range(39, 41)}};
  return L;
}

// Kind 5.
Form6Layout FTITLE65(const LayoutChoice& c, const std::string& t) {
  // This form shows volumes only: visits, cases, days, services and dental units, with no sums. It
  // therefore uses neither the money caption nor the note on additional financing, and nothing in
  // it depends on the year.
  Form6Layout L;
  L.title = S("Сводный отчет по объемам в поликлинике "_cp) + t;
  L.n = 50;
  auto& k = L.columns;
  k.push_back(nameColumn(c));
  // Physicians take 2 to 6 and feldshers 7 to 11. The dental loop further down repeats the idea
  // with seven columns a pass, 18 to 24 and 25 to 31, because visits and units alternate there;
  // the units have two decimals.
  for (int i = 0; i < 2; ++i) {
    k.push_back(C(S("Л.-д."_cp), 5));
    k.push_back(C(S("Проф."_cp), 5));
    k.push_back(C(S("На дому"_cp), 7));
    k.push_back(C(S("Всего"_cp), 5));
    k.push_back(C(S("Обращ"_cp), 5));
  }
  for (std::string_view h : {"Врачеб.|в пол."_cp, "Фельдш.|в пол."_cp, "Врачеб.|на дому"_cp, "Фельдш.|на дому"_cp})
    k.push_back(C(S(h), 7));
  k.push_back(C(S("Посещ"_cp), 5));
  k.push_back(C(S("Обращ"_cp), 5));
  for (int i = 0; i < 2; ++i) {
    k.push_back(C(S("Л.-д.|посещ"_cp), 5));
    k.push_back(C(S("Л.-д.| УЕТ "_cp), 5, 2));
    k.push_back(C(S("Проф.|посещ"_cp), 5));
    k.push_back(C(S("Проф.| УЕТ "_cp), 5, 2));
    k.push_back(C(S("Всего|посещ"_cp), 5));
    k.push_back(C(S("Всего| УЕТ "_cp), 5, 2));
    k.push_back(C(S("Обращ"_cp), 5));
  }
  k.push_back(C(S("Врачеб.|посещ"_cp), 7));
  k.push_back(C(S("Врачеб.| УЕТ "_cp), 7, 2));
  k.push_back(C(S("Фельдш.|посещ"_cp), 7));
  k.push_back(C(S("Фельдш.| УЕТ "_cp), 7, 2));
  k.push_back(C(S("Посещ"_cp), 5));
  k.push_back(C(S(" УЕТ "_cp), 5, 2));
  k.push_back(C(S("Обращ"_cp), 5));
  k.push_back(C(S("Посещ"_cp), 5));
  k.push_back(C(S("Обращ"_cp), 5));
  for (int i = 0; i < 2; ++i) {
    k.push_back(C(S("Случ."_cp), 5));
    k.push_back(C(S("Дни|лечен"_cp), 5));
    k.push_back(C(S("Кол-во|усл.|диализа"_cp), 7));
  }
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(S("Кол-во|услуг/|дней|обмена"_cp), 6));
  k.push_back(C(S("Случ."_cp), 5));
  k.push_back(C(S("Кол-во|услуг"_cp), 6));
  L.upper = {{S("Посещения в поликлинике и на дому"_cp), range(2, 17)},
             {S("Посещения в стоматологии"_cp), range(18, 38)},
             {S("Итого"_cp), {39, 40}},
             {S("Дневной|стационар"_cp), range(41, 43)},
             {S("Стационар|на дому"_cp), range(44, 46)},
             {S("Диализ в АПП"_cp), {47, 48}},
             {S("Диализ в ДС"_cp), {49, 50}}};
  // The lower headings stop at column 38. The groups after that have only an upper heading above
  // their columns. Names such as the one for physicians occur twice, once under clinic visits and
  // once under dentistry, and are told apart by the upper group.
  L.lower = {{S("Врачебные"_cp), range(2, 6)},          {S("Фельдшерские"_cp), range(7, 11)},
             {S("Неотложная помощь"_cp), range(12, 15)}, {S("Всего"_cp), {16, 17}},
             {S("Врачебные"_cp), range(18, 24)},         {S("Фельдшерские"_cp), range(25, 31)},
             {S("Неотложная помощь"_cp), range(32, 35)}, {S("Всего"_cp), range(36, 38)}};
  return L;
}

namespace {

// Kinds 17 to 19.
Form6Layout layoutApp(const LayoutChoice& c, const std::string& t) {
  // The three kinds share one set of 25 columns and differ only in the words of the title. Volumes
  // come first, 2 to 14, then sums, 15 to 22; the last three are parts of the sums and stand
  // outside the groups.
  const int y = yearNow();
  Form6Layout L;
  const std::string what = c.kind == 17 ? S("АПП "_cp) : c.kind == 18 ? S("стоматологии "_cp) : S("АПП (вкл.стоматологию) "_cp);
  L.title = S("Объемы и суммы по "_cp) + what + t + (c.extra ? additionalFinancingText() : std::string());
  L.n = 25;
  auto& k = L.columns;
  k.push_back(nameColumn(c));
  // The headings "Пос.c..." are written with a Latin "c", as the fund's form has them.
  const std::string pos = S("Пос."_cp) + "c" + S("|проф.|целью"_cp);
  k.push_back(C(pos, 6));
  k.push_back(C(pos + S("|УЕТ"_cp), 6, 2));
  k.push_back(C(S("Однократ.|пос.с л/д|целью"_cp), 9));
  k.push_back(C(S("Однократ.|пос.с л/д|целью|УЕТ"_cp), 9, 2));
  k.push_back(C(S("Всего|посещ."_cp), 6));
  k.push_back(C(S("Всего|УЕТ"_cp), 6, 2));
  k.push_back(C(S("Неотлож.|помощь|посещ."_cp), 8));
  k.push_back(C(S("Неотлож.|помощь|УЕТ"_cp), 8, 2));
  k.push_back(C(S("Посещ."_cp), 6));
  k.push_back(C(S("УЕТ"_cp), 6, 2));
  k.push_back(C(S("Обращ."_cp), 6));
  k.push_back(C(S("Итого|посещ."_cp), 6));
  k.push_back(C(S("Итого|УЕТ"_cp), 6, 2));
  k.push_back(C(S("Сумма|подуш.|финанс."_cp), 7, 2, false));
  // The wording about the federal fund applies to 2023 and 2024 only; both earlier and later years
  // get the regional wording.
  k.push_back(C(y == 2023 || y == 2024 ? S("В т.ч. сумма|по доп.тар.|в АПП из ср-в|МБТ ФФОМС|(индикативы)"_cp)
                                       : S("В т.ч.|по доп.фин.|обесп.АПП|из средств|МБТ субъекта"_cp),
                12, 2));
  k.push_back(C(pos, 6, 2));
  k.push_back(C(S("Однократ.|пос.с л/д|целью"_cp), 9, 2));
  k.push_back(C(S("Всего"_cp), 6, 2));
  k.push_back(C(S("Неотлож.|помощь"_cp), 8, 2));
  k.push_back(C(S("МП|в связи с|заболеван."_cp), 10, 2));
  k.push_back(C(S("Итого"_cp), 6, 2));
  k.push_back(C(y >= 2020 ? S("В т.ч. сумма|на финанс.|обеспеч.|ФП/ФАП"_cp) : S("В т.ч. сумма|по доп.тар.|из ср-в|МБТ субъекта"_cp), 12, 2));
  k.push_back(C(S("В т.ч. сумма|на финанс.|обеспеч.|стимулир.|выплат|по резуль-|тативности|МО"_cp), 12, 2));
  k.push_back(C(S("В т.ч. сумма|по доп.тар.|в АПП из ср-в|МБТ ФФОМС|(индикативы)"_cp), 12, 2));
  L.upper = {{S("Объемы"_cp), range(2, 14)}, {S("Суммы"_cp), range(15, 22)}};
  L.lower = {{S("МП с проф. и иной целью"_cp), range(2, 7)},
             {S("МП в связи с заболеванием (л/д цель)"_cp), range(10, 12)},
             {S("МП с проф. и иной целью"_cp), range(17, 19)}};
  return L;
}

// Kind 3 (paraclinic) by purpose and paid-by.
Form6Layout layoutParaclinic(const LayoutChoice& c, const std::string& t) {
  Form6Layout L;
  L.title = S("Сводный отчет по паракл.услугам '"_cp) + plat::alltrim(c.purposeText) + "'" + t;
  // Referring 0 means from the clinic and 1 from the hospital. Any other value adds nothing to the
  // title.
  if (c.referring == 0 || c.referring == 1)
    L.title += S("|(по направлениям из "_cp) + (c.referring == 0 ? S("поликлиники"_cp) : S("стационара"_cp)) + ")";
  auto& k = L.columns;
  // These two purposes have the widest tables, 32 and 27 columns, so the name column is narrowed
  // from 35 to 31.
  const bool ctOrDialysis = c.purpose == 18 || c.purpose == 19;
  k.push_back(nameColumn(c, ctOrDialysis ? 31 : 35));
  static const std::string_view blocks[] = {"Итого"_cp, "АПП"_cp, "Дневной стационар при АПП"_cp,
                                            "Круглосуточный стационар"_cp, "Дневной стационар при КС"_cp};
  const std::string M = c.money;
  // The first letter is a Latin "C" here too. Typing the Cyrillic one would look the same but give
  // a different heading.
  const std::string latinSum = "C" + S("умма|б/инд"_cp);
  // Payer 2 is tested before the purpose, so it gets this one five-column table even for purposes
  // 18 and 19, and without the split by place of care.
  if (c.paidBy == 2) {
    k.push_back(C(S("Кол-во|обслед"_cp), 6));
    k.push_back(C(S("Кол-во|УЕ"_cp), 6, 2));
    k.push_back(C(S("ФФОМС"_cp), 8, 2, true, true, false));
    k.push_back(C(S("РЕГФОН"_cp), 8, 2, true, true, false));
    L.upper = {{S("Итого к оплате по р/в"_cp), {4, 5}}};
    L.n = 5;
    return L;
  }
  if (c.purpose == 19) {
    for (int b = 0; b < 5; ++b) {
      // The position is taken before the block's first push, so it is the number of the column
      // about to be added. Counting this way is needed because the first block is one column
      // longer: the overall total takes 2 to 7, and the others have five columns each, the next
      // being 8 to 12.
      const int first = int(k.size()) + 1;
      k.push_back(C(S("Кол-во|сеанс."_cp), 6));
      k.push_back(C(M, 7, 2));
      k.push_back(C(S("Кол-во|обменов"_cp), 7));
      k.push_back(C(M, 7, 2));
      if (b == 0) k.push_back(C(latinSum, 7, 2));
      k.push_back(C(M, 7, 2));
      const int last = int(k.size());
      L.upper.push_back({S(blocks[b]), range(first, last)});
      L.lower.push_back({S("Гемодиализ"_cp), {first, first + 1}});
      L.lower.push_back({S("Перитонеальный диализ"_cp), {first + 2, first + 3}});
      // Only the first block has two total columns, 6 and 7, to be joined under a heading. In the
      // other blocks the total is a single column and gets no lower heading.
      if (b == 0) L.lower.push_back({S("Всего"_cp), {6, 7}});
    }
  } else if (c.purpose == 18) {
    for (int b = 0; b < 5; ++b) {
      const int first = int(k.size()) + 1;
      k.push_back(C(S("Кол-во|обслед"_cp), 6));
      k.push_back(C(M, 7, 2));
      k.push_back(C(S("Кол-во|обслед"_cp), 6));
      k.push_back(C(M, 7, 2));
      k.push_back(C(S("Кол-во|обслед"_cp), 6));
      if (b == 0) k.push_back(C(latinSum, 7, 2));
      k.push_back(C(M, 7, 2));
      const int last = int(k.size());
      L.upper.push_back({S(blocks[b]), range(first, last)});
      L.lower.push_back({S("КТ"_cp), {first, first + 1}});
      L.lower.push_back({S("МРТ"_cp), {first + 2, first + 3}});
      // The range runs to the end of the block, so it adapts to its length: 6 to 8 in the first
      // block, with the extra sum, and 13 to 14 in the second.
      L.lower.push_back({S("Всего"_cp), range(first + 4, last)});
    }
  } else {
    // The first block has a second sum and takes 2 to 5; the four places of care have three
    // columns each, from 6 to 17.
    k.push_back(C(S("Кол-во|обслед"_cp), 6));
    k.push_back(C(S("Кол-во|УЕ"_cp), 6, 2));
    k.push_back(C(S("Сумма|б/инд"_cp), 7, 2));
    k.push_back(C(M, 7, 2));
    L.upper.push_back({S(blocks[0]), range(2, 5)});
    for (int b = 1; b < 5; ++b) {
      const int first = int(k.size()) + 1;
      k.push_back(C(S("Кол-во|обслед"_cp), 6));
      k.push_back(C(S("Кол-во|УЕ"_cp), 6, 2));
      k.push_back(C(M, 7, 2));
      L.upper.push_back({S(blocks[b]), range(first, first + 2)});
    }
  }
  // Taken from the columns actually pushed, as the three branches above differ: 27 for purpose 19,
  // 32 for purpose 18 and 17 for the rest.
  L.n = int(k.size());
  return L;
}

// Kind 4 (ambulance) by capitation.
Form6Layout layoutAmbulance(const LayoutChoice& c, const std::string& t) {
  const int y = yearNow();
  Form6Layout L;
  std::string what;
  // The capitation code chooses the words in the title; codes not listed add nothing. Codes 8 and
  // 9 also lead to a separate table below, while the others share the general one.
  switch (c.capitation) {
    case 2: what = S("(с учетом проведения ТЛТ и мед.эвакуации)"_cp); break;
    case 8: what = S(", оказанной с проведением ТЛТ,"_cp); break;
    case 9: what = S(", оказанной с проведением мед.эвакуации),"_cp); break;
    case 0: what = S(", оказанной с проведением ТЛТ и мед.эвакуации),"_cp); break;
    default: break;
  }
  L.title = S("Сводный отчет по скорой помощи "_cp) + what + t +
            (c.extra ? S(" (включая доп.фин. из средств МБТ ФФОМС)"_cp) : std::string());
  auto& k = L.columns;
  k.push_back(nameColumn(c));
  if (c.capitation == 8 || c.capitation == 9) {
    const bool tlt = c.capitation == 8;
    const std::vector<std::pair<std::string, int>> heads =
        tlt ? std::vector<std::pair<std::string, int>>{{S("проуро-|киназы"_cp), 9}, {S("алте-|плазы"_cp), 9},
                                                         {S("тенекте-|плазы"_cp), 9}, {S("рекомбин.|белка"_cp), 9}}
            : std::vector<std::pair<std::string, int>>{{S("выездная|реан.бригада|(дети до 1 г.)"_cp), 14},
                                                         {S("выездная|спец.бригада|(дети до 1 г.)"_cp), 14},
                                                         {S("выездная|реан.бригада|(дети от 1 г.|до 18 лет, взр.)"_cp), 16},
                                                         {S("выездная|спец.бригада|(дети от 1 г.|до 18 лет, взр.)"_cp), 16}};
    // The same list of headings is used twice: here for the numbers of calls, columns 2 to 5,
    // without decimals and with zeros hidden, and after the two totals for the sums, 8 to 11. Both
    // lists must have four entries for the ranges in L.upper to fit.
    for (const auto& [h, w] : heads) k.push_back(C(h, w, 0, false));
    if (tlt) {
      k.push_back(C(S("Итого|вызовов|с пров.|ТЛТ"_cp), 7));
      k.push_back(C(S("Сумма,|предъяв.|к оплате|за вызов|с пров.|ТЛТ"_cp), 9, 2));
    } else {
      k.push_back(C(S("Итого|вызовов|с пров.|мед.эвак."_cp), 9));
      k.push_back(C(S("Сумма,|предъяв.|к оплате|за вызов|с пров.|мед.эвак."_cp), 9, 2));
    }
    for (const auto& [h, w] : heads) k.push_back(C(h, w, 2));
    const std::string up1 = tlt ? S("Число вызовов с проведением ТЛТ с применением "_cp)
                                : S("Число вызовов с проведением мед.эвакуации"_cp);
    const std::string up2 = tlt ? S("В т.ч. за вызов с проведением ТЛТ с применением "_cp)
                                : S("В т.ч. за вызов с проведением мед.эвакуации"_cp);
    L.upper = {{up1, range(2, 5)}, {up2, range(8, 11)}};
    L.n = 11;
    return L;
  }
  L.n = 21;
  const bool one = oneMonth();
  k.push_back(C(S("Числен.|обслуж.|насел."_cp), 7, y >= 2023 ? 1 : 0, false));
  k.push_back(C(S("Подуш.|нормат.|финанс."_cp), 7, 2, false, false));
  k.push_back(C(S("Сумма|подуш.|финанс."_cp), 7, 2, false));
  k.push_back(C(S("Доп.|подуш.|нормат.|финанс."_cp), 7, 2, false, false));
  // Column 6 is pushed either way. For one month it has a short heading, and the group over 5 and
  // 6 added further down explains it; for a longer period the explanation is in the heading and
  // that group is left out.
  if (one) k.push_back(C(S("Сумма|подуш.|финанс."_cp), 7, 2, false));
  else k.push_back(C(S("В т.ч. сумма|по доп.фин.|обесп.|из средств|МБТ ФФОМС|(индикативы)"_cp), 12, 2, false));
  k.push_back(C(S("Число|вызовов|с пров.|ТЛТ"_cp), 7, 0, false));
  k.push_back(C(S("Сумма,|предъяв.|к оплате|за вызов|с пров.|ТЛТ"_cp), 8, 2, false));
  k.push_back(C(S("Число|вызовов|с пров.|мед.эвак."_cp), 9, 0, false));
  k.push_back(C(S("Сумма,|предъяв.|к оплате|за вызов|с пров.|мед.эвак."_cp), 9, 2, false));
  k.push_back(C(S("Итого|за|СМП"_cp), 7, 2, false));
  // For payer 8 the empty brigade columns may be dropped. For the others the total and the six
  // brigades below stay in the table even without calls.
  const bool byBrigadeDrop = c.paidBy == 8;
  // The longer heading applies to capitation 2 for periods ending in August 2016 or later: 2016
  // with nend 7 still gets the short one, with nend 8 the long one.
  const bool withAll = c.capitation == 2 && (y > 2016 || (y == 2016 && settings().nend >= 8));
  k.push_back(C(S("Всего"_cp) + (withAll ? S("(вкл.|вызовы|с пров.|ТЛТ и|мед.эвак.)"_cp) : std::string()), 10, 0, true,
                true, byBrigadeDrop));
  for (std::string_view h : {"Врачеб. |бригада"_cp, "Фельдш. |бригада"_cp, "Специал.|бригада"_cp, "Кардиол.|бригада"_cp,
                             "Реанимац|бригада"_cp, "Невролог|бригада"_cp})
    k.push_back(C(S(h), 8, 0, true, true, byBrigadeDrop));
  // The paediatric brigade is kept when empty only from periods ending in March 2017 on. For
  // earlier ones it may be dropped, so that it appears only if there is data, and for payer 8 it
  // may always be dropped.
  const bool dropPaed = byBrigadeDrop || y < 2017 || (y == 2017 && settings().nend <= 2);
  k.push_back(C(S("Педиатр.|бригада"_cp), 8, 0, true, true, dropPaed));
  k.push_back(C(S("Выездная|реаним. |с пров.|мед.эвак.|(конс.)"_cp), 9));
  k.push_back(C(S("Выездная|специал.|с пров.|мед.эвак.|(конс.)"_cp), 9));
  L.upper.push_back({S("Количество вызовов бригад СМП"_cp), range(12, 21)});
  if (one) L.upper.push_back({S("В т.ч.|по доп.фин.обесп.|из средств|МБТ ФФОМС|(индикативы)"_cp), {5, 6}});
  // The total, column 12, is under the upper group but left out here, since columns 13 to 21 are
  // its breakdown.
  L.lower = {{S("В том числе"_cp), range(13, 21)}};
  return L;
}

// Kind 11 (dispensary) and 12 (examinations): pairs of cases and sums.
Form6Layout layoutPairs(const LayoutChoice& c, const std::string& t) {
  Form6Layout L;
  auto& k = L.columns;
  k.push_back(nameColumn(c));
  // Each pair is cases and their sum, so pair p, counted from 1, takes columns 2p and 2p + 1. With
  // 17 pairs the last is 34 and 35 and L.n is 35; with 9 it is 18 and 19 and L.n is 19.
  const int pairs = c.kind == 11 ? 17 : 9;
  for (int i = 0; i < pairs; ++i) {
    k.push_back(C(S("Случ."_cp), 5));
    k.push_back(C(c.money, 5, 2));
  }
  L.n = 1 + 2 * pairs;
  if (c.kind == 11) {
    L.title = S("Сводный отчет по диспансеризации "_cp) + t;
    L.upper = {{S("Диспансеризация взрослого населения"_cp), range(2, 5)},
               {S("в т.ч. диспансеризация студентов, обучающихся по очной форме"_cp), range(6, 9)},
               {S("Диспансеризация детей-сирот и детей, находящихся в трудной жизненной ситуации"_cp), range(10, 13)},
               {S("Диспансеризация детей-сирот и детей без попечения родителей"_cp), range(14, 17)},
               {S("Диспансеризация участников ВОВ"_cp), range(18, 21)},
               {S("Итого"_cp), {22, 23}},
               {S("Кроме того по углубл. дисп. взр. нас. из ср-в МБТ субъекта (БП ОМС)"_cp), range(24, 29)},
               {S("Кроме того по дисп. по оценке репродук. здоровья взр. нас."_cp), range(30, 35)}};
    const std::string I = S("I этап"_cp), II = S("II этап"_cp), I2 = S("I и II этапы"_cp), IP = S("I+II эт."_cp);
    // Each entry gives a stage and the first column of its pair; the second follows from it. There
    // is no entry for 22, as the overall total is not split by stage.
    const std::pair<std::string, int> lows[] = {{I, 2},   {II, 4},  {I, 6},   {II, 8},  {I, 10}, {I2, 12},
                                                {I, 14},  {I2, 16}, {I, 18},  {II, 20}, {I, 24}, {II, 26},
                                                {IP, 28}, {I, 30},  {II, 32}, {IP, 34}};
    for (const auto& [name, from] : lows) L.lower.push_back({name, {from, from + 1}});
  } else {
    L.title = S("Сводный отчет по мед.осмотрам "_cp) + t;
    L.upper = {{S("Проф.|мед.осмотры|взр.нас."_cp), range(2, 5)},
               {S("Профилактические|мед.осмотры|несовершеннолетних"_cp), range(6, 9)},
               {S("Предварительные|мед.осмотры|несовершеннолетних"_cp), range(10, 13)},
               {S("Периодические|мед.осмотры|несовершеннолетних"_cp), {14, 15}},
               {S("Всего по|мед.осмотрам|несовершеннолетних"_cp), {16, 17}},
               {S("Итого"_cp), {18, 19}}};
    L.lower = {{S("всего"_cp), {2, 3}},       {S("в т.ч. студентов, обучающихся по очной форме"_cp), {4, 5}},
               {S("I этап"_cp), {6, 7}},      {S("I и II этапы"_cp), {8, 9}},
               {S("I этап"_cp), {10, 11}},    {S("I и II этапы"_cp), {12, 13}}};
  }
  return L;
}

}  // namespace

// Chooses the layout by kind of care; t is the tail that each of them adds to its own title. An
// unknown kind is not an error: it gets t alone as the title and a table with only the name
// column.
Form6Layout form6Layout(const LayoutChoice& c, const std::string& t) {
  switch (c.kind) {
    case 1:
    case 16: return FTITLE61(c, t);
    case 2: return FTITLE62(c, t);
    case 15: return FTITLE615(c, t);
    case 5: return FTITLE65(c, t);
    case 4: return layoutAmbulance(c, t);
    case 3: return layoutParaclinic(c, t);
    case 11:
    case 12: return layoutPairs(c, t);
    case 17:
    case 18:
    case 19: return layoutApp(c, t);
    default: {
      Form6Layout L;
      L.title = t;
      L.columns.push_back(nameColumn(c));
      L.n = 1;
      return L;
    }
  }
}

std::string FMASTITLE(const std::string& title) {
  // The bars are existing line breaks. They are turned into spaces first, so that the text is
  // wrapped afresh to 70 characters and does not keep breaks meant for another width.
  const std::string flat = plat::strtran(title, "|", " ");
  std::string out;
  // A bar goes before every line, including the first, so two lines a and b give "|a|b". The
  // wrapper reports a split word by a flag, and the hyphen is put back here.
  for (const fw::WrappedLine& l : fw::PWRAP(flat, 70)) out += "|" + l.text + (l.hyphenated ? "-" : "");
  return out;
}

std::vector<std::string> groupingNames(int context, int financing, int attachment, int year) {
  // From 2013 attachment 4 is treated as 3 and so gets the basic names without replacements. Its
  // own wording is used only for earlier years.
  if (attachment == 4 && year >= 2013) attachment = 3;
  // Indexed by context, financing and position. Shorter lists are filled up with empty views,
  // which the loop below skips. The order matters: the replacements address names by position, so
  // inserting a name means adjusting their item numbers.
  static const std::string_view base[3][3][7] = {
      {{"догов.СМО"_cp, "догов.СМО, территорий"_cp, "территорий"_cp, "догов.СМО, СМП"_cp, "догов.СМО, мес.лечения"_cp,
        "территорий, догов.СМО"_cp, "мес.лечения"_cp},
       {"территорий"_cp, "территорий, СМП"_cp, "СМП, территорий"_cp, "СМП"_cp},
       {"территорий"_cp, "СМП"_cp, "СМП, территорий"_cp, "территорий, догов.СМО"_cp}},
      {{"догов.СМО"_cp, "догов.СМО, МО"_cp, "МО"_cp, "догов.СМО, СМП"_cp, "догов.СМО, мес.лечения "_cp, "МО, догов.СМО"_cp,
        "мес.лечения"_cp},
       {"МО"_cp, "МО, СМП"_cp, "СМП, МО"_cp, "СМП"_cp},
       {"МО"_cp, "МО, догов.СМО"_cp, "МО, догов.СМО, СМП"_cp, "СМП"_cp, "СМП, МО"_cp}},
      {{"МО"_cp, "МО, догов.СМО"_cp, "МО, догов.СМО, СМП"_cp, "догов.СМО, мес.лечения"_cp, "мес.лечения"_cp},
       {"МО"_cp, "МО, СМП"_cp},
       {"МО"_cp, "МО, догов.СМО"_cp, "МО, догов.СМО, СМП"_cp, "СМП"_cp}}};
  std::vector<std::string> out;
  // This check has to come before the table is indexed; a context or financing outside 1 to 3
  // gives an empty list.
  if (context < 1 || context > 3 || financing < 1 || financing > 3) return out;
  for (std::string_view s : base[context - 1][financing - 1])
    if (!s.empty()) out.push_back(std::string(s));
  if (attachment != 2 && attachment != 4) return out;
  const bool a2 = attachment == 2;
  struct Rep {
    // All three numbers count from 1, like the arguments. The two texts are the wording for
    // attachment 2 and for attachment 4.
    int context, financing, item;
    std::string_view two;
    std::string_view four;
  } reps[] = {
      {1, 1, 4, "догов.СМО, МО-И для МО-ФД"_cp, "догов.СМО, МО-ФД"_cp},
      {1, 1, 6, "территорий, догов.СМО, МО-И для МО-ФД"_cp, "территорий, догов.СМО,, МО-ФД"_cp},
      {1, 2, 2, "территорий, МО-И для МО-ФД"_cp, "территорий, МО-ФД"_cp},
      {1, 3, 4, "территорий, догов.СМО, МО-И для МО-ФД"_cp, "территорий, догов.СМО,, МО-ФД"_cp},
      {2, 1, 4, "догов.СМО, МО-И для МО-ФД"_cp, "догов.СМО, МО-ФД"_cp},
      {2, 1, 6, "МО, догов.СМО, МО-И для МО-ФД"_cp, "МО, догов.СМО, МО-ФД"_cp},
      {2, 2, 2, "МО, МО-И для МО-ФД"_cp, "МО, МО-ФД"_cp},
      {2, 3, 3, "МО, догов.СМО, МО-И для МО-ФД"_cp, "МО, догов.СМО, МО-ФД"_cp},
      {3, 1, 3, "МО, догов.СМО, МО-И для МО-ФД"_cp, "МО, МО-ФД"_cp},
      {3, 2, 2, "МО, МО-И для МО-ФД"_cp, "МО, МО-ФД"_cp},
      {3, 3, 3, "МО, догов.СМО, МО-И для МО-ФД"_cp, "МО, догов.СМО, МО-ФД"_cp},
  };
  // Replaces single names and leaves the length of the list unchanged. With context 2, financing 2
  // and attachment 2, the second of the four names gives way to the text in "two" and the other
  // three stay. The size check keeps an item number beyond the list from writing past its end.
  for (const Rep& r : reps)
    if (r.context == context && r.financing == financing && size_t(r.item) <= out.size())
      out[size_t(r.item - 1)] = std::string(a2 ? r.two : r.four);
  return out;
}

}  // namespace rp
