// startup/editors.cpp: the plan menu and the modernisation sums menu of the MO browse.
#include "startup/editors.hpp"

#include "framework/menu.hpp"
#include "platform/text/literal.hpp"
#include "platform/text/numfmt.hpp"
#include "startup/editcommon.hpp"
#include "startup/globals.hpp"
#include "startup/plans.hpp"
#include "startup/sums.hpp"

namespace su {

using namespace plat::text::literals;
using S = std::string;

// Opens the two menus over the current browse row. The plan menu takes its items from
// `planMenuItems` for the working year in `CSETYEAR`, while a sums item first asks for a month and
// then opens `viewSumsM`.
void planMenu() {
  fw::PMENU(std::nullopt, std::nullopt, planMenuItems(int(plat::parseNumber(CSETYEAR))));
}

void modernisationMenu() {
  auto item = [](int kind) {
    // `kind` is captured by value, as the inner lambda is run after `item` has returned.
    return [kind] {
      const int month = monthMenu(previousMonth());
      if (month != 0) viewSumsM(month, kind);
    };
  };
  fw::PMENU(std::nullopt, std::nullopt,
            {fw::MenuItem::run(S("Пол-ка. Мес.суммы по СМО по Прог.модернизации(ВККМП, нецел.исп.ср-в)"_cp),
                               item(0)),
             fw::MenuItem::run(
                 S("Стац-р. Мес.суммы по СМО по Прог.модернизации(ВККМП,нецел.исп.ср-в,ФСС...)"_cp),
                 item(1))});
}

}  // namespace su
