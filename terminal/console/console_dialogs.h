// The session's dialogs drawn in the terminal itself: a framed box over the
// screen with its texts, an input field where one is asked for, and a row
// of buttons. Left, Right and Tab move between the buttons, Enter presses
// the chosen one, Esc presses the last (the refusing) one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console/tty_cell_text.h"
#include "terminal/console/tty_input_decoder.h"

namespace terminal::session {
class ReconnectDialog;
}

namespace terminal::console {

// What a dialog needs of the terminal.
class DialogTerminal {
 public:
  virtual ~DialogTerminal() = default;
  // The terminal's size in cells.
  virtual void size(int& cols, int& rows) = 0;
  // The box is about to be drawn (first call) or drawn again.
  virtual void draw(std::string_view bytes) = 0;
  // The next key within timeout_ms; false when none came in that time or
  // the program is ending (see ending()).
  virtual bool next_key(TtyKey& key, int timeout_ms) = 0;
  // The program is ending: every dialog gives its refusing answer.
  virtual bool ending() = 0;
};

// A box's contents. The caller shows the screen below again once the
// dialog has ended.
struct DialogBox {
  std::string caption;             // in the top frame line
  std::vector<std::string> lines;  // texts, wrapped to the box
  bool hasField = false;
  std::string field;  // shown as one '*' per character
  std::vector<std::string> buttons;
  int selected = 0;
};

// The bytes that draw the box centred on a cols x rows terminal.
std::string render_dialog(const DialogBox& box, int cols, int rows, const TtyCellText& text);

class ConsoleDialogs {
 public:
  ConsoleDialogs(DialogTerminal& terminal, TtyEncoding encoding);

  void ShowMessage(const std::string& text, const std::string& caption);
  bool AskYesNo(const std::string& text, const std::string& caption);
  // The password field (UTF-8); true on OK.
  bool AskPassword(std::string& password);
  // Until dialog.closed(): a tick every second while its timer runs, the
  // buttons "Делать сейчас" and "Отмена".
  void ShowReconnect(terminal::session::ReconnectDialog& dialog);

  static constexpr char kPasswordCaption[] = "Введите пароль для подключения";

 private:
  // Runs the box until a button is pressed: the index of that button, -1
  // when the program is ending. `tick` runs once a second when set; when it
  // returns false the box ends with -1.
  int Run(DialogBox& box, const std::function<bool(DialogBox&)>& tick = {});
  void Draw(const DialogBox& box);

  DialogTerminal& terminal_;
  TtyCellText text_;
};

}  // namespace terminal::console
