// What a host command handler needs from the interpreter: the host's bytes
// in, reply bytes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

class CommandIo {
 public:
  virtual ~CommandIo() = default;
  // The next byte of the host stream (blocks).
  virtual std::uint8_t ReadByte() = 0;
  // Bytes up to the first byte in `terminators`, which is read and not
  // kept; a longer text is cut at maxLength, the rest read and dropped.
  // Returns the terminator.
  virtual std::uint8_t ReadText(std::string_view terminators, std::string& text,
                                std::size_t maxLength) = 0;
  // Sends bytes to the host as they are (a reply that already ends in ESC).
  virtual void Send(std::string_view bytes) = 0;
};

}  // namespace terminal
