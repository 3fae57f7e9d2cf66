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

// What HostOutputs is made of: the style, the settings store, font printing
// and the channel's configuration are required; every hook is optional and
// unset until its setter is called.
class HostOutputsSetup {
 public:
  using MessageBox = std::function<void(const std::string& text, const std::string& caption)>;

  HostOutputsSetup(::print::PrintStyles& styles, platform::SettingsStore& store,
                   ::print::PagePrinter& pages, PrintChannelConfig config = {},
                   platform::HostPathMapper mapper = {});

  // The mode-2 printer selection, handed to the window thread and waited for.
  HostOutputsSetup& SetPrinterSelection(std::function<int(const std::string& title)> select);
  // The preview program on a closed preview file.
  HostOutputsSetup& SetStartPreview(std::function<bool(const std::string& previewName)> start);
  HostOutputsSetup& SetBringToForeground(std::function<void()> raise);
  // Message boxes of the channel and the commands; unset: standard error
  // for the channel, nothing for the commands.
  HostOutputsSetup& SetShowMessage(MessageBox show);
  // Where out-of-order commands flash their message.
  HostOutputsSetup& SetOutputErrorScreen(OutputErrorScreen* screen);
  HostOutputsSetup& SetRunProgram(std::function<bool(const std::string&)> run);     // command 53
  HostOutputsSetup& SetOpenDocument(std::function<char(const std::string&)> open);  // command 48
  // "MM_Sinhro:" + pid, held around command 58.
  HostOutputsSetup& SetSinhroMutex(platform::NamedMutex* mutex);
  // Where the host's file names land, in place of the configuration's
  // drives (a browser session's own folder).
  HostOutputsSetup& SetPathMapper(platform::HostPathMapper mapper);
  // A local file the host wrote has been closed (its local path).
  HostOutputsSetup& SetWrittenFileClosed(std::function<void(const std::string& path)> closed);
  // The folder of the preview files ("" : the working directory).
  HostOutputsSetup& SetPreviewFolder(std::string folder);
  // Raw jobs on this printer instead of CUPS.
  HostOutputsSetup& SetRawPrinter(std::unique_ptr<::print::RawPrinter> raw);

  const ChannelHooks& channelHooks() const { return channelHooks_; }
  const platform::HostPathMapper& mapper() const { return mapper_; }

 private:
  friend class HostOutputs;

  ::print::PrintStyles& styles_;
  platform::SettingsStore& store_;
  ::print::PagePrinter& pages_;  // font printing on the printer object
  PrintChannelConfig config_;
  platform::HostPathMapper mapper_;
  ChannelHooks channelHooks_;
  std::function<bool(const std::string&)> runProgram_;
  std::function<char(const std::string&)> openDocument_;
  MessageBox showMessage_;
  platform::NamedMutex* sinhroMutex_ = nullptr;
  std::unique_ptr<::print::RawPrinter> raw_;  // null: raw jobs on CUPS
  std::function<void(const std::string& path)> writtenClosed_;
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
