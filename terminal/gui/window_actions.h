// The terminal window's menu items: "Настройка" (font, window size,
// emulation, full screen, exit) and "Сервис" (project list, marking an area
// for the clipboard, pasting a line). The window creates them and owns
// them as Qt children; tests and the front end reach them here.
#pragma once

class QAction;

namespace terminal::screen {

struct WindowActions {
  QAction* font = nullptr;               // "Шрифт"
  QAction* apply_window_size = nullptr;  // "Применить новый размер окна"
  QAction* emulation = nullptr;          // "Эмулировать Morva 3.14"
  QAction* full_screen = nullptr;  // "Развернуть на весь экран (Ctrl+Alt+Enter)"
  QAction* exit = nullptr;         // "Выход"
  QAction* project_list = nullptr;  // "Список проектов"
  QAction* mark_area = nullptr;  // "Пометить и запомнить область в буфер"
  QAction* paste_line = nullptr;  // "Вставить строку из буфера"
};

}  // namespace terminal::screen
