/*
 * Exchanges one state byte with another process through a file guarded by flock. Reading and
 * writing both go through OpenLocked, where a held lock and a failed open look alike: the writer
 * retries an existing file, while the reader returns nothing and leaves polling to its caller.
 */
#include "quillon/designer/sync_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace quillon {
namespace {

// 101 attempts with 100 waits of 10 ms between them: a locked file is given up after about a
// second.
constexpr int kOpenAttempts = 101;
constexpr auto kRetryWait = std::chrono::milliseconds(10);

// Opens and locks; -1 when the file cannot be opened or is locked.
int OpenLocked(const std::string& path, int flags, int lock) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  // LOCK_NB makes a held lock fail at once instead of blocking, so the attempt count bounds the
  // wait.
  if (::flock(fd, lock | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

SignalResult WriteSyncState(const std::string& path, char state) {
  int fd = -1;
  if (::access(path.c_str(), F_OK) == 0) {
    for (int attempt = 0; attempt < kOpenAttempts && fd < 0; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(kRetryWait);
      fd = OpenLocked(path, O_WRONLY, LOCK_EX);
    }
  } else {
    fd = OpenLocked(path, O_WRONLY | O_CREAT, LOCK_EX);
  }
  if (fd < 0) return SignalResult::CannotOpen;
  // Overwrites the byte at offset 0; without O_TRUNC, later bytes stay.
  const bool ok = ::pwrite(fd, &state, 1, 0) == 1;
  ::close(fd);
  return ok ? SignalResult::Written : SignalResult::CannotWrite;
}

std::string SyncFailureMessage(SignalResult result, bool saving) {
  const std::string prefix = saving ? "Сохранение не выполнено! " : "";
  if (result == SignalResult::CannotOpen)
    return prefix + "Не удается создать файл для синхронизации с сервером" + (saving ? "." : "!");
  return prefix + "Не удается создать  запись в файле для синхронизации с сервером.";
}

std::optional<char> ReadSyncState(const std::string& path) {
  const int fd = OpenLocked(path, O_RDONLY, LOCK_SH);
  if (fd < 0) return std::nullopt;
  char c;
  const bool ok = ::pread(fd, &c, 1, 0) == 1;
  ::close(fd);
  return ok ? std::optional<char>(c) : std::nullopt;
}

}  // namespace quillon
