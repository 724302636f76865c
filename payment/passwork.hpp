// payment/passwork.hpp: what the passes over the whole work copy share: the pass's window and a
// pass order of the work copy in the temporary directory.
//
// `PassView` shows a window with the pass's title and the time at row 1, column 15 (with a
// progress line when it counts), nothing in batch runs. `PassOrder` builds an index of the work
// copy under the temporary directory (window "Индексирование файла") as the active order while it
// lives; at its end the work copy gets its own order files back, in file order, without a filter.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "framework/msgbox.hpp"
#include "framework/services.hpp"
#include "framework/window.hpp"
#include "platform/console/console.hpp"
#include "platform/core/clock.hpp"
#include "platform/db/workarea.hpp"
#include "platform/text/literal.hpp"
#include "startup/globals.hpp"

namespace pay {

// A pass's window: its title and the time at row 1, column 15, with a progress line when it
// counts; nothing in batch runs.
class PassView {
 public:
  explicit PassView(std::string_view title, uint32_t total = 0) : total_(total) {
    if (fw::noKeyWaits()) return;
    fw::WindowRecord r;
    r.palette = 4;
    r.height = 5;
    r.width = 40;
    r.title = std::string(title);
    r.frame = true;
    r.shadow = true;
    r.mode = 5;
    n_ = fw::XPWOPEN(r);
    if (n_ <= 0) return;
    plat::con::console().windows().write(1, 15, plat::clock().timeText());
    if (total_) line_ = fw::PRUNLINE(2, 2, 34, total_);
    every_ = total_ / 100 + 1;
  }
  ~PassView() {
    if (n_ > 0 && fw::PWCURWIN() == n_) fw::XPWCLOSE();
  }
  PassView(const PassView&) = delete;
  PassView& operator=(const PassView&) = delete;
  void step(uint32_t done) {
    if (n_ > 0 && total_ && (done % every_ == 0 || done == total_)) fw::PSETRUNLINE(line_, done);
  }

 private:
  int n_ = -1;
  uint32_t total_ = 0, every_ = 1;
  fw::ProgressLine line_;
};

// A pass order of the work copy in the temporary directory while it lives; the work copy's own
// orders come back with its end, in file order and without a filter.
class PassOrder {
 public:
  PassOrder(plat::db::WorkArea& src, const std::string& key, const std::string& file) : src_(src) {
    for (int n = 1; n <= src.orderCount(); ++n) files_.push_back(src.orderFile(n));
    using namespace plat::text::literals;
    PassView win("Индексирование файла"_cp, src.lastRec());
    src.createIndex(key, su::CPATHTMP + file, [&](uint32_t done, uint32_t) { win.step(done); });
  }
  ~PassOrder() noexcept(false) {
    const int uncaught = std::uncaught_exceptions();
    try {
      src_.detachIndexes();
      for (const auto& f : files_) src_.attachIndex(f);
      src_.setOrder(0);
      src_.clearFilter();
    } catch (...) {
      if (std::uncaught_exceptions() == uncaught) throw;
    }
  }
  PassOrder(const PassOrder&) = delete;
  PassOrder& operator=(const PassOrder&) = delete;

 private:
  plat::db::WorkArea& src_;
  std::vector<std::string> files_;
};

}  // namespace pay
