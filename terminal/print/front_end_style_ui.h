// The print styles' questions and messages in a terminal: through the
// session's front end, on the window thread (a call from the host reader is
// handed over and waits there), with the terminal's caption on messages.
#pragma once

#include <functional>
#include <string>

#include "print/style/print_styles.h"

namespace terminal::session {
class FrontEnd;
}

namespace terminal::print {

class FrontEndStyleUi : public ::print::StyleUi {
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
  ::print::WindowPlacement CurrentPlacement() override;
  void ApplyPlacement(const ::print::WindowPlacement& placement) override;

  std::function<void(const std::string& face, long size, long charset)> screenFont;
  std::function<::print::WindowPlacement()> placement;
  std::function<void(const ::print::WindowPlacement&)> applyPlacement;

 private:
  terminal::session::FrontEnd& frontEnd_;
  std::string caption_;
};

}  // namespace terminal::print
