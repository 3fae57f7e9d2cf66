// The in-band commands of the host protocol: NUL, a code byte, the code's
// arguments. A table maps each code to its handler; modules add their codes
// with Register (the screen and session commands, printing and files,
// pictures), so the interpreter needs no edit for a new code.
//
// A code without a handler is no command: its byte is then taken again as an
// ordinary stream byte. A handler marked extended-only does nothing outside
// extended mode (only the code byte is consumed).
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace session {

class TImpThread;

using CommandHandler = std::function<void(TImpThread&)>;

enum class CommandMode { Always, ExtendedOnly };

class CommandTable {
 public:
  struct Entry {
    CommandMode mode = CommandMode::Always;
    CommandHandler handler;  // empty: not a command
  };

  // Sets (or replaces) the handler of a code.
  void Register(std::uint8_t code, CommandMode mode, CommandHandler handler);
  // Removes a code: its byte becomes ordinary data again.
  void Unregister(std::uint8_t code);

  const Entry& operator[](std::uint8_t code) const { return entries_[code]; }

 private:
  std::array<Entry, 256> entries_;
};

// The screen, cursor, sound, query, busy and session commands.
void RegisterHostCommands(CommandTable& table);

// A table holding RegisterHostCommands.
CommandTable StandardCommands();

}  // namespace session
