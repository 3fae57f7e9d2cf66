// libFuzzer target: the Telnet codec. Bytes escaped for the host and then
// compacted as a received block give the original bytes back, on every
// server type that escapes and with the escaped stream cut into two blocks
// at any place (the first input byte chooses type and place).
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/session/reader/telnet_codec.h"
#include "terminal/session/session_settings.h"

namespace {

// Compacts `wire` as two blocks cut at `cut`, carrying what the first block
// leaves for the second.
std::string Receive(std::string wire, std::size_t cut, int serverType) {
  terminal::session::BlockEnd end;
  std::string first = wire.substr(0, cut), second = wire.substr(cut);
  auto* b1 = reinterpret_cast<std::uint8_t*>(first.data());
  first.resize(terminal::session::CompactBlock(b1, first.size(), serverType, end));
  if (end.skipLead && !second.empty() &&
      (std::uint8_t(second[0]) == 0x00 || std::uint8_t(second[0]) == terminal::session::kIac))
    second.erase(0, 1);
  terminal::session::BlockEnd unused;
  auto* b2 = reinterpret_cast<std::uint8_t*>(second.data());
  second.resize(terminal::session::CompactBlock(b2, second.size(), serverType, unused));
  return first + second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // Types 1, 3 and an unknown type (which escapes like 1 but keeps CR).
  static const int kTypes[] = {terminal::session::kServerTelnet, terminal::session::kServerSession,
                               4};
  const int serverType = kTypes[data[0] % 3];
  const auto* original = data + 1;
  const std::size_t length = size - 1;
  std::string wire;
  terminal::session::EscapeForHost(original, length, true, serverType, wire);
  const std::size_t cut = wire.empty() ? 0 : (data[0] / 3) % (wire.size() + 1);
  const std::string back = Receive(wire, cut, serverType);
  if (back != std::string(reinterpret_cast<const char*>(original), length)) __builtin_trap();
  // Type 2 sends and receives every byte as it is.
  std::string plain;
  terminal::session::EscapeForHost(original, length, true, terminal::session::kServerDorne, plain);
  if (Receive(plain, cut % (plain.size() + 1), terminal::session::kServerDorne) != plain)
    __builtin_trap();
  return 0;
}
