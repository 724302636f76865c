// checks/onco.hpp: the malignancy test of a record's main diagnosis that the oncology checks, the
// chain of hospital beds and the case split share, the oncology-services text of a record, the
// built-in table of test and drug rules, and the checks of the oncology case blocks: the
// suspicion flag `DS_ONK`, the case block `ONK_SL` with its tests `B_DIAG` and contraindications
// `B_PROT`, the referrals `NAPR` and the consilia `CONS`.
//
// What these checks publish for the later ones lives in the per-record context: the services
// text `CONK_USL`, the reason of the case `CDS1_T`, the valid test blocks `AB_DIAG` (rows {code,
// type, result}, texts as written) and the rule table `ATESTREGNUM` with its two flags (rows laid
// out as `TestRule` below). Checks report through the record's outputs only; a bad tag gets its
// code, never a run-time error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checks/harness.hpp"
#include "platform/core/value.hpp"

namespace chk {

// True when the diagnosis begins with "C" or "D0", or its first three characters lie from "D45"
// to "D47" inclusive.
bool dsOnko(std::string_view diagnosis);

// The oncology-services text of the current record, also kept in `CONK_USL`: from receive month
// 202501 the companion row (`XSRC`) of the record's `GUID1` gives `ONK_USL` followed by
// `ONK_USL1` to `ONK_USL6` up to the first empty one, each right-trimmed ("" without a row);
// before, the work copy's `ONK_USL`, `ONK_USL1`, `ONK_USL2` the same way.
std::string UNONK_USL(CheckEnv& e);

// One row of the test and drug rules. As a Value row of `ATESTREGNUM`:
// {code, {diagnoses}, test code, test type, result, {drugs}, test flag, drug flag, detail, list}.
struct TestRule {
  std::string code;
  std::vector<std::string> diagnoses;
  std::string testCode, testType, result;
  std::vector<std::string> drugs;
  bool testFlag = false, drugFlag = false;
  std::string detail;    // the test block that set the test flag (the table of 202402-202405)
  std::string listText;  // "{drug,drug}" (the table of 202402-202405)
};
// The rules of the period month `cym2` (none before 202402).
std::vector<TestRule> testRules(std::string_view cym2);
plat::Value toValue(const TestRule& r);
TestRule ruleOf(const plat::Value& row);
// True when the right-trimmed diagnosis begins with one of the rule's diagnoses.
bool ruleMatches(const TestRule& r, std::string_view diagnosis);

void PCHDS_ONK(CheckEnv& e);
void PCHONK_SL(CheckEnv& e, std::string_view month);
void PCHB_DIAG(CheckEnv& e, std::string_view text);
void PCHB_PROT(CheckEnv& e, std::string_view text, std::string_view month);
void PCHNAPR(CheckEnv& e, std::string_view month);
void PCHCONS(CheckEnv& e, std::string_view month);

}  // namespace chk
