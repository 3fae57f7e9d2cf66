/*
 * Decides whether the program may start and keep running: CallerHoldsMutex opens the mutex and
 * hands it on for later WatchedMutexFreed calls, while StartError picks the message.
 */
#include "pavane/pavane_start.h"

namespace pavane {

bool CallerHoldsMutex(const PavaneArgs& args, std::unique_ptr<platform::NamedMutex>& watched) {
  watched.reset();
  if (!args.watchesMutex()) return true;
  auto mutex = std::make_unique<platform::NamedMutex>(args.mutexName);
  if (WatchedMutexFreed(*mutex)) return false;
  watched = std::move(mutex);
  return true;
}

bool WatchedMutexFreed(platform::NamedMutex& watched) {
  if (!watched.IsOpen()) return true;
  // Obtaining the mutex counts as freed, as does any other result but a timeout.
  return watched.Wait(1) != platform::MutexWait::Timeout;
}

std::string StartError(const PavaneArgs& args, const std::vector<std::string>& printers) {
  if (ParseCallerVersion(args.versionText) < kMinCallerVersion) return kVersionTooLow;
  if (printers.empty()) return kNoPrinters;
  return {};
}

}  // namespace pavane
