// Qt key events as the terminal's key input: the virtual key of the key
// table, the modifier flags, the character the key produces and the
// character event that Windows would deliver after it.
//
// Letters and the key left of 1 are taken by their physical position, so
// Ctrl+Ф sends what Ctrl+A does whatever the layout: from the X11 key code
// when the events come from an X server, else from the Qt key (Cyrillic
// keys by their place on the standard Russian layout).
#pragma once

#include <cstdint>

#include "terminal/screen/input/key_input.h"

class QKeyEvent;

namespace terminal::screen {

// `x11_key_codes`: the native scan codes are X11 key codes (xcb platform).
KeyInput translate_key(const QKeyEvent& event, bool x11_key_codes);

// The virtual key of a letter or of the key left of 1 by its X11 key code
// (evdev numbering), 0 for other keys.
int vk_from_x11_key_code(std::uint32_t code);
// The virtual key of a Cyrillic letter key (Qt key of the upper-case
// letter) on the standard Russian layout, 0 for other keys.
int vk_from_cyrillic_key(int qt_key);

}  // namespace terminal::screen
