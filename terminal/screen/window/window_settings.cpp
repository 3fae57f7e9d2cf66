#include "terminal/screen/window/window_settings.h"

#include "platform/settings_store.h"

namespace terminal::screen {

std::string settings_key(const std::string& version) {
  return "Software\\Vestrel\\Morva\\ver_" + version + "\\";
}

WindowSettings read_window_settings(const platform::RegIni& ini, const WindowPlacement& current) {
  WindowSettings s;
  auto integer = [&](const char* name, long def) {
    return static_cast<int>(ini.ReadInteger(kWindowSection, name, def));
  };
  s.fontName = ini.ReadString(kWindowSection, "Font_Name", s.fontName);
  s.fontSize = integer("Font_Size", s.fontSize);
  s.fontCharset = integer("Font_Charset", s.fontCharset);
  if (s.fontCharset == -1) s.fontCharset = 204;
  s.emulation = integer("Emul_Morva_3_14", 1) != 0;
  WindowPlacement& p = s.placement;
  p.flags = integer("flags", current.flags);
  p.showCmd = integer("showCmd", current.showCmd);
  p.left = integer("Left", current.left);
  p.top = integer("Top", current.top);
  p.right = integer("Right", current.right);
  p.bottom = integer("Bottom", current.bottom);
  p.minX = integer("MinX", current.minX);
  p.minY = integer("MinY", current.minY);
  p.maxX = integer("MaxX", current.maxX);
  p.maxY = integer("MaxY", current.maxY);
  s.hasPlacement = ini.ValueExists(kWindowSection, "Left");
  return s;
}

void write_window_settings(platform::RegIni& ini, const WindowSettings& s) {
  ini.WriteString(kWindowSection, "Font_Name", s.fontName);
  ini.WriteInteger(kWindowSection, "Font_Size", s.fontSize);
  ini.WriteInteger(kWindowSection, "Font_Charset", s.fontCharset);
  ini.WriteInteger(kWindowSection, "Emul_Morva_3_14", s.emulation ? 1 : 0);
  const WindowPlacement& p = s.placement;
  ini.WriteInteger(kWindowSection, "Left", p.left);
  ini.WriteInteger(kWindowSection, "Right", p.right);
  ini.WriteInteger(kWindowSection, "Top", p.top);
  ini.WriteInteger(kWindowSection, "Bottom", p.bottom);
  ini.WriteInteger(kWindowSection, "flags", p.flags);
  ini.WriteInteger(kWindowSection, "showCmd", p.showCmd == kShowMinimized ? kShowMaximized : p.showCmd);
  ini.WriteInteger(kWindowSection, "MinX", p.minX);
  ini.WriteInteger(kWindowSection, "MinY", p.minY);
  ini.WriteInteger(kWindowSection, "MaxX", p.maxX);
  ini.WriteInteger(kWindowSection, "MaxY", p.maxY);
}

}  // namespace terminal::screen
