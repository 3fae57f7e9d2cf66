// What the console terminal's keys and mouse send to the host. A key press
// or mouse event as the terminal decoder reports it becomes the bytes of one
// message (possibly none), by the console's own rules: in plain mode single
// bytes for the typed character and a few keys, in extended mode the key
// table's messages; the mouse only in extended mode with mouse reports on.
#pragma once

#include <string>

#include "terminal/console/tty_input_decoder.h"

namespace terminal::console {

// What a key press asks for besides its message.
enum class KeyAction {
  Send,              // send `bytes` (possibly empty)
  ToggleExtended,    // Shift+Ctrl+Alt with a key: leave or enter extended mode
  PrinterSelection,  // Ctrl+Alt+P: the printer selection
};

struct KeyOutcome {
  KeyAction action = KeyAction::Send;
  std::string bytes;
};

// The code page 866 byte of a typed character, -1 when it has none.
int console_char(char32_t ch);

KeyOutcome key_message(const TtyKey& key, bool extended_mode);

// `mouse_report_mode` is the byte the host set (0: off, '2': also report
// movement). Columns and rows in the messages are 1-based.
std::string mouse_message(const TtyMouse& mouse, bool extended_mode, int mouse_report_mode);

// The screen-buffer-size message of extended mode.
std::string resize_message(bool extended_mode);

}  // namespace terminal::console
