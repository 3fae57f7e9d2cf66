// The status-line message for a host print or file command that came out of
// order (printing on a closed printer, reading a file that is not open, ...),
// and its flash on the bottom row of the terminal screen: the row shows it
// for the time of two redraws, then gets its cells back.
#pragma once

#include <functional>
#include <string>

namespace terminal::screen {
class ScreenModel;
}

namespace terminal::print {

// The message for the command code (UTF-8), or "" for a code without one.
const char* OutputErrorMessage(int code);

// The bottom-row text in code page 866: "Error:" and the message cut to
// `columns` - 6 characters, then blanks up to `columns` (a row narrower than
// six columns is cut).
std::string ComposeOutputErrorRow(int code, int columns);

// Where the message is shown: the bottom row of the terminal screen.
class OutputErrorScreen {
 public:
  virtual ~OutputErrorScreen() = default;
  virtual int Columns() = 0;
  // Shows `row866` (code page 866, Columns() bytes) on the bottom row with
  // attribute 7, redraws, waits about a millisecond and puts the row's
  // previous cells back.
  virtual void FlashBottomRow(const std::string& row866) = 0;
};

// Flashes the message on `screen` (when given) and writes it to standard
// error as well, since the flash is over almost at once.
void ShowOutputError(int code, OutputErrorScreen* screen);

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

}  // namespace terminal::print
