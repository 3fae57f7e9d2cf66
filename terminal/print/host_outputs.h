// Everything the terminal's host commands print and write through, made
// once per terminal: the print channel with its raw printer and style host,
// the local file or serial port, and the command handlers over them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/paths.h"
#include "platform/settings_store.h"
#include "terminal/print/local_file.h"
#include "terminal/print/print_channel.h"
#include "terminal/print/print_file_commands.h"
#include "terminal/print/style_channel_host.h"

namespace platform {
class NamedMutex;
}

namespace terminal::print {

struct HostOutputsSetup {
  ::print::PrintStyles& styles;
  platform::SettingsStore& store;
  ::print::PagePrinter& pages;  // font printing on the printer object
  PrintChannelConfig config;
  platform::HostPathMapper mapper;
  ChannelHooks channelHooks;
  std::function<bool(const std::string&)> runProgram;       // command 53
  std::function<char(const std::string&)> openDocument;     // command 48
  std::function<void(const std::string&, const std::string&)> showMessage;
  platform::NamedMutex* sinhroMutex = nullptr;              // "MM_Sinhro:" + pid
  std::unique_ptr<::print::RawPrinter> raw;                          // null: raw jobs on CUPS
};

// The channel configuration from the configuration file's texts: END_PAGE_ESC,
// DOP_PARS TRANSLATE_PREV and PRINT_WIN98. `ejectValid` tells whether
// END_PAGE_ESC was taken (otherwise a form feed is used).
PrintChannelConfig ChannelConfigFrom(const std::string& endPageEsc, bool translatePrev,
                                     bool printWin98, bool* ejectValid = nullptr);

class ProgramStarts;

// Points the setup's hooks at the program starts: the printer selection in
// mode 2 handed to the window thread (`onWindowThread` runs a call there and
// waits), the preview program, RunProgram, and OpenDocument with the
// setup's drive mapping.
void UseProgramStarts(HostOutputsSetup& setup, ProgramStarts& starts,
                      std::function<void(const std::function<void()>&)> onWindowThread);

class HostOutputs {
 public:
  explicit HostOutputs(HostOutputsSetup setup);
  HostOutputs(const HostOutputs&) = delete;
  HostOutputs& operator=(const HostOutputs&) = delete;

  OutputCommands& commands() { return commands_; }
  PrintChannel& channel() { return channel_; }
  LocalFile& localFile() { return localFile_; }

  // After a reconnect: the host is no longer busy, every output is closed.
  void CloseAllOutputs(const std::function<void()>& clearHostBusy);

 private:
  std::unique_ptr<::print::RawPrinter> raw_;
  StyleChannelHost host_;
  LocalFile localFile_;
  PrintChannel channel_;
  OutputCommands commands_;
};

}  // namespace terminal::print
