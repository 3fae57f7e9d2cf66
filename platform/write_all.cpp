/*
 * Repeats write() from the first unwritten byte, so a result below `length` is the caller's sign
 * of failure.
 */
#include "platform/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

std::size_t WriteAll(int fd, const unsigned char* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero ends the loop too; retrying it could spin forever.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace platform
