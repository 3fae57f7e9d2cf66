#include "terminal/screen/input/terminal_input.h"

#include <algorithm>

#include "platform/codepage.h"

namespace terminal::screen {
namespace {

constexpr unsigned kCtrlAlt = kKeyCtrl | kKeyAlt;
constexpr unsigned kCtrlAltShift = kKeyCtrl | kKeyAlt | kKeyShift;

// ESC "[" and the letter: the arrows of a plain Telnet host.
std::string arrow_sequence(int key) {
  // The empty string for other keys tells key_down that the key is not an arrow.
  switch (key) {
    case vk::kLeft: return "\x1b[D";
    case vk::kUp: return "\x1b[A";
    case vk::kRight: return "\x1b[C";
    case vk::kDown: return "\x1b[B";
    default: return {};
  }
}

}  // namespace

// Screen, session and window are borrowed and must outlive this object. The session is kept as a
// pointer because set_session can replace it.
TerminalInput::TerminalInput(ScreenModel& screen, InputSession& session, InputWindow& window)
    : screen_(screen), session_(&session), window_(window) {}

void TerminalInput::set_cell_size(int width, int height) {
  // Cell sizes are divisors in the mouse methods, so a size of 0 is raised to 1.
  cell_width_ = std::max(1, width);
  cell_height_ = std::max(1, height);
}

// --- keyboard --------------------------------------------------------------

bool TerminalInput::key_down(int key, unsigned flags, char32_t ch) {
  if ((flags & kCtrlAlt) == kCtrlAlt && key == vk::kReturn) {
    window_.toggle_full_screen();
    return true;
  }
  if (mark_mode_) return false;
  if ((flags & kCtrlAlt) == kCtrlAlt && key == 'P') {
    window_.run_printer_selection();
    return true;
  }
  const bool all_three = (flags & kCtrlAltShift) == kCtrlAltShift;
  if (session_->extended_mode()) {
    if (all_three) {
      session_->set_extended_mode(false);
      return true;
    }
    const std::string message =
        encode_key(key, flags, session_->utf8_mode() ? ch : 0, session_->utf8_mode());
    if (!message.empty()) send(message);
    // Tab and Shift+Tab are sent here, with their table codes; their
    // character must not go out a second time.
    return key == vk::kTab;
  }
  if (all_three) {
    session_->set_extended_mode(true);
    return true;
  }
  // In plain mode the host gets nothing for Shift+Insert, and Ctrl+V sends
  // it the same byte as Ctrl+Shift+V: both paste the clipboard, as in other
  // terminals of the desktop.
  const unsigned mods = flags & kCtrlAltShift;
  if ((key == vk::kInsert && mods == kKeyShift) || (key == 'V' && mods == (kKeyCtrl | kKeyShift))) {
    window_.paste_from(PasteSource::Clipboard);
    return true;
  }
  if (const std::string arrow = arrow_sequence(key); !arrow.empty()) {
    send(arrow);
  } else if (key == vk::kDelete) {
    send(std::string(1, '\x7f'));
  }
  // Tab and Shift+Tab only move the focus among the hidden edits; outside
  // extended mode nothing goes to the host for them.
  return key == vk::kTab;
}

void TerminalInput::key_press(unsigned char ch) {
  if (mark_mode_) {
    // Esc drops the block and Enter copies it. The return that follows keeps these characters from
    // the host.
    if (ch == 27) leave_mark_mode(false);
    if (ch == 13) leave_mark_mode(true);
    return;
  }
  if (session_->extended_mode()) {
    if (ch == 9) return send(host_message("9"));
    if (ch == 142) return send(host_message("142"));
    const unsigned char c = platform::char_to_dos(ch);
    // Control characters stop here because key_down has sent codes for keys such as Enter; in
    // UTF-8 mode it has sent the printable ones too. The range is tested after conversion: 255 in
    // code page 1251 becomes 239 and passes.
    if (((c >= 32 && c <= 126) || c >= 128) && !session_->utf8_mode())
      send(std::string{'+', static_cast<char>(c), kMessageEnd});
    return;
  }
  send(std::string(1, static_cast<char>(platform::char_to_dos(ch))));
}

// --- marking and the clipboard ---------------------------------------------

void TerminalInput::copy_buf() {
  mark_mode_ = true;
  dragging_ = false;
  // Back to -1 on every side, so that Enter pressed before a block is drawn finds bottom equal to
  // top and copies nothing.
  mark_ = MarkRect{};
  window_.set_pointer_shape(kPointerCross);
  // Outside UTF-8 mode pasted text goes through key_press, which swallows it while marking.
  // leave_mark_mode enables pasting again.
  window_.set_paste_enabled(false);
}

MarkRect TerminalInput::marked_cells() const { return mark_; }

void TerminalInput::leave_mark_mode(bool copy) {
  // Cleared before the repaint, so a window that asks mark_mode() while repainting learns that the
  // marking is over.
  mark_mode_ = false;
  dragging_ = false;
  window_.set_pointer_shape(session_->default_pointer_shape());
  window_.repaint_mark();
  window_.set_paste_enabled(true);
  // A click without a drag leaves top and bottom equal, and the clipboard keeps what it had.
  if (copy && mark_.bottom > mark_.top) window_.set_clipboard_text(marked_text());
}

// Rows top .. bottom - 1 and columns left .. right - 1 that lie on the
// screen; LF between rows and no blanks at the end of a row, as text is
// kept on Linux. In utf8_mode the text is the characters as
// drawn; otherwise it is what the 8-bit Windows text of the cells says
// (DosToWin: box lines become ASCII).
std::u32string TerminalInput::marked_text() const {
  std::lock_guard<ScreenLock> lock(screen_.screen_lock());
  const bool utf8 = session_->utf8_mode();
  const int x1 = std::max(mark_.left, 0), x2 = std::min(mark_.right, screen_.screen_cols());
  const int y1 = std::max(mark_.top, 0), y2 = std::min(mark_.bottom, screen_.screen_rows());
  std::u32string text;
  for (int y = y1; y < y2; ++y) {
    if (y > y1) {
      while (!text.empty() && text.back() == U' ') text.pop_back();
      text += U'\n';
    }
    for (int x = x1; x < x2; ++x) {
      const FCHAR_INFO cell = screen_.cell(x, y);
      const std::uint16_t c = cell.Char == 0 ? ' ' : cell.Char;
      if (cell.IsUnicode) {
        text += static_cast<char32_t>(c);
      } else if (utf8) {
        text += platform::ToUnicode(platform::CodePage::Cp866, static_cast<unsigned char>(c));
      } else {
        unsigned char b = static_cast<unsigned char>(c);
        platform::DosToWin(&b, 1);
        text += platform::ToUnicode(platform::CodePage::Cp1251, b);
      }
    }
  }
  while (!text.empty() && text.back() == U' ') text.pop_back();
  return text;
}

void TerminalInput::paste_buf(const std::u32string& clip) {
  const bool utf8 = session_->utf8_mode();
  for (std::size_t i = 0; i < clip.size(); ++i) {
    char32_t ch = clip[i];
    if (ch == 0) break;
    // A Tab would otherwise go out as the Tab key's own code in extended mode.
    if (ch == '\t') ch = ' ';
    // Text from Linux programs ends its lines with LF alone; the host
    // expects the CR of a line end, as Windows text has it.
    const bool lone_lf = ch == '\n' && (i == 0 || clip[i - 1] != '\r');
    if (lone_lf) ch = '\r';
    if (utf8) {
      const std::string message = encode_key(0, 0, ch, true);
      if (!message.empty()) send(message);
    } else {
      // key_press takes code page 1251, so a character without a place in it is sent as "?".
      const int byte = platform::FromUnicode(platform::CodePage::Cp1251, ch);
      key_press(static_cast<unsigned char>(byte < 0 ? '?' : byte));
    }
    // The Return key-down supplies the message 13 in extended mode. In plain mode it sends
    // nothing, because the CR has already gone out as a character.
    if (ch == '\r') {
      key_down(vk::kReturn, 0, 0);
      if (lone_lf) {
        if (utf8)
          send(encode_key(0, 0, '\n', true));
        else
          key_press('\n');
      }
    }
  }
}

void TerminalInput::pj_list() {
  if (session_->extended_mode()) send(host_message("141"));
}

// --- mouse -----------------------------------------------------------------

std::string TerminalInput::cell_report(const char* prefix, int x, int y) const {
  // Pixels become cells counted from 1: with 10 by 20 cells, (35, 47) gives "4#3" after the
  // prefix.
  return host_message(std::string(prefix) + std::to_string(x / cell_width_ + 1) + "#" +
                      std::to_string(y / cell_height_ + 1));
}

void TerminalInput::mouse_down(int x, int y, MouseButton button) {
  if (double_clicked_) return;
  if (mark_mode_) {
    mark_.left = mark_.right = x / cell_width_;
    mark_.top = mark_.bottom = y / cell_height_;
    window_.repaint_mark();
    dragging_ = true;
    return;
  }
  button_held_ = true;
  // The host hears of buttons only in extended mode; in plain mode the
  // middle button pastes the marked text, as on the desktop.
  if (!session_->extended_mode() && button == MouseButton::Middle)
    window_.paste_from(PasteSource::Selection);
  if (session_->extended_mode()) {
    press_x_ = x;
    press_y_ = y;
    const char* prefix = button == MouseButton::Left    ? "-11#1#"
                         : button == MouseButton::Right ? "-11#R#"
                                                        : "-11#2#";
    send(cell_report(prefix, x, y));
  }
}

void TerminalInput::mouse_up(int x, int y) {
  if (double_clicked_) {
    double_clicked_ = false;
    return;
  }
  if (mark_mode_) {
    window_.repaint_mark();
    dragging_ = false;
    return;
  }
  button_held_ = false;
  if (session_->extended_mode() && session_->mouse_report_mode() != 0)
    send(cell_report("-11#0#", x, y));
}

void TerminalInput::double_click() {
  double_clicked_ = true;
  if (mark_mode_) return;
  if (session_->extended_mode() && session_->mouse_report_mode() != 0)
    send(cell_report("-12#", press_x_, press_y_));
}

void TerminalInput::wheel(bool up) {
  if (mark_mode_ || !session_->extended_mode() || session_->mouse_report_mode() == 0) return;
  // Only every second notch is sent, beginning with the first. Both directions share the toggle:
  // one notch down and one up send just "101".
  wheel_toggle_ = !wheel_toggle_;
  if (wheel_toggle_) send(host_message(up ? "100" : "101"));
}

void TerminalInput::mouse_move(int x, int y) {
  if (!session_->session_started()) return;
  if (mark_mode_) {
    if (dragging_) {
      // The cell under the pointer is the exclusive edge: from cell (2, 1) to (5, 3) the block
      // covers columns 2 to 4 and rows 1 to 2.
      mark_.right = x / cell_width_;
      mark_.bottom = y / cell_height_;
      window_.repaint_mark();
    }
    return;
  }
  const int col = x / cell_width_, row = y / cell_height_;
  // The pixels are tested because division rounds towards zero: x = -5 would pass as column 0.
  if (x < 0 || y < 0) return;
  {
    // The lock ends with this block, before the sends below, since send_event may wait for the
    // host.
    std::lock_guard<ScreenLock> lock(screen_.screen_lock());
    if (col >= screen_.screen_cols() || row >= screen_.screen_rows()) return;
    int shape = session_->default_pointer_shape();
    if (const int own = screen_.cell(col, row).PointerShape; own != 0) shape = own;
    window_.set_pointer_shape(shape);
  }
  if (col + 1 == reported_col_ && row + 1 == reported_row_) return;
  reported_col_ = col + 1;
  reported_row_ = row + 1;
  const bool reporting = session_->extended_mode() && session_->mouse_report_mode() != 0;
  if (reporting) {
    // "-15" takes back the hover that hint_timer reported, and goes out before the new position.
    if (hover_reported_ && !button_held_) {
      send(host_message("-15"));
      hover_reported_ = false;
    }
    window_.restart_hint_timer();
    hover_x_ = x;
    hover_y_ = y;
  }
  if (session_->extended_mode() && session_->mouse_report_mode() == '2')
    send(cell_report("-13#", x, y));
}

void TerminalInput::hint_timer() {
  // Stopped on its first tick, so a resting pointer is reported once; mouse_move starts the timer
  // again on reaching another cell.
  window_.stop_hint_timer();
  if (session_->extended_mode() && !button_held_) {
    hover_reported_ = true;
    send(cell_report("-14#", hover_x_, hover_y_));
  }
}

}  // namespace terminal::screen
