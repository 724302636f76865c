// reports/values.hpp: the values of the report dialog, their saved row in `REPORT`, and the
// table that maps each value to its field.
//
// Every report starts from one dialog whose values (`DialogValues`) the operator's row of
// `REPORT` keeps per mode and working year. One table (`valueFields`) names, for each value, its
// field, its default in a year and the years in which a saved value is taken: loading, saving and
// the dispatcher all go through it, so they cannot drift apart.
//
// Promises:
//   - `loadValues` gives the defaults for a missing row; a saved value outside the years its field
//     is kept in gives the default; the out-of-town values are read only while out-of-town
//     registers are offered (`LEXTMAIN`); a saved value that is not among the texts its field
//     offers opens on the default (a paraclinic purpose no longer offered: the first purpose);
//   - `saveValues` appends the operator's row when it is missing, then writes every value under
//     the row's lock, the out-of-town values only with `LEXTMAIN`; a row another workstation holds
//     is left unwritten and nothing is said;
//   - the `REPORT` key is the operator code in 3, the mode in 2 and the year in 4.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rp {

// The dialog values, in the order the dispatcher receives them (mode first), and the two months.
struct DialogValues {
  int mode = 0;
  int kvart = 0;       // period: 0 free months, 1 to 4 a quarter
  int typ = 0;         // scope: 0 the current row, 1 every row of the browse level, 2 all territories
  int vid = 1;         // kind of care
  int vidoth = 1;      // source
  int vidfin = 1;      // financing: 1 insured, 2 non-insured, 3 all
  int vidpop = 3;      // population: 1 working, 2 non-working, 3 all
  int feld = 0;        // network or doctor filter
  int vidved = 1;      // register kind (kept, no field)
  int vidext = 0;      // out-of-town register
  int vidrazr = 1;     // breakdown
  int vidreg = 0;      // other regions
  int vidkoef = 0;     // index coefficient
  int vidlpu = 2;      // referring MO kind
  int vidpar = 0;      // paraclinic purpose number
  int vidatt = 1;      // attachment
  int vidfmba = 0;     // tariffs for the agency's MOs
  int vidcateg = 0;    // level of care
  int vidlongR = 0;    // reanimation stay
  int profil = 0;      // grouping of form 4
  bool doplnoiden = true;
  bool alldogsmo = false;
  int vidtar = 1;      // paid by
  int tarmes = 3;      // MES tariff
  bool viewspec = false;
  int vidmz = 2;       // volumes
  int vidmo = 0;       // fund-holders (−1: no condition)
  int vidpf = 0;       // capitation
  int vidstac = 0;     // subset of care
  // The months of the period (`NBEG`, `NEND`; saved as `BEG`, `END`).
  int nbeg = 0;
  int nend = 0;
};

// One value and its `REPORT` field.
struct ValueField {
  std::string_view field;
  std::variant<int DialogValues::*, bool DialogValues::*> member;
  // The default in a working year.
  double (*deflt)(int year);
  // The years in which a saved value is taken (outside them the default holds).
  bool (*kept)(int year);
  // Read and written only while out-of-town registers are offered.
  bool outOfTown = false;
};
// The values in the order `saveValues` writes them (`BEG` and `END` first; `MODE` is the key).
const std::vector<ValueField>& valueFields();

// The defaults of a mode and year (every field's default, the first paraclinic purpose).
DialogValues defaultValues(int mode, int year);
// The `REPORT` key of the current operator, a mode and a year.
std::string reportKey(int mode, int year);
// The operator's saved values of the mode in the working year (see the promises).
DialogValues loadValues(int mode, int year);
// Writes the values back (see the promises).
void saveValues(const DialogValues& v, int year);

// The purpose numbers the paraclinic list offers (`APARPURPOSE`), in its order.
std::vector<int> paraclinicPurposes();

}  // namespace rp
