// Shared pieces of the print tests: writing a style straight into a store,
// and a style UI that records its messages and answers No.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings_store.h"
#include "print/style/print_styles.h"
#include "print/style/style_layout.h"

namespace print::testing {

// Makes "Default_Document" the current style of a terminal's settings key
// (the GUI terminal's unless another version is given), naming `printer`,
// with the given style values (subkey, text).
inline void WriteCurrentStyle(
    platform::SettingsStore& store, const std::string& printer,
    std::initializer_list<std::pair<const char*, const char*>> values = {},
    std::string_view version = style::kGuiVersion) {
  namespace st = print::style;
  platform::RegIni ini(store, st::SettingsKey(version));
  ini.WriteString(st::kCurrDoc, "", st::kDefaultDocument);
  ini.WriteString(st::StyleSection(st::kDefaultDocument, st::kSelectPrinter), "", printer);
  for (const auto& v : values)
    ini.WriteString(st::StyleSection(st::kDefaultDocument, v.first), "", v.second);
}

// Answers every question with No and keeps the messages shown.
class RecordingUi : public StyleUi {
 public:
  std::vector<std::string> messages;
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

}  // namespace print::testing
