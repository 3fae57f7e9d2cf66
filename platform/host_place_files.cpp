#include "platform/host_place_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {
namespace {

constexpr int kLookupAttempts = 8;

// Closes a descriptor at the end of the scope, keeping errno.
struct ScopedFd {
  int fd;
  ~ScopedFd() {
    if (fd < 0) return;
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
};

}  // namespace

int OpenHostPlace(const HostPlace& place, int flags, mode_t mode) {
  flags |= O_CLOEXEC;
  if (!place.InDrive()) return ::open(place.inDrive.c_str(), flags, mode);
  // The drive's folder itself may be a link: it is what the user configured.
  const ScopedFd root{::open(place.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  if (root.fd < 0) return -1;
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* inside = place.inDrive.empty() ? "." : place.inDrive.c_str();
  // EAGAIN: a rename elsewhere raced the lookup; the kernel asks for a retry.
  long fd = -1;
  for (int attempt = 0; attempt < kLookupAttempts; ++attempt) {
    fd = ::syscall(SYS_openat2, root.fd, inside, &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN) break;
  }
  return static_cast<int>(fd);
}

std::string ExistingHostPlace(const HostPlace& place) {
  const ScopedFd fd{OpenHostPlace(place, O_PATH)};
  if (fd.fd < 0) return {};
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd.fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace platform
