// The few socket calls the transport makes, behind an interface so that
// tests can make chosen calls fail while everything else runs on real
// loopback sockets.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace terminal::session {

// IPv4 address in network byte order, parsed from dotted text without any
// name lookup (the lenient forms "127.1" and hexadecimal parts are taken as
// the classic inet_addr takes them). A text that does not parse gives none.
std::optional<std::uint32_t> ParseDottedAddress(const std::string& text);

class SocketApi {
 public:
  virtual ~SocketApi() = default;
  // A TCP stream socket, or -1 with errno set.
  virtual int Create();
  // 0 on success, -1 with errno set.
  virtual int Connect(int fd, std::uint32_t address, int port);
  // Sends the whole block; the count sent, or -1 with errno set.
  virtual ssize_t Send(int fd, const void* data, std::size_t length);
  // Receives once; the count (0: closed by the peer), or -1 with errno set.
  virtual ssize_t Receive(int fd, void* buffer, std::size_t capacity);
  // Like Receive, but leaves the bytes waiting.
  virtual ssize_t Peek(int fd, void* buffer, std::size_t capacity);
  // False when the peer has left no room for a send within timeoutMs; true
  // when there is room or the socket failed (the send then tells).
  virtual bool WaitWritable(int fd, int timeoutMs);
  // Shuts down and closes; a thread blocked in Receive on fd wakes up.
  virtual void Close(int fd);
};

// The real calls.
SocketApi& SystemSockets();

}  // namespace terminal::session
