/*
 * Keeps the running sessions in a map by token, guarded by mutex_, and shares each with its caller
 * through a shared_ptr. Take finds or makes a session, Released starts its grace time, and the
 * reaper thread drops those that ended or stayed without a page too long. Sessions are ended and
 * joined outside the lock, since joining waits for their threads.
 */
#include "terminal/web/session_registry.h"

#include <sys/random.h>

#include <stdexcept>
#include <vector>

namespace terminal::web {

// getrandom may return fewer bytes than asked for, so the loop goes on until all 32 are filled; a
// failure throws and gives no token. Each byte becomes two digits (0xAF gives "af"), 64 characters
// in all.
std::string NewSessionToken() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) throw std::runtime_error("no random bytes for a session token");
    got += std::size_t(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// reaper_ is the last member declared, so the mutex, the condition and the map exist before its
// thread starts.
SessionRegistry::SessionRegistry(RegistryLimits limits, Maker make)
    : limits_(limits), make_(std::move(make)), reaper_([this] { Reap(); }) {}

SessionRegistry::~SessionRegistry() {
  std::map<std::string, Entry> entries;
  {
    std::lock_guard<std::mutex> g(mutex_);
    stopping_ = true;
    entries.swap(entries_);
  }
  changed_.notify_all();
  reaper_.join();
  // All are told to end before the first is waited for, so they wind down side by side.
  for (auto& [token, e] : entries) e.session->End();
  for (auto& [token, e] : entries) e.session->Join();
}

SessionRegistry::Claim SessionRegistry::Take(const std::string& token, const std::string& address) {
  std::lock_guard<std::mutex> g(mutex_);
  Claim claim;
  if (!token.empty()) {
    auto it = entries_.find(token);
    if (it != entries_.end() && !it->second.session->ended()) {
      // Set before the page has attached, so that the reaper does not drop the session in between.
      it->second.attached = true;
      claim.session = it->second.session;
      claim.token = token;
      claim.resumed = true;
      return claim;
    }
  }
  // An ended session counts until the reaper removes it. With the default limits the 201st session
  // is refused, and so is the 21st of one address.
  if (int(entries_.size()) >= limits_.sessions) {
    claim.refusal = Refusal::TooMany;
    return claim;
  }
  int fromAddress = 0;
  for (const auto& [t, e] : entries_) fromAddress += e.address == address;
  if (fromAddress >= limits_.perAddress) {
    claim.refusal = Refusal::TooManyFromAddress;
    return claim;
  }
  claim.token = NewSessionToken();
  claim.session = std::shared_ptr<WebSession>(make_(claim.token));
  entries_[claim.token] = Entry{claim.session, address, true, std::chrono::steady_clock::now()};
  claim.session->Start();
  return claim;
}

void SessionRegistry::Released(const std::string& token) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = entries_.find(token);
  // A newer page may already have taken the session over when the old one's release arrives; its
  // grace time must not start then.
  if (it == entries_.end() || it->second.session->attached()) return;
  it->second.attached = false;
  it->second.since = std::chrono::steady_clock::now();
  changed_.notify_all();
}

int SessionRegistry::size() const {
  std::lock_guard<std::mutex> g(mutex_);
  return int(entries_.size());
}

void SessionRegistry::Reap() {
  std::unique_lock<std::mutex> g(mutex_);
  while (!stopping_) {
    // An ended session does not signal changed_, so the map is looked through at least about every
    // 250 ms. An early wake-up costs one more pass.
    changed_.wait_for(g, std::chrono::milliseconds(250));
    std::vector<std::shared_ptr<WebSession>> gone;
    const auto now = std::chrono::steady_clock::now();
    for (auto it = entries_.begin(); it != entries_.end();) {
      Entry& e = it->second;
      const bool idle = !e.attached && !e.session->attached() && now - e.since >= limits_.grace;
      if (idle || e.session->ended()) {
        gone.push_back(std::move(e.session));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    if (gone.empty()) continue;
    g.unlock();
    for (auto& s : gone) s->End();
    for (auto& s : gone) s->Join();
    gone.clear();
    g.lock();
  }
}

}  // namespace terminal::web
