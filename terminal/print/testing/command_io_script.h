// Test double of the interpreter for command handlers: scripted host bytes
// in, the bytes sent back collected.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "terminal/print/command_io.h"

namespace terminal::testing {

// The host's bytes after the code byte, and what went back.
struct ScriptedIo : CommandIo {
  std::string in, out;
  std::size_t pos = 0;
  std::uint8_t ReadByte() override {
    if (pos >= in.size()) throw std::runtime_error("command read past the host's bytes");
    return static_cast<std::uint8_t>(in[pos++]);
  }
  std::uint8_t ReadText(std::string_view terminators, std::string& text,
                        std::size_t maxLength) override {
    text.clear();
    for (;;) {
      const std::uint8_t b = ReadByte();
      if (terminators.find(static_cast<char>(b)) != std::string_view::npos) return b;
      if (text.size() < maxLength) text.push_back(static_cast<char>(b));
    }
  }
  void Send(std::string_view bytes) override { out.append(bytes); }
};

}  // namespace terminal::testing
