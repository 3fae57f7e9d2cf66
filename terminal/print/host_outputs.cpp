#include "terminal/print/host_outputs.h"

#include "terminal/print/program_starts.h"

namespace terminal::print {

PrintChannelConfig ChannelConfigFrom(const std::string& endPageEsc, bool translatePrev,
                                     bool printWin98, bool* ejectValid) {
  PrintChannelConfig config;
  const bool valid = ParseEjectSequence(endPageEsc, config.eject);
  if (ejectValid) *ejectValid = valid;
  config.translatePreview = translatePrev;
  config.printWin98 = printWin98;
  return config;
}

void UseProgramStarts(HostOutputsSetup& setup, ProgramStarts& starts,
                      std::function<void(const std::function<void()>&)> onWindowThread) {
  setup.channelHooks.runPrinterSelection = [&starts, onWindowThread](const std::string& title) {
    int chosen = 0;
    std::string caption = title;
    onWindowThread([&] { chosen = starts.RunPrinterSelection(2, caption); });
    return chosen;
  };
  setup.channelHooks.startPreview = [&starts](const std::string& name) {
    return starts.StartPreview(name);
  };
  setup.runProgram = [mapper = setup.mapper](const std::string& commandLine) {
    return RunProgram(commandLine, &mapper);
  };
  setup.openDocument = [mapper = setup.mapper](const std::string& commandLine) {
    return OpenDocument(commandLine, &mapper);
  };
}

HostOutputs::HostOutputs(HostOutputsSetup setup)
    : raw_(setup.raw ? std::move(setup.raw) : ::print::MakeCupsRawPrinter()),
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

void HostOutputs::CloseAllOutputs(const std::function<void()>& clearHostBusy) {
  terminal::print::CloseAllOutputs(clearHostBusy, localFile_, channel_);
}

}  // namespace terminal::print
