// startup/editors.cpp: entry points of the monthly editors. Until the editors land each shows
// that the mode is not available in this version.
#include "startup/editors.hpp"

#include "framework/msgbox.hpp"
#include "platform/text/literal.hpp"

namespace su {

using namespace plat::text::literals;

namespace {
void notAvailable() { fw::PMSG("Сообщение|Режим в этой версии программы еще не выполняется"_cp); }
}  // namespace

void planMenu() { notAvailable(); }
void modernisationMenu() { notAvailable(); }

}  // namespace su
