// framework/report_internal.hpp: helpers shared by the report generator, the print settings and
// the viewer (not for other areas).
//
// `ReportProgress` is the small centred window "Формирование отчета" that shows the time of day
// while a report is laid out or written; it opens only on an interactive console outside batch
// mode and closes when it goes out of scope.
#pragma once

#include <string>
#include <string_view>

namespace fw::report_detail {

class ReportProgress {
 public:
  ReportProgress();
  ~ReportProgress();
  ReportProgress(const ReportProgress&) = delete;
  ReportProgress& operator=(const ReportProgress&) = delete;
  // Shows the time of day again.
  void tick();

 private:
  int window_ = -1;
};

// True when a window may be shown (a console is installed and interactive, not batch mode).
bool canShow();

// Writes `data` to a DOS path, replacing the file. False (with the DOS code in `dosCode`) when it
// cannot be written completely; `created` tells whether the file could at least be created.
bool writeWholeFile(std::string_view dosPath, std::string_view data, int* dosCode = nullptr,
                    bool* created = nullptr);

}  // namespace fw::report_detail
