// The terminal's printing and local output over the core, wired the same
// way for every front end: the print styles on the front end's printer
// object with their questions through the session's front end, the program
// starts, and, once the session has read its configuration, the host
// outputs with their commands in the core's table and the out-of-order
// message flashed on the core's screen. A front end brings its printer
// object, its font printing and the way it runs a call on its window thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {
class SettingsStore;
}

namespace print {
class PagePrinter;
class PrinterDevice;
class PrintStyles;
struct TerminalVariant;
}  // namespace print

namespace terminal::session {
class FrontEnd;
class SessionStartUp;
}  // namespace terminal::session

namespace terminal::print {
class FrontEndStyleUi;
class HostOutputs;
class HostOutputsSetup;
class ProgramStarts;
class ScreenOutputError;
}  // namespace terminal::print

namespace terminal::core {

class TerminalCore;

// Runs a call on the window thread and waits for it.
using WindowThreadRunner = std::function<void(const std::function<void()>&)>;

class TerminalOutputs {
 public:
  // The styles of `variant` on `printer`; their questions and messages go
  // through `frontEnd` on the window thread, messages titled `caption`
  // ("Morvex", "Morva").
  TerminalOutputs(platform::SettingsStore& store, terminal::session::FrontEnd& frontEnd,
                  ::print::PrinterDevice& printer, const ::print::TerminalVariant& variant,
                  const std::string& caption);
  ~TerminalOutputs();
  TerminalOutputs(const TerminalOutputs&) = delete;
  TerminalOutputs& operator=(const TerminalOutputs&) = delete;

  terminal::print::FrontEndStyleUi& styleUi() { return *styleUi_; }
  ::print::PrintStyles& styles() { return *styles_; }
  terminal::print::ProgramStarts& starts() { return *starts_; }

  // Once the session has started: the host outputs over `pages` (font
  // printing) with the session's configuration (END_PAGE_ESC, DOP_PARS,
  // DRIVES, "MM_Sinhro:" + pid), their commands registered in the core's
  // table, the selection of a print job run through `onWindowThread`,
  // messages and the raise of the window through the front end. `adjust`,
  // when given, changes hooks of the setup before the outputs are made.
  void Open(TerminalCore& core, terminal::session::SessionStartUp& session,
            std::unique_ptr<::print::PagePrinter> pages, WindowThreadRunner onWindowThread,
            const std::function<void(terminal::print::HostOutputsSetup&)>& adjust = {});
  // Null until Open.
  terminal::print::HostOutputs* outputs() { return outputs_.get(); }

  // Every output closed and the host no longer busy (after a reconnect and
  // at the session's end; reader thread).
  void CloseAll(TerminalCore& core);

 private:
  platform::SettingsStore& store_;
  terminal::session::FrontEnd& frontEnd_;
  // In this order, so that the outputs go first: a job still open ends on
  // the page printer, which prints with the styles.
  std::unique_ptr<terminal::print::FrontEndStyleUi> styleUi_;
  std::unique_ptr<::print::PrintStyles> styles_;
  std::unique_ptr<terminal::print::ProgramStarts> starts_;
  std::unique_ptr<::print::PagePrinter> pages_;
  std::unique_ptr<terminal::print::ScreenOutputError> flash_;
  std::unique_ptr<terminal::print::HostOutputs> outputs_;
};

}  // namespace terminal::core
