// startup/koefedit.hpp: the editors of the coefficients: the tariff-coefficient screen of an MO
// (work copy `TKOEFF`, one row per month and one field per column code) with its save, its copy of
// one month's coefficients to another and its report, and the territorial-coefficient screen.
//
// The screen entry points (`VIEWKOEFTAR`, `VIEWKOEF`) are declared in editors.hpp; this header
// gives the parts the screens are made of, which the tests drive directly.
#pragma once

#include <string>
#include <vector>

namespace su {

// The column codes kept in a working year.
std::vector<int> koefCodes(int year);
// Creates the work copy `TKOEFF` (alias "TKOEFF") and fills it for the MO: for each month and
// code the MO's `KFT` value, else MO 0's, else 1.
void loadTkoeff(int mo, const std::vector<int>& codes);
// Fills one month of the work copy again from `KFT`.
void loadTkoeffMonth(int mo, int month, const std::vector<int>& codes);
// The name of the work copy's field of a code ("KOEFF5").
std::string tkoeffField(int code);
// Writes the work copy into `KFT` (see the screen's save rule); the months whose rows another
// workstation held are named in a message.
void PSAVEKFT(int mo, const std::vector<int>& codes);
// After an edit of code `from`: the hidden twin `to` takes its value. → true.
bool FPOSTKOEFF(bool edit, int from, int to);
// The hidden twin of a column code from 2015 (0 when none).
int koefTwin(int code);
// Copies every `KFT` row of one month to another (the target month's rows replaced). False, with
// nothing changed, when a target row could not be locked.
bool copyKft(int fromYear, int fromMonth, int toYear, int toMonth);
// The key handler of the tariff-coefficient screen.
void EDITTKOEF(int key, int mo, const std::vector<int>& codes);
// The coefficient report of a month of the working year (form 16).
void koefReport(int month);

}  // namespace su
