// reports/stmtmaps.hpp: the layout maps of the consolidated statement: how one engine row is added
// into one row of the printed layout (polyclinic, hospital general subsets) and how a consolidated
// polyclinic, hospital or ambulance row is added into the layouts of the statements of all care
// (kinds 10 and 14).
//
// Every map is a table of rules {target cell, source expression, month range, condition}; a map
// only adds (+=), so several engine rows, channels and months accumulate into one target row.
// Target and source cells are plain cell numbers, or the k-th extension cell of the target
// (t[b+k], b = n + 5 of the target), of the source (s[b+k], b = n + 5 of the source) or the k-th
// cell behind the target width (t[w+k], w = n of the target), so a rule never depends on the
// width a layout happens to have.
#pragma once

#include <vector>

#include "reports/stmtengine.hpp"

namespace rp {

enum class MapBase { Cell, TargetExt, SourceExt, TargetWidth };
struct MapCell {
  MapBase base = MapBase::Cell;
  int k = 0;
};
struct MapTerm {
  MapCell cell;
  double sign = 1;
};
// A signed sum of source cells.
struct MapSource {
  std::vector<MapTerm> terms;
};
// Conditions a rule may carry beyond its month range.
enum class MapWhen {
  Always,
  Kopecks55,         // the source's [55] rounded to kopecks is positive
  AttachMode1,       // attach mode 1
  OtherAttach,       // attach mode other than 1
  OtherAttachPart1,  // attach mode other than 1, part 1
};
struct MapRule {
  MapCell target;
  MapSource source;
  int from = 0, to = 999912;  // YYYYMM, both inclusive
  MapWhen when = MapWhen::Always;
};
using MapTable = std::vector<MapRule>;

// The cell a rule names in a row of data width `n` (t or s as the base says).
int mapCellIndex(const MapCell& c, int targetN, int sourceN);
// Adds the rules of `table` that hold for the call into `t`.
void applyMap(const MapTable& table, const StatementRow& s, StatementRow& t, const MapCall& call);

// The rule tables (channel: 1 main, 2 programme, 3 single channel).
const MapTable& polyclinicMap(int channel, int paidBy);
const MapTable& hospitalMap(int channel, int paidBy);
// The all-care table of a statement kind (10 or 14) for one engine kind and subset; null when
// the source adds nothing there.
const MapTable* allKindsMap(int statementKind, int engineKind, int subset, int userSubset, int paidBy);

// The three maps as the consolidated statement calls them (registered as its hooks).
void PFILLMASPOL(const StatementRow& s, StatementRow& t, const MapCall& call);
void PFILLMASSTAC(const StatementRow& s, StatementRow& t, const MapCall& call);
void PFILLMASALL(const StatementRow& s, StatementRow& t, const MapCall& call);

}  // namespace rp
