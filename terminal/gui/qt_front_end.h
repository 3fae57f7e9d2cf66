// The session core's front end for the GUI terminal: message boxes with the
// core's captions, the three dialogs as Qt forms, the reader's synchronous
// hand-over to the window thread, closing with a close mark, the title and
// the window steps of start-up.
#pragma once

#include <functional>
#include <string>

#include "terminal/gui/session/window_thread.h"
#include "terminal/session/front_end.h"

namespace terminal::screen {

class TFConsol;

class QtFrontEnd : public terminal::session::FrontEnd {
 public:
  explicit QtFrontEnd(TFConsol& window);

  session::WindowThread& window_thread() { return thread_; }
  // The print styles' start-up step (ApplyCurrentStyle with warnings on).
  void set_apply_print_style(std::function<void()> apply) { apply_style_ = std::move(apply); }

  void ShowMessage(const std::string& text, const std::string& caption) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  bool ShowConnectDialog(terminal::session::ConnectDialog& dialog) override;
  bool AskPassword(std::string& password) override;
  void ShowReconnectDialog(terminal::session::ReconnectDialog& dialog) override;
  void RunOnWindowThread(const std::function<void()>& call) override;
  // Drawn with the window's next frame.
  void ScreenChangesReady(ScreenModel& screen) override;
  void CloseMainWindow(int closeMark) override;
  void SetTitle(const std::string& title) override;
  void PrepareWindow(const terminal::session::SessionSettings& settings) override;
  void ApplyPrintStyle() override;
  void BringToForeground() override;
  void ResetScreen() override;
  void ShowBanner(const std::string& serverText) override;

 private:
  TFConsol& window_;
  session::WindowThread thread_;
  std::function<void()> apply_style_;
};

}  // namespace terminal::screen
