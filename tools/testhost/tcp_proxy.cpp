/*
 * Relays bytes between a terminal and a server on loopback and breaks the line on demand. An
 * accept thread takes connections, dials the target port and hands the two sockets to a pump
 * thread of their own. The control calls run on other threads and reach the pumps through atomics
 * and socket shutdown, while mutex_ guards the link list, the garbage answer and the closing of
 * shared descriptors. Going away and coming back replaces the listening socket but leaves open
 * links running.
 */
#include "tools/testhost/tcp_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testhost {

// One forwarded connection, shared by its pump thread and the control calls. After it is in
// links_, the pump alone closes the descriptors, under the mutex, and sets them to -1, so DropAll
// cannot shut down a number the system has reused.
struct TcpProxy::Link {
  int terminal = -1, server = -1;
  // Bytes of the server's stream still forwarded; -1: no limit.
  std::atomic<long> serverBudget{-1};
  std::atomic<bool> drop{false};
};

namespace {

// A send may take part of the data, so this loops until all is out. MSG_NOSIGNAL turns a closed
// peer into a false result instead of SIGPIPE.
bool SendAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

sockaddr_in Loopback(int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  return sa;
}

}  // namespace

TcpProxy::TcpProxy(int targetPort) : targetPort_(targetPort) {
  if (!Listen()) throw std::runtime_error("tcp proxy: cannot listen");
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TcpProxy::~TcpProxy() {
  stopping_.store(true);
  // The accept thread ends first, so no link or pump is added while DropAll and the joins run. The
  // joins hold no lock, because a pump takes mutex_ on its way out.
  acceptThread_.join();
  DropAll();
  for (std::thread& t : threads_) t.join();
  const int fd = listenFd_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

bool TcpProxy::Listen() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The first call binds port 0 and the system picks one; getsockname then fills port_, so a later
  // Back() binds the same number.
  sockaddr_in sa = Loopback(port_);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 || ::listen(fd, 16) < 0) {
    ::close(fd);
    return false;
  }
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  listenFd_.store(fd);
  return true;
}

void TcpProxy::Gone() {
  const int fd = listenFd_.exchange(-1);
  if (fd < 0) return;
  // Stops the listening at once, also while the accept loop still polls it.
  ::shutdown(fd, SHUT_RDWR);
  // The accept loop rechecks listenFd_ and accepts under this lock, so the descriptor cannot be
  // closed between its check and its accept4.
  std::lock_guard<std::mutex> lock(mutex_);
  ::close(fd);
}

void TcpProxy::Back() {
  if (listenFd_.load() < 0 && !Listen()) throw std::runtime_error("tcp proxy: port taken");
}

void TcpProxy::AnswerGarbage(std::string bytes, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  garbage_ = std::move(bytes);
  garbageCount_ = count;
}

void TcpProxy::DropAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& link : links_) {
    link->drop.store(true);
    ::shutdown(link->terminal, SHUT_RDWR);
    ::shutdown(link->server, SHUT_RDWR);
  }
}

void TcpProxy::CutServerStreamAfter(std::size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& link : links_) link->serverBudget.store(static_cast<long>(bytes));
}

void TcpProxy::AcceptLoop() {
  while (!stopping_.load()) {
    const int listening = listenFd_.load();
    if (listening < 0) {
      ::usleep(10000);
      continue;
    }
    pollfd p{listening, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    if (listenFd_.load() != listening) continue;  // gone meanwhile
    const int terminal = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (terminal < 0) continue;
    ++accepted_;
    if (garbageCount_ > 0) {
      --garbageCount_;
      SendAll(terminal, garbage_.data(), garbage_.size());
      ::close(terminal);
      continue;
    }
    auto link = std::make_shared<Link>();
    link->terminal = terminal;
    link->server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(targetPort_);
    if (link->server < 0 ||
        ::connect(link->server, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      ::close(terminal);
      if (link->server >= 0) ::close(link->server);
      continue;
    }
    links_.push_back(link);
    threads_.emplace_back([this, link] { Pump(link); });
  }
}

void TcpProxy::Pump(const std::shared_ptr<Link>& link) {
  char buffer[4096];
  while (!link->drop.load()) {
    pollfd p[2] = {{link->terminal, POLLIN, 0}, {link->server, POLLIN, 0}};
    // The timeout lets an idle link notice the drop flag within about 50 ms.
    if (::poll(p, 2, 50) <= 0) continue;
    if (p[0].revents) {
      const ssize_t n = ::recv(link->terminal, buffer, sizeof buffer, 0);
      if (n <= 0 || !SendAll(link->server, buffer, static_cast<std::size_t>(n))) break;
    }
    if (p[1].revents) {
      const long budget = link->serverBudget.load();
      // A budget of 5000 allows a read of up to 4096 bytes, leaving 904 if it was full, then at
      // most 904 more. At 0 nothing is read, n is 0 and the next event from the server ends the
      // link.
      const std::size_t want =
          budget < 0 ? sizeof buffer : std::min(sizeof buffer, static_cast<std::size_t>(budget));
      const ssize_t n = want == 0 ? 0 : ::recv(link->server, buffer, want, 0);
      if (n <= 0 || !SendAll(link->terminal, buffer, static_cast<std::size_t>(n))) break;
      if (budget >= 0) link->serverBudget.store(budget - n);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ::close(link->terminal);
  ::close(link->server);
  link->terminal = link->server = -1;
  link->drop.store(true);
}

}  // namespace testhost
