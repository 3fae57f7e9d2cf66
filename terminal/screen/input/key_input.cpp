#include "terminal/screen/input/key_input.h"

#include "platform/codepage.h"
#include "terminal/screen/input/key_table.h"

namespace terminal::screen {

void set_character_event(KeyInput& in, BracketKey bracket, bool back_tab) {
  in.press = -1;
  const bool ctrl = in.flags & kKeyCtrl, alt = in.flags & kKeyAlt;
  if (alt && !ctrl) return;  // Alt with a key gives no character event
  if (ctrl && !alt) {
    if (in.vk >= 'A' && in.vk <= 'Z')
      in.press = in.vk - 'A' + 1;
    else if (in.vk == vk::kReturn)
      in.press = 10;
    else if (in.vk == vk::kBack)
      in.press = 127;
    else if (in.vk == vk::kSpace)
      in.press = ' ';
    else if (bracket == BracketKey::Left)
      in.press = 27;
    else if (bracket == BracketKey::Backslash)
      in.press = 28;
    else if (bracket == BracketKey::Right)
      in.press = 29;
    return;
  }
  switch (in.vk) {
    case vk::kReturn: in.press = 13; return;
    case vk::kEscape: in.press = 27; return;
    case vk::kBack: in.press = 8; return;
    case vk::kTab: in.press = !back_tab && !(in.flags & kKeyShift) ? 9 : -1; return;
    case vk::kDelete: return;
    default: break;
  }
  if (in.ch >= 32 && in.ch != 127 && !(in.ch >= 0x80 && in.ch < 0xA0)) {
    const int byte = platform::FromUnicode(platform::CodePage::Cp1251, in.ch);
    if (byte >= 0) in.press = byte;
  }
}

}  // namespace terminal::screen
