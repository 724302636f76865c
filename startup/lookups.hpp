// startup/lookups.hpp: names for the codes that screens and reports show (territories, MOs,
// settlements, researches, purposes, standards, high-tech care) and the data tests of the sums
// tables.
//
// Every look-up restores the order and record of each table it moves in and falls back to a text
// of the code itself when the row is missing.
#pragma once

#include <string>

namespace su {

// A name with its code ({text, code} results).
struct NamedCode {
  std::string name;
  int code = 0;
};

// Trimmed `LPU` `NAME` of the MO; the code in 4 when missing.
std::string SEEKLPU(int mo);
// The top territory of the MO (climbing `NPPPREV` to parent 0): its trimmed name; "" when none.
std::string SEEKTER(int mo);
// The same with its code ({"", 0} when none).
NamedCode SEEKTER(int mo, bool withCode);
// Top territory's name + ", " + the MO's name.
std::string SEEKTERLPU(int mo);
// `PURP` `COMMENT` of place + purpose; the purpose when missing.
std::string FSEEKPURP(int place, const std::string& purpose);

}  // namespace su
