// The window's per-user settings in section MorvaWindow of the terminal's
// settings key: screen font, emulation setting and window placement.
#pragma once

#include <string>

#include "print/style/style_layout.h"

namespace platform {
class RegIni;
class SettingsStore;
}  // namespace platform

namespace terminal::screen {

using ::print::style::kShowMaximized;
using ::print::style::kShowMinimized;
using ::print::style::kShowNormal;
using ::print::style::WindowPlacement;

struct WindowSettings {
  std::string fontName = "Courier New";
  int fontSize = 10;
  int fontCharset = 204;
  bool emulation = true;  // Emul_Morva_3_14
  WindowPlacement placement;
  bool hasPlacement = false;  // placement values were stored
};

// Reads section MorvaWindow; a value that is absent or not a number gives
// its default (the placement defaults are `current`). A stored charset of
// -1 is taken as 204.
WindowSettings read_window_settings(const platform::RegIni& ini, const WindowPlacement& current);
// Writes font, emulation and placement; a minimised window is stored as
// maximised (showCmd 3).
void write_window_settings(platform::RegIni& ini, const WindowSettings& settings);

// The same under the GUI terminal's settings key in `store`. Storing into a
// store that has gone does nothing: the window closes all the same.
WindowSettings load_window_settings(platform::SettingsStore& store, const WindowPlacement& current);
void store_window_settings(platform::SettingsStore& store, const WindowSettings& settings);

}  // namespace terminal::screen
