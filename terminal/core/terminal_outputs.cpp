/*
 * Builds the printing side in two stages. The constructor makes what needs only the settings
 * store, the printer and the front end; Open adds the host outputs from the session's settings and
 * registers their commands with the core. The callbacks made in Open refer to this object and to
 * the core, so both must stay alive while they can be called.
 */
#include "terminal/core/terminal_outputs.h"

#include "platform/paths.h"
#include "print/page_printer.h"
#include "print/style/print_styles.h"
#include "terminal/core/terminal_core.h"
#include "terminal/print/front_end_style_ui.h"
#include "terminal/print/host_outputs.h"
#include "terminal/print/print_file_commands.h"
#include "terminal/print/program_starts.h"
#include "terminal/print/status_line_message.h"
#include "terminal/session/front_end.h"
#include "terminal/session/start_up.h"

namespace terminal::core {

// Members are initialised in the order of their declaration: the styles take styleUi_ and the
// starts take both, so that order must stay.
TerminalOutputs::TerminalOutputs(platform::SettingsStore& store,
                                 terminal::session::FrontEnd& frontEnd,
                                 ::print::PrinterDevice& printer,
                                 const ::print::TerminalVariant& variant,
                                 const std::string& caption)
    : store_(store),
      frontEnd_(frontEnd),
      styleUi_(std::make_unique<terminal::print::FrontEndStyleUi>(frontEnd, caption)),
      styles_(std::make_unique<::print::PrintStyles>(store, printer, *styleUi_, variant)),
      starts_(std::make_unique<terminal::print::ProgramStarts>(store, *styles_, *styleUi_)) {}

// Defined here because unique_ptr needs the complete types to delete them, and the header only
// declares them.
TerminalOutputs::~TerminalOutputs() = default;

void TerminalOutputs::Open(TerminalCore& core, terminal::session::SessionStartUp& session,
                           std::unique_ptr<::print::PagePrinter> pages,
                           WindowThreadRunner onWindowThread,
                           const std::function<void(terminal::print::HostOutputsSetup&)>& adjust) {
  const terminal::session::SessionSettings& s = session.settings();
  pages_ = std::move(pages);
  // Out-of-order commands flash on the bottom row; the reader draws it.
  flash_ = std::make_unique<terminal::print::ScreenOutputError>(core.screen(), [&core] {
    // Looked up at each flash, since the core may have no reader at that moment.
    if (core.reader()) core.reader()->FlushScreen();
  });
  terminal::print::HostOutputsSetup setup(
      *styles_, store_, *pages_,
      terminal::print::ChannelConfigFrom(s.endPageEsc, s.translatePrev, s.printWin98),
      platform::HostPathMapper::FromIni(s.iniPath));
  setup.SetSinhroMutex(session.sinhroMutex())
      .SetOutputErrorScreen(flash_.get())
      .SetShowMessage([this](const std::string& text, const std::string& caption) {
        frontEnd_.ShowMessage(text, caption);
      })
      .SetBringToForeground(
          [this] { frontEnd_.RunOnWindowThread([this] { frontEnd_.BringToForeground(); }); });
  terminal::print::UseProgramStarts(setup, *starts_, std::move(onWindowThread));
  // Has to run before the setup is moved into the outputs on the next line.
  if (adjust) adjust(setup);
  outputs_ = std::make_unique<terminal::print::HostOutputs>(std::move(setup));
  terminal::print::RegisterOutputCommands(core.commands(), outputs_->commands());
}

void TerminalOutputs::CloseAll(TerminalCore& core) {
  // Before Open there are no outputs to close, but the host's busy state must still be cleared, so
  // the same callback is then called directly.
  auto clearBusy = [&core] {
    if (core.reader()) core.reader()->ClearHostBusy();
  };
  if (outputs_)
    outputs_->CloseAllOutputs(clearBusy);
  else
    clearBusy();
}

}  // namespace terminal::core
