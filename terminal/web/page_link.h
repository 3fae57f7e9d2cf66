// What a browser session sends its page through: the gateway's WebSocket
// connection while a page is attached. Any thread.
#pragma once

#include <string>

namespace terminal::web {

class PageLink {
 public:
  virtual ~PageLink() = default;
  // A text message (JSON) for the page.
  virtual void SendText(std::string json) = 0;
  // A binary message (a picture) for the page.
  virtual void SendBinary(std::string bytes) = 0;
  // The screen changed: take a frame when the page is ready for one.
  virtual void FramesDue() = 0;
  // The session is over: close the connection once what is queued is out.
  virtual void Close() = 0;
};

}  // namespace terminal::web
