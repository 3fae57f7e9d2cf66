#include "terminal/console/console_commands.h"

#include "print/style/style_layout.h"
#include "terminal/console/event_lock.h"
#include "terminal/session/reader/command_table.h"
#include "terminal/session/reader/host_command.h"
#include "terminal/session/reader/session_state.h"

namespace terminal::console {

using terminal::session::CommandMode;
using terminal::session::HostCommand;

void RegisterConsoleCommands(terminal::session::CommandTable& table, EventLock& events) {
  // Pictures, cell transfers, the display freeze, pointer shapes and UTF-8
  // mode belong to the window: their code bytes are text here.
  for (int code = 99; code <= 106; ++code) table.Unregister(std::uint8_t(code));

  table.Register(
      62, CommandMode::ExtendedOnly,
      [](HostCommand& t) { t.Reply(::print::style::kConsoleVersion); },
      terminal::session::CommandLocking::KeepScreen);

  // The busy pair keeps its replies and HostBusy, and also holds the input.
  const terminal::session::CommandTable::Entry busy = table[50];
  const terminal::session::CommandTable::Entry ready = table[51];
  table.Register(
      50, busy.mode,
      [&events, inner = busy.handler](HostCommand& t) {
        events.HostTake();
        inner(t);
      },
      busy.locking);
  table.Register(
      51, ready.mode,
      [&events, inner = ready.handler](HostCommand& t) {
        inner(t);
        events.HostRelease();
      },
      ready.locking);
}

}  // namespace terminal::console
