/*
 * Fills, replaces and empties slots of a 256-entry array indexed directly by the code byte, so no
 * code is out of range and the last registration wins.
 */
#include "terminal/session/reader/command_table.h"

namespace terminal::session {

void CommandTable::Register(std::uint8_t code, CommandMode mode, CommandHandler handler,
                            CommandLocking locking) {
  entries_[code] = Entry{mode, std::move(handler), locking};
}

void CommandTable::Unregister(std::uint8_t code) { entries_[code] = Entry{}; }

CommandTable StandardCommands() {
  CommandTable table;
  RegisterHostCommands(table);
  return table;
}

}  // namespace terminal::session
