// The message boxes and window hooks of the print styles in a Qt terminal.
// Boxes belong to the terminal window and are shown on its thread: a call
// from another thread (the host reader) is handed over and waits until the
// box is closed, as the window thread's synchronous hand-over does.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "terminal/print/print_styles.h"

namespace terminal {

class QtStyleUi : public QObject, public StyleUi {
  Q_OBJECT
 public:
  // `caption` titles ShowMessage's boxes ("Morvex"). Construct on the
  // window's thread.
  QtStyleUi(QWidget* window, QString caption);

  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void ShowMessage(const std::string& text) override;

  // The terminal window's screen font and placement, when the copy from an
  // older version sets them; unset hooks do nothing.
  void SetScreenFont(const std::string& face, long size, long charset) override;
  WindowPlacement CurrentPlacement() override;
  void ApplyPlacement(const WindowPlacement& placement) override;

  std::function<void(const std::string& face, long size, long charset)> screenFont;
  std::function<WindowPlacement()> placement;
  std::function<void(const WindowPlacement&)> applyPlacement;

 private:
  // Runs `f` on this object's thread, waiting for it.
  void OnWindowThread(const std::function<void()>& f);

  QPointer<QWidget> window_;
  QString caption_;
};

}  // namespace terminal
