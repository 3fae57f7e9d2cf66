/*
 * Answers a print channel's requests by passing them on: style work goes to PrintStyles, single
 * settings are read through `ini_` under the same settings key, and whatever needs a window goes
 * to the hooks. Hooks may be unset, and each call then has a plain fallback.
 */
#include "terminal/print/style_channel_host.h"

#include <cstdio>

#include "print/style/style_layout.h"

namespace terminal::print {

namespace st = ::print::style;

StyleChannelHost::StyleChannelHost(::print::PrintStyles& styles, platform::SettingsStore& store,
                                   ChannelHooks hooks)
    : styles_(styles), ini_(store, styles.settingsKey()), hooks_(std::move(hooks)) {}

bool StyleChannelHost::HasPrinters() {
  // Held until the return, so the printer object is used and its names are read under the lock.
  auto lock = styles_.LockPrinter();
  return !styles_.printer().PrinterNames().empty();
}

void StyleChannelHost::ShowMessage(const std::string& text, const std::string& caption) {
  if (hooks_.showMessage)
    hooks_.showMessage(text, caption);
  else
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void StyleChannelHost::StoreDefaultStyle(const std::string& styleText) {
  styles_.StoreDefaultStyle(styleText);
}

std::string StyleChannelHost::FormatDefaultStyle() {
  std::string text;
  styles_.FormatDefaultStyle(text);
  return text;
}

long StyleChannelHost::AlwaysShowMenu() {
  return ini_.ReadInteger(st::kAlwaysShowMenu, "", st::kAlwaysShowMenuDefault);
}

long StyleChannelHost::OutputDevice() {
  return ini_.ReadInteger(st::kOutputDev, "", st::kOutputDevDefault);
}

int StyleChannelHost::RunPrinterSelection(const std::string& title) {
  // Without a hook the answer is 0, as if that were the dialog's result.
  return hooks_.runPrinterSelection ? hooks_.runPrinterSelection(title) : 0;
}

void StyleChannelHost::BringToForeground() {
  if (hooks_.bringToForeground) hooks_.bringToForeground();
}

ChannelSettings StyleChannelHost::ApplyCurrentStyle() {
  // Has to come first: the settings copied below are read after the style has been applied.
  styles_.ApplyCurrentStyle(false);
  ChannelSettings out;
  // Fills only the PrintSettings part of `out`; copies and orientation are read from the current
  // document's section afterwards.
  static_cast<::print::PrintSettings&>(out) = styles_.printSettings();
  // Copies and orientation as the style gave them to the printer object.
  const std::string doc = ini_.ReadString(st::kCurrDoc, "", "");
  out.copies = static_cast<int>(
      ini_.ReadInteger(st::StyleSection(doc, st::kCopies), "", st::kApplyDefaults.copies));
  // Only a stored 1 means landscape; any other number gives false.
  out.landscape = ini_.ReadInteger(st::StyleSection(doc, st::kOrientation), "",
                                   st::kApplyDefaults.orientation) == 1;
  return out;
}

std::string StyleChannelHost::CurrentPrinterName() { return styles_.GetCurrentPrinterName(); }

bool StyleChannelHost::StartPreview(const std::string& previewName) {
  return hooks_.startPreview && hooks_.startPreview(previewName);
}

void StyleChannelHost::ShowOutputError(int code) {
  // The qualified name is needed because this method hides the free function. With a null screen
  // the message still reaches standard error.
  terminal::print::ShowOutputError(code, hooks_.screen);
}

}  // namespace terminal::print
