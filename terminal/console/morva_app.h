// The console terminal put together: the session core on the terminal it
// runs in, through the console's front end. The main thread runs start-up
// and then the host stream interpreter; the input thread reads keys, mouse
// events and signals. The terminal's modes are put back as they were on
// every way out.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/console/console_front_end.h"
#include "terminal/console/console_input.h"
#include "terminal/console/event_lock.h"
#include "terminal/console/run_ending.h"
#include "terminal/core/terminal_core.h"
#include "terminal/core/terminal_outputs.h"
#include "terminal/session/reader/session_ui.h"
#include "terminal/session/start_up.h"

namespace platform {
class SettingsStore;
}  // namespace platform

namespace print {
class CupsPrinterDevice;
}  // namespace print

namespace terminal::console {

class TtyMode;

class MorvaApp final : private terminal::session::SessionUi, private InputHandler {
 public:
  // args: the command line after the program name (the Morva.ini path);
  // in_fd and out_fd: the terminal.
  MorvaApp(platform::SettingsStore& store, std::vector<std::string> args, int in_fd, int out_fd);
  ~MorvaApp() override;

  // The whole run; the program's exit status.
  int Run();

 private:
  void MakeOutputs();
  void RunSession();
  void EndRun();
  void SelectPrinterFromKeyboard();
  void SavePlacement();
  bool PrintSilently(const std::string& path, const std::string& title);

  // terminal::session::SessionUi
  void PlaySound(terminal::session::SystemSound sound) override;
  bool ApplicationEnding() const override { return ending_.requested(); }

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
  EventLock events_;
  RunEnding ending_;
  ConsoleFrontEnd front_;
  terminal::session::SessionStartUp session_;
  std::mutex send_lock_;
  std::unique_ptr<TtyMode> mode_;
  std::unique_ptr<::print::CupsPrinterDevice> printer_;
  std::unique_ptr<terminal::core::TerminalOutputs> outputs_;
  std::atomic<bool> connected_{false};
};

}  // namespace terminal::console
