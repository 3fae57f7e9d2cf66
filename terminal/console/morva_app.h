// The console terminal put together: the session core on the terminal it
// runs in. The main thread runs start-up and then the host stream
// interpreter; the input thread reads keys, mouse events and signals. The
// screen, the session's dialogs and the terminal's modes go through the
// terminal, which is put back as it was on every way out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/console/console_dialogs.h"
#include "terminal/console/console_input.h"
#include "terminal/console/console_screen.h"
#include "terminal/console/event_lock.h"
#include "terminal/core/terminal_core.h"
#include "terminal/session/front_end.h"
#include "terminal/session/reader/session_ui.h"
#include "terminal/session/start_up.h"

namespace platform {
class NamedMutex;
class SettingsStore;
}  // namespace platform

namespace print {
class CupsPrinterDevice;
class PrintStyles;
}  // namespace print

namespace terminal::print {
class FrontEndStyleUi;
class ProgramStarts;
class ScreenOutputError;
class HostOutputs;
}  // namespace terminal::print

namespace terminal::console {

class ConsolePagePrinter;

class MorvaApp final : private terminal::session::FrontEnd,
                       private terminal::session::SessionUi,
                       private DialogTerminal,
                       private InputHandler {
 public:
  // args: the command line after the program name (the Morva.ini path);
  // in_fd and out_fd: the terminal.
  MorvaApp(platform::SettingsStore& store, std::vector<std::string> args, int in_fd, int out_fd);
  ~MorvaApp() override;

  // The whole run; the program's exit status.
  int Run();

 private:
  // The screen, the boxes and the input for the terminal's code pages.
  void MakeTerminalSide(const terminal::session::SessionSettings& settings);
  void MakeOutputs();
  void RunSession();
  void EndRun();
  void ShowBox(const std::function<void()>& dialog);
  void SelectPrinterFromKeyboard();
  void SavePlacement();
  void WaitUnlessEnding(int ms);
  bool PrintSilently(const std::string& path, const std::string& title);

  // terminal::session::FrontEnd
  void ShowMessage(const std::string& text, const std::string& caption) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  bool ShowConnectDialog(terminal::session::ConnectDialog&) override { return false; }
  bool AskPassword(std::string& password) override;
  void ShowReconnectDialog(terminal::session::ReconnectDialog& dialog) override;
  void RunOnWindowThread(const std::function<void()>& call) override { call(); }
  void CloseMainWindow(int closeMark) override;
  void SetTitle(const std::string& title) override;
  void PrepareWindow(const terminal::session::SessionSettings& settings) override;
  void ApplyPrintStyle() override;
  bool ShowSplash(const terminal::session::SessionSettings& settings) override;
  void ShowBanner(const std::string& serverText) override;
  void BringToForeground() override;

  // terminal::session::SessionUi
  void PlaySound(terminal::session::SystemSound sound) override;
  bool ApplicationEnding() const override { return ending_.load(); }

  // DialogTerminal
  void size(int& cols, int& rows) override;
  void draw(std::string_view bytes) override { screen_->draw_box(bytes); }
  bool next_key(TtyKey& key, int timeout_ms) override;
  bool ending() override { return ending_.load(); }

  // InputHandler
  void OnEvents(const std::vector<TtyEvent>& events) override;
  void OnResize() override;
  void OnRedraw() override;
  void OnTerminate() override;
  void OnInputFailure() override;
  void WriteToTerminal(const std::string& bytes) override;

  platform::SettingsStore& store_;
  const int in_fd_, out_fd_;
  terminal::core::TerminalCore core_;
  terminal::session::SessionStartUp session_;
  EventLock events_;
  std::mutex send_lock_;
  std::unique_ptr<TtyMode> mode_;
  std::unique_ptr<ConsoleScreen> screen_;
  std::unique_ptr<ConsoleInput> input_;
  std::unique_ptr<ConsoleDialogs> dialogs_;
  // One thread's boxes at a time; a box may open another (a message from
  // within the reconnect box).
  std::recursive_mutex dialog_mutex_;
  std::unique_ptr<platform::NamedMutex> runMutex_;  // "Morva:" + pid

  std::unique_ptr<::print::CupsPrinterDevice> printer_;
  std::unique_ptr<print::FrontEndStyleUi> style_ui_;
  std::unique_ptr<::print::PrintStyles> styles_;
  std::unique_ptr<print::ProgramStarts> starts_;
  std::unique_ptr<ConsolePagePrinter> pages_;
  std::unique_ptr<print::ScreenOutputError> flash_;
  std::unique_ptr<print::HostOutputs> outputs_;

  std::atomic<bool> ending_{false};
  std::mutex ending_mutex_;
  std::condition_variable ending_changed_;
  std::atomic<bool> connected_{false};
};

}  // namespace terminal::console
