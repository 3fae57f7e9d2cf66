// A TCP proxy on 127.0.0.1 between the terminal and a test server, which
// the test uses to break the line: drop every connection, cut the server's
// stream after a given number of bytes (in the middle of a command), go
// away so that connects are refused and come back on the same port, or
// answer new connections with garbage instead of the server.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhost {

class TcpProxy {
 public:
  // Forwards connections to 127.0.0.1:targetPort; listens on a free port.
  explicit TcpProxy(int targetPort);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  int port() const { return port_; }
  // Connections accepted so far (garbage answers included).
  int connections() const { return accepted_.load(); }

  // Closes both sides of every open connection now.
  void DropAll();
  // The open connections forward `bytes` more bytes from the server, then
  // both sides are closed.
  void CutServerStreamAfter(std::size_t bytes);
  // Stops listening: connects are refused until Back().
  void Gone();
  void Back();
  // The next `count` connections get `bytes` and are closed, without
  // reaching the server.
  void AnswerGarbage(std::string bytes, int count);

 private:
  struct Link;
  bool Listen();
  void AcceptLoop();
  void Pump(const std::shared_ptr<Link>& link);

  int targetPort_;
  int port_ = 0;
  std::atomic<int> listenFd_{-1};
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::mutex mutex_;
  std::string garbage_;
  int garbageCount_ = 0;
  std::vector<std::shared_ptr<Link>> links_;
  std::vector<std::thread> threads_;
  std::thread acceptThread_;
};

}  // namespace testhost
