/*
 * Reads a file or descriptor whole, up to a byte limit. The path version rejects what it can from
 * the file's type and size, then leaves the reading to the descriptor version, which counts the
 * bytes itself.
 */
#include "platform/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

ReadStatus ReadFdBounded(int fd, std::string& content, std::size_t maxBytes) {
  content.clear();
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      content.clear();
      return errno == EISDIR ? ReadStatus::Directory : ReadStatus::Unreadable;
    }
    if (n == 0) return ReadStatus::Ok;
    // Tested before appending: with a limit of 100000, 65536 bytes are kept, and 34465 more make
    // 100001 and are refused.
    if (content.size() + static_cast<std::size_t>(n) > maxBytes) {
      content.clear();
      content.shrink_to_fit();
      return ReadStatus::TooLarge;
    }
    content.append(buf, static_cast<std::size_t>(n));
  }
}

ReadStatus ReadFileBounded(const std::string& path, std::string& content, std::size_t maxBytes) {
  content.clear();
  // Non-blocking open: a FIFO without a writer must not hang the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable;
  struct stat st {};
  ReadStatus status;
  if (::fstat(fd, &st) != 0) {
    status = ReadStatus::Unreadable;
  } else if (S_ISDIR(st.st_mode)) {
    // Sizes are trusted only for regular files; devices, pipes and files that grow meanwhile are
    // stopped by the count in ReadFdBounded.
    status = ReadStatus::Directory;
  } else if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > maxBytes) {
    status = ReadStatus::TooLarge;
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    status = ReadFdBounded(fd, content, maxBytes);
  }
  ::close(fd);
  return status;
}

}  // namespace platform
