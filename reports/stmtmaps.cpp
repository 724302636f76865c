// reports/stmtmaps.cpp: the layout maps of the consolidated statement as rule tables (target,
// source expression, month range, condition) and the three hooks that apply them. Engine rows of
// the hospital subsets 2, 3, 7, 8, 9, the paraclinic and the ambulance are copied whole by the
// consolidated statement itself: their templates already have the printed widths.
#include "reports/stmtmaps.hpp"

#include "platform/text/round.hpp"
#include "reports/dispatch.hpp"

// Each layout map is built as a table of additive rules, and the table chosen for a call is run
// over one source row. A statement row reaches the printed layout in up to two stages: the
// PFILLMASPOL and PFILLMASSTAC hooks add engine rows into a layout row, and PFILLMASALL adds
// consolidated rows into the rows of kinds 10 and 14. Each hook picks its table by channel, payer
// mode or subset and passes it to applyMap, which tests month and condition rule by rule.
// Extension cells written in the first stage are read back in the second, so the two sets of
// tables must agree on their numbers.
RVMO_REPORT_UNIT(stmtmaps)

namespace rp {

namespace {

// Building blocks of the tables: t(k) a target cell, tb(k) the target's k-th extension cell,
// tw(k) the k-th cell behind the target width; s(k) and sb(k) the same for the source, which
// combine into signed sums.
MapCell t(int k) { return {MapBase::Cell, k}; }
MapCell tb(int k) { return {MapBase::TargetExt, k}; }
// Five cells lie between the width and the first extension cell, so tw(6) and tb(1) name the same
// cell: with a target width of 36 both give cell 42. Check both notations before using a new cell
// there.
MapCell tw(int k) { return {MapBase::TargetWidth, k}; }
MapSource s(int k) { return {{{{MapBase::Cell, k}, 1}}}; }
MapSource sb(int k) { return {{{{MapBase::SourceExt, k}, 1}}}; }
// Terms are only strung together, never merged, so a cell that occurs twice counts twice. The left
// operand is taken by value, which lets a named sum such as W5 be reused in several rules.
MapSource operator+(MapSource a, const MapSource& b) {
  a.terms.insert(a.terms.end(), b.terms.begin(), b.terms.end());
  return a;
}
// Every term changes sign, not just the first, which is what makes subtracting a whole named sum
// work.
MapSource operator-(MapSource a) {
  for (MapTerm& m : a.terms) m.sign = -m.sign;
  return a;
}
// For example s(8) - s(12) becomes the terms +s[8] and -s[12]; with 100 and 30 the rule adds 70.
MapSource operator-(MapSource a, const MapSource& b) { return a + -b; }

// Month ranges.
constexpr int kAny = 0, kEnd = 999912;
// from(2015) is 201501 and until(2015) is 201512, so a rule with both covers exactly the twelve
// months of one year.
constexpr int from(int year) { return year * 100 + 1; }
constexpr int until(int year) { return year * 100 + 12; }

using W = MapWhen;

// t[t0..t1] ← s[s0..] (target base `tb` or plain cells, source likewise), each cell a rule.
void span(MapTable& m, int t0, int t1, int s0, int f = kAny, int e = kEnd, MapWhen w = W::Always,
          MapBase targetBase = MapBase::Cell, MapBase sourceBase = MapBase::Cell) {
  // Both ends are inclusive and the source moves in step with the target: span(m, 7, 10, 35)
  // yields t[7] ← s[35] up to t[10] ← s[38]. With an extension base the numbers count from that
  // base instead of from the start of the row.
  for (int k = t0; k <= t1; ++k)
    m.push_back({{targetBase, k}, {{{{sourceBase, s0 + k - t0}, 1}}}, f, e, w});
}
// t[k] ← s[k] for each listed cell.
void same(MapTable& m, std::initializer_list<int> cells, int f, int e) {
  for (int k : cells) m.push_back({t(k), s(k), f, e});
}

// Polyclinic engine rows, main channel, into the polyclinic layout.
MapTable polyclinicMain() {
  // The five cells also go singly to t[31] to t[35] through the span starting at 28. So t[36] is
  // their subtotal and t[38] is the rest of s[11] to s[13]: 60 + 30 + 10 with a subtotal of 25
  // leaves 75.
  const MapSource W5 = s(14) + s(15) + s(16) + s(17) + s(18);
  // Cells 52 and 54 to 56 have one source per period, changing in January 2020. The ranges must
  // not overlap, because a second rule in force for the same cell would add to the first instead
  // of replacing it.
  MapTable m = {
      {t(2), s(40)}, {t(3), s(45)}, {t(4), s(33)}, {t(5), s(34)}, {t(6), s(50)},
      {t(11), s(41), from(2013)}, {t(12), s(42), from(2013)}, {t(14), s(46), from(2013)},
      // The fund-holder total of the working years 2014 and 2016 is not the engine's.
      {t(13), s(43), from(2013), until(2013)}, {t(13), s(43), from(2015), until(2015)}, {t(13), s(43), from(2017)},
      {t(15), s(30)}, {t(16), s(44)}, {t(17), s(31)}, {t(18), s(32)},
      {t(27), s(47)},
      {t(36), W5},
      {t(38), s(11) + s(12) + s(13) - W5},
      {t(44), s(20), from(2012), until(2012)}, {t(45), s(21), from(2012), until(2012)},
      {t(46), s(22), from(2013)}, {t(47), s(23), from(2013)}, {t(48), s(24), from(2013)},
      {t(50), s(48), from(2013)}, {t(51), s(49), from(2013)},
      {t(53), s(63), from(2015), kEnd, W::Kopecks55},
      {t(52), s(54), from(2015), until(2019), W::Kopecks55}, {t(54), s(55), from(2015), until(2019), W::Kopecks55},
      {t(55), s(56), from(2015), until(2019), W::Kopecks55}, {t(56), s(57), from(2015), until(2019), W::Kopecks55},
      {t(52), s(68) + s(72), from(2020), kEnd, W::Kopecks55}, {t(54), s(56), from(2020), kEnd, W::Kopecks55},
      {t(55), s(54) + s(76), from(2020), kEnd, W::Kopecks55}, {t(56), s(55), from(2020), kEnd, W::Kopecks55},
      {t(57), s(58), from(2015)}, {t(58), s(62), from(2015)},
      {t(49), s(39), from(2012)},
  };
  span(m, 7, 10, 35);
  span(m, 19, 26, 3);
  span(m, 28, 35, 11);
  // Fourteen cells, s[64] to s[77]. Some of them, such as s[68], s[72] and s[76], also enter the
  // sums for cells 52 and 55, so renumbering the source means changing both places.
  span(m, 59, 72, 64, from(2015));
  // These land behind the printed columns, at width + 6 onward, so they are carried along without
  // being printed. The kind 10 table picks them up again as sb(1) to sb(3).
  span(m, 1, 3, 51, from(2015), kEnd, W::Always, MapBase::TargetExt);
  span(m, 4, 6, 59, from(2015), kEnd, W::Always, MapBase::TargetExt);
  // Extension cells 7 to 10 exist for months from January 2025 and are the source of the 2025 span
  // in allPolyclinic14Subset3.
  span(m, 7, 10, 78, from(2025), kEnd, W::Always, MapBase::TargetExt);
  return m;
}

// With payer mode 2 the row already has the target's numbering and is copied cell for cell.
// Otherwise a few source cells are spread over the main channel's cells, on top of what that
// channel has added.
MapTable polyclinicProgramme(bool paidBy2) {
  MapTable m;
  if (paidBy2) {
    span(m, 2, 23, 2);
    return m;
  }
  // The split made by the main channel is kept: t[38] still equals t[28] + t[29] + t[30] - t[36].
  // With s[8] = 100 and s[12] = 30, t[28] gains 100, t[32] and t[36] gain 30, and t[38] and t[45]
  // gain 70.
  m = {{t(4), s(2) + s(3), kAny, until(2011)}, {t(15), s(8)}, {t(28), s(8)}, {t(32), s(12)}, {t(36), s(12)},
       {t(38), s(8) - s(12)}, {t(45), s(8) - s(12)}};
  return m;
}

MapTable polyclinicSingle() {
  // s[6] is used twice, for t[45] here and for t[43] through the span below.
  MapTable m = {{t(45), s(6)}, {t(49), s(7)}};
  span(m, 39, 43, 2);
  return m;
}

// Hospital engine rows of the general subsets, main channel, into the hospital layout.
MapTable hospitalMain() {
  // D is the sum of the cells that also go singly to t[21] to t[25]; t[26] shows it, and the rules
  // for t[28] take it off.
  const MapSource D = s(23) + s(24) + s(25) + s(26) + s(27);
  // The formula of t[28] up to 2015. For 2012 the same sum is also split, s[30] to t[32] and the
  // remainder to t[33], so those two add up to t[28].
  const MapSource R2015 = s(14) + s(16) + s(17) + s(18) + s(19) + s(20) - D + s(28);
  MapTable m;
  // The plain copy shrinks with the years: cells 2 to 14 until 2011, 5 to 14 in 2012 and 2013, and
  // without 6 and 8 from 2014 to 2017.
  span(m, 2, 14, 2, kAny, until(2011));
  span(m, 5, 14, 5, from(2012), until(2013));
  same(m, {5, 7, 9, 10, 11, 12, 13, 14}, from(2014), until(2017));
  // The source is one cell ahead here, t[15] ← s[16] up to t[19] ← s[20]. From 2018 the cells 15
  // to 17 are copied under their own numbers, while t[18] still takes s[19].
  span(m, 15, 19, 16, kAny, until(2015));
  m.push_back({t(20), s(21), kAny, until(2017)});
  same(m, {5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, from(2018), kEnd);
  m.push_back({t(18), s(19), from(2018)});
  span(m, 21, 25, 23);
  const MapTable rest = {
      {t(26), D}, {t(27), s(28)},
      {t(28), R2015, kAny, until(2015)},
      {t(28), s(14) - D + s(28), from(2016), until(2017)},
      {t(28), s(17) - D + s(28), from(2018), until(2019)},
      {t(28), s(17) - D + s(28) + s(19), from(2020)},
      {t(32), s(30), from(2012), until(2012)}, {t(33), R2015 - s(30), from(2012), until(2012)},
      {t(39), s(41), from(2012)},
      {t(34), s(42), from(2014)}, {t(35), s(50), from(2014)},
      {t(36), s(43), from(2014), until(2019)}, {t(37), s(44), from(2014)}, {t(38), s(45), from(2014), until(2019)},
      {t(36), s(44), from(2020)}, {t(38), s(43), from(2020)},
      {tb(1), s(46), from(2015)}, {tb(2), s(47), from(2015)}, {t(40), s(48), from(2015)}, {t(41), s(49), from(2015)},
  };
  // The order of rules has no meaning, since each one only adds and none reads the target; the
  // spans and the list can be joined in either order.
  m.insert(m.end(), rest.begin(), rest.end());
  span(m, 42, 46, 51, from(2015));
  return m;
}

MapTable hospitalProgramme(bool paidBy2) {
  MapTable m;
  if (paidBy2) {
    span(m, 2, 22, 2, kAny, until(2011));
    span(m, 5, 26, 5, from(2012));
    return m;
  }
  span(m, 2, 5, 2, kAny, until(2011));
  // From 2012 s[8] is divided between t[10] and t[12]: with s[8] = 100 and s[23] = 15 they get 85
  // and 15, while t[14] and t[20] still receive the full 100.
  const MapTable rest = {
      {t(5), s(5), from(2012)},
      {t(7), s(6)},
      {t(10), s(8), kAny, until(2011)}, {t(10), s(8) - s(23), from(2012)}, {t(12), s(23), from(2012)},
      {t(14), s(8)}, {t(20), s(8)}, {t(22), s(11)}, {t(23), s(17)}, {t(24), s(13)}, {t(25), s(15)},
      {t(26), s(19)}, {t(28), s(21)}, {t(33), s(21)},
  };
  m.insert(m.end(), rest.begin(), rest.end());
  return m;
}

MapTable hospitalSingle() {
  // s[4] goes to t[33] here and to t[31] through the span, so the same amount stands in two cells
  // of the row.
  MapTable m = {{t(5), s(5)}, {t(33), s(4)}, {t(34), s(6)}};
  span(m, 29, 31, 2);
  return m;
}

// Statement kind 10 (the consolidated rows of part 3).
MapTable allPolyclinic10() {
  // Cell 26 has exactly one rule in force for any month and attach mode: s[38] until 2011, s[45]
  // in 2012, s[38] or s[47] by attach mode in 2013 and 2014, then s[62]. Keep it that way when
  // adding a period, or amounts are doubled.
  return {
      {t(2), s(28), kAny, until(2012)}, {t(3), s(29), kAny, until(2012)}, {t(4), s(30), kAny, until(2012)},
      {t(5), s(36), kAny, until(2012)}, {t(6), s(37), kAny, until(2012)}, {t(8), s(38), kAny, until(2012)},
      {t(9), s(43), from(2012), until(2012)}, {t(10), s(44), from(2012), until(2012)},
      {t(11), s(45), from(2012), until(2012)}, {t(26), s(45), from(2012), until(2012)},
      {t(26), s(38), kAny, until(2011)},
      {t(2), s(28), from(2013), until(2014)}, {t(5), s(36), from(2013), until(2014)},
      {t(8), s(38), from(2013), until(2014), W::AttachMode1}, {t(26), s(38), from(2013), until(2014), W::AttachMode1},
      {t(7), s(46), from(2013), until(2014), W::OtherAttach}, {t(8), s(47), from(2013), until(2014), W::OtherAttach},
      {t(12), s(48), from(2013), until(2014), W::OtherAttach}, {t(26), s(47), from(2013), until(2014), W::OtherAttach},
      {t(2), s(16) + s(18) + sb(1), from(2015)}, {t(3), s(17) + sb(2), from(2015)}, {t(4), sb(3), from(2015)},
      {t(7), s(23), from(2015)}, {t(8), s(25), from(2015)}, {t(9), s(28), from(2015)}, {t(10), s(35), from(2015)},
      {t(11), s(34), from(2015), 201706}, {t(11), s(34) + s(51), 201707},
      {t(13), s(38), from(2015), kEnd, W::AttachMode1},
      {t(12), s(46), from(2015), kEnd, W::OtherAttach}, {t(13), s(47), from(2015), kEnd, W::OtherAttach},
      {t(14), s(48), from(2015), kEnd, W::OtherAttach},
      {t(15), s(54), from(2015), until(2019)}, {t(16), s(55), from(2015), until(2019)},
      {t(17), s(56), from(2015), until(2019)},
      {t(15), s(56), from(2020)}, {t(17), s(56), from(2020)},
      {t(18), s(58), from(2015)}, {t(23), s(57), from(2015)}, {t(24), s(19), from(2015)}, {t(25), s(60), from(2015)},
      {t(26), s(62), from(2015)}, {t(27), s(64), from(2015)}, {t(28), s(65), from(2015)}, {t(29), s(66), from(2015)},
      {t(32), s(68), from(2015)}, {t(33), s(70), from(2015)}, {t(34), s(72), from(2015)},
  };
}

MapTable allPolyclinic10Programme() {
  const MapSource sum = s(15) + s(16) + s(18) + s(19);
  // t[6] and t[7] get two amounts each, because the span below covers them too: t[6] becomes s[13]
  // + s[9] and t[7] becomes s[14] + s[10].
  MapTable m = {{t(6), s(13)}, {t(7), s(14)}, {t(10), s(15)}, {t(11), s(16)}, {t(15), sum}, {t(25), sum}};
  span(m, 2, 9, 5);
  span(m, 12, 14, 18);
  return m;
}

// sb(1) and sb(2) are the extension cells that hospitalMain fills from s[46] and s[47]. They are
// read only through 2017; from 2018 these two targets use plain cells alone.
MapTable allHospital10General() {
  return {
      {t(13), s(20), kAny, until(2014)}, {t(14), s(26), kAny, until(2014)}, {t(15), s(27), kAny, until(2014)},
      {t(16), s(28), kAny, until(2014)},
      {t(17), s(31), from(2012), until(2012)}, {t(18), s(32), from(2012), until(2012)},
      {t(19), s(33), from(2012), until(2012)}, {t(26), s(33), from(2012), until(2012)},
      {t(26), s(28), kAny, until(2011)}, {t(26), s(28), from(2013), until(2014)},
      // From 2015 the general subset of the statement is subset 1.
      {t(3), s(13) + sb(2), from(2015), until(2017)}, {t(4), s(10) + s(11) + s(12) + sb(1), from(2015), until(2017)},
      {t(9), s(20), from(2015), until(2017)},
      {t(3), s(14), from(2018)}, {t(4), s(10) + s(11) + s(12) + s(13), from(2018)}, {t(8), s(15), from(2018)},
      {t(9), s(17), from(2018)}, {t(29), s(12), from(2018)},
      {t(10), s(26), from(2015)}, {t(13), s(28), from(2015)}, {t(18), s(41), from(2015)}, {t(23), s(40), from(2015)},
  };
}

MapTable allHospital10Subset6() {
  return {{t(13), s(20), kAny, until(2014)}, {t(14), s(26), kAny, until(2014)}, {t(15), s(27), kAny, until(2014)},
          {t(16), s(28), kAny, until(2014)},
          {t(17), s(31), from(2012), until(2012)}, {t(18), s(32), from(2012), until(2012)},
          {t(19), s(33), from(2012), until(2012)}, {t(26), s(33), from(2012), until(2012)},
          {t(26), s(28), kAny, until(2011)}, {t(26), s(28), from(2013), until(2014)},
          {t(3), s(13), from(2015)}, {t(4), s(10) + s(11) + s(12), from(2015)}, {t(9), s(20), from(2015)},
          {t(13), s(28), from(2015)}};
}

MapTable allHospital10HighTech() {
  // With s[3] = 100, s[5] = 50, s[13] = 10 and s[15] = 5, A is 135. It goes both to its own cell 5
  // and to cell 9.
  const MapSource A = s(3) + s(5) - s(13) - s(15);
  return {{t(20), s(3), kAny, until(2014)}, {t(21), s(7), kAny, until(2014)}, {t(22), s(8), kAny, until(2014)},
          {t(26), s(8), kAny, until(2014)},
          {t(5), A, from(2015)}, {t(9), A, from(2015)}, {t(10), s(7), from(2015)},
          {t(13), s(8) - s(13) - s(15), from(2015)}, {t(30), s(5) - s(15), from(2024)}};
}

MapTable allHospital10Subset3() {
  // From 2015 cells 3, 4, 5 and 8 together give E. In 2023 s[5] moves from t[4] to t[3], which
  // leaves the sum unchanged; a component moved in one rule only would break this balance.
  const MapSource E = s(3) + s(5) + s(7) + s(9) + s(11) + s(13) + s(16);
  return {{t(13), s(3), kAny, until(2014)}, {t(14), s(6), kAny, until(2014)}, {t(16), s(7), kAny, until(2014)},
          {t(26), s(7), kAny, until(2014)}, {t(27), s(3), kAny, until(2014)}, {t(28), s(6), kAny, until(2014)},
          {t(29), s(7), kAny, until(2014)},
          {t(3), s(16) - s(22), from(2015), until(2022)}, {t(3), s(16) - s(22) + s(5), from(2023)},
          {t(8), s(22), from(2015)},
          {t(4), s(3) + s(7) + s(9) + s(5), from(2015), until(2022)}, {t(4), s(3) + s(7) + s(9), from(2023)},
          {t(5), s(11) + s(13), from(2015)},
          {t(9), E, from(2015)}, {t(10), s(19), from(2015)}, {t(13), s(20), from(2015)}, {t(15), E, from(2015)},
          {t(16), s(19), from(2015)}, {t(17), s(20), from(2015)},
          {t(19), s(5), from(2015), until(2022)},
          {t(20), s(7), from(2015)}, {t(21), s(9), from(2015)}, {t(22), s(11), from(2015)}, {t(31), s(13), from(2015)},
          {t(32), s(5), from(2015)}};
}

MapTable allHospital10Subset9() {
  return {{t(3), s(7), from(2015)}, {t(4), s(5), from(2015)}, {t(5), s(6), from(2015)}, {t(9), s(8), from(2015)},
          {t(13), s(8), from(2015)}};
}

MapTable allHospital10Programme() {
  MapTable m = {{t(19), s(18)}, {t(20), s(19)}, {t(21), s(18) + s(19)}, {t(25), s(22)}};
  // t[16] to t[18] take s[7] to s[9]. The second span ends with s[22] in t[24], and the list above
  // puts the same cell in t[25].
  span(m, 16, 18, 7);
  span(m, 22, 24, 20);
  return m;
}

MapTable allAmbulance10() {
  const MapSource calls = s(3) + s(4) + s(5);
  return {{t(23), s(3), kAny, until(2014)}, {t(24), s(9), kAny, until(2014)}, {t(25), s(10), kAny, until(2014)},
          {t(26), s(10), kAny, until(2014)},
          {t(6), calls, from(2015)}, {t(9), calls, from(2015)}, {t(10), s(9), from(2015)},
          {t(13), s(10), from(2015)}, {t(29), s(13), from(2015)}};
}

// Statement kind 14 (parts 1 to 3).
MapTable allPolyclinic14() {
  // Several rules for t[2] are meant to hold together: the full s[16] is added and the parts shown
  // elsewhere are taken off. In 2024, 1000 less s[60] = 50, s[70] = 100 and s[72] = 30 leaves 820,
  // while 50, 100 and 30 go to cells 8, 7 and 15. A new part therefore needs its rule and its
  // negative twin for the same months.
  return {
      {t(2), s(16)},
      {t(3), s(18), kAny, until(2019)}, {t(14), s(17) - s(54) + s(24) + s(26), kAny, until(2019)},
      {t(15), s(54) - s(24) - s(26), kAny, until(2019)}, {t(18), s(22), kAny, until(2019)},
      {t(3), s(18) - s(19), from(2020)}, {t(16), s(19), from(2020)}, {t(2), -s(60), from(2020)},
      {t(8), s(60), from(2020)},
      {t(2), -s(62), from(2022), until(2023)}, {t(7), s(62), from(2022), until(2023)},
      {t(2), -s(70), from(2024)}, {t(7), s(70), from(2024)},
      {t(9), s(68), from(2023)}, {t(14), s(17) - s(64) - s(68), from(2023)},
      {t(2), -s(72), from(2024)}, {t(15), s(72), from(2024)},
      {t(10), s(64), from(2022)}, {t(18), s(21) - s(22), from(2022)}, {t(19), s(22), from(2022)},
      {t(20), s(23), kAny, until(2016)}, {t(21), s(24), kAny, until(2016)},
      {t(20), s(23) - s(24), from(2017)}, {t(21), s(24), from(2017)}, {t(22), s(25) - s(26), from(2017)},
      {t(23), s(26), from(2017)},
      {t(24), s(28)}, {t(25), s(35)},
      {t(26), s(34), kAny, 201706}, {t(26), s(34) + s(51), 201707},
      {t(30), s(38), kAny, kEnd, W::AttachMode1},
      {t(28), s(46), kAny, kEnd, W::OtherAttach}, {t(29), sb(4), kAny, kEnd, W::OtherAttach},
      {t(30), s(47), kAny, kEnd, W::OtherAttach}, {t(31), s(48), kAny, kEnd, W::OtherAttach},
      {tw(6), s(11), from(2015), kEnd, W::OtherAttachPart1}, {tw(7), s(38), from(2015), kEnd, W::OtherAttachPart1},
      {t(33), s(57)}, {t(34), s(58)}, {t(35), s(65)}, {t(36), s(66)},
  };
}

MapTable allPolyclinic14Subset3() {
  MapTable m = {{t(3), s(68), from(2023)},
                {t(11), s(23)}, {t(12), s(17) + s(25) - s(64) - s(68)}, {t(13), s(21)}, {t(14), s(18)},
                {t(15), s(64), kAny, until(2024)},
                {t(19), s(72)}, {t(20), s(36)}, {t(21), s(38)}};
  // Here the base applies to the source side. The single rule for t[15] ends in December 2024, so
  // the first cell of this span takes over without adding to it.
  span(m, 15, 18, 7, from(2025), kEnd, W::Always, MapBase::Cell, MapBase::SourceExt);
  return m;
}

MapTable allHospital14General() {
  return {
      {t(4), s(10) + s(12), kAny, until(2017)}, {t(9), s(11), kAny, until(2017)}, {t(14), s(13), kAny, until(2017)},
      {t(18), s(15), kAny, until(2017)}, {t(20), s(16), kAny, until(2017)}, {t(21), s(17), kAny, until(2017)},
      {t(24), s(20), kAny, until(2017)},
      {t(4), s(10) + s(13), from(2018), until(2023)}, {t(4), s(10) + s(13) + s(12), from(2024), until(2024)},
      {t(4), s(10) + s(13), from(2025)},
      {t(7), s(11), from(2018), until(2021)}, {t(9), s(12), from(2018), until(2022)},
      {t(14), s(14), from(2018)}, {t(22), s(15), from(2018)}, {t(24), s(17), from(2018)}, {t(36), s(12), from(2018)},
      {t(25), s(26)}, {t(30), s(28)}, {t(33), s(40)}, {t(34), s(41)},
  };
}

MapTable allHospital14HighTech() {
  // From 2024 cells 5 and 6 add up to cell 24, since each carries its own deduction, s[13] for
  // s[3] and s[15] for s[5].
  return {{t(5), s(3) - s(13)}, {t(9), s(5), kAny, until(2023)}, {t(6), s(5) - s(15), from(2024)},
          {t(24), s(3) - s(13) + s(5) - s(15)}, {t(25), s(7)}, {t(30), s(8) - s(13) - s(15)}};
}

MapTable allHospital14Subset3() {
  // s[16] is divided between t[15] and t[23]: s[22] goes to the second and the rest to the first,
  // while the sum in t[24] takes s[16] once.
  return {{t(6), s(3), kAny, until(2023)}, {t(7), s(13), from(2024)}, {t(9), s(5), from(2023)},
          {t(10), s(5), kAny, until(2021)},
          {t(11), s(7)}, {t(12), s(9)}, {t(13), s(11)}, {t(15), s(16) - s(22)}, {t(19), s(18)}, {t(23), s(22)},
          {t(24), s(3) + s(5) + s(7) + s(9) + s(11) + s(13) + s(16) + s(18)}, {t(25), s(19)}, {t(30), s(20)}};
}

MapTable allHospital14Subset6() {
  return {{t(7), s(10) + s(12)}, {t(9), s(11)}, {t(16), s(13)}, {t(24), s(20)}, {t(30), s(28)}};
}

MapTable allHospital14Subset9() {
  return {{t(7), s(5)}, {t(8), s(6)}, {t(16), s(7)}, {t(24), s(8)}, {t(30), s(8)}};
}

MapTable allHospital14UserSubset3() {
  MapTable m = {{t(2), s(13), from(2024)}, {t(2), s(3), kAny, until(2023)},
                {t(3), s(5)}, {t(4), s(7)}, {t(5), s(9)},
                {t(6), s(11), kAny, until(2024)},
                {t(12), s(16)}, {t(13), s(18)}, {t(20), s(19)}, {t(21), s(20)}};
  // From 2025 t[6] to t[10] come from the source's first five extension cells, and the rule
  // feeding t[6] from s[11] stops in December 2024.
  span(m, 6, 10, 1, from(2025), kEnd, W::Always, MapBase::Cell, MapBase::SourceExt);
  return m;
}

MapTable allAmbulance14() {
  const MapSource calls = s(3) + s(4) + s(5);
  return {{t(17), calls}, {t(24), calls}, {t(25), s(9)}, {t(30), s(10)}, {t(33), s(11)},
          {tw(8), s(11), from(2015)}, {t(36), s(13)}};
}

bool holds(MapWhen w, const StatementRow& s, const MapCall& c) {
  switch (w) {
    case W::Always: return true;
    // Rounding comes before the comparison, so a residue such as 0.004 counts as zero and the rule
    // is skipped.
    case W::Kopecks55: return plat::text::FROUND_(s[55], 2) > 0;
    case W::AttachMode1: return c.attachMode == 1;
    case W::OtherAttach: return c.attachMode != 1;
    case W::OtherAttachPart1: return c.attachMode != 1 && c.part == 1;
  }
  // A condition added to the enum without a case above ends here, and its rules never apply.
  return false;
}

}  // namespace

// The base alone decides which width is used, whichever side of the rule the cell stands on. With
// target width 72 and source width 50, TargetExt 1 is cell 78 and SourceExt 1 is cell 56.
int mapCellIndex(const MapCell& c, int targetN, int sourceN) {
  switch (c.base) {
    case MapBase::Cell: return c.k;
    case MapBase::TargetExt: return targetN + 5 + c.k;
    case MapBase::SourceExt: return sourceN + 5 + c.k;
    case MapBase::TargetWidth: return targetN + c.k;
  }
  return c.k;
}

// The source and target must be different rows, because later rules would otherwise read sums
// already changed by earlier ones. The target is never cleared here; the caller starts it from
// zero.
void applyMap(const MapTable& table, const StatementRow& s, StatementRow& t, const MapCall& call) {
  const int ym = call.year * 100 + call.month;
  for (const MapRule& r : table) {
    // July 2017 becomes 201707, so a rule ending at 201706 is skipped and one starting at 201707
    // is applied.
    if (ym < r.from || ym > r.to || !holds(r.when, s, call)) continue;
    double v = 0;
    for (const MapTerm& m : r.source.terms) v += m.sign * s[mapCellIndex(m.cell, t.n, s.n)];
    t[mapCellIndex(r.target, t.n, s.n)] += v;
  }
}

const MapTable& polyclinicMap(int channel, int paidBy) {
  // The tables are built once, on the first call, and live until the program ends, so the returned
  // references stay valid.
  static const MapTable main = polyclinicMain(), prog2 = polyclinicProgramme(true),
                        prog = polyclinicProgramme(false), single = polyclinicSingle();
  if (channel == kProgrammeChannel) return paidBy == 2 ? prog2 : prog;
  if (channel == kSingleChannel) return single;
  // Any channel other than programme or single gets the main table, and the payer mode matters
  // only for the programme channel.
  return main;
}

const MapTable& hospitalMap(int channel, int paidBy) {
  static const MapTable main = hospitalMain(), prog2 = hospitalProgramme(true), prog = hospitalProgramme(false),
                        single = hospitalSingle();
  if (channel == kProgrammeChannel) return paidBy == 2 ? prog2 : prog;
  if (channel == kSingleChannel) return single;
  return main;
}

// Kind 10 looks at the payer mode and ignores the user subset; kind 14 does the reverse. A null
// result is a normal answer, meaning the row has no place in that layout.
const MapTable* allKindsMap(int statementKind, int engineKind, int subset, int userSubset, int paidBy) {
  static const MapTable p10 = allPolyclinic10(), p10prog = allPolyclinic10Programme(),
                        h10 = allHospital10General(), h10s6 = allHospital10Subset6(),
                        h10ht = allHospital10HighTech(), h10s3 = allHospital10Subset3(),
                        h10s9 = allHospital10Subset9(), h10prog = allHospital10Programme(), a10 = allAmbulance10(),
                        p14 = allPolyclinic14(), p14u3 = allPolyclinic14Subset3(), h14 = allHospital14General(),
                        h14ht = allHospital14HighTech(), h14s3 = allHospital14Subset3(),
                        h14s6 = allHospital14Subset6(), h14s9 = allHospital14Subset9(),
                        h14u3 = allHospital14UserSubset3(), a14 = allAmbulance14();
  if (statementKind == 10) {
    switch (engineKind) {
      case kPolyclinic: return paidBy == 2 ? &p10prog : &p10;
      case kHospital:
        if (paidBy == 2) return &h10prog;
        // Subset 6 is asked for before generalSubset so that it gets its own table even if that
        // test would accept it; the same order holds for kind 14.
        if (subset == 6) return &h10s6;
        if (generalSubset(subset)) return &h10;
        if (subset == 2 || subset == 7) return &h10ht;
        if (subset == 3) return &h10s3;
        if (subset == 9) return &h10s9;
        return nullptr;
      case kAmbulance: return &a10;
      default: return nullptr;
    }
  }
  if (statementKind != 14) return nullptr;
  switch (engineKind) {
    case kPolyclinic: return userSubset == 3 ? &p14u3 : &p14;
    case kHospital:
      // The user subset outranks the engine subset, so with value 3 all hospital rows go through
      // this one table.
      if (userSubset == 3) return &h14u3;
      if (subset == 6) return &h14s6;
      if (generalSubset(subset)) return &h14;
      if (subset == 2 || subset == 7) return &h14ht;
      if (subset == 3) return &h14s3;
      if (subset == 9) return &h14s9;
      return nullptr;
    case kAmbulance: return &a14;
    default: return nullptr;
  }
}

void PFILLMASPOL(const StatementRow& s, StatementRow& t, const MapCall& call) {
  applyMap(polyclinicMap(call.channel, call.paidBy), s, t, call);
}

void PFILLMASSTAC(const StatementRow& s, StatementRow& t, const MapCall& call) {
  applyMap(hospitalMap(call.channel, call.paidBy), s, t, call);
}

void PFILLMASALL(const StatementRow& s, StatementRow& t, const MapCall& call) {
  // Without a table the target row is left as it was.
  if (const MapTable* m = allKindsMap(call.statementKind, call.engineKind, call.subset, call.userSubset, call.paidBy))
    applyMap(*m, s, t, call);
}

namespace {
struct Registrar {
  // The constructor of this static object sets the hooks during static initialisation, so no
  // explicit call is needed.
  Registrar() {
    statementHooks().PFILLMASPOL = PFILLMASPOL;
    statementHooks().PFILLMASSTAC = PFILLMASSTAC;
    statementHooks().PFILLMASALL = PFILLMASALL;
  }
} registrar;
}  // namespace

}  // namespace rp
