// The checks the printer-selection program makes before it shows its form.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pavane/pavane_args.h"
#include "platform/named_mutex.h"

namespace pavane {

inline constexpr const char* kVersionTooLow = "Версия Morva должна быть не меньше 3.6 !";
inline constexpr const char* kNoPrinters = "Нет ни одного принтера !";

// The program runs only while its caller holds the mutex named on the command
// line. Opens it and tries it for 1 ms: true when another process holds it
// (the handle is left in `watched` for the timer), false when the program
// must end at once. "NOSINHRO": true, and `watched` stays empty.
bool CallerHoldsMutex(const PavaneArgs& args, std::unique_ptr<platform::NamedMutex>& watched);

// Whether the watched mutex has been freed, asked with a 1 ms wait: the
// caller released it, ended, or it is gone.
bool WatchedMutexFreed(platform::NamedMutex& watched);

// The error that stops the program before the form, or "" when there is none.
std::string StartError(const PavaneArgs& args, const std::vector<std::string>& printers);

}  // namespace pavane
