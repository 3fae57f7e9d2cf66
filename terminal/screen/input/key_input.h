// A key event as the terminal's key input takes it, whatever the toolkit
// or browser it came from: the virtual key of the key table, the modifier
// flags, the character the key produces and the character event that
// Windows would deliver after it.
#pragma once

namespace terminal::screen {

struct KeyInput {
  int vk = 0;          // 0: a key without a table entry (digits, punctuation)
  unsigned flags = 0;  // kKeyAlt, kKeyCtrl, kKeyShift
  char32_t ch = 0;     // the character the key produces, 0: none
  int press = -1;      // the character event, code page 1251; -1: none
};

// Which of the bracket keys a key is, for the Ctrl+[ \ ] control characters.
enum class BracketKey { None, Left, Backslash, Right };

// Sets in.press from in.vk, in.flags and in.ch as Windows delivers the
// character event: none with Alt alone, control characters with Ctrl, the
// character in code page 1251 otherwise. `back_tab`: Tab came as Shift+Tab.
void set_character_event(KeyInput& in, BracketKey bracket, bool back_tab);

}  // namespace terminal::screen
