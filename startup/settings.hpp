// startup/settings.hpp: the settings table SETUP, its local copy and the data-side table; the
// directory resolution and the data-version stamp.
//
// The program's settings table is "DAT\SETUP.DBF" under the program directory. The same structure
// serves three copies: the program's table; the local settings copy (the program's table itself,
// except when the data lie in the program's own "DAT" directory on a drive other than C: or D:,
// then "C:\RGS2004\SETUP.DBF", copied from the program's table when missing); and the data
// directory's own "SETUP.DBF" (the program's table when the data lie in the program's "DAT").
//
// `FFULLPATH` turns a stored directory value into a directory ending with "\" and creates it (one
// level; failures are not reported). `CHECKVER` raises the stored data version to the program's
// `kDataVersion` where it is lower (compared as text), under a whole-table lock, so a second
// workstation finds it already raised.
//
// Fields are read by name; a field the table does not have reads as empty, so an older settings
// table without, for example, `EXPERTIZ` still starts.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"

namespace su {

// The program's data version, shown on the title row.
inline constexpr std::string_view kDataVersion = "25.05";
// Work-area alias of whichever settings table is open.
inline constexpr std::string_view kSetupAlias = "SETUP";

// The program's settings table: program directory + "DAT\SETUP.DBF".
std::string programSetupPath();

// The directory of a stored value (see above): "" gives the program directory; "\DATA\" the
// directory DATA under it; "E:\DATA" stays as it is; the result ends with "\".
std::string FFULLPATH(std::string_view value);

// True when the data lie elsewhere than the program's own "DAT" directory (upper-cased exact
// comparison of program directory + "DAT\" with CPATHDAT).
bool dataElsewhere();
// The local settings copy for this run (see above), DOS path of the table. When it is the table in
// "C:\RGS2004", the directory is created and the program's table copied there when it is missing.
std::string localSetupPath(bool elsewhere);

// Raises the stamp (steps above). With the data elsewhere the program's settings table, open under
// `kSetupAlias`, is closed, the data-side table is opened shared and stamped, closed, and the
// program's table is reopened for exclusive use and stamped. Returns `value` unchanged. When a
// table cannot be opened, shows the shared-access message and returns with `ok` set false (the
// start then ends); `ok` is true otherwise.
plat::Value CHECKVER(bool elsewhere, const plat::Value& value, bool* ok = nullptr);

// Field helpers tolerant of older structures: the text (trimmed on the right), the number, the
// logical of a field by name, empty/0/false when the table has no such field.
std::string fieldText(plat::db::WorkArea& area, std::string_view name);
double fieldNumber(plat::db::WorkArea& area, std::string_view name);
bool fieldLogical(plat::db::WorkArea& area, std::string_view name);

// Opens a table shared under an alias in the run's workspace, retrying a sharing conflict ten
// times a tenth of a second apart; false when it cannot be opened (nothing is shown).
bool openShared(std::string_view alias, const std::string& dosPath);
bool openExclusive(std::string_view alias, const std::string& dosPath);

// "Сообщение|Невозможен коллективный доступ к файлу|" + file.
void sharedAccessMessage(const std::string& file);

}  // namespace su
