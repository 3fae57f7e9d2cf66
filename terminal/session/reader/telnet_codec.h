// The byte-level rules of the host connection: how a received block is
// normalised before the interpreter sees it, and how bytes for the host are
// escaped. Pure functions; the reader thread applies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace terminal::session {

// Telnet bytes.
constexpr std::uint8_t kIac = 0xFF;
constexpr std::uint8_t kWill = 0xFB;
constexpr std::uint8_t kWont = 0xFC;
constexpr std::uint8_t kDo = 0xFD;
constexpr std::uint8_t kDont = 0xFE;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kEsc = 0x1B;

// What a received block leaves for the next one.
struct BlockEnd {
  // The next block's first byte is dropped when it is 0x00 or 0xFF: this
  // block ended in CR (types 1 and 3), or in a 0xFF that its compaction left
  // unpaired (any type but 2), i.e. half of a pair split between blocks.
  bool skipLead = false;
};

// Compacts a block in place, left to right, and returns its new length:
// on any type but 2, 0xFF 0xFF becomes one 0xFF (0xFF 0xFF 0xFF gives 0xFF
// and an unpaired 0xFF at the end); on types 1 and 3, CR 0x00 becomes CR.
// `end` tells what the next block must skip.
std::size_t CompactBlock(std::uint8_t* data, std::size_t length, int serverType, BlockEnd& end);

// Printable bytes, which the screen shows as text: 0x20-0x7E and 0x80-0xF1
// always, 0xF2-0xFE as well in extended mode.
constexpr bool IsPrintable(std::uint8_t b, bool extendedMode) {
  return (b >= 0x20 && b <= 0x7E) || (b >= 0x80 && b <= 0xF1) ||
         (extendedMode && b >= 0xF2 && b <= 0xFE);
}
// The number of printable bytes at the start of data.
std::size_t PrintableRunLength(const std::uint8_t* data, std::size_t length, bool extendedMode);

// Escapes bytes for the host: only in extended mode and on types other than
// 2, every 0xFF is doubled and, on types 1 and 3, every CR that is not
// followed by LF (also a CR at the end) becomes CR 0x00.
void EscapeForHost(const std::uint8_t* data, std::size_t length, bool extendedMode, int serverType,
                   std::string& out);

}  // namespace terminal::session
