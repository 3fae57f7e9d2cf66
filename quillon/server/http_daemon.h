// The server's HTTP side on libmicrohttpd: the library reads requests and
// keeps the connections (its own threads, connection limits, a time-out
// for a request that does not come, strict request parsing); this class
// hands each request to the handler and sends its answer, at once or, for a
// report, later from another thread while the connection waits suspended.
// A connection's state lives as long as the library keeps the connection,
// so an answer for a client that has left goes nowhere.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quillon/server/http_routes.h"

struct MHD_Daemon;

namespace quillon {

struct HttpLimits {
  unsigned connections = 1024;  // at once, in all
  unsigned perAddress = 256;    // at once, from one client address
  unsigned idleSeconds = 10;    // for a request head to arrive, or between reads and writes
  unsigned threads = 2;         // the library's threads
};

struct HttpRequest {
  std::string method;
  std::string target;  // as sent
  std::string peer;    // address:port
  bool acceptsGzip = false;
};

class HttpDaemon {
 public:
  // Call once, from any thread.
  using Reply = std::function<void(Answer)>;
  // The answer now, or nothing after keeping `reply` to answer later.
  using Handler = std::function<std::optional<Answer>(const HttpRequest&, const Reply&)>;
  // One line (no line end) for the log.
  using Logger = std::function<void(const std::string&)>;

  HttpDaemon(Handler handler, Logger logger);
  ~HttpDaemon();
  HttpDaemon(const HttpDaemon&) = delete;
  HttpDaemon& operator=(const HttpDaemon&) = delete;

  // Listens on address:port (port 0: one the system picks); false with the
  // reason in `error`.
  bool Start(const std::string& address, int port, const HttpLimits& limits, std::string& error);
  int port() const { return port_; }
  // Stops accepting; call once every waiting request is answered.
  void Stop();

  // For the library's callbacks.
  struct Exchange;
  void Log(const std::string& line) const { logger_(line); }
  const Handler& handler() const { return handler_; }

 private:
  Handler handler_;
  Logger logger_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
};

}  // namespace quillon
