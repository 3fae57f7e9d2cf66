// The print channel: the host's print job from open to close, into one of
// three sinks chosen at open: font printing on the printer object, raw
// printing on the style's printer queue, or the preview file. Used only from
// the host-reader thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "print/page_printer.h"
#include "print/raw_printer.h"
#include "print/style/print_styles.h"
#include "terminal/print/eject_sequence.h"

namespace terminal::print {

class LocalFile;

// The print style as ApplyCurrentStyle left it, with the copies and the
// orientation it gave the printer object.
struct ChannelSettings : ::print::PrintSettings {
  int copies = 1;
  bool landscape = false;
};

// From the configuration file.
struct PrintChannelConfig {
  EjectSequence eject;            // END_PAGE_ESC
  bool translatePreview = false;  // DOP_PARS TRANSLATE_PREV
  // DOP_PARS PRINT_WIN98 is read for completeness: it chose how a raw job
  // was opened on Windows 9x and has no effect here.
  bool printWin98 = false;
  std::string previewDir;  // "" for the working directory
};

// What the channel needs from the terminal around it: the print styles, the
// window thread and the screen.
class PrintChannelHost {
 public:
  virtual ~PrintChannelHost() = default;
  virtual bool HasPrinters() = 0;
  // A message box with its caption.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  virtual void StoreDefaultStyle(const std::string& styleText) = 0;
  virtual std::string FormatDefaultStyle() = 0;
  // Always_Show_menu, Output_Dev: the settings store's integers.
  virtual long AlwaysShowMenu() = 0;
  virtual long OutputDevice() = 0;
  // The printer selection in mode 2 with the title (UTF-8), carried out on
  // the window thread while this thread waits: 0 nothing chosen, else
  // Output_Dev + 1.
  virtual int RunPrinterSelection(const std::string& title) = 0;
  virtual void BringToForeground() = 0;
  // ApplyCurrentStyle with warnings off, and what it left.
  virtual ChannelSettings ApplyCurrentStyle() = 0;
  virtual std::string CurrentPrinterName() = 0;
  // Starts the preview program on the file; false when it cannot start.
  virtual bool StartPreview(const std::string& previewName) = 0;
  virtual void ShowOutputError(int code) = 0;
};

class PrintChannel {
 public:
  enum class State { Closed, PreviewFile, FontPrinting, RawPrinting };

  PrintChannel(PrintChannelHost& host, ::print::PagePrinter& pages, ::print::RawPrinter& raw,
               PrintChannelConfig config);
  ~PrintChannel();
  PrintChannel(const PrintChannel&) = delete;
  PrintChannel& operator=(const PrintChannel&) = delete;

  State state() const { return state_; }
  const std::string& previewName() const { return previewName_; }

  // Command 12. `title` is in code page 866. Returns the reply ("1" + the
  // style text + ESC, or "2" ESC), or nothing when a channel is already open.
  std::optional<std::string> OpenPrintChannel(std::string title, const std::string& styleText);
  // Command 32; `bytes` may be translated in place.
  void PrintText(unsigned char* bytes, std::size_t length);
  // Command 55.
  void EjectPageCommand();
  bool EjectPage(bool immediate);
  // Command 13.
  void ClosePrintChannel();
  // Closes whatever is open after a reconnect: no preview is shown and a raw
  // job is dropped unprinted.
  void DropChannel();

  // Drawing position and margins, printer pixels.
  int curX() const { return curX_; }
  int curY() const { return curY_; }

 private:
  bool OpenPreview();
  std::string PreviewPath() const;
  // Closes the preview file and shows it, or deletes it.
  void ClosePreview(bool show);
  bool OpenFontPrinting(const std::string& title);
  bool OpenRawPrinting(const std::string& title);
  void DrawLines(unsigned char* bytes, std::size_t length);
  void Draw(const unsigned char* bytes, std::size_t length);
  // A write of the open job failed (errno tells why): the first failure of a
  // job is shown, and the job will be dropped instead of printed or shown.
  void WriteFailed(const std::string& what);

  PrintChannelHost& host_;
  ::print::PagePrinter& pages_;
  ::print::RawPrinter& raw_;
  PrintChannelConfig config_;
  ChannelSettings settings_;  // as the channel opened
  State state_ = State::Closed;

  int previewFd_ = -1;
  std::string previewName_;
  int curX_ = 1, curY_ = 1;
  int topPx_ = 0, leftPx_ = 0, bottomPx_ = 50;
  bool pendingEject_ = false;
  bool jobBroken_ = false;  // a write of this job failed: it is dropped at the close
};

// After a reconnect: the host is no longer busy (`clearHostBusy`), the local
// file or port is closed and the print channel dropped.
void CloseAllOutputs(const std::function<void()>& clearHostBusy, LocalFile& localFile,
                     PrintChannel& channel);

}  // namespace terminal::print
