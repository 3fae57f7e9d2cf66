/*
 * Decodes one binary page message: the first byte picks the kind, and that case reads its fields
 * in wire order through a ByteReader and checks their ranges. Texts are bounded and checked as
 * UTF-8 before they are copied. A case's result counts only once the check after the switch has
 * found the reader intact and at its end.
 */
#include "terminal/web/page_message.h"

#include "terminal/web/byte_reader.h"

namespace terminal::web {

namespace {

bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte calls for; 4 marks a byte that cannot
    // start a character, such as 0x80 or 0xC0.
    const std::size_t n = c < 0x80                ? 0
                          : c >= 0xC2 && c < 0xE0 ? 1
                          : c >= 0xE0 && c < 0xF0 ? 2
                          : c >= 0xF0 && c < 0xF5 ? 3
                                                  : 4;
    // What is left includes the lead byte, so n must be smaller: E2 82 at the end has n = 2 with 2
    // bytes left and fails.
    if (n == 4 || n >= s.size() - i) return n == 0;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// A text of at most `limit` bytes of valid UTF-8.
std::optional<std::string> Text(ByteReader& in, std::size_t n, std::size_t limit) {
  if (n > limit) return std::nullopt;
  const std::string_view bytes = in.bytes(n);
  if (!in.ok() || !ValidUtf8(bytes)) return std::nullopt;
  return std::string(bytes);
}

// Mirrors the two runs of MenuItem values; a new item must be added here too, or its message is
// refused.
bool KnownMenuItem(unsigned v) { return (v >= 1 && v <= 4) || (v >= 10 && v <= 15); }

}  // namespace

std::optional<PageMessage> DecodePageMessage(std::string_view bytes) {
  if (bytes.size() > kMaxPageMessage) return std::nullopt;
  ByteReader in(bytes);
  std::optional<PageMessage> out;
  switch (in.u8()) {
    case kMsgKey: {
      KeyMessage m;
      m.modifiers = in.u8();
      m.location = in.u8();
      auto code = Text(in, in.u8(), kMaxCode);
      if (!code) return std::nullopt;
      auto key = Text(in, in.u8(), kMaxKey);
      if (!key || m.modifiers > 15 || m.location > 3) return std::nullopt;
      m.code = std::move(*code);
      m.key = std::move(*key);
      out = std::move(m);
      break;
    }
    case kMsgMouse: {
      MouseMessage m;
      const unsigned action = in.u8();
      m.button = in.u8();
      m.col = int(in.u16());
      m.row = int(in.u16());
      // Cells count from 0, so 999 is the last one accepted; the resize below takes sizes from 1
      // to 1000.
      if (action > 5 || m.button > 2 || m.col >= kMaxGrid || m.row >= kMaxGrid) return std::nullopt;
      m.action = MouseAction(action);
      out = m;
      break;
    }
    case kMsgResize: {
      ResizeMessage m;
      m.cols = int(in.u16());
      m.rows = int(in.u16());
      if (m.cols < 1 || m.rows < 1 || m.cols > kMaxGrid || m.rows > kMaxGrid) return std::nullopt;
      out = m;
      break;
    }
    case kMsgAnswer: {
      AnswerMessage m;
      m.dialog = in.u32();
      m.button = in.u8();
      auto text = Text(in, in.u16(), kMaxAnswerText);
      if (!text) return std::nullopt;
      m.text = std::move(*text);
      out = std::move(m);
      break;
    }
    case kMsgMenu: {
      const unsigned item = in.u8();
      if (!KnownMenuItem(item)) return std::nullopt;
      out = MenuMessage{MenuItem(item)};
      break;
    }
    case kMsgPaste: {
      auto text = Text(in, in.u32(), kMaxPaste);
      if (!text) return std::nullopt;
      out = PasteMessage{std::move(*text)};
      break;
    }
    case kMsgDrawn: out = DrawnMessage{in.u32()}; break;
    default: return std::nullopt;
  }
  // Leftover bytes refuse the message too: a resize is five bytes with its kind, and a sixth ends
  // here.
  if (!in.ok() || !in.at_end()) return std::nullopt;
  return out;
}

}  // namespace terminal::web
