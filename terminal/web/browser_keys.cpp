#include "terminal/web/browser_keys.h"

#include <string_view>

#include "platform/codepage.h"
#include "terminal/screen/input/key_table.h"

namespace terminal::web {

namespace vk = terminal::screen::vk;
using terminal::screen::BracketKey;
using terminal::screen::KeyInput;

namespace {

struct NamedKey {
  std::string_view name;
  int vk;
};

// KeyboardEvent.key values of the keys with a table entry.
constexpr NamedKey kNamedKeys[] = {
    {"Backspace", vk::kBack}, {"Tab", vk::kTab},          {"Enter", vk::kReturn},
    {"Escape", vk::kEscape},  {"PageUp", vk::kPrior},     {"PageDown", vk::kNext},
    {"End", vk::kEnd},        {"Home", vk::kHome},        {"ArrowLeft", vk::kLeft},
    {"ArrowUp", vk::kUp},     {"ArrowRight", vk::kRight}, {"ArrowDown", vk::kDown},
    {"Insert", vk::kInsert},  {"Delete", vk::kDelete},    {" ", vk::kSpace},
    {"Shift", vk::kShift},    {"Control", vk::kControl},  {"Alt", vk::kMenu},
};

int vk_from_key(std::string_view key) {
  for (const NamedKey& k : kNamedKeys)
    if (key == k.name) return k.vk;
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return key[0];
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 12) return vk::kF1 + n - 1;
  }
  return 0;
}

// The physical keys: KeyA..KeyZ and Backquote.
int vk_from_code(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return code[3];
  if (code == "Backquote") return vk::kOem3;
  return 0;
}

}  // namespace

KeyInput translate_browser_key(const KeyMessage& m) {
  KeyInput in;
  if (m.modifiers & kModAlt) in.flags |= terminal::screen::kKeyAlt;
  if (m.modifiers & kModCtrl) in.flags |= terminal::screen::kKeyCtrl;
  if (m.modifiers & kModShift) in.flags |= terminal::screen::kKeyShift;
  // A modifier's own key-down may come without its modifier set.
  if (m.key == "Shift") in.flags |= terminal::screen::kKeyShift;
  if (m.key == "Control") in.flags |= terminal::screen::kKeyCtrl;
  if (m.key == "Alt") in.flags |= terminal::screen::kKeyAlt;

  in.vk = vk_from_key(m.key);
  // The keypad's keys go by what they give (a digit or a named key).
  if (m.code.rfind("Numpad", 0) != 0)
    if (const int physical = vk_from_code(m.code)) in.vk = physical;

  const std::u32string text = platform::DecodeUtf8(m.key);
  if (text.size() == 1 && in.vk != vk::kTab) in.ch = text[0];
  // With Ctrl a Latin letter produces its control character, as the X
  // server's key event gives it.
  const bool ctrl = in.flags & terminal::screen::kKeyCtrl;
  if (ctrl && in.ch < 0x80 && ((in.ch | 0x20) >= 'a' && (in.ch | 0x20) <= 'z'))
    in.ch = in.ch & 0x1F;
  const BracketKey bracket = m.code == "BracketLeft"    ? BracketKey::Left
                             : m.code == "Backslash"    ? BracketKey::Backslash
                             : m.code == "BracketRight" ? BracketKey::Right
                                                        : BracketKey::None;
  set_character_event(in, bracket, false);
  return in;
}

}  // namespace terminal::web
