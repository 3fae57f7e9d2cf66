// The terminal's operations on print styles: applying the current style to
// the printer object before printing, the one-line style text through which
// the host reads and sets the style "Default_Document", the offer to copy
// the settings of an older installed version, the printer name for raw
// printing, and the host's generic access to the settings store.
//
// Texts that come from or go to the host (the style text, the registry key,
// name and value of HostRegistryAccess) are the host's bytes, which the
// Windows programs stored as Windows-1251 characters; they are converted at
// this edge, so the store holds the same characters the registry held.
//
// Threads: the window thread and the host-reader thread both use one
// PrintStyles. Every use of the printer object goes through LockPrinter();
// questions and messages are shown without that lock held, so a StyleUi that
// hands them over to the window thread cannot deadlock with it.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"
#include "print/printer_device.h"
#include "print/style/style_layout.h"

namespace print {

// What the print channel uses besides the printer object, as the last
// ApplyCurrentStyle left it.
struct PrintSettings {
  long topMm = 0, bottomMm = 50, leftMm = 0, rightMm = 0;  // margins, mm
  long lineGap = 0;                                        // extra printer pixels between lines
  bool translate = false;                                  // code page 866 -> 1251 before printing
  bool fontPrinting = true;  // draw with the printer font; off: raw bytes

  bool operator==(const PrintSettings& o) const {
    return topMm == o.topMm && bottomMm == o.bottomMm && leftMm == o.leftMm &&
           rightMm == o.rightMm && lineGap == o.lineGap && translate == o.translate &&
           fontPrinting == o.fontPrinting;
  }
};

using style::WindowPlacement;

// What the style operations need from the terminal around them. The GUI
// terminal shows the boxes on its window thread; the console terminal in
// its console.
class StyleUi {
 public:
  virtual ~StyleUi() = default;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
  // A message box with the program's caption.
  virtual void ShowMessage(const std::string& text) = 0;
  // The terminal window (GUI terminal only).
  virtual void SetScreenFont(const std::string& face, long size, long charset);
  virtual WindowPlacement CurrentPlacement();
  virtual void ApplyPlacement(const WindowPlacement& placement);
};

// The two terminals keep their styles under their own version and differ
// in how they recognise and copy an older version.
struct TerminalVariant {
  std::string version;                     // "5.4" or "3.14"
  std::vector<std::string> olderVersions;  // newest first
  bool gui;  // GUI: installed means MorvaWindow\showCmd exists, the copy
             // includes the screen font and is applied to the window.
             // Console: installed means Always_Show_menu is present and not 2.
  std::string copyQuestion;
  std::string unavailableWarning;

  static const TerminalVariant& Gui();
  static const TerminalVariant& Console();
};

class PrintStyles {
 public:
  PrintStyles(platform::SettingsStore& store, PrinterDevice& printer, StyleUi& ui,
              const TerminalVariant& variant = TerminalVariant::Gui());

  const std::string& settingsKey() const { return settingsKey_; }
  const TerminalVariant& variant() const { return variant_; }

  // Offers the copy from an older version, then sets the printer object and
  // PrintSettings from the current style. With `warn`, a printer whose
  // copies or orientation cannot be set is reported. Call it without
  // holding LockPrinter().
  void ApplyCurrentStyle(bool warn);

  // Walks the older versions, newest first, until one is offered or the
  // current version turns out to have settings already.
  void MigrateSettings();
  // 1 when the walk must stop (current version has settings, or `version`
  // was found and the user answered), 0 when `version` is not installed.
  int CopySettingsFromVersion(std::string_view version);

  // Appends the style text of "Default_Document" to `buffer`.
  void FormatDefaultStyle(std::string& buffer) const;
  // Stores a style text into "Default_Document" and makes it current.
  void StoreDefaultStyle(std::string_view styleText);

  // The printer to open for raw printing: the current style's printer, its
  // " on <port>" part cut off, or the system's default printer when the
  // style names none.
  std::string GetCurrentPrinterName();

  // op '1': writes `value` as the value `name` of `key` (relative to the root
  // of the store); op '2': reads it with `value` as the default and returns
  // the reply for the host (the value when not empty, then ESC). Any other op
  // or an empty key: nothing, and the reply is empty.
  std::string HostRegistryAccess(char op, std::string_view key, std::string_view name,
                                 std::string_view value);

  PrintSettings printSettings() const;

  // Serialises the printer object between threads. Hold it for every use
  // of printer(), and never while waiting for another thread.
  std::unique_lock<std::recursive_mutex> LockPrinter() const;
  PrinterDevice& printer() { return printer_; }

 private:
  bool HasSettings(const std::string& key) const;
  void CopyVersion(const std::string& oldKey);
  // Steps of ApplyCurrentStyle under the printer lock; returns the message
  // to show afterwards ("" for none).
  std::string ApplyLocked(bool warn);

  platform::SettingsStore& store_;
  PrinterDevice& printer_;
  StyleUi& ui_;
  const TerminalVariant& variant_;
  std::string settingsKey_;
  mutable std::recursive_mutex printerLock_;
  PrintSettings settings_;  // guarded by printerLock_
};

}  // namespace print
