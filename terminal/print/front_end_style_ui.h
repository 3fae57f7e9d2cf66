// The print styles' questions and messages in a terminal: through the
// session's front end, on the window thread (a call from the host reader is
// handed over and waits there), with the terminal's caption on messages.
#pragma once

#include <functional>
#include <string>

#include "terminal/print/style/print_styles.h"
#include "terminal/session/front_end.h"

namespace terminal::print {

class FrontEndStyleUi : public StyleUi {
 public:
  // `caption` titles the messages: "Morvex" in the GUI terminal, "Morva" in
  // the console terminal.
  FrontEndStyleUi(terminal::session::FrontEnd& frontEnd, std::string caption);

  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void ShowMessage(const std::string& text) override;

  // The terminal window's screen font and placement, which a copy from an
  // older version sets; they run on the window thread. Unset: nothing
  // happens (the console terminal).
  void SetScreenFont(const std::string& face, long size, long charset) override;
  WindowPlacement CurrentPlacement() override;
  void ApplyPlacement(const WindowPlacement& placement) override;

  std::function<void(const std::string& face, long size, long charset)> screenFont;
  std::function<WindowPlacement()> placement;
  std::function<void(const WindowPlacement&)> applyPlacement;

 private:
  terminal::session::FrontEnd& frontEnd_;
  std::string caption_;
};

}  // namespace terminal::print
