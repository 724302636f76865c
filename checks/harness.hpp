// checks/harness.hpp: the check environment of a receive, the registry of the record steps and
// the record tail.
//
// The receive driver walks the work copy `SRC` record by record and calls, for each record, the
// fixed list of record steps (checks/order.hpp). Every check of every family sees one object,
// `CheckEnv`: the per-receive context (set once by the driver), the per-record context (reset
// before each record; a few members written by named checks), the current `SRC` record with
// get/put by field name (every put is recorded, so tests can assert the writes), access to the
// other records of the work copy and to `XSRC` that always puts the current record back, the
// run's workspace of reference tables, and the error writer (the three lists and the `MEK`
// rows). A check reports only through the record's outputs: `AERR`, `CERREDIT`, `CERRVARNING`
// (recvcore/state.hpp; the environment holds those and no second set).
//
// Families register their checks by name from their own source file:
//
//   RVMO_CHECK_FAMILY(person)                       // once per file: keeps the file linked
//   RVMO_REGISTER_CHECK(PCHVNOV_D, [](chk::CheckEnv& e, const chk::Args&) {
//     PCHVNOV_D(e); return plat::Value(); });
//
// and name the family in their CMake fragment: rvmo_check_family(checks person) (a family of
// payment/ also links the harness there: target_link_libraries(payment PUBLIC checks) and
// rvmo_check_family(payment tariffs)). Arguments arrive in `Args` in the order the step list
// gives them; a check that answers something (FCHCOD_SMO's insurer code, _CHECKCDOC's verdict)
// returns it as a Value. The order file
// calls every step by its name; a name nobody registered is "not built": the call does nothing
// and answers nil (a pass: 0), and the name shows in `notBuiltChecks()`. A driver rule that
// needs the answer of something not built is skipped and notes its name with `skipNotBuilt`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.hpp"
#include "platform/db/workarea.hpp"
#include "platform/db/workspace.hpp"
#include "platform/text/date.hpp"
#include "recvcore/errtable.hpp"
#include "recvcore/state.hpp"
#include "startup/insurers.hpp"

namespace chk {

using rc::ErrEntry;
using Args = std::vector<plat::Value>;

// ---- per-receive context ------------------------------------------------------------------------

struct ReceiveContext {
  int NVID = 1;                     // 1 polyclinic, 2 hospital, 3 paraclinic, 4 ambulance
  bool LMTR = false;                // inter-territorial road
  bool LAUTO = false;               // batch run
  std::string CYEARMONTH;           // receive month YYYYMM
  std::optional<std::string> mode;  // receive mode: none interactive, "0", "1", "5", other
  int fileKind = 1;                 // 1 the MO's own records, 2 records of executors (ATTACH = MO)
  int insurer = 0;                  // kind 2: the insurer chosen for the file
  int mo = 0;                       // the file's MO code (LPU->COD_LPU)
  std::string moName;               // its name, right-trimmed
  bool LMASTER = false;             // the MO is a fund-holder in the receive month
  bool LFILE_MO = false;            // an MO exchange file
  bool LFILE_KORR = false;          // a correction file
  std::string CFLD_SANK = "SANK";   // sanction field name ("SANK2" in mode "1" with Sank2)
  std::string CFLD_S_TIP = "S_TIP";
  std::string CREDSTR = "\r\n        ";
  plat::Value ACATEGORY;            // kind 1: {rule month, level rows} per rule month
  plat::Value AKOEFF;               // kind 1: coefficient set per rule month
  plat::Value periods;              // the period table (PeriodRow arrays)
  bool tlicOpen = false;            // TLIC open (kind 1)
  bool LPF_SP = false;              // ambulance: a per-capita tariff
  int moAgeGroup = 0;               // 0 adult, 1 child, 2 both
  std::vector<std::string> AFLDPACIENT;
  plat::Value ANUM_ACT1, ADATE_ACT1;  // first acts of the file
  plat::Date firstDay, lastDay;       // of the receive month
  plat::Date today;                   // injected clock date
  plat::Date finEnd;                  // the MO's end of financing (empty: none)
  std::string workingYear;            // CSETYEAR
  int workingMonth = 0;               // NSETMONTH
  int homeRegion = 0;                 // home region code

  bool interactive() const { return !mode.has_value(); }
  bool modeIs(std::string_view m) const { return mode && *mode == m; }
};

// What the record tail, the passes and the sums pass count over a receive.
struct ReceiveTotals {
  long NOK = 0, NBRAK = 0, NOBR = 0, NKOLEDIT = 0;
  long foreign = 0;      // records that do not belong to the file
  long dispensary = 0;   // records with DISP_TYP not 0
  long ADELETED[3] = {0, 0, 0}, ABRAKDELETED[3] = {0, 0, 0};
  long AFIX_NAT[4] = {0, 0, 0, 0}, ABRAKFIX_NAT[4] = {0, 0, 0, 0};
  bool LERRDELETED = false;
  plat::Value licenceFindings = plat::Value::array();  // filled by CHLICENZ
  int lastExecutorMo = -1;                             // kind 2: last COD_LPU seen for its levels
  plat::Value lastExecutorLevels;
  su::FinanceCache AFINANS;  // financing contracts found during this receive
  // Hospital stays of this receive: the additional-payment beds found, the stay counter and
  // whether the stay's first bed is a newborn bed (payment/stays.hpp).
  plat::Value ABED_DOP = plat::Value::array();
  long NID_GOSPIT = 0;
  bool LNOVSTAC = false;
};

// ---- per-record context -------------------------------------------------------------------------

struct RecordContext {
  // parameter texts
  std::string CPARAM_EX, CPARAM_EXHMP, CPARAM_EXMKB;
  // dates and months
  plat::Date DDATE_END, DDATE_END0, DVISIT_NXT;
  std::string caseMonth;     // YYYYMM of the look-up date (after a rule month); "month" of checks
  std::string CYM2;          // month the period check used
  bool periodValid = false;  // the case month is one of the period table's months
  int periodKind = 0;        // FPR_NOV: 0 late, 1 correction, 2 / 3 resubmissions
  // record set-up
  std::string purpose = "##";  // purpose of the checks ("Д " read as "Л ")
  bool placeValid = true;
  std::string brigadeName;
  std::string qualification = " ";  // "Ф", "В" or blank
  int ONCO_DRUG = 0;
  std::string CKSG_NUM2;
  bool LMASTER_FROM = false;
  bool foreign = false;             // the record does not belong to the file
  std::string header;               // the record's protocol header (first line in every list)
  plat::Value smo;                  // insurer code from FCHCOD_SMO (number, or the text when bad)
  // flags
  bool tele = false;                // telemedicine
  int dispRole = 0;                 // 0 none, 1 component, 2 final record of an examination
  int childExam = 0;                // 2 for DISP_TYP 3 or 4, else 1 (0 outside examinations)
  int examKind = 0;                 // 2 for DISP_TYP 2, 4 or 7, else 1 (0 outside examinations)
  int stayType = 0;
  int sizeCodPrer = 0, sizeRslt = 0;  // interruption code and result the tariff size uses
  bool LKSG = false, LHMP = false, LDIALKSG = false;
  bool LBED_VIPIS = true, LPREDST = false, LDS_ONKO = false;
  bool consult = false, LKDC = false, inHospConsult = false, LNEOTLOG = false, LEKO_STEP5 = false;
  bool centre = false, LCOVID19 = false, LREABIL2 = false, LDN2 = false, LPULMO = false;
  bool LOPHTHAL = false, LSCHOOL_DIAB = false, LSCHOOL_OTHER = false, LDN3 = false;
  bool LTLT = false, LEVAC = false, LREABIL = false, LDIAL = false, LDIALSLUCH = false;
  // data of other subsystems and texts written by one check and read by later ones
  plat::Value AHISTORY = plat::Value::array(), AVIPISKA = plat::Value::array();
  plat::Value AUSLDIAL = plat::Value::array(), AGRPBED = plat::Value::array();
  plat::Value AAGEDISP = plat::Value::array();
  long NRECBEDFIRST = 0;
  std::string CONK_USL, CDS1_T, CMEDUS_IDSRC;
  plat::Value ANAZ_N_R = plat::Value::array(), AMEDUS_MODE = plat::Value::array();
  plat::Value ACRIT_MODE = plat::Value::array(), AB_DIAG = plat::Value::array();
  plat::Value AMGI = plat::Value::array(), ATESTREGNUM = plat::Value::array();
};

// ---- the current record ---------------------------------------------------------------------------

// One recorded write of a check into the current record.
struct FieldWrite {
  long recno = 0;
  std::string field;
  plat::Value before, after;
};

// The current SRC record: values by field name and the other records of the work copy.
class Record {
 public:
  explicit Record(plat::db::WorkArea& src) : src_(&src) {}
  plat::db::WorkArea& area() const { return *src_; }
  long recno() const { return src_->recNo(); }
  bool has(std::string_view field) const { return src_->fieldPos(field) > 0; }
  // The field's value; nil when the file has no such field.
  plat::Value get(std::string_view field) const;
  std::string text(std::string_view field) const;   // raw text (blank-padded)
  std::string trim(std::string_view field) const;   // right-trimmed text
  double num(std::string_view field) const;
  int inum(std::string_view field) const { return int(num(field)); }
  plat::Date date(std::string_view field) const;
  // Writes the field and records the write (a run-time error when the file lacks it).
  void put(std::string_view field, const plat::Value& v);
  const std::vector<FieldWrite>& writes() const { return writes_; }
  void clearWrites() { writes_.clear(); }

  // Runs f(SRC) with SRC free to move; the order and the current record are put back after.
  template <class F>
  auto withOthers(F&& f) {
    plat::db::PositionGuard g(*src_);
    return f(*src_);
  }

 private:
  plat::db::WorkArea* src_;
  std::vector<FieldWrite> writes_;
};

// ---- the error writer ---------------------------------------------------------------------------

// The three ErrorListFiles and the error table. The driver gives the real one (files in the
// temporary directory, `MEK` through FMEK); tests give one that keeps everything in memory.
class ErrorWriter {
 public:
  virtual ~ErrorWriter() = default;
  // Appends one block to list n (1 rejected, 2 incorrect data, 3 corrections) followed by CR LF,
  // lists 2 and 3 with their heading line before their first block; false when the write failed.
  virtual bool writeList(int n, const std::string& text) = 0;
  // Writes one MEK row per entry for the current record with the flag PRIZN (0 for the findings
  // of the record checks) and returns the list lines (FMEK).
  virtual std::string mek(const std::vector<ErrEntry>& entries, int flag) = 0;
  std::string mek(const std::vector<ErrEntry>& entries) { return mek(entries, 0); }
  // Writes the one row given whole ({class, code, comment}) for the current record with the flag
  // PRIZN (the passes over the whole file); "" (FMEK's row form).
  virtual std::string mekRow(const rc::MekRow& row, int flag) = 0;
  // Whether list n was written during this receive.
  virtual bool written(int n) const = 0;
};

// ---- the environment --------------------------------------------------------------------------------

struct CheckEnv {
  ReceiveContext& rcx;
  ReceiveTotals& totals;
  RecordContext& rx;
  Record& rec;
  plat::db::Workspace& ws;
  ErrorWriter& writer;
  std::vector<std::string>* trace = nullptr;  // order trace: every step call by name
  plat::db::WorkArea* xsrc = nullptr;         // the oncology companion, when open

  // The record's outputs (the receive state's AERR, CERREDIT, CERRVARNING).
  std::vector<ErrEntry>& errors() { return rc::AERR; }
  std::string& corrections() { return rc::CERREDIT; }
  std::string& warnings() { return rc::CERRVARNING; }
  void add(int code, std::string detail = {}, std::string field = {}) {
    rc::AERR.push_back(ErrEntry{code, std::move(detail), std::move(field)});
  }
  void correction(std::string_view text) { rc::CERREDIT += rcx.CREDSTR + std::string(text); }
  void warning(std::string_view text) { rc::CERRVARNING += rcx.CREDSTR + std::string(text); }

  // Calls the registered check `name` (traced); nil when not built.
  plat::Value call(std::string_view name, const Args& args = {});
  // Notes a driver rule skipped because something it needs is not built.
  void skipNotBuilt(std::string_view name);
  // Runs f(XSRC) with XSRC's position put back after; nothing (nil) when XSRC is not open.
  template <class F>
  void withXsrc(F&& f) {
    if (!xsrc) return;
    plat::db::PositionGuard g(*xsrc);
    f(*xsrc);
  }
};

// Runs f on the row of `key` in order 1 of the reference table `alias` of the environment's
// workspace; the table's order and record are put back. False when the table is not open or the
// key is missing.
template <class F>
bool withRow(CheckEnv& e, const char* alias, const std::string& key, F&& f) {
  auto* t = e.ws.find(alias);
  if (!t) return false;
  plat::db::PositionGuard g(*t);
  t->setOrder(1);
  if (!t->seekKey(key)) return false;
  f(*t);
  return true;
}

// ---- registry -------------------------------------------------------------------------------------

using CheckFn = std::function<plat::Value(CheckEnv&, const Args&)>;

// Registers a check (or a driver rule, or a pass) under its name; a later registration replaces
// an earlier one (tests use that to put fakes in).
void registerCheck(std::string_view name, CheckFn fn);
void unregisterCheck(std::string_view name);
bool isBuilt(std::string_view name);
// Names called by the order and the driver that nobody registered, in step order, followed by the
// driver rules skipped during this run (`skipNotBuilt`), each once.
std::vector<std::string> notBuiltChecks();
// The same joined by ", " ("" when every step is built).
std::string notBuiltText();
void clearSkipped();

struct Registrar {
  Registrar(std::string_view name, CheckFn fn) { registerCheck(name, std::move(fn)); }
};

#define RVMO_CHECK_CAT2(a, b) a##b
#define RVMO_CHECK_CAT(a, b) RVMO_CHECK_CAT2(a, b)
// Keeps a family's object file in every link that uses its library (see rvmo_check_family).
#define RVMO_CHECK_FAMILY(family) extern "C" { int rvmo_check_family_##family = 0; }
#define RVMO_REGISTER_CHECK(name, fn) \
  static ::chk::Registrar RVMO_CHECK_CAT(rvmo_reg_, __LINE__)(#name, fn)

// ---- services of the checks ---------------------------------------------------------------------

// True when some entry has three elements whose third is "DELETED", CFLD_SANK or CFLD_S_TIP.
bool FERRDELETED(const CheckEnv& env, const std::vector<ErrEntry>& list);
// Compares the current record's fields with the given values; one entry per differing field.
void COMPAREFLD(CheckEnv& env, const std::vector<std::string>& fields,
                const std::vector<plat::Value>& values, int code, std::string_view nameA,
                std::string_view nameB);
// The record's service list MEDUS_ID, right-trimmed.
std::string UNMEDUS_ID(const CheckEnv& env);
// The protocol lines of a high-tech-care record.
std::string FERRHMP(CheckEnv& env);
// Counters of the sums pass.
void PCALBRAK(CheckEnv& env, const std::optional<std::string>& mode);
void PCALOK(CheckEnv& env, const std::optional<std::string>& mode);

// A value as COMPAREFLD shows it: texts right-trimmed, numbers left-trimmed, dates dd.mm.yyyy,
// logicals ".T."/".F.".
std::string showValue(const plat::Value& v);

// Copies the per-receive values that the shared check functions read from the receive state
// (recvcore/state.hpp, recvcore/errtable.hpp) there, so both sides see one set of values.
void publishReceiveState(const ReceiveContext& rcx);

// Resets the per-record context and outputs for the next record (step 1 without the calls).
void resetRecord(CheckEnv& env);
// Sets the flags of the speciality's parameter text (CPARAM_EX) for the current record, with the
// record's DIAL and DETAIL fields for dialysis specialities.
void deriveFlags(CheckEnv& env);

// The record tail: lists 1 to 3 and the MEK rows of the record; false when a list write failed
// (the receive is then abandoned).
bool recordTail(CheckEnv& env);
// The foreign record's direct write to list 1 (its header and the FMEK lines, no NBRAK).
bool writeForeign(CheckEnv& env);

}  // namespace chk
