// The session's state that the host's commands and the user's events share.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace terminal::session {

// Process-wide session state. Written by the host's commands on the reader
// thread and by the user on the window thread; read by both.
struct SessionState {
  std::atomic<bool> extended_mode{false};
  std::atomic<std::uint8_t> mouse_report_mode{0};
  std::atomic<std::int16_t> default_pointer_shape{0};
  std::atomic<bool> utf8_mode{false};
  std::atomic<bool> session_started{false};
  std::atomic<bool> DisplayFrozen{false};

  // The host has declared itself busy (commands 50/51); user events wait.
  bool HostBusy() const {
    std::lock_guard<std::mutex> g(BusyLock);
    return host_busy_;
  }
  void SetHostBusy(bool busy) {
    std::lock_guard<std::mutex> g(BusyLock);
    host_busy_ = busy;
  }
  mutable std::mutex BusyLock;  // guards HostBusy only
  bool host_busy_ = false;      // guarded by BusyLock
};

// The pointer shape value of a command argument byte (commands 105, 100).
std::int16_t PointerShapeOf(std::uint8_t byte);

}  // namespace terminal::session
