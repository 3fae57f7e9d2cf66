// Which key of the key table a typed character comes from, so that a
// terminal's characters become the key presses the host protocol names.
// Letters count by their place on the keyboard: the Russian layout's
// letters are the Latin letters on the same keys.
#pragma once

namespace terminal::console {

// The virtual key of the key that types ch (either case): 'A'..'Z' for the
// letters, '0'..'9' for digits, the space bar, the key left of 1 for '`',
// '~', 'ё' and 'Ё'; 0 for every other character.
int key_of_char(char32_t ch);

// Whether ch is an upper-case letter (Latin or Cyrillic): typed with Shift.
bool is_upper_letter(char32_t ch);

// The upper-case form of a Latin or Cyrillic letter; other characters as
// they are.
char32_t upper_letter(char32_t ch);

// The character that Ctrl with the key of ch types: 1..26 for the letters
// (Russian ones by their key), 27..31 for '[', '\', ']', '^' and '_', 0 for
// every other key.
char32_t ctrl_char(char32_t ch);

}  // namespace terminal::console
