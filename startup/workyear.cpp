// startup/workyear.cpp: the year menu, the place and purpose lists of the working year and the
// year loop.
#include "startup/workyear.hpp"

#include <algorithm>

#include "framework/desktop.hpp"
#include "framework/help.hpp"
#include "framework/menu.hpp"
#include "framework/msgbox.hpp"
#include "platform/core/clock.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/fs/files.hpp"
#include "platform/text/cp866.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "platform/text/strtool.hpp"
#include "startup/globals.hpp"
#include "startup/yearutil.hpp"
#include "startup/lpubrowse.hpp"
#include "startup/mainproc.hpp"
#include "startup/reftables.hpp"
#include "startup/registers.hpp"

namespace su {

using namespace plat::text::literals;
namespace db = plat::db;
using namespace yearutil;
using plat::Value;

namespace {


// Builds a four-slot array: caption, number, true and an empty value. The sort at the end of
// buildPlaceLists reads slot 0, so the caption must stay first and be text.
Value menuItem(std::string text, int number) {
  return Value::array({Value(std::move(text)), Value(number), Value(true), Value()});
}

// The kind group of a place (1 polyclinic, 2 hospital, 3 paraclinic, 4 ambulance) by `FUNICUM`.
int kindGroup(int funicum) {
  switch (funicum) {
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    // Any other code, 0 included, falls into group 1, so the result stays within 1 to 4 and
    // buildPlaceLists can subtract 1 and index its four groups without a range check.
    default: return 1;
  }
}

}  // namespace

YearMenu yearMenuItems() {
  YearMenu m;
  std::vector<std::string> years;
  if (auto list = plat::fs::listDir(CPATHDAT, "ved????.dbf")) {
    std::vector<std::string> names;
    for (const plat::fs::DirEntry& e : *list)
      if (!e.isDir) names.push_back(plat::text::lower(e.name));
    // Names are lower-cased first so that letter case can't affect the order; with the same prefix
    // and four digits, text order is year order, and years.back() below is the latest year.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      // Takes the four characters after "ved": "ved2024.dbf" gives "2024", while "vedcopy.dbf"
      // gives "copy" and is dropped by the digit test.
      const std::string y = n.substr(3, 4);
      if (std::all_of(y.begin(), y.end(), [](char c) { return c >= '0' && c <= '9'; }))
        years.push_back(y);
    }
  }
  const int current = plat::clock().today().year();
  for (size_t i = 0; i < years.size(); ++i) {
    m.items.push_back(years[i] + S(" год"_cp));
    if (int(plat::parseNumber(years[i])) == current) m.preselected = int(i) + 1;
  }
  // With files for 2023 and 2024 the extra item is 2025, whatever today's date is. A failed
  // directory listing counts as no files and offers the current year alone.
  const int next = years.empty() ? current : int(plat::parseNumber(years.back())) + 1;
  m.items.push_back(std::to_string(next) + S(" год"_cp));
  return m;
}

std::string MENUYEAR() {
  const YearMenu m = yearMenuItems();
  std::vector<fw::MenuItem> items;
  for (size_t i = 0; i < m.items.size(); ++i)
    items.push_back(fw::MenuItem::value(m.items[i], int(i) + 1, true, Value("Step1")));
  const auto status = fw::PSTAT(S("Выберите год кл. ~ENTER~"_cp));
  int choice = 0;
  {
    fw::HelpContext help(Value("Step1"));
    choice = fw::PMENU(std::nullopt, std::nullopt, items, m.preselected, 2, 5);
  }
  fw::PRESTSTAT(status);
  if (choice <= 0) return "";
  // The choice is 1-based, hence the minus 1. Each caption starts with its year, so "2024 год" is
  // cut to "2024".
  return m.items[size_t(choice - 1)].substr(0, 4);
}

void buildPlaceLists(int year) {
  // These lists outlive the call and are refilled on each pass of the year loop; without clearing,
  // entries of the year chosen before would remain.
  APLACE.clear();
  APARPURPOSE.clear();
  std::vector<std::vector<Value>> groups(4);
  db::Workspace& ws = workspace();
  if (db::WorkArea* plac = ws.find("PLAC")) {
    db::PositionGuard keep(*plac);
    if (plac->orderCount() >= 1) plac->setOrder(1);
    for (plac->goTop(); !plac->eof(); plac->skip()) {
      if (!placeValidInYear(*plac, year)) continue;
      const int place = int(plac->get("PLACE").number());
      // Places 8, 11 and 12 are left out of APLACE only; they still join their group below and so
      // reach APLACE1.
      if (place != 8 && place != 11 && place != 12)
        APLACE.push_back(menuItem(plat::rtrim(plac->get("COMMENT").text()), place));
      groups[size_t(kindGroup(int(plac->get("FUNICUM").number())) - 1)].push_back(
          Value::array({Value(place), Value("")}));
    }
  }
  db::WorkArea* purp = ws.find("PURP");
  for (std::vector<Value>& group : groups) {
    for (Value& element : group) {
      const int place = int(element.items()[0].number());
      std::string purposes;
      if (purp && purp->orderCount() >= 1) {
        db::PositionGuard keep(*purp);
        purp->setOrder(1);
        // The key is the place right-aligned in two characters, so place 1 is sought as " 1".
        const std::string key = str(place, 2);
        for (bool ok = purp->seekKey(key); ok && !purp->eof(); purp->skip()) {
          // The seek lands on the first row of the place, and a row of another place ends the run.
          // A row not valid in the year is only passed over, since valid ones may follow.
          if (int(purp->get("PLACE").number()) != place) break;
          if (!placeValidInYear(*purp, year)) continue;
          const std::string code = purp->get("PURPOSE").text();
          // Place 10 gets trimmed codes joined by commas, as in "18,29", and is the one place
          // whose rows feed APARPURPOSE. Other places get codes padded to two characters with no
          // separator, so "1" and "2" become "1 2 ".
          if (place == 10) {
            if (!purposes.empty()) purposes += ",";
            purposes += plat::alltrim(code);
            std::string text = plat::alltrim(purp->get("COMMENT").text());
            if (plat::alltrim(code) == "29") text += S(" (ПЭТ/ОФЭКТ)"_cp);
            if (plat::alltrim(code) == "31")
              text = S("Тестирование на наличие респираторных инфекций, включая вирус гриппа"_cp);
            APARPURPOSE.push_back(menuItem(text, int(plat::parseNumber(code))));
          } else {
            purposes += plat::padr(code, 2);
          }
        }
      }
      element.items()[1] = Value(purposes);
    }
  }
  APLACE1.clear();
  // Empty groups are added too, so APLACE1 has four entries and a group's position still tells its
  // kind.
  for (std::vector<Value>& g : groups) APLACE1.push_back(Value::array(std::move(g)));
  // Added before the sort so that it takes its alphabetical place, and offered even when PURP gave
  // no rows.
  if (year >= 2020) APARPURPOSE.push_back(menuItem(S("Определение РНК COVID-19"_cp), kCovidPurpose));
  std::stable_sort(APARPURPOSE.begin(), APARPURPOSE.end(), [](const Value& a, const Value& b) {
    return plat::text::upper(a.items()[0].text()) < plat::text::upper(b.items()[0].text());
  });
}

int runWorkingYears() {
  for (;;) {
    CFILEYEAR = MENUYEAR();
    if (CFILEYEAR.empty()) return kRunOk;
    CSETYEAR = CFILEYEAR;
    LEXTMAIN = false;
    buildPlaceLists(int(plat::parseNumber(CFILEYEAR)));
    // A failure here ends the whole run with kRunFailed; it does not return to the year menu.
    if (!openYearRegisters()) return kRunFailed;
    // The rebuild mode makes the registers of the first year chosen only.
    if (plat::text::upper(plat::alltrim(CREINDEX)) == "R") CREINDEX.clear();
    {
      fw::HelpContext help(Value("Step2"));
      territoryBrowse();
    }
    fw::HLPPUSH(Value("Step7"));
    const int answer = fw::PMSG(S("Запрос|Подтвердите выход из программы ?"_cp), S("~Нет|~Да "_cp), 2, 1);
    if (answer == 2) return kRunOk;
    fw::HLPPOP();
    // Closes this year's registers before the next pass can open those of another year.
    closeYearRegisters();
    if (fw::noKeyWaits()) return kRunOk;
  }
}

}  // namespace su
