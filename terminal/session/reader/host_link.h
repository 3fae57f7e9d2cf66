// The reader's view of the connection: one block in, one block out, and the
// socket error messages. The session's Transport provides it; tests, the
// fuzzer and benchmarks feed the interpreter through fakes of it.
#pragma once

#include <cstddef>

namespace terminal::session {

class HostLink {
 public:
  virtual ~HostLink() = default;
  // At least one byte, at most capacity; false when the session cannot go on.
  virtual bool ReceiveBlock(void* buffer, std::size_t capacity, std::size_t& count) = 0;
  // The whole block, in one piece; false on failure.
  virtual bool SendBlock(const void* data, std::size_t length) = 0;
  // The message for a socket error code (3 read, 4 write), as configured.
  virtual void ReportSocketError(int code) = 0;
  // True once after a receive that a reconnect came before: the host's
  // session has started over on a new connection.
  virtual bool TakeResumed() { return false; }
  // False when the host has left no room for a block within timeoutMs (it
  // reads nothing); true when a send need not wait.
  virtual bool WaitWritable(int /*timeoutMs*/) { return true; }
};

}  // namespace terminal::session
