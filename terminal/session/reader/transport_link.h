// The reader's link over the session's transport.
#pragma once

#include "terminal/session/reader/host_link.h"
#include "terminal/session/transport.h"

namespace terminal::session {

// Passes calls straight to the transport, except that TakeResumed turns its reconnect count into a
// signal given once. The transport is held by reference and must outlive the link.
class TransportLink : public HostLink {
 public:
  explicit TransportLink(Transport& transport) : transport_(transport) {}
  bool ReceiveBlock(void* buffer, std::size_t capacity, std::size_t& count) override {
    return transport_.ReceiveBlock(buffer, capacity, count);
  }
  bool SendBlock(const void* data, std::size_t length) override {
    return transport_.SendBlock(data, length);
  }
  void ReportSocketError(int code) override { transport_.ReportSocketError(code); }
  bool WaitWritable(int timeoutMs) override { return transport_.WaitWritable(timeoutMs); }
  bool TakeResumed() override {
    // The count is read once, so the value compared is also the value stored. Counts of 0, 2 and 2
    // on successive calls give false, true and false: several reconnects between two calls are
    // reported as one.
    const int reconnects = transport_.reconnects();
    const bool resumed = reconnects != seenReconnects_;
    seenReconnects_ = reconnects;
    return resumed;
  }

 private:
  Transport& transport_;
  int seenReconnects_ = 0;
};

}  // namespace terminal::session
