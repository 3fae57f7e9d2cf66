// The status-line message on the terminal screen: the bottom row shows it
// for the time of two redraws, then gets its cells back.
#pragma once

#include <functional>
#include <string>

#include "terminal/print/status_line_message.h"
#include "terminal/screen/screen_model.h"

namespace terminal {

class ScreenOutputError final : public OutputErrorScreen {
 public:
  // `redraw` runs EndScrOut on the window thread and waits for it.
  ScreenOutputError(screen::ScreenModel& screen, std::function<void()> redraw);

  int Columns() override;
  void FlashBottomRow(const std::string& row866) override;

 private:
  screen::ScreenModel& screen_;
  std::function<void()> redraw_;
};

}  // namespace terminal
