// startup/lpubrowse.hpp: the territory, district and MO browses of the working year and the level
// texts of an MO.
//
// All three browses show rows of `LPU` on its order 2 (parent code in 4 + upper-cased name): the
// territory browse the rows without a parent, the district and MO browses the children of the row
// opened. Their key bars and keys depend on the working year (`territoryKeyBar` ...); report keys
// open the report dialogs, editor keys the editors of the coefficients, plans and sums, Enter on
// an MO its register screen. Letters search incrementally (5 letters) by the parent code and the
// typed name; F7 (after 2012) finds an MO by its code. Every key restores the `LPU` row it started
// from unless it moves the browse on purpose.
#pragma once

#include <memory>
#include <string>

#include "framework/browse.hpp"

namespace su {

// Key bars by working year.
std::string territoryKeyBar(int year);
std::string districtKeyBar(int year);
std::string moKeyBar(int year);

// Runs the territory browse of the working year (`LPU` is left on order 2).
void territoryBrowse();
// The district browse of territory `code` (titled `title`).
void districtBrowse(int code, const std::string& title);
// The MO browse of the children of `code`, starting on the row whose upper-cased name is
// `startName` (empty: the first row).
void moBrowse(int code, const std::string& title, const std::string& startName = {});

// Key handlers of the territory and district browses and of the MO browse; event handler of the
// MO browse.
void SELLPU(int key, fw::TableRecord& table);
void VEDLPU(int key, fw::TableRecord& table);
void MYEVSELLPU(int event, fw::TableRecord& table);
// Whether the current `LPU` row leads to districts: false only when exactly one level of
// children lies below it.
bool ISRECURS();
// Opens the current `LPU` row as Enter does (district or MO browse); the MO browse starts on
// `startName`.
void openLpuRow(const std::string& startName = {});

// The result of a search by code: the message shown (empty when the MO was found), the row to
// open and the row to come back to.
struct MoByCode {
  std::string message;
  int open = 0;         // the parent row to open (0: none)
  int returnTo = 0;     // the row the browse goes back to (0: stay)
  std::string startName;
};
// The rules of "find an MO by code" for a browse of children of `parent` (0: the territory
// browse) and whether it is the MO browse.
MoByCode findMoByCode(const std::string& typed, int parent, bool moBrowse);
// The form "Поиск МО по коду": the typed code, or "" on Esc.
std::string askMoCode();

// The level of care of the current row of `alias` ("  I", " II", "III", " IV"; " ?? " otherwise;
// 5 and 6 for departmental MOs of `VED` rows from the switch month `CBEG15K`).
std::string SAYCAT(const std::string& alias = "LPU");
// "I" to "VI" for 1 to 6, else "".
std::string SAYCAT2(int level);
// Edits `LPU` `CATEGORY` of the current row with a drop-down, under a record lock and with the
// operator's right to edit `LPU`; → whether it changed.
bool EDITCAT();
// Three tones (400, 800, 400 Hz); returns the value.
plat::Value USERERR(const plat::Value& value);

}  // namespace su
