/*
 * Nothing here keeps state: the caller passes in the current modes and sends what comes back.
 * key_message first takes out the two chords the console handles itself, then builds plain mode's
 * bytes itself or leaves extended mode to the key table. Mouse and resize messages exist only in
 * extended mode, and an empty string means nothing is to be sent.
 */
#include "terminal/console/console_messages.h"

#include "platform/codepage.h"
#include "terminal/screen/input/key_table.h"

namespace terminal::console {

namespace vk = screen::vk;
using screen::kKeyAlt;
using screen::kKeyCtrl;
using screen::kKeyShift;

namespace {

constexpr unsigned kCtrlAlt = kKeyCtrl | kKeyAlt;

// Plain mode sends a typed character as its byte only for the printable
// ASCII range, the Russian letters and Ё/ё; pseudo-graphics send nothing.
bool plain_byte(int c) {
  // The -1 of a character without a code page 866 byte fails all three ranges, so it sends
  // nothing.
  return (c >= 32 && c <= 126) || (c >= 128 && c <= 175) || (c >= 224 && c <= 241);
}

std::string plain_key(const TtyKey& key) {
  switch (key.vk) {
    case vk::kBack: return "\x08";
    case vk::kReturn: return "\x0D";
    case vk::kEscape: return "";
    case vk::kLeft: return "\x1B[D";
    case vk::kUp: return "\x1B[A";
    case vk::kRight: return "\x1B[C";
    case vk::kDown: return "\x1B[B";
    case vk::kDelete: return "\x7F";
    default: break;
  }
  // Only keys not named above get here. Ctrl+P, with character 16, is below 32 and so sends
  // nothing in plain mode.
  const int c = console_char(key.ch);
  return plain_byte(c) ? std::string(1, char(c)) : std::string();
}

std::string cell(int col, int row) {
  // Column 4, row 2 gives "5#3".
  return std::to_string(col + 1) + "#" + std::to_string(row + 1);
}

}  // namespace

int console_char(char32_t ch) {
  // Zero stands for a key without a character and must not be looked up as one.
  if (ch == 0) return -1;
  return platform::FromUnicode(platform::CodePage::Cp866, ch);
}

KeyOutcome key_message(const TtyKey& key, bool extended_mode) {
  KeyOutcome out;
  // A terminal reports Ctrl and Alt without their side, so either Ctrl
  // with either Alt counts.
  if ((key.flags & kCtrlAlt) == kCtrlAlt && key.vk == 'P' && !(key.flags & kKeyShift)) {
    // Shift is excluded above so that Shift+Ctrl+Alt+P reaches the toggle below.
    out.action = KeyAction::PrinterSelection;
    return out;
  }
  if ((key.flags & (kCtrlAlt | kKeyShift)) == (kCtrlAlt | kKeyShift)) {
    out.action = KeyAction::ToggleExtended;
    return out;
  }
  if (!extended_mode) {
    out.bytes = plain_key(key);
    return out;
  }
  const int c = console_char(key.ch);
  // The key table gets 0 for "no character"; casting -1 would give it a huge code instead.
  out.bytes = screen::encode_key(key.vk, key.flags, c < 0 ? 0 : char32_t(c), false);
  return out;
}

std::string mouse_message(const TtyMouse& mouse, bool extended_mode, int mouse_report_mode) {
  if (!extended_mode || mouse_report_mode == 0) return "";
  switch (mouse.kind) {
    case TtyMouseKind::Button: {
      char b;
      switch (mouse.buttons) {
        case 0: b = '0'; break;
        case kMouseLeft: b = '1'; break;
        case kMouseRight: b = 'R'; break;
        case kMouseMiddle: b = '2'; break;
        default: return "";  // several buttons held
      }
      return screen::host_message(std::string("-11#") + b + "#" + cell(mouse.col, mouse.row));
    }
    case TtyMouseKind::DoubleClick:
      return screen::host_message("-12#" + cell(mouse.col, mouse.row));
    case TtyMouseKind::Move:
      // The mode is compared with the character '2', not the number 2.
      if (mouse_report_mode != '2') return "";
      return screen::host_message("-13#" + cell(mouse.col, mouse.row));
    case TtyMouseKind::WheelUp: return screen::host_message("100");
    case TtyMouseKind::WheelDown: return screen::host_message("101");
  }
  return "";
}

std::string resize_message(bool extended_mode) {
  return extended_mode ? screen::host_message("-9") : std::string();
}

}  // namespace terminal::console
