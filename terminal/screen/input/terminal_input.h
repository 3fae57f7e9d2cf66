// What the terminal window does with the user's keys, mouse, marking and
// pasting: the messages they send to the host and the window actions they
// ask for. Plain C++; the window translates its toolkit's events into the
// calls below (keys as virtual keys of key_table.h, positions in pixels of
// the client area).
#pragma once

#include <string>

#include "terminal/screen/input/key_table.h"
#include "terminal/screen/screen_model.h"

namespace terminal::screen {

// What the input side needs from the session.
class InputSession {
 public:
  virtual ~InputSession() = default;
  virtual bool extended_mode() const = 0;
  virtual void set_extended_mode(bool on) = 0;
  virtual bool utf8_mode() const = 0;
  virtual int mouse_report_mode() const = 0;  // the byte the host set; 0: off
  virtual int default_pointer_shape() const = 0;
  virtual bool session_started() const = 0;
  // Waits while the host is busy, then sends.
  virtual void send_event(const std::string& bytes) = 0;
};

// Where pasted text comes from: the clipboard, or the primary selection
// (the text marked last, in this or another program).
enum class PasteSource { Clipboard, Selection };

// What it asks of the window.
class InputWindow {
 public:
  virtual ~InputWindow() = default;
  virtual void toggle_full_screen() = 0;
  // Ctrl+Alt+P: the printer selection, then the window to the front and its
  // title set again.
  virtual void run_printer_selection() = 0;
  virtual void set_pointer_shape(int shape) = 0;
  // The mark frame changed: repaint.
  virtual void repaint_mark() = 0;
  virtual void set_paste_enabled(bool enabled) = 0;
  virtual void restart_hint_timer() = 0;
  virtual void stop_hint_timer() = 0;
  // The copied text, to the clipboard and the primary selection.
  virtual void set_clipboard_text(const std::u32string& text) = 0;
  // Pastes the text of the clipboard or of the primary selection.
  virtual void paste_from(PasteSource source) = 0;
};

// Pointer shape values of the host (the GUI library's pointer set).
constexpr int kPointerDefault = 0;
constexpr int kPointerCross = -3;

enum class MouseButton { Left, Right, Middle };

// A rectangle of cells: columns left .. right - 1, rows top .. bottom - 1.
struct MarkRect {
  int left = -1, top = -1, right = -1, bottom = -1;
};

class TerminalInput {
 public:
  TerminalInput(ScreenModel& screen, InputSession& session, InputWindow& window);

  void set_cell_size(int width, int height);
  void set_session(InputSession& session) { session_ = &session; }

  // --- keyboard ----------------------------------------------------------
  // A key went down. `ch` is the character the key produces (a Unicode code
  // point, 0 for none). Returns true when the key is fully handled and its
  // character must not reach key_press.
  bool key_down(int vk, unsigned flags, char32_t ch);
  // The character of a key (code page 1251, as the window's character events
  // deliver it): 8 Backspace, 9 Tab, 13 Enter, 27 Esc, 1..26 Ctrl+letter.
  void key_press(unsigned char ch);

  // --- mouse -------------------------------------------------------------
  void mouse_down(int x, int y, MouseButton button);
  void mouse_up(int x, int y);
  void double_click();
  // One notch of the wheel (120 units).
  void wheel(bool up);
  void mouse_move(int x, int y);
  void hint_timer();

  // --- menu --------------------------------------------------------------
  void copy_buf();  // "Пометить и запомнить область в буфер"
  // "Вставить строку из буфера" with the clipboard's text.
  void paste_buf(const std::u32string& text);
  void pj_list();  // "Список проектов"

  bool mark_mode() const { return mark_mode_; }
  // How many times input went to the host so far.
  unsigned long sends() const { return sends_; }
  // The marked rectangle in cells, normalised (left <= right, top <= bottom).
  MarkRect marked_cells() const;

 private:
  void send(const std::string& text) {
    ++sends_;
    session_->send_event(text);
  }
  void leave_mark_mode(bool copy);
  std::u32string marked_text() const;
  std::string cell_report(const char* prefix, int x, int y) const;

  ScreenModel& screen_;
  InputSession* session_;
  InputWindow& window_;
  int cell_width_ = 1, cell_height_ = 1;

  bool mark_mode_ = false;
  bool dragging_ = false;
  MarkRect mark_;

  bool button_held_ = false;
  int press_x_ = 0, press_y_ = 0;
  int reported_col_ = -1, reported_row_ = -1;  // last cell, 1-based
  int hover_x_ = 0, hover_y_ = 0;
  bool hover_reported_ = false;
  bool double_clicked_ = false;
  bool wheel_toggle_ = false;
  unsigned long sends_ = 0;
};

}  // namespace terminal::screen
