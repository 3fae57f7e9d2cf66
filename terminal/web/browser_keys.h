// The browser's key events (KeyboardEvent code, key, modifiers) as the
// terminal's key input, as the GUI terminal takes the same keys: letters
// and the key left of 1 by their physical place (`code`), whatever the
// layout; named keys, digits and the keypad by `key`.
#pragma once

#include "terminal/screen/input/key_input.h"
#include "terminal/web/page_message.h"

namespace terminal::web {

terminal::screen::KeyInput translate_browser_key(const KeyMessage& key);

}  // namespace terminal::web
