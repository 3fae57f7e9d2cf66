// The window's per-user settings in section MorvaWindow of the terminal's
// settings key: screen font, emulation setting and window placement.
#pragma once

#include <string>

namespace platform {
class RegIni;
}

namespace terminal::screen {

// "Software\Vestrel\Morva\ver_" + version + "\"
std::string settings_key(const std::string& version);
constexpr char kMorvexVersion[] = "5.4";
constexpr char kWindowSection[] = "MorvaWindow";

// Show states of the placement.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

struct WindowPlacement {
  int flags = 0;
  int showCmd = kShowNormal;
  int left = 0, top = 0, right = 0, bottom = 0;  // the normal (restored) rectangle
  int minX = -1, minY = -1, maxX = -1, maxY = -1;
};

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

}  // namespace terminal::screen
