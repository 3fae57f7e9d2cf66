/*
 * Runs small TCP servers whose side of the talk is set by a test. A Listener accepts connections
 * on one thread and gives each a Peer and a handler thread; the handler reads and writes through
 * the Peer, and the connection is closed when it returns. ScriptedHost, DorneServer and
 * SessionServer supply such handlers and record what they saw under their own mutex for the test
 * thread to read. Another thread may cut a connection in the middle of a read, which then fails.
 */
#include "tools/testhost/test_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace testhost {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as no limit. Part of a millisecond is
// dropped, so 0.9 ms left counts as 0.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// --- Peer -------------------------------------------------------------------

Peer::Peer(int fd) : fd_(fd) {}

Peer::~Peer() { Close(); }

// The handler's thread and another one, through DropAll or Stop, may both come here. The exchange
// gives the descriptor to one of them, so it is closed once. Shutdown comes first because close
// alone does not wake a thread that is blocked on the socket.
void Peer::Close() {
  const int fd = fd_.exchange(-1);
  if (fd >= 0) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
}

// One send may take only part of the bytes, so the rest goes in further rounds. MSG_NOSIGNAL turns
// a broken connection into an error here instead of a SIGPIPE that would end the process.
bool Peer::Send(std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const int fd = fd_.load();
    if (fd < 0) return false;
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Waits for the next chunk, up to 4096 bytes, and adds it to both buffers. The reading methods
// call it until they have enough. pending_ has no lock, so only one thread at a time may read from
// a Peer.
bool Peer::Fill(std::chrono::milliseconds timeout) {
  if (peerClosed_) return false;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const int fd = fd_.load();
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    // Short rounds, so that a Close from another thread is noticed within about 100 ms. A timeout
    // of 0 still polls once and picks up bytes that have already come.
    const int rc = ::poll(&p, 1, std::min(RemainingMs(deadline), 100));
    if (rc < 0 && errno != EINTR) return false;
    if (rc > 0) {
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) {
        pending_.append(buf, static_cast<std::size_t>(n));
        std::lock_guard<std::mutex> lock(mutex_);
        all_.append(buf, static_cast<std::size_t>(n));
        return true;
      }
      // A reset counts as closed by the terminal, the same as an orderly end.
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        peerClosed_ = true;
        return false;
      }
    }
    if (RemainingMs(deadline) == 0) return false;
  }
}

bool Peer::Expect(std::string_view bytes, std::chrono::milliseconds timeout) {
  return ReadUntil(bytes, timeout).has_value();
}

// Searches what is already pending before it reads more, and leaves bytes after the match for the
// next call: with "ab\rcd" pending and "\r" wanted it returns "ab" and keeps "cd". The deadline is
// set once, so slow bytes cannot stretch it. After a failure the pending bytes are still there.
std::optional<std::string> Peer::ReadUntil(std::string_view bytes,
                                           std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto at = pending_.find(bytes);
    if (at != std::string::npos) {
      std::string out = pending_.substr(0, at);
      pending_.erase(0, at + bytes.size());
      return out;
    }
    if (!Fill(std::chrono::milliseconds(RemainingMs(deadline)))) return std::nullopt;
  }
}

std::optional<std::string> Peer::Read(std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (pending_.size() < count)
    if (!Fill(std::chrono::milliseconds(RemainingMs(deadline)))) return std::nullopt;
  std::string out = pending_.substr(0, count);
  pending_.erase(0, count);
  return out;
}

std::string Peer::ReadSome(std::chrono::milliseconds timeout) {
  if (pending_.empty()) Fill(timeout);
  std::string out;
  out.swap(pending_);
  return out;
}

// A timeout also returns what has come; terminalClosed() tells the two apart.
std::string Peer::ReadToEnd(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Fill(std::chrono::milliseconds(RemainingMs(deadline)))) {
  }
  std::string out;
  out.swap(pending_);
  return out;
}

// Bytes that arrive meanwhile stay pending. The answer is false when this side closed the
// connection first, since no end was read from the terminal.
bool Peer::WaitClosed(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Fill(std::chrono::milliseconds(RemainingMs(deadline)))) {
  }
  return peerClosed_;
}

std::string Peer::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return all_;
}

// --- Listener ---------------------------------------------------------------

Listener::Listener(Handler handler, int port) : handler_(std::move(handler)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("testhost: socket failed");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 ||
      ::listen(listenFd_, 16) < 0) {
    ::close(listenFd_);
    throw std::runtime_error("testhost: cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  // Port 0 lets the system choose, so the real number is asked for after bind.
  socklen_t len = sizeof sa;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

Listener::~Listener() { Stop(); }

void Listener::AcceptLoop() {
  while (!stopping_.load()) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto peer = std::make_shared<Peer>(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    const int index = accepted_++;
    // Counted before the thread starts, so WaitIdle cannot see zero while an accepted connection
    // has yet to run.
    ++running_;
    peers_.push_back(peer);
    threads_.emplace_back([this, peer, index] {
      try {
        handler_(*peer, index);
      } catch (...) {
        // A handler that throws only loses its own connection.
      }
      peer->Close();  // the host hangs up when its handler is done
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
      }
      changed_.notify_all();
    });
    changed_.notify_all();
  }
}

int Listener::connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

bool Listener::WaitConnections(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return accepted_ >= count; });
}

// True at once when nothing has connected yet, so wait for the connection first.
bool Listener::WaitIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return running_ == 0; });
}

// The peers stay in the list, where closing them again does nothing, and new connections are still
// accepted.
void Listener::DropAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& peer : peers_) peer->Close();
}

// The order matters: with the accept thread joined no peer or thread can be added, and closing the
// peers then ends the handlers' reads. The threads are joined without the lock, because each takes
// it to finish. A handler must not call this, as it would join its own thread.
void Listener::Stop() {
  if (stopping_.exchange(true)) return;
  if (acceptThread_.joinable()) acceptThread_.join();
  ::close(listenFd_);
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& peer : peers_) peer->Close();
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

// --- Script -----------------------------------------------------------------

Script& Script::Send(std::string bytes) {
  steps_.push_back([bytes = std::move(bytes)](Peer& p) { return p.Send(bytes); });
  return *this;
}

Script& Script::Expect(std::string bytes) {
  steps_.push_back([bytes = std::move(bytes)](Peer& p) { return p.Expect(bytes); });
  return *this;
}

Script& Script::Pause(std::chrono::milliseconds ms) {
  steps_.push_back([ms](Peer&) {
    std::this_thread::sleep_for(ms);
    return true;
  });
  return *this;
}

Script& Script::Drop() {
  steps_.push_back([](Peer& p) {
    p.Close();
    return true;
  });
  return *this;
}

Script& Script::WaitClosed() {
  // False, which ends the script, if the terminal is still there after the default 10 seconds.
  steps_.push_back([](Peer& p) { return p.WaitClosed(); });
  return *this;
}

Script& Script::Call(std::function<void(Peer&)> step) {
  steps_.push_back([step = std::move(step)](Peer& p) {
    step(p);
    return true;
  });
  return *this;
}

// A failed Send or WaitClosed stops the script as well as a failed Expect.
bool Script::Play(Peer& peer) const {
  for (const auto& step : steps_)
    if (!step(peer)) return false;
  return true;
}

// --- ScriptedHost -----------------------------------------------------------

ScriptedHost::ScriptedHost(std::vector<Script> scripts, int port)
    : scripts_(std::move(scripts)),
      listener_(
          [this](Peer& peer, int index) {
            // With two scripts, connection 5 takes min(5, 1) = 1, the last one. With no scripts
            // the connection is closed at once and counts as a success.
            const bool ok = scripts_.empty() ||
                            scripts_[std::min<std::size_t>(index, scripts_.size() - 1)].Play(peer);
            {
              std::lock_guard<std::mutex> lock(mutex_);
              results_[index] = ok;
            }
            done_.notify_all();
          },
          port) {}

std::vector<bool> ScriptedHost::results() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Unfinished scripts leave no gap: when connections 0 and 2 are done and 1 is not, the second
  // value is that of connection 2.
  std::vector<bool> out;
  for (const auto& [index, ok] : results_) out.push_back(ok);
  return out;
}

bool ScriptedHost::WaitDone(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return done_.wait_for(lock, timeout, [&] { return static_cast<int>(results_.size()) >= count; });
}

// --- DorneServer ------------------------------------------------------------

namespace {

// Fields of a login request: values separated by zero bytes.
std::vector<std::string> SplitZero(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto zero = s.find('\0', start);
    parts.push_back(s.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
    if (zero == std::string::npos) return parts;
    start = zero + 1;
  }
}

constexpr std::size_t kLoginSeparators = 8;
constexpr std::size_t kPasswordField = 4;

}  // namespace

DorneServer::DorneServer(std::string password, SessionHandler session, int loginPort,
                         int sessionPort)
    : password_(std::move(password)),
      handler_(std::move(session)),
      session_(
          [this](Peer& peer, int index) {
            if (index == 0) {
              // The start request: 0x01, then text up to and with one zero byte.
              if (!peer.Expect(std::string(1, '\0'))) return;
              {
                std::lock_guard<std::mutex> lock(mutex_);
                // Expect has consumed the text, so it is taken from the full record; bytes after
                // the zero stay pending for the handler.
                starts_.push_back(peer.received().substr(0, peer.received().find('\0') + 1));
              }
              started_.notify_all();
            }
            handler_(peer, index);
          },
          sessionPort),
      login_([this](Peer& peer, int) { ServeLogin(peer); }, loginPort) {}

// Runs on the login listener's threads and names the port of session_, which is declared before
// login_ and so is ready before a login can come.
void DorneServer::ServeLogin(Peer& peer) {
  // The request is one send: read until its eight separators are in, then
  // take what else has arrived with them (the last value has no terminator).
  std::string request;
  while (std::count(request.begin(), request.end(), '\0') < static_cast<long>(kLoginSeparators)) {
    std::string more = peer.ReadSome();
    if (more.empty()) return;
    request += more;
  }
  request += peer.ReadSome(20ms);
  std::string reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    logins_.push_back(request);
    const auto fields = SplitZero(request);
    if (refusal_) {
      reply = std::string(2, '\0') + *refusal_;
    } else if (fields.size() <= kPasswordField || fields[kPasswordField] != password_) {
      // The length is given because the literal would otherwise end at its leading zero byte.
      reply = std::string("\0\x01", 2);
    } else {
      // Port 5000 goes out as the digits "5000" and a zero byte.
      reply = portReply_ ? *portReply_ : std::to_string(session_.port()) + std::string(1, '\0');
    }
  }
  peer.Send(reply);
  peer.WaitClosed(2s);
}

void DorneServer::Refuse(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusal_ = std::move(text);
}

void DorneServer::SetPortReply(std::string reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  portReply_ = std::move(reply);
}

std::vector<std::string> DorneServer::loginRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logins_;
}

std::vector<std::string> DorneServer::startRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return starts_;
}

bool DorneServer::WaitStartRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return started_.wait_for(lock, timeout, [&] { return starts_.size() >= count; });
}

std::vector<std::string> DorneServer::passwords() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : logins_) {
    const auto fields = SplitZero(r);
    out.push_back(fields.size() > kPasswordField ? fields[kPasswordField] : "");
  }
  return out;
}

// --- SessionServer ----------------------------------------------------------

SessionServer::SessionServer(SessionHandler session, std::string sessionId, int port)
    : handler_(std::move(session)),
      sessionId_(std::move(sessionId)),
      listener_(
          [this](Peer& peer, int) {
            // Verb CR argument CR.
            std::string head;
            while (std::count(head.begin(), head.end(), '\r') < 2) {
              std::string more = peer.ReadSome();
              if (more.empty()) return;
              head += more;
            }
            // In "connect\r3000\r" the first CR is at 7 and the second at 12, so the argument is
            // 12 - 7 - 1 = 4 characters: "3000".
            const auto cr = head.find('\r');
            Request request{head.substr(0, cr),
                            head.substr(cr + 1, head.find('\r', cr + 1) - cr - 1)};
            std::string reply;
            bool accepted = false;
            {
              std::lock_guard<std::mutex> lock(mutex_);
              requests_.push_back(request);
              if (request.verb == "connect") {
                reply = connectReply_ ? *connectReply_ : "ok " + sessionId_ + "\r";
              } else if (request.verb == "reconnect") {
                if (reconnectReply_)
                  reply = *reconnectReply_;
                else
                  reply = request.argument == sessionId_ ? "ok\r" : "error: unknown session\r";
              } else {
                reply = "error: unknown request\r";
              }
              // The reply decides, not the verb: a reply set by the test that starts with "ok"
              // still leads to the handler.
              accepted = reply.compare(0, 2, "ok") == 0;
            }
            peer.Send(reply);
            if (accepted)
              handler_(peer, request.verb == "reconnect");
            else
              peer.WaitClosed(2s);
          },
          port) {}

void SessionServer::SetConnectReply(std::string reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  connectReply_ = std::move(reply);
}

void SessionServer::SetReconnectReply(std::string reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  reconnectReply_ = std::move(reply);
}

std::vector<SessionServer::Request> SessionServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

}  // namespace testhost
