// startup/registers.hpp: the year registers `VED` (visits, bed-days, calls) and `PAR`
// (paraclinic), and the out-of-town register of years before 2021.
//
// A register is "ved"/"par"/"ext" + year in `CPATHDAT` with index files 1 to 4 ("ved20251.ntx" to
// "ved20254.ntx"); it is made from the program's copy of the dictionary (entries VED, PAR, EXT)
// when the table or its first index is missing or the rebuild mode "R" is still set, opened shared
// on order 1 with the year's relations, and a failed shared open shows the shared-access message
// with the register's directory and stem; the program then ends. One function opens a register
// with its relations: the choice of year, `POPENVED` and `POPENEXT` all use it.
//
// Relations (the related table on the order named): `VED` to `DOC` (order 1) by the speciality, to
// `PURP` (order 1) by place and purpose, to `TAR` (order 2) by the year's tariff key; `PAR` from
// 2020 to `DOC` and `TAR`, before 2020 to `RSRCH` (order 1) and `PTAR` (order 2).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace su {

inline constexpr int kRegisterIndexes = 4;

// Relation keys evaluated on a register row.
inline constexpr std::string_view kVedDocKey = "STR(NPPDOCTOR)";
inline constexpr std::string_view kVedPurposeKey = "STR(PLACE)+PURPOSE";
inline constexpr std::string_view kVedTariffKey2020 =
    "STR(NPPDOCTOR)+\"0000\"+STR(PLACE)+PURPOSE+STR(OBR_VIS)+STR(CNT_VIS,2)+DTOS(DATE_TAR)";
inline constexpr std::string_view kVedTariffKeyBefore2020 =
    "STR(NPPDOCTOR)+STR(MUT_FD)+STR(LONG_R)+STR(TYPE_R)+STR(CATEGORY)+STR(PLACE)+PURPOSE+"
    "\"0 0\"+DTOS(DATE_TAR)";
inline constexpr std::string_view kParDocKey = "STR(NPPDOCTOR)";
inline constexpr std::string_view kParTariffKey2020 =
    "STR(NPPDOCTOR)+\"000010\"+PURPOSE+\"0 0\"+DTOS(DATE_TAR)";
inline constexpr std::string_view kParResearchKey = "RSRCH_ID";
inline constexpr std::string_view kParTariffKeyBefore2020 =
    "RSRCH_ID+STR(COND_ID)+STR(TYPED)+STR(CATEGORY)+PURPOSE+STR(MUT_FD)+DTOS(DATE_TAR)";

// "ved" + year (kind "ved", "par" or "ext", any case, is lower-cased), the path without extension
// in `CPATHDAT`, and the path of index file n.
std::string registerStem(std::string_view kind, const std::string& year);
std::string registerPath(std::string_view kind, const std::string& year);
std::string registerIndexPath(std::string_view kind, const std::string& year, int n);

// Whether the register must be made before it is opened: the table or index file 1 is missing, or
// the mode word is still "R".
bool registerNeedsMaking(std::string_view kind, const std::string& year);

// Sets the relations of the working year on the open register of `alias` (kind "VED", "PAR" or
// "EXT"; the out-of-town register relates as `VED` does).
void setRegisterRelations(std::string_view alias, std::string_view kind, int year);

// Opens the register `kind` of the working year `CFILEYEAR` shared under `alias` with its index
// files, order 1 at the first row and its relations; with `makeWhenMissing` it is made first when
// `registerNeedsMaking`. False after the shared-access message.
bool openRegister(std::string_view kind, std::string_view alias, bool makeWhenMissing);

// Opens `VED` and `PAR` of the working year and, before 2021, makes the out-of-town register when
// missing and closes it again. False when the program must end (the message was shown).
bool openYearRegisters();
// Closes `VED` and `PAR`.
void closeYearRegisters();
// Reopens the working year's visit register as `VED` with its relations; the selected work area
// stays selected. A failed open ends the program.
void POPENVED();
// Puts the working year's out-of-town register under the alias `VED` the same way.
void POPENEXT();

// Called with the alias after each open of a year register, before it is used: the receive sets it
// so that a transfer a crash left unfinished is rolled back before anyone reads the register.
using RegisterOpenHook = std::function<void(std::string_view alias)>;
void setRegisterOpenHook(RegisterOpenHook hook);

}  // namespace su
