// startup/globals.cpp: the program-wide variables, their initial values and the run's workspace.
#include "startup/globals.hpp"

#include "framework/report.hpp"

#include "framework/state.hpp"
#include "platform/expr/varstore.hpp"
#include "platform/text/literal.hpp"

namespace su {

using namespace plat::text::literals;

// Defines the run's shared variables and gives them their starting values. A static initialiser at
// the end calls `resetGlobals` once before `main`; it stands below these definitions because
// objects of one file are initialised in the order they are written. The evaluator holds copies of
// the directories, so `publishDirectories` has to run again after one of them changes.
std::string CPATHDAT, CPATHPRJ, CPATHECO, CPATHEXP, CPATHIMP, CPATHDOC, CPATHTMP;
std::string CREINDEX, CNAME_NAT, CAUTOPRIEM, NNPPOPR;
bool LAUTO = false;
int NREGION = 0;
bool LRAION = false;
bool LEXTMAIN = false;
std::string CSETYEAR, CFILEYEAR;
int NSETMONTH = 0;
int MYPLACE = 1;
std::string MYPURPOSE = "1 ";
std::vector<plat::Value> APLACE, APLACE1, APARPURPOSE;
std::string CBEGSTATUS, CBEGPENS, CENDPENS, CBEGIDENT, CENDIDENT, CBEG15K;
std::string CBEGSUMKOEF, CBEG9K, CBEGATTACH, CENDATTACH;
std::string CNOVOROGD, CONKOLOG;
bool LSETVIDKOEF = false;
std::string CVER;
int NLASTUSER = 0;
std::vector<std::string> AVIDSMP;
int NLASTVIDSMP = 96;
std::vector<std::string> ALONG_R;
PrintSettingsFn BSETPRN;

namespace {
// Kept apart from `BSETPRN`, so that `resetGlobals`, which assigns `BSETPRN` anew, does not drop
// the function already installed.
PrintSettingsFn gPrintSettings;
}

void setPrintSettingsFunction(PrintSettingsFn fn) { gPrintSettings = std::move(fn); }

void resetGlobals() {
  CPATHDAT = CPATHPRJ = CPATHECO = CPATHEXP = CPATHIMP = CPATHDOC = CPATHTMP = "";
  CREINDEX = CNAME_NAT = "";
  CAUTOPRIEM = NNPPOPR = "0";
  LAUTO = false;
  NREGION = 0;
  LRAION = LEXTMAIN = false;
  CSETYEAR = CFILEYEAR = "";
  NSETMONTH = 0;
  MYPLACE = 1;
  MYPURPOSE = "1 ";
  APLACE.clear();
  APLACE1.clear();
  APARPURPOSE.clear();
  // Texts of equal width in the form YYYYMM compare as text in the order of time: "200612" <
  // "200903".
  CBEGSTATUS = "200509";
  CBEGPENS = "200605";
  CENDPENS = "200612";
  CBEGIDENT = "200903";
  CENDIDENT = "201109";
  CBEG15K = "201004";
  CBEGSUMKOEF = CBEG9K = CBEGATTACH = CENDATTACH = "";
  CNOVOROGD = CONKOLOG = "";
  LSETVIDKOEF = false;
  CVER = "";
  NLASTUSER = 0;
  // Counted from 1, element 101 - c serves the codes 100 down to 96: code 100 takes the first
  // text, code 96 the fifth and last. The length of this list and `NLASTVIDSMP` must therefore
  // change together.
  AVIDSMP = {std::string("фин.СМО"_cp), std::string("всех СМО"_cp),
             std::string("всех СМО+незастрах."_cp), std::string("недейств.СМО+незастр."_cp),
             std::string("действ.СМО"_cp)};
  NLASTVIDSMP = 96;
  ALONG_R = {std::string("I реан."_cp),
             std::string("II реан."_cp),
             std::string("III реан."_cp),
             std::string("<1сут."_cp),
             std::string("1сут."_cp),
             std::string("2сут."_cp),
             std::string("3сут."_cp),
             std::string("4сут."_cp),
             std::string(">4сут."_cp),
             std::string("только с/реан."_cp),
             std::string("только б/реан."_cp),
             std::string("без указания срока преб.в реан."_cp),
             std::string("только с/реан.,без указания срока преб.в реан."_cp),
             std::string()};
  // The installed function is looked up at each call, so a copy of `BSETPRN` handed out before the
  // installation still reaches it. With none installed the result is a default `Value`.
  BSETPRN = [](const plat::Value& a, const plat::Value& b, const plat::Value& c,
               const plat::Value& d, const plat::Value& e) -> plat::Value {
    if (!gPrintSettings) return plat::Value();
    return gPrintSettings(a, b, c, d, e);
  };
}

void publishDirectories() {
  auto& v = plat::expr::vars();
  auto put = [&](const char* name, const std::string& value) { v.declarePublic(name, value); };
  put("CPATHDAT", CPATHDAT);
  put("CPATHPRJ", CPATHPRJ);
  put("CPATHECO", CPATHECO);
  put("CPATHEXP", CPATHEXP);
  put("CPATHIMP", CPATHIMP);
  put("CPATHDOC", CPATHDOC);
  put("CPATHTMP", CPATHTMP);
  put("PCEXEPATH", fw::PCEXEPATH);
  // Reports write their files and work tables in the run's directories, and read the print
  // settings through the run's work areas.
  fw::reportContext().workspace = &workspace();
  fw::reportContext().tempDir = CPATHTMP;
  fw::reportContext().docDir = CPATHDOC;
}

plat::db::Workspace& workspace() {
  // Built on the first call, so the static initialisers of other files may ask for it in whatever
  // order they run.
  static plat::db::Workspace ws;
  return ws;
}

namespace {
// The fixed values hold from the start of the program, before MAIN_ runs.
const bool kInitialised = (resetGlobals(), true);
}  // namespace

}  // namespace su
