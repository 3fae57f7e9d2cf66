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

namespace terminal::session {

class HostCommand;

using CommandHandler = std::function<void(HostCommand&)>;

enum class CommandMode { Always, ExtendedOnly };

// The reader holds screen_lock while it works through received bytes. A
// handler runs without that hold unless it is registered with KeepScreen,
// which only handlers may use that do nothing but screen operations, reads
// of their arguments and replies (no hand-over to the window thread, no
// waiting on anything but the host).
enum class CommandLocking { ReleaseScreen, KeepScreen };

class CommandTable {
 public:
  struct Entry {
    CommandMode mode = CommandMode::Always;
    CommandHandler handler;  // empty: not a command
    CommandLocking locking = CommandLocking::ReleaseScreen;
  };

  // Sets (or replaces) the handler of a code.
  void Register(std::uint8_t code, CommandMode mode, CommandHandler handler,
                CommandLocking locking = CommandLocking::ReleaseScreen);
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

}  // namespace terminal::session
