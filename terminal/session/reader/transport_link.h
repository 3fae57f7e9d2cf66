// The reader's link over the session's transport.
#pragma once

#include "terminal/session/reader/host_link.h"
#include "terminal/session/transport.h"

namespace session {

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

 private:
  Transport& transport_;
};

}  // namespace session
