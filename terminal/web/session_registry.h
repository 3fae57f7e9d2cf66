// The gateway's browser sessions by their tokens: a new page gets a new
// session (within the limits), a page that shows the token of a session
// still running gets that session back. A session without a page for
// longer than the grace time, or whose host session has ended, is ended
// and dropped by the registry's own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "terminal/web/web_session.h"

namespace terminal::web {

struct RegistryLimits {
  int sessions = 200;   // in all
  int perAddress = 20;  // from one client address
  std::chrono::seconds grace{60};
};

// A token nobody can guess: 32 bytes from the system's random source, hex.
std::string NewSessionToken();

class SessionRegistry {
 public:
  // make(token): a new, not yet started session.
  using Maker = std::function<std::unique_ptr<WebSession>(const std::string& token)>;

  SessionRegistry(RegistryLimits limits, Maker make);
  ~SessionRegistry();  // ends every session
  SessionRegistry(const SessionRegistry&) = delete;
  SessionRegistry& operator=(const SessionRegistry&) = delete;

  enum class Refusal { None, TooMany, TooManyFromAddress };
  struct Claim {
    std::shared_ptr<WebSession> session;
    std::string token;
    bool resumed = false;
    Refusal refusal = Refusal::None;
  };
  // The session of `token` when it still runs, else a new one for
  // `address` (refused over the limits).
  Claim Take(const std::string& token, const std::string& address);
  // The page of a session went: its grace time begins.
  void Released(const std::string& token);

  int size() const;

 private:
  struct Entry {
    std::shared_ptr<WebSession> session;
    std::string address;
    bool attached = true;
    std::chrono::steady_clock::time_point since;
  };
  void Reap();

  RegistryLimits limits_;
  Maker make_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Entry> entries_;
  bool stopping_ = false;
  std::thread reaper_;
};

}  // namespace terminal::web
