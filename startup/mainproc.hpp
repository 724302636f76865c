// startup/mainproc.hpp: the program entry and the main function MAIN_.
//
// `PSTARTUP` registers `MAIN_` under the name "Main_" and hands control to the framework's start-up
// (`XPMAIN`), which draws the desktop and calls it with the command-line words. `MAIN_` declares
// the program-wide variables, fixes the directories, reads the settings table, raises the data
// version, rebuilds every dictionary file in the mode "R", shows the title row, opens every table
// of the data dictionary and then runs the work of the session.
//
// An interactive run logs the operator in (`CHOPER`, login.hpp): leaving the login ends the run;
// after it the temporary directory becomes the operator's own ("C:\TMP\RGS2004D\" + the code in
// two digits + "\", with "TABL3"), and at the end of the run the operator's code is written as
// `USER` into the local settings copy. After the login the working-year loop runs (workyear.hpp):
// the year menu, the territory browse and the exit question. A batch run ("A") receives its one
// file (startup/batch.hpp) and ends with the receive's exit status. Every failure at start shows
// its message and ends the run.
#pragma once

#include <string>
#include <vector>

namespace su {

// Exit status of a run (`runMain`).
enum RunStatus : int {
  kRunOk = 0,
  kRunFailed = 1,           // a fatal failure at start (its message was shown)
  kRunRefused = 2,          // batch receive refused before its records (startup/batch.hpp)
  kRunChecksFailed = 3,     // batch receive whose file failed the checks
};

// The start and the session (see above); words: mode word, file name, receive mode, operator
// number (any may be empty). Returns the exit status; tables are closed at the end.
int runMain(const std::vector<std::string>& words);

// The main function as the framework calls it. A run that did not end well (interactive, without a
// terminal or in batch mode) ends the program with its status (PABORT); otherwise it returns and
// the framework ends normally with status 0.
void MAIN_(const std::vector<std::string>& words);

// Registers MAIN_ as "Main_" with the framework, and the dictionary's creation as the run-time
// error handler's create action.
void registerMain();

// The help block given to XPMAIN: the framework's help window.
void showHelp();

// The program entry: registers MAIN_ and calls XPMAIN("Main_", showHelp).
void PSTARTUP();

// The title row: "Система анализа расчетных ведомостей МО" centred on row 0, "v." + version at
// column 2.
void showTitle(const std::string& version);

}  // namespace su
