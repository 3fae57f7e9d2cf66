// Messages from the browser page to the gateway, binary, each one whole in
// one WebSocket message. Every length is bounded; anything malformed, cut
// short, too long or of an unknown kind decodes as nothing.
//
//   kMsgKey:     u8 modifiers (kModShift | kModCtrl | kModAlt | kModMeta),
//                u8 location, u8 n, n bytes of `code`, u8 m, m bytes of `key` (UTF-8)
//   kMsgMouse:   u8 action (MouseAction), u8 button (0 left, 1 middle, 2 right),
//                u16 col, u16 row
//   kMsgResize:  u16 cols, u16 rows ("Применить новый размер окна")
//   kMsgAnswer:  u32 dialog id, u8 button, u16 n, n bytes of text (UTF-8)
//   kMsgMenu:    u8 item (MenuItem)
//   kMsgPaste:   u32 n, n bytes of text (UTF-8)
//   kMsgDrawn:   u32 sequence of the last frame the page has drawn
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace terminal::web {

constexpr std::uint8_t kMsgKey = 1;
constexpr std::uint8_t kMsgMouse = 2;
constexpr std::uint8_t kMsgResize = 3;
constexpr std::uint8_t kMsgAnswer = 4;
constexpr std::uint8_t kMsgMenu = 5;
constexpr std::uint8_t kMsgPaste = 6;
constexpr std::uint8_t kMsgDrawn = 7;

constexpr unsigned kModShift = 1, kModCtrl = 2, kModAlt = 4, kModMeta = 8;

// Bounds of what a page may send.
constexpr std::size_t kMaxCode = 32;
constexpr std::size_t kMaxKey = 32;
constexpr std::size_t kMaxAnswerText = 1024;
constexpr std::size_t kMaxPaste = 64 * 1024;
constexpr int kMaxGrid = 1000;
// The largest page message: a paste with its header.
constexpr std::size_t kMaxPageMessage = kMaxPaste + 5;

struct KeyMessage {
  unsigned modifiers = 0;
  unsigned location = 0;
  std::string code, key;
};

enum class MouseAction : std::uint8_t {
  Down = 0,
  Up = 1,
  Move = 2,
  DoubleClick = 3,
  WheelUp = 4,
  WheelDown = 5
};

struct MouseMessage {
  MouseAction action = MouseAction::Move;
  unsigned button = 0;
  int col = 0, row = 0;
};

struct ResizeMessage {
  int cols = 0, rows = 0;
};

struct AnswerMessage {
  std::uint32_t dialog = 0;
  unsigned button = 0;
  std::string text;
};

enum class MenuItem : std::uint8_t {
  CopyMark = 1,     // "Пометить и запомнить область в буфер"
  ProjectList = 2,  // "Список проектов"
  Emulation = 3,    // "Эмулировать Morva 3.14"
  PrinterSelection = 4,
  CtrlW = 10,  // keys a browser keeps for itself, sent from the menu
  CtrlT = 11,
  CtrlN = 12,
  CtrlTab = 13,
  AltF4 = 14,
  F11 = 15,
};

struct MenuMessage {
  MenuItem item = MenuItem::CopyMark;
};

struct PasteMessage {
  std::string text;
};

struct DrawnMessage {
  std::uint32_t sequence = 0;
};

using PageMessage = std::variant<KeyMessage, MouseMessage, ResizeMessage, AnswerMessage,
                                 MenuMessage, PasteMessage, DrawnMessage>;

std::optional<PageMessage> DecodePageMessage(std::string_view bytes);

}  // namespace terminal::web
