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

HostOutputsSetup::HostOutputsSetup(::print::PrintStyles& styles, platform::SettingsStore& store,
                                   ::print::PagePrinter& pages, PrintChannelConfig config,
                                   platform::HostPathMapper mapper)
    : styles_(styles),
      store_(store),
      pages_(pages),
      config_(std::move(config)),
      mapper_(std::move(mapper)) {}

HostOutputsSetup& HostOutputsSetup::SetPrinterSelection(
    std::function<int(const std::string& title)> select) {
  channelHooks_.runPrinterSelection = std::move(select);
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetStartPreview(
    std::function<bool(const std::string& previewName)> start) {
  channelHooks_.startPreview = std::move(start);
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetBringToForeground(std::function<void()> raise) {
  channelHooks_.bringToForeground = std::move(raise);
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetShowMessage(MessageBox show) {
  channelHooks_.showMessage = show;
  showMessage_ = std::move(show);
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetOutputErrorScreen(OutputErrorScreen* screen) {
  channelHooks_.screen = screen;
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetRunProgram(std::function<bool(const std::string&)> run) {
  runProgram_ = std::move(run);
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetOpenDocument(std::function<char(const std::string&)> open) {
  openDocument_ = std::move(open);
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetSinhroMutex(platform::NamedMutex* mutex) {
  sinhroMutex_ = mutex;
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetPathMapper(platform::HostPathMapper mapper) {
  mapper_ = std::move(mapper);
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetWrittenFileClosed(
    std::function<void(const std::string& path)> closed) {
  writtenClosed_ = std::move(closed);
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetPreviewFolder(std::string folder) {
  config_.previewDir = std::move(folder);
  return *this;
}

HostOutputsSetup& HostOutputsSetup::SetRawPrinter(std::unique_ptr<::print::RawPrinter> raw) {
  raw_ = std::move(raw);
  return *this;
}

void UseProgramStarts(HostOutputsSetup& setup, ProgramStarts& starts,
                      std::function<void(const std::function<void()>&)> onWindowThread) {
  setup.SetPrinterSelection([&starts, onWindowThread](const std::string& title) {
    int chosen = 0;
    std::string caption = title;
    onWindowThread([&] { chosen = starts.RunPrinterSelection(2, caption); });
    return chosen;
  });
  setup.SetStartPreview([&starts](const std::string& name) { return starts.StartPreview(name); });
  setup.SetRunProgram([mapper = setup.mapper()](const std::string& commandLine) {
    return RunProgram(commandLine, &mapper);
  });
  setup.SetOpenDocument([mapper = setup.mapper()](const std::string& commandLine) {
    return OpenDocument(commandLine, &mapper);
  });
}

HostOutputs::HostOutputs(HostOutputsSetup setup)
    : raw_(setup.raw_ ? std::move(setup.raw_) : ::print::MakeCupsRawPrinter()),
      host_(setup.styles_, setup.store_, std::move(setup.channelHooks_)),
      localFile_(std::move(setup.mapper_)),
      channel_(host_, setup.pages_, *raw_, std::move(setup.config_)),
      commands_(OutputCommandParts{
          channel_, localFile_, [this] { return host_.CurrentPrinterName(); },
          [&styles = setup.styles_](char op, std::string_view key, std::string_view name,
                                    std::string_view value) {
            return styles.HostRegistryAccess(op, key, name, value);
          },
          std::move(setup.runProgram_), std::move(setup.openDocument_),
          std::move(setup.showMessage_), [this](int code) { host_.ShowOutputError(code); },
          setup.sinhroMutex_}) {
  if (setup.writtenClosed_) localFile_.OnWrittenFileClosed(std::move(setup.writtenClosed_));
}

void HostOutputs::CloseAllOutputs(const std::function<void()>& clearHostBusy) {
  // The qualified name picks the free function; unqualified, the member would hide it.
  terminal::print::CloseAllOutputs(clearHostBusy, localFile_, channel_);
}

}  // namespace terminal::print
