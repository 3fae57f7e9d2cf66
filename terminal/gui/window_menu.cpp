#include "terminal/gui/window_menu.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace terminal::screen {

WindowActions create_window_menu(QMainWindow& window, QWidget& screen,
                                 const WindowMenuHandlers& handlers) {
  WindowActions actions;
  QMenu* settings = window.menuBar()->addMenu(QStringLiteral("Настройка"));
  actions.font = settings->addAction(QStringLiteral("Шрифт"), &window, handlers.choose_font);
  actions.apply_window_size = settings->addAction(QStringLiteral("Применить новый размер окна"),
                                                  &window, handlers.apply_window_size);
  actions.apply_window_size->setEnabled(false);
  actions.emulation = settings->addAction(QStringLiteral("Эмулировать Morva 3.14"));
  actions.emulation->setCheckable(true);
  actions.emulation->setChecked(true);
  QObject::connect(actions.emulation, &QAction::triggered, &window, handlers.set_emulation);
  actions.full_screen = settings->addAction(
      QStringLiteral("Развернуть на весь экран (Ctrl+Alt+Enter)"), &window, handlers.full_screen);
  settings->addSeparator();
  actions.exit = settings->addAction(QStringLiteral("Выход"), &window, handlers.exit);

  QMenu* service = window.menuBar()->addMenu(QStringLiteral("Сервис"));
  actions.project_list =
      service->addAction(QStringLiteral("Список проектов"), &window, handlers.project_list);
  actions.project_list->setEnabled(false);
  service->addSeparator();
  actions.mark_area = service->addAction(QStringLiteral("Пометить и запомнить область в буфер"),
                                         &window, handlers.mark_area);
  actions.mark_area->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
  actions.paste_line =
      service->addAction(QStringLiteral("Вставить строку из буфера"), &window, handlers.paste_line);
  actions.paste_line->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V));
  // The shortcuts work while the menu is hidden (full screen) as well.
  for (QAction* a : {actions.mark_area, actions.paste_line}) {
    a->setShortcutContext(Qt::WindowShortcut);
    window.addAction(a);
  }
  // Escape in an open menu leaves the menu bar holding the keyboard; keys
  // belong to the host again once no menu is open.
  QWidget* keys = &screen;
  QMainWindow* main = &window;
  for (QMenu* menu : {settings, service})
    QObject::connect(menu, &QMenu::aboutToHide, &window, [main, keys] {
      QTimer::singleShot(0, main, [main, keys] {
        if (!QApplication::activePopupWidget() && main->menuBar()->hasFocus())
          keys->setFocus(Qt::OtherFocusReason);
      });
    });
  return actions;
}

}  // namespace terminal::screen
