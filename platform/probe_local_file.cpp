/*
 * Learns the answer from one atomic open, so no gap lies between checking for the file and
 * creating it.
 */
#include "platform/probe_local_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

char ProbeLocalFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return '1';
  }
  return errno == EEXIST ? '2' : '0';
}

}  // namespace platform
