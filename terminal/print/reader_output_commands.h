// The host's print, file and program commands in the reader's command
// table: each runs on the reader thread with the reader's stream and
// SendToHost.
#pragma once

#include "terminal/print/print_file_commands.h"
#include "terminal/session/reader/command_table.h"

namespace terminal {

// Registers every code of OutputCommands::kCodes as extended-only. The
// commands object must outlive the table's use.
void RegisterOutputCommands(session::CommandTable& table, OutputCommands& commands);

}  // namespace terminal
