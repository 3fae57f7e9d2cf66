// The console terminal's differences in the host's command set: no
// pictures and cell transfers (their codes are plain data after NUL), the
// version "3.14" for command 62, and the busy commands 50 and 51 holding
// the input's event lock.
#pragma once

namespace terminal::session {
class CommandTable;
}

namespace terminal::console {

class EventLock;

// Changes a table that holds the standard commands; `events` must outlive
// the table's use.
void RegisterConsoleCommands(terminal::session::CommandTable& table, EventLock& events);

}  // namespace terminal::console
