/*
 * Builds the terminal's output side from one setup: the channel prints through the host and the
 * raw printer, and the command handler gets the channel, the local file and callbacks into the
 * host.
 */
#include "terminal/print/terminal_outputs.h"

namespace terminal {

PrintChannelConfig ChannelConfigFrom(const std::string& endPageEsc, bool translatePrev,
                                     bool printWin98, bool* ejectValid) {
  PrintChannelConfig config;
  // The config is returned whether or not the sequence parses; only ejectValid tells the two
  // apart.
  const bool valid = ParseEjectSequence(endPageEsc, config.eject);
  if (ejectValid) *ejectValid = valid;
  config.translatePreview = translatePrev;
  config.printWin98 = printWin98;
  return config;
}

// Later members take earlier ones, so raw_, host_ and localFile_ must be declared before channel_
// and commands_. Two callbacks capture this, so the object must stay at its address.
TerminalOutputs::TerminalOutputs(TerminalOutputsSetup setup)
    : raw_(setup.raw ? std::move(setup.raw) : MakeCupsRawPrinter()),
      host_(setup.styles, setup.store, std::move(setup.channelHooks)),
      localFile_(std::move(setup.mapper)),
      channel_(host_, setup.pages, *raw_, std::move(setup.config)),
      commands_(OutputCommandParts{
          channel_, localFile_, [this] { return host_.CurrentPrinterName(); },
          [&styles = setup.styles](char op, std::string_view key, std::string_view name,
                                   std::string_view value) {
            return styles.HostRegistryAccess(op, key, name, value);
          },
          std::move(setup.runProgram), std::move(setup.openDocument), std::move(setup.showMessage),
          [this](int code) { host_.ShowOutputError(code); }, setup.sinhroMutex}) {}

void TerminalOutputs::CloseAllOutputs(const std::function<void()>& clearHostBusy) {
  terminal::CloseAllOutputs(clearHostBusy, localFile_, channel_);
}

}  // namespace terminal
