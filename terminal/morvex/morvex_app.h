// The GUI terminal put together: its window and front end, the session
// core's start-up and reader thread, the host's commands, print styles and
// the printer selection. Construct on the window thread; start() shows the
// window, whose first show runs StartUp.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "terminal/core/terminal_core.h"
#include "terminal/core/terminal_outputs.h"
#include "terminal/gui/fconsol.h"
#include "terminal/gui/qt_front_end.h"
#include "terminal/gui/system_sound.h"
#include "terminal/morvex/window_pictures.h"
#include "terminal/session/reader/session_ui.h"
#include "terminal/session/start_up.h"

namespace platform {
class SettingsStore;
}

namespace print {
class QtPrinterDevice;
}  // namespace print

namespace morvex {

class MorvexApp : private terminal::screen::WindowSession, private terminal::session::SessionUi {
 public:
  // args: the command line after the program name (the Morva.ini path).
  MorvexApp(platform::SettingsStore& store, std::vector<std::string> args);
  ~MorvexApp() override;

  void start();
  // The start failed (no Morva.ini, no connection): the program ends with
  // a failure status.
  bool start_failed() const { return start_failed_; }
  // After the window's event loop: stops the reader and waits for it.
  void shut_down();

  terminal::screen::TFConsol& window() { return window_; }
  terminal::screen::PictureStores& pictures() { return pictures_.stores(); }
  terminal::session::SessionStartUp& session() { return session_; }
  terminal::session::SessionState& state() { return core_.state(); }
  terminal::session::TImpThread* reader() { return core_.reader(); }

 private:
  void StartUp();
  // The host's printing, local file and program commands, made once the
  // configuration has been read.
  void MakeOutputs();

  // WindowSession
  bool extended_mode() const override { return core_.state().extended_mode; }
  void set_extended_mode(bool on) override { core_.state().extended_mode = on; }
  bool utf8_mode() const override { return core_.state().utf8_mode; }
  int mouse_report_mode() const override { return core_.state().mouse_report_mode; }
  int default_pointer_shape() const override { return core_.state().default_pointer_shape; }
  bool session_started() const override { return core_.state().session_started; }
  void send_event(const std::string& bytes) override;
  void set_flush_suppressed(bool on) override;
  bool drawing_held() const override;
  void run_printer_selection() override;
  void set_window_title() override { session_.SetWindowTitle(); }
  void window_closing() override;

  // SessionUi
  void SetEmulationItemEnabled(bool enabled) override;
  bool EmulationOn() const override { return window_.emulation(); }
  void PlaySound(terminal::session::SystemSound sound) override;
  void ProcessEvents() override;
  bool ApplicationEnding() const override { return ending_; }
  void SessionEnding() override;

  platform::SettingsStore& store_;
  terminal::core::TerminalCore core_;
  terminal::screen::TFConsol window_;
  WindowPictures pictures_;
  terminal::screen::QtFrontEnd front_;
  terminal::screen::SystemSounds sounds_;
  terminal::session::SessionStartUp session_;
  std::unique_ptr<::print::QtPrinterDevice> printer_;
  std::unique_ptr<terminal::core::TerminalOutputs> outputs_;
  std::atomic<bool> ending_{false};
  bool start_failed_ = false;
};

}  // namespace morvex
