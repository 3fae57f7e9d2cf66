// What a terminal and the printer-selection and preview programs agree on
// when one starts the other: the selection lock, the protocol version on
// their command lines and the watch argument that names no mutex.
#pragma once

namespace print {

// The selection lock: held while a selection program started by a terminal
// runs, so one selection runs at a time on a desktop; the program watches it.
inline constexpr const char* kSelectionMutex = "Print_Menu1";
// The protocol version the terminals pass to the selection and preview
// programs.
inline constexpr const char* kSelectionProtocolVersion = "3.7";
// The preview program's watch argument that names no mutex to watch.
inline constexpr const char* kNoWatchMutex = "NoMorva";

}  // namespace print
