#include "terminal/gui/window_settings.h"

#include "platform/settings_store.h"

namespace terminal::screen {

namespace st = ::print::style;

WindowSettings read_window_settings(const platform::RegIni& ini, const WindowPlacement& current) {
  WindowSettings s;
  auto integer = [&](const char* name, long def) {
    return static_cast<int>(ini.ReadInteger(st::kMorvaWindow, name, def));
  };
  s.fontName = ini.ReadString(st::kMorvaWindow, st::kWindowFontName, st::kWindowFontNameDefault);
  s.fontSize = integer(st::kWindowFontSize, st::kWindowFontSizeDefault);
  s.fontCharset = integer(st::kWindowFontCharset, st::kWindowFontCharsetDefault);
  if (s.fontCharset == -1) s.fontCharset = st::kWindowFontCharsetDefault;
  s.emulation = integer(st::kEmulMorva314, st::kEmulMorva314Default) != 0;
  for (const st::PlacementValue& v : st::kPlacementValues)
    s.placement.*v.field = integer(v.ident, current.*v.field);
  s.hasPlacement = ini.ValueExists(st::kMorvaWindow, "Left");
  return s;
}

void write_window_settings(platform::RegIni& ini, const WindowSettings& s) {
  ini.WriteString(st::kMorvaWindow, st::kWindowFontName, s.fontName);
  ini.WriteInteger(st::kMorvaWindow, st::kWindowFontSize, s.fontSize);
  ini.WriteInteger(st::kMorvaWindow, st::kWindowFontCharset, s.fontCharset);
  ini.WriteInteger(st::kMorvaWindow, st::kEmulMorva314, s.emulation ? 1 : 0);
  WindowPlacement p = s.placement;
  if (p.showCmd == kShowMinimized) p.showCmd = kShowMaximized;
  for (const st::PlacementValue& v : st::kPlacementValues)
    ini.WriteInteger(st::kMorvaWindow, v.ident, p.*v.field);
}

WindowSettings load_window_settings(platform::SettingsStore& store,
                                    const WindowPlacement& current) {
  const platform::RegIni ini(store, st::SettingsKey(st::kGuiVersion));
  return read_window_settings(ini, current);
}

void store_window_settings(platform::SettingsStore& store, const WindowSettings& settings) {
  platform::RegIni ini(store, st::SettingsKey(st::kGuiVersion));
  try {
    write_window_settings(ini, settings);
  } catch (const std::exception&) {
  }
}

}  // namespace terminal::screen
