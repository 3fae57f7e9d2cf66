// Shared pieces of the print tests: writing a style straight into a store.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/settings_store.h"
#include "terminal/print/style_layout.h"

namespace terminal::testing {

// Makes "Default_Document" the current style of the GUI terminal's settings
// key, naming `printer`, with the given style values (subkey, text).
inline void WriteCurrentStyle(platform::SettingsStore& store, const std::string& printer,
                              std::initializer_list<std::pair<const char*, const char*>> values = {}) {
  namespace st = terminal::style;
  platform::RegIni ini(store, st::SettingsKey(st::kGuiVersion));
  ini.WriteString(st::kCurrDoc, "", st::kDefaultDocument);
  ini.WriteString(st::StyleSection(st::kDefaultDocument, st::kSelectPrinter), "", printer);
  for (const auto& v : values)
    ini.WriteString(st::StyleSection(st::kDefaultDocument, v.first), "", v.second);
}

}  // namespace terminal::testing
