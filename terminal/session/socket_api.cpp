/*
 * Wraps the IPv4 TCP socket calls so that a signal interrupting a transfer or a wait is not
 * reported as a failure. The usual order is Create, Connect, transfers, then Close; the caller
 * owns the descriptor throughout.
 */
#include "terminal/session/socket_api.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

namespace terminal::session {

std::optional<std::uint32_t> ParseDottedAddress(const std::string& text) {
  in_addr addr{};
  if (text.empty() || ::inet_aton(text.c_str(), &addr) == 0) return std::nullopt;
  // Already in network byte order, as Connect expects it; do not pass it through htonl.
  return addr.s_addr;
}

int SocketApi::Create() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

int SocketApi::Connect(int fd, std::uint32_t address, int port) {
  // Checked before the cast to 16 bits, which would turn 65559 into port 23.
  if (port <= 0 || port > 65535) {
    errno = EINVAL;
    return -1;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = address;
  int rc;
  do rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  while (rc < 0 && errno == EINTR);
  if (rc == 0) {
    // Keys go out one by one; do not hold them back.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return rc;
}

// Returns the full length or -1. If 4 of 10 bytes are taken, the next round offers the remaining
// 6; after an error the caller cannot tell how many went out.
ssize_t SocketApi::Send(int fd, const void* data, std::size_t length) {
  const char* p = static_cast<const char*>(data);
  std::size_t sent = 0;
  while (sent < length) {
    // MSG_NOSIGNAL: a peer that has gone is an error here, not a signal
    // that ends the program.
    const ssize_t n = ::send(fd, p + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    sent += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(sent);
}

ssize_t SocketApi::Receive(int fd, void* buffer, std::size_t capacity) {
  ssize_t n;
  do n = ::recv(fd, buffer, capacity, 0);
  while (n < 0 && errno == EINTR);
  return n;
}

// MSG_PEEK leaves the bytes queued, so the next Receive gets them again.
ssize_t SocketApi::Peek(int fd, void* buffer, std::size_t capacity) {
  ssize_t n;
  do n = ::recv(fd, buffer, capacity, MSG_PEEK);
  while (n < 0 && errno == EINTR);
  return n;
}

bool SocketApi::WaitWritable(int fd, int timeoutMs) {
  pollfd p{fd, POLLOUT, 0};
  int rc;
  do rc = ::poll(&p, 1, timeoutMs);
  while (rc < 0 && errno == EINTR);
  // Only a timeout gives false; a socket error or hang-up also wakes poll and gives true.
  return rc != 0;
}

void SocketApi::Close(int fd) {
  // Lets callers pass -1 for "no socket".
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

SocketApi& SystemSockets() {
  static SocketApi api;
  return api;
}

}  // namespace terminal::session
