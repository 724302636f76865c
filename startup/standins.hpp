// startup/standins.hpp: what the screens of the working year call in areas that later work fills:
// the receive of a register file (`LOADDATA`), the report on one MO (`SVODLPU`) and the report
// dialogs behind the report keys.
//
// `LOADDATA` goes through a hook so that the receive driver replaces it by installing its own
// function (`setLoadData`); until then the stand-in reads and writes nothing, says that the receive
// is not available and answers false. The report keys go through a hook in the same way: the report
// layer installs the report dialogs (`setReportDialog`); until then a key shows that the report is
// not produced in this version; the report on one MO of the register screens likewise
// (`setPerMoReport`).
#pragma once

#include <functional>
#include <string>

#include "platform/core/value.hpp"

namespace su {

// The receive of a register file: file (DOS path), mode (absent: nil), kind (1 own MO, 2 executor
// MOs), insurer code → whether the file was accepted.
using LoadDataFn =
    std::function<bool(const std::string& file, const plat::Value& mode, int kind, int insurer)>;
// Installs the receive; an empty function puts the stand-in back.
void setLoadData(LoadDataFn fn);
bool LOADDATA(const std::string& file, const plat::Value& mode = {}, int kind = 1, int insurer = 0);

// "Сообщение|Отчет в этой версии программы еще не формируется".
void reportNotAvailable();
// The report dialog of a report key: mode `n` (1 and 2 the average-cost items of F5, 4 and up the
// other keys).
using ReportDialogFn = std::function<void(int mode)>;
// Installs the report dialogs; an empty function puts the stand-in (the message above) back.
void setReportDialog(ReportDialogFn fn);
void reportDialog(int n);
// The report on the current MO of the register screen: the report layer installs it
// (`setPerMoReport`); until then the message above.
using PerMoReportFn = std::function<void()>;
// Installs the report on one MO; an empty function puts the stand-in back.
void setPerMoReport(PerMoReportFn fn);
void SVODLPU();

}  // namespace su
