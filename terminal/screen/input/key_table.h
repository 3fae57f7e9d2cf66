// The key messages of extended mode: which text a key sends to the host.
// Keys are named by their Windows virtual-key numbers, which the host
// protocol grew up with; each front end maps its own key events onto them
// (letters by their physical position, whatever the keyboard layout).
#pragma once

#include <string>

namespace terminal::screen {

// Virtual keys of the key table.
namespace vk {
constexpr int kBack = 0x08;
constexpr int kTab = 0x09;
constexpr int kReturn = 0x0D;
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;
constexpr int kMenu = 0x12;  // Alt
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kPrior = 0x21;  // Page Up
constexpr int kNext = 0x22;   // Page Down
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int kInsert = 0x2D;
constexpr int kDelete = 0x2E;
constexpr int kA = 0x41;  // 'A'..'Z' are 0x41..0x5A
constexpr int kZ = 0x5A;
constexpr int kF1 = 0x70;  // F1..F12 are 0x70..0x7B
constexpr int kF12 = 0x7B;
constexpr int kOem3 = 0xC0;  // the key left of 1
}  // namespace vk

// Modifier flags of a key press.
constexpr unsigned kKeyAlt = 1;
constexpr unsigned kKeyCtrl = 4;
constexpr unsigned kKeyShift = 16;

constexpr char kMessageEnd = 27;  // ESC ends every extended-mode message

// The message for a key in extended mode, ESC included, or an empty string
// when the key sends nothing. `ch` is the character the key produces (0:
// none): in utf8_mode a Unicode code point, otherwise a byte value. Ctrl
// picks the Ctrl column (Alt is then ignored), else Alt the Alt column;
// Shift then overrides for the keys with a Shift entry; a key without an
// entry falls back to the plain column and then to the character rule.
std::string encode_key(int vk, unsigned flags, char32_t ch, bool utf8_mode);

// "+" and the character, ESC: the character message. In utf8_mode the
// character goes as UTF-8 (any value); otherwise as one byte for 32..126
// and 128..255, and nothing for other values.
std::string encode_char(char32_t ch, bool utf8_mode);

// A plain text message: the text and ESC.
std::string host_message(const std::string& text);

}  // namespace terminal::screen
