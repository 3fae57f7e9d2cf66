// The terminal window's menu bar: "Настройка" and "Сервис" with their
// items, and the keyboard given back to the screen once no menu is open.
#pragma once

#include <functional>

#include "terminal/gui/window_actions.h"

class QMainWindow;
class QWidget;

namespace terminal::screen {

// What the items do; the window supplies it.
struct WindowMenuHandlers {
  std::function<void()> choose_font;        // "Шрифт"
  std::function<void()> apply_window_size;  // "Применить новый размер окна"
  std::function<void(bool on)> set_emulation;
  std::function<void()> full_screen;
  std::function<void()> exit;
  std::function<void()> project_list;
  std::function<void()> mark_area;   // Ctrl+Alt+C
  std::function<void()> paste_line;  // Ctrl+Alt+V
};

// Builds the menus in `window`'s menu bar. The two clipboard items keep
// their shortcuts while the menu bar is hidden (full screen). Escape in an
// open menu gives the keyboard back to `screen`.
WindowActions create_window_menu(QMainWindow& window, QWidget& screen,
                                 const WindowMenuHandlers& handlers);

}  // namespace terminal::screen
