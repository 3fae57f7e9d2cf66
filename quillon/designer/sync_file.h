// The synchronisation file between the designer and its partner: its first
// byte is the state ("1" saved, "0" design ended, "6" acknowledged). Both
// sides open it briefly; while one writes it holds an exclusive lock on it
// (flock), while one reads a shared one, so that a file the partner keeps
// open for writing cannot be opened meanwhile.
#pragma once

#include <optional>
#include <string>

namespace quillon {

enum class SignalResult { Written, CannotOpen, CannotWrite };

// Writes `state` as the first byte. An existing file is opened for writing,
// retrying every 10 ms while it is locked, at most 101 attempts; a missing
// one is created.
SignalResult WriteSyncState(const std::string& path, char state);
// The designer's message for a failed signal, at a save or at the end of
// the design work.
std::string SyncFailureMessage(SignalResult result, bool saving);

// The first byte; nothing when the file cannot be opened (or is locked) or
// is empty.
std::optional<char> ReadSyncState(const std::string& path);

}  // namespace quillon
