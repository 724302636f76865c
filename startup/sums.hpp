// startup/sums.hpp: the sums to withhold that the insurers report per MO, month, kind and type of
// care (`SUMSMO`; `SUMSMOM` of the modernisation programme in 2011 and 2012): their browses and
// row forms with the emptiness and duplicate rules, the completion flag, and the comparison with
// the actual withholding that the external exporter reports.
//
// The exporter ("ora2dbf.exe" of the installation's program map) is run from an argument vector
// {exporter, settings file, query, "hide"} in the program directory; every query value is checked
// to hold only digits and blanks before anything runs. Its result table "ORA2DBF.DBF" in the
// program directory is shared by every workstation, so the run, the read and the delete happen
// under an exclusive lock of the lock file "ORA2DBF.LCK" there, and any old result is deleted
// before the run: a stale or foreign result never reaches `S_FACT`. The settings files are only
// tested for existence. The protocols are written in the operator's temporary directory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/value.hpp"

namespace su {

// The financial flows (`AFIN_FLOW`): code and text.
struct FinFlow {
  int code;
  std::string text;
};
const std::vector<FinFlow>& AFIN_FLOW();
// The flow text of a code ("" for 0 or an unknown code).
std::string finFlowText(int code);
// The flows offered for a kind in a year.
std::vector<FinFlow> finFlowsOffered(int year, int kind);

// Names of a kind and type of care.
std::string FNAMEMP(int kind, int type);
// The text paired with `key` in `pairs`; the key as text when missing.
std::string FSEEKMAS(const std::vector<std::pair<int, std::string>>& pairs, int key);

// The `SUMSMO` browse of the current `LPU` row for a month, kind and type of care.
void viewSums(int month, int kind, int type);
// The `SUMSMOM` browse (2011, 2012) of the current `LPU` row for a month and kind.
void viewSumsM(int month, int kind);

// The key handler of the sums browses (alias "SUMSMO" or "SUMSMOM").
void EDITSUMSMO(int key, int month, int kind, int type, const std::string& alias, bool edit);
// Adds a row (F2); the new row is then edited as with F4.
bool addSumsRow(const std::string& alias, int month, int kind, int type);
// Edits the current row in its form (F4); `added` after F2.
void editSumsRow(const std::string& alias, bool added);
// Runs `edit` over the current row under its lock, then applies the emptiness and duplicate rules
// (the form's part of F4, also for tests). Only a row with data that no other workstation holds
// makes the edited row a duplicate; an empty row of the same key that nobody holds (left by a run
// that died with its add form open) is deleted instead.
void finishSumsEdit(const std::string& alias, bool added, const std::vector<plat::Value>& saved);
// F5: sets `PR_FINISH` on every row of the current row's year, insurer, month, kind, type and
// population, after the question.
void finishSumsEntry();

// Compares the current `SUMSMO` row's `MEE` with the actual withholding (the caller holds the
// row's lock).
void PCMPFACT();
// The disagreement protocol of the current row's paying insurer and month.
void PFACT4SMO();

// The exporter's query check: every value only digits and blanks.
bool exporterQueryValid(const std::vector<std::pair<std::string, std::string>>& pairs);
// The exchange directory of the insurers (setting [exporter] exchange, default "X:\FACT\").
std::string exchangeDir();

}  // namespace su
