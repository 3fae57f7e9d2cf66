// libFuzzer target: the two setting texts of the output side, the page-eject
// bytes (END_PAGE_ESC) and the serial line definition (host command 73).
// The first byte chooses which. A text that parses writes back to one that
// parses to the same value; a rejected eject text leaves the form feed.
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/print/eject_sequence.h"
#include "terminal/print/serial_params.h"

namespace {

void CheckEject(std::string_view text) {
  terminal::print::EjectSequence parsed;
  if (!terminal::print::ParseEjectSequence(text, parsed)) {
    if (parsed.count != 1 || parsed.bytes[0] != 12) __builtin_trap();
    return;
  }
  if (parsed.count < 1 || parsed.count > terminal::print::EjectSequence::kMaxBytes)
    __builtin_trap();
  std::string written;
  for (std::size_t i = 0; i < parsed.count; ++i)
    written += (i ? "," : "") + std::to_string(parsed.bytes[i]);
  terminal::print::EjectSequence again;
  if (!terminal::print::ParseEjectSequence(written, again) || again.count != parsed.count ||
      !std::equal(parsed.bytes, parsed.bytes + parsed.count, again.bytes))
    __builtin_trap();
}

std::string Written(const terminal::print::SerialParams& p) {
  using terminal::print::SerialFlow;
  using terminal::print::SerialParity;
  using terminal::print::SerialStopBits;
  const char parity[] = {'n', 'e', 'o', 'm', 's'};
  std::string text =
      std::to_string(p.baud) + "," + parity[int(p.parity)] + "," + std::to_string(p.dataBits) + ",";
  text += p.stopBits == SerialStopBits::One ? "1" : p.stopBits == SerialStopBits::Two ? "2" : "1.5";
  if (p.flow == SerialFlow::XonXoff) text += ",x";
  if (p.flow == SerialFlow::Hardware) text += ",p";
  return text;
}

void CheckSerial(std::string_view text) {
  const auto parsed = terminal::print::ParseSerialDefinition(text);
  if (!parsed) return;
  if (parsed->dataBits < 5 || parsed->dataBits > 8) __builtin_trap();
  const auto again = terminal::print::ParseSerialDefinition(Written(*parsed));
  if (!again || !(*again == *parsed)) __builtin_trap();
  termios t{};
  terminal::print::FillTermios(t, *parsed);
  const auto fromDevice = terminal::print::ParamsFromTermios(t);
  if (!fromDevice || !(*fromDevice == *parsed)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    CheckSerial(text);
  else
    CheckEject(text);
  return 0;
}
