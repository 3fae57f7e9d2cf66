/*
 * Table-driven check of how translate_browser_key turns browser key events into KeyInput. Each row
 * holds the modifiers, code and key of one event and the four result fields expected for it; one
 * loop feeds every row through the function and compares them, so another key is covered by adding
 * a row.
 */
#include "terminal/web/browser_keys.h"

#include <gtest/gtest.h>

#include "terminal/screen/input/key_table.h"

namespace terminal::web {
namespace {

namespace vk = terminal::screen::vk;
// Flags expected in the result; they are a separate set from the kMod bits of the browser message
// in the first column.
constexpr unsigned kC = terminal::screen::kKeyCtrl, kA = terminal::screen::kKeyAlt,
                   kS = terminal::screen::kKeyShift;

struct Case {
  unsigned mods;
  const char* code;
  const char* key;
  int vk;
  unsigned flags;
  char32_t ch;
  // The character code the key sends, or -1 where none is expected, as for F1 or Shift+Tab.
  int press;
};

// What the GUI terminal makes of the same keys on an X server.
TEST(BrowserKeys, AsTheWindowTakesThem) {
  // Ctrl with "a" turns ch itself into 0x61 & 0x1F = 1, while the Cyrillic letter on KeyF keeps
  // its ch and only press becomes 6, the control code of F.
  const Case cases[] = {
      {0, "KeyA", "a", 'A', 0, U'a', 'a'},
      {kModShift, "KeyA", "A", 'A', kS, U'A', 'A'},
      // The Russian layout: the letter's place counts; the character is
      // sent in code page 1251.
      {0, "KeyF", "а", 'F', 0, U'а', 0xE0},
      {kModCtrl, "KeyF", "а", 'F', kC, U'а', 6},
      {kModCtrl, "KeyA", "a", 'A', kC, 1, 1},
      {kModAlt, "KeyX", "x", 'X', kA, U'x', -1},
      {kModCtrl | kModAlt, "KeyP", "p", 'P', kC | kA, 0x10, -1},
      {0, "Backquote", "ё", vk::kOem3, 0, U'ё', 0xB8},
      {0, "Digit1", "1", '1', 0, U'1', '1'},
      {kModShift, "Digit1", "!", 0, kS, U'!', '!'},
      {0, "Enter", "Enter", vk::kReturn, 0, 0, 13},
      {kModCtrl, "Enter", "Enter", vk::kReturn, kC, 0, 10},
      {0, "NumpadEnter", "Enter", vk::kReturn, 0, 0, 13},
      {0, "Escape", "Escape", vk::kEscape, 0, 0, 27},
      {0, "Backspace", "Backspace", vk::kBack, 0, 0, 8},
      {kModCtrl, "Backspace", "Backspace", vk::kBack, kC, 0, 127},
      {0, "Tab", "Tab", vk::kTab, 0, 0, 9},
      {kModShift, "Tab", "Tab", vk::kTab, kS, 0, -1},
      {0, "Delete", "Delete", vk::kDelete, 0, 0, -1},
      {0, "F1", "F1", vk::kF1, 0, 0, -1},
      {kModShift, "F12", "F12", vk::kF12, kS, 0, -1},
      {0, "ArrowUp", "ArrowUp", vk::kUp, 0, 0, -1},
      {0, "Numpad7", "Home", vk::kHome, 0, 0, -1},
      {0, "Numpad7", "7", '7', 0, U'7', '7'},
      {0, "Space", " ", vk::kSpace, 0, U' ', ' '},
      {kModCtrl, "Space", " ", vk::kSpace, kC, U' ', ' '},
      {kModCtrl, "BracketLeft", "[", 0, kC, U'[', 27},
      {kModCtrl, "Backslash", "\\", 0, kC, U'\\', 28},
      {kModCtrl, "BracketRight", "]", 0, kC, U']', 29},
      {0, "ShiftLeft", "Shift", vk::kShift, kS, 0, -1},
      {0, "ControlRight", "Control", vk::kControl, kC, 0, -1},
      {0, "Unidentified", "Dead", 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    KeyMessage m;
    m.modifiers = c.mods;
    m.code = c.code;
    m.key = c.key;
    const terminal::screen::KeyInput in = translate_browser_key(m);
    // Names the failing row, since all rows share the same four checks.
    const std::string what =
        std::string(c.code) + " / " + c.key + " mods " + std::to_string(c.mods);
    EXPECT_EQ(in.vk, c.vk) << what;
    EXPECT_EQ(in.flags, c.flags) << what;
    EXPECT_EQ(unsigned(in.ch), unsigned(c.ch)) << what;
    EXPECT_EQ(in.press, c.press) << what;
  }
}

}  // namespace
}  // namespace terminal::web
