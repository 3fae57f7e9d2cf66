// The print channel's surroundings in the terminal: the print styles and the
// settings store for the style work, and hooks for what the front end does
// (the printer selection on the window thread, the preview program, message
// boxes, the bottom screen row).
#pragma once

#include <functional>
#include <string>

#include "platform/settings_store.h"
#include "print/style/print_styles.h"
#include "terminal/print/print_channel.h"
#include "terminal/print/status_line_message.h"

namespace terminal::print {

struct ChannelHooks {
  // RunPrinterSelection in mode 2, handed to the window thread and waited
  // for; unset: nothing is chosen.
  std::function<int(const std::string& title)> runPrinterSelection;
  std::function<void()> bringToForeground;
  // StartPreview on the file; unset: the preview cannot start.
  std::function<bool(const std::string& previewName)> startPreview;
  // A message box (text, caption); unset: standard error.
  std::function<void(const std::string& text, const std::string& caption)> showMessage;
  OutputErrorScreen* screen = nullptr;
};

class StyleChannelHost final : public PrintChannelHost {
 public:
  StyleChannelHost(::print::PrintStyles& styles, platform::SettingsStore& store,
                   ChannelHooks hooks);

  bool HasPrinters() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void StoreDefaultStyle(const std::string& styleText) override;
  std::string FormatDefaultStyle() override;
  long AlwaysShowMenu() override;
  long OutputDevice() override;
  int RunPrinterSelection(const std::string& title) override;
  void BringToForeground() override;
  ChannelSettings ApplyCurrentStyle() override;
  std::string CurrentPrinterName() override;
  bool StartPreview(const std::string& previewName) override;
  void ShowOutputError(int code) override;

 private:
  ::print::PrintStyles& styles_;
  platform::RegIni ini_;
  ChannelHooks hooks_;
};

}  // namespace terminal::print
