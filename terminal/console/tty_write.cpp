/*
 * Loops over write until the view is empty, so a short write only moves its start forward and an
 * empty buffer makes no call.
 */
#include "terminal/console/tty_write.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <system_error>

namespace terminal::console {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    // A return of 0 sets no errno, so EIO is reported.
    throw std::system_error(n < 0 ? errno : EIO, std::generic_category(), "write");
  }
}

}  // namespace terminal::console
