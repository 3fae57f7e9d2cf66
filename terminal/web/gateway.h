// The gateway's network side: one listening socket that serves the page
// (built in) over HTTP and, at /ws, one WebSocket per browser page, each
// tied to a browser session of the registry. Boost.Beast over Asio, on a
// few threads of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "terminal/web/session_registry.h"

namespace terminal::web {

struct GatewayConfig {
  std::string address = "127.0.0.1";
  int port = 8090;  // 0: the system picks one (tests)
  std::string iniPath;
  std::string stateFolder;
  RegistryLimits limits;
  // Origins a page may come from besides the gateway's own.
  std::vector<std::string> allowedOrigins;
  int threads = 2;
};

// Whether a WebSocket from a page of `origin` is let in: one of `allowed`,
// or the gateway's own origin (http or https with the request's Host).
bool OriginAllowed(const std::string& origin, const std::string& host,
                   const std::vector<std::string>& allowed);

class Gateway {
 public:
  // Binds at once (throws std::runtime_error when it cannot).
  explicit Gateway(GatewayConfig config);
  ~Gateway();  // Stop()
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  int port() const;
  // Serves on the gateway's threads until Stop.
  void Start();
  // Blocks until Stop (from another thread or a signal handler's thread).
  void Wait();
  void Stop();

  SessionRegistry& registry();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace terminal::web
