// Scriptable hosts for tests and demonstrations: TCP servers on 127.0.0.1
// that play a Telnet host, the Dorne application server (login port and
// session port) or the session server with resumption, exchange scripted
// bytes and drop connections on cue.
//
// Every server listens on a free port (or the one given) and serves each
// connection on its own thread; destroying it closes every connection and
// joins the threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testhost {

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds kDefaultTimeout = 10s;

// One accepted connection, seen from the host's side.
class Peer {
 public:
  explicit Peer(int fd);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Sends bytes; false when the connection is gone.
  bool Send(std::string_view bytes);
  // Reads until the bytes have been seen; what came before them and they
  // themselves are consumed. False on timeout or when the terminal closed.
  bool Expect(std::string_view bytes, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Reads until the bytes have been seen and returns what came before them
  // (both are consumed); nothing on timeout or when the terminal closed.
  std::optional<std::string> ReadUntil(std::string_view bytes,
                                       std::chrono::milliseconds timeout = kDefaultTimeout);
  // Whether the terminal has closed its side, as far as read so far.
  bool terminalClosed() const { return peerClosed_; }
  // Reads until `count` bytes are there and returns them.
  std::optional<std::string> Read(std::size_t count,
                                  std::chrono::milliseconds timeout = kDefaultTimeout);
  // Returns the bytes waiting, or waits for the next ones (empty: timeout or
  // closed).
  std::string ReadSome(std::chrono::milliseconds timeout = kDefaultTimeout);
  // Reads until the terminal closes the connection and returns the rest.
  std::string ReadToEnd(std::chrono::milliseconds timeout = kDefaultTimeout);
  // Whether the terminal has closed its side (waits up to timeout for it).
  bool WaitClosed(std::chrono::milliseconds timeout = kDefaultTimeout);
  // Drops the connection.
  void Close();
  bool closed() const { return fd_.load() < 0; }

  // Every byte received so far.
  std::string received() const;

 private:
  bool Fill(std::chrono::milliseconds timeout);  // false: timeout or end

  std::atomic<int> fd_;
  bool peerClosed_ = false;
  std::string pending_;  // received, not yet consumed
  mutable std::mutex mutex_;
  std::string all_;
};

// A TCP server on 127.0.0.1 that runs a handler per connection; the
// connection is closed when the handler returns.
class Listener {
 public:
  // handler(peer, index): index counts the connections from 0.
  using Handler = std::function<void(Peer&, int index)>;

  explicit Listener(Handler handler, int port = 0);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int port() const { return port_; }
  int connections() const;
  // Waits until `count` connections have been accepted.
  bool WaitConnections(int count, std::chrono::milliseconds timeout = kDefaultTimeout) const;
  // Waits until every handler run so far has returned.
  bool WaitIdle(std::chrono::milliseconds timeout = kDefaultTimeout) const;
  // Closes every open connection now (a broken line).
  void DropAll();
  // Stops accepting and closes everything.
  void Stop();

 private:
  void AcceptLoop();

  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::shared_ptr<Peer>> peers_;
  std::vector<std::thread> threads_;
  int accepted_ = 0;
  int running_ = 0;
};

// A byte exchange played against one connection.
class Script {
 public:
  Script& Send(std::string bytes);
  Script& Expect(std::string bytes);
  Script& Pause(std::chrono::milliseconds ms);
  Script& Drop();
  // Keeps the connection open until the terminal closes it.
  Script& WaitClosed();
  Script& Call(std::function<void(Peer&)> step);

  // Plays the steps; false at the first Expect that is not met.
  bool Play(Peer& peer) const;

 private:
  std::vector<std::function<bool(Peer&)>> steps_;
};

// A plain (Telnet-like) host playing one script per connection: connection
// i plays scripts[i], the last script repeating for later ones.
class ScriptedHost {
 public:
  explicit ScriptedHost(std::vector<Script> scripts, int port = 0);
  explicit ScriptedHost(Script script, int port = 0)
      : ScriptedHost(std::vector<Script>{std::move(script)}, port) {}

  int port() const { return listener_.port(); }
  Listener& listener() { return listener_; }
  // Results of the scripts played so far, in the order of the connections
  // (true: every Expect met).
  std::vector<bool> results() const;
  bool WaitDone(int count, std::chrono::milliseconds timeout = kDefaultTimeout) const;

 private:
  std::vector<Script> scripts_;
  mutable std::mutex mutex_;
  mutable std::condition_variable done_;
  std::map<int, bool> results_;  // by connection index
  Listener listener_;
};

// The Dorne application server: a login port that checks the password of
// the login request, and a session port that receives the start request
// on its first connection and then hands the connection to the session
// handler (later connections, the terminal's reconnects, go straight to it).
class DorneServer {
 public:
  // session(peer, index): index 0 is the first session connection.
  using SessionHandler = std::function<void(Peer&, int index)>;

  // Ports 0: free ones.
  DorneServer(std::string password, SessionHandler session, int loginPort = 0, int sessionPort = 0);

  int loginPort() const { return login_.port(); }
  int sessionPort() const { return session_.port(); }
  Listener& sessionListener() { return session_; }

  // Refuse every login with this text (reply 0x00 0x00 + text).
  void Refuse(std::string text);
  // Reply to a good password with these bytes instead of the session port.
  void SetPortReply(std::string reply);

  // The raw login requests and start requests received.
  std::vector<std::string> loginRequests() const;
  std::vector<std::string> startRequests() const;
  // Waits until `count` start requests have come.
  bool WaitStartRequests(std::size_t count,
                         std::chrono::milliseconds timeout = kDefaultTimeout) const;
  // The password field of each login request.
  std::vector<std::string> passwords() const;

 private:
  void ServeLogin(Peer& peer);

  std::string password_;
  SessionHandler handler_;
  mutable std::mutex mutex_;
  std::optional<std::string> refusal_;
  std::optional<std::string> portReply_;
  std::vector<std::string> logins_;
  std::vector<std::string> starts_;
  mutable std::condition_variable started_;
  Listener session_;
  Listener login_;
};

// The session server: each connection starts with "connect" CR timeout CR,
// answered "ok " + a new identifier + CR, or "reconnect" CR identifier CR,
// answered "ok" CR for a known identifier and "error: unknown session" CR
// otherwise. Then the connection goes to the session handler.
class SessionServer {
 public:
  using SessionHandler = std::function<void(Peer&, bool reconnected)>;

  explicit SessionServer(SessionHandler session, std::string sessionId = "42", int port = 0);

  int port() const { return listener_.port(); }
  Listener& listener() { return listener_; }

  // Answer every "connect" with these bytes (the terminal then fails).
  void SetConnectReply(std::string reply);
  // Answer every "reconnect" with these bytes.
  void SetReconnectReply(std::string reply);

  struct Request {
    std::string verb;      // "connect" or "reconnect"
    std::string argument;  // timeout in ms, or the identifier
  };
  std::vector<Request> requests() const;

 private:
  SessionHandler handler_;
  std::string sessionId_;
  mutable std::mutex mutex_;
  std::optional<std::string> connectReply_;
  std::optional<std::string> reconnectReply_;
  std::vector<Request> requests_;
  Listener listener_;
};

}  // namespace testhost
